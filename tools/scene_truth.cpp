// scene_truth.cpp - ground truth of a scene as JSON.
#include "tools/scene_truth.h"

#include <cmath>
#include <cstdio>
#include <sstream>

#include "tools/scene_texture.h"

namespace scene {

namespace {

// Writes the figures of the truth and notes whether every one of them was finite.
class Figures {
  public:
    bool Finite() const { return finite_; }

    std::string Num(double v) {
        finite_ = finite_ && std::isfinite(v);
        char buf[40];
        std::snprintf(buf, sizeof buf, "%.12g", v);
        return buf;
    }

    std::string Point(Vec2 p) { return "[" + Num(p.x) + ", " + Num(p.y) + "]"; }

    std::string Corners(const Quad &q) {
        std::string s = "[";
        for (int i = 0; i < 4; ++i) s += (i ? ", " : "") + Point(q[i]);
        return s + "]";
    }

    std::string ReportFields(const Report &r) {
        return "\"x\": " + Num(r.x) + ", \"y\": " + Num(r.y) + ", \"angle_deg\": " + Num(r.angleDeg) +
               ", \"scale\": " + Num(r.scale);
    }

  private:
    bool finite_ = true;
};

// A JSON string: quotes and backslashes escaped, control characters as \u escapes so that the
// name read back is the name written.
std::string Quoted(const std::string &s) {
    std::string out = "\"";
    for (char c : s) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", u);
            out += buf;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

}  // namespace

bool IsUtf8Text(const std::string &text) {
    const size_t n = text.size();
    for (size_t i = 0; i < n;) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        // The lead byte gives the count of continuation bytes and the least code point that needs
        // them; 0xC0, 0xC1 and 0xF5 on only ever begin overlong forms or numbers past the last code point.
        size_t more;
        unsigned long least;
        if (lead >= 0xC2 && lead <= 0xDF) {
            more = 1;
            least = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            more = 2;
            least = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            more = 3;
            least = 0x10000;
        } else {
            return false;
        }
        if (n - i - 1 < more) return false;
        unsigned long code = lead & (0x3F >> more);
        for (size_t k = 1; k <= more; ++k) {
            const unsigned char c = static_cast<unsigned char>(text[i + k]);
            if ((c & 0xC0) != 0x80) return false;
            code = (code << 6) | (c & 0x3F);
        }
        // Overlong forms, the surrogate halves and numbers past the last code point are not text.
        if (code < least || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return false;
        i += more + 1;
    }
    return true;
}

bool TruthJson(const SceneOptions &o, std::string &json) {
    json.clear();
    if (!IsUtf8Text(o.output)) return false;
    // The motion acts in the object's plane; the corners are where the (possibly tilted) camera sees them.
    const Quad plane = BasePose(o);
    const Motion motion = ResolvedMotion(o);
    const Quad base = TiltQuad(o.look, plane);
    const Quad target = TiltQuad(o.look, ApplyMotion(motion, plane));
    // The corner order and the reports compare lengths and angles, which a corner that is not finite
    // leaves without an order.
    for (const Quad *pose : {&base, &target})
        for (const Vec2 &p : *pose)
            if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
    const Quad baseOrdered = DetectorOrder(base), targetOrdered = DetectorOrder(target);
    const std::vector<PairingReport> reports = PairingReports(baseOrdered, targetOrdered, kPairingTolerance);
    if (reports.empty()) return false;
    const int n = o.framesPerPose, between = o.framesBetween;
    const Look &l = o.look;
    Figures f;

    std::ostringstream j;
    j << "{\n";
    j << "  \"generator\": \"polyreg-scene\",\n";
    j << "  \"recording\": " << Quoted(o.output) << ",\n";
    j << "  \"width\": " << l.width << ",\n  \"height\": " << l.height << ",\n";
    j << "  \"fps\": " << f.Num(o.fps) << ",\n";
    j << "  \"frames_per_pose\": " << n << ",\n  \"frame_count\": " << FrameCount(o) << ",\n";
    j << "  \"frame_numbering\": \"1 is the first frame read\",\n";
    j << "  \"base_frames\": [1, " << n << "],\n";
    j << "  \"target_frames\": [" << n + between + 1 << ", " << 2 * n + between << "],\n";
    j << "  \"base_corners\": " << f.Corners(base) << ",\n";
    j << "  \"target_corners\": " << f.Corners(target) << ",\n";
    j << "  \"base_corners_detector_order\": " << f.Corners(baseOrdered) << ",\n";
    j << "  \"target_corners_detector_order\": " << f.Corners(targetOrdered) << ",\n";
    j << "  \"transform\": {\"origin\": " << f.Point(motion.origin)
      << ", \"translation\": " << f.Point(motion.translation)
      << ", \"rotation_deg\": " << f.Num(motion.angleDeg) << ", \"scale\": " << f.Num(motion.scale) << "},\n";
    j << "  \"report\": {" << f.ReportFields(reports.front().report) << "},\n";
    j << "  \"pairing_tolerance\": " << f.Num(kPairingTolerance) << ",\n";
    j << "  \"reports\": [\n";
    for (size_t i = 0; i < reports.size(); ++i) {
        j << "    {\"base_start\": " << reports[i].baseStart
          << ", \"target_start\": " << reports[i].targetStart << ", " << f.ReportFields(reports[i].report)
          << "}" << (i + 1 < reports.size() ? "," : "") << "\n";
    }
    j << "  ],\n";
    // The frames on the way: each with its share of the motion, its corners and the report polyreg
    // should print for it against the base (the primary pairing).
    j << "  \"frames_between\": " << between << ",\n";
    j << "  \"between\": [";
    for (int k = 0; k < between; ++k) {
        const int index = n + k;
        const Quad pose = FramePose(o, index);
        for (const Vec2 &p : pose)
            if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
        const std::vector<PairingReport> step =
            PairingReports(baseOrdered, DetectorOrder(pose), kPairingTolerance);
        if (step.empty()) return false;
        j << (k ? ",\n" : "\n") << "    {\"frame\": " << index + 1
          << ", \"share\": " << f.Num(MotionShare(o, index)) << ", \"corners\": " << f.Corners(pose)
          << ", \"report\": {" << f.ReportFields(step.front().report) << "}}";
    }
    j << (between ? "\n  ],\n" : "],\n");
    j << "  \"look\": {\"object_level\": " << f.Num(l.objectLevel)
      << ", \"background_level\": " << f.Num(l.backgroundLevel) << ", \"clutter\": " << l.clutter
      << ", \"clutter_margin\": " << f.Num(l.clutterMargin) << ", \"stripes\": " << l.stripes
      << ", \"gradient\": " << f.Num(l.gradient) << ", \"gradient_angle_deg\": " << f.Num(l.gradientAngleDeg)
      << ", \"blur_sigma\": " << f.Num(l.blurSigma) << ", \"noise_sigma\": " << f.Num(l.noiseSigma)
      << ", \"jpeg_quality\": " << l.jpegQuality << ", \"seed\": " << l.seed
      << ", \"print\": " << (l.print ? "true" : "false") << ", \"texture\": " << l.texture
      << ", \"uneven_light\": " << f.Num(l.unevenLight) << ", \"tilt_deg\": " << f.Num(l.tiltDeg)
      << RealFaultsJsonFields(l.faults) << "}\n";
    j << "}\n";
    if (!f.Finite()) return false;
    json = j.str();
    return true;
}

}  // namespace scene
