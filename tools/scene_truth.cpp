// scene_truth.cpp - ground truth of a scene as JSON.
#include "tools/scene_truth.h"

#include <cstdio>
#include <sstream>

#include "tools/scene_texture.h"

namespace scene {

namespace {

std::string Num(double v) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.12g", v);
    return buf;
}

std::string Point(Vec2 p) {
    return "[" + Num(p.x) + ", " + Num(p.y) + "]";
}

std::string Corners(const Quad &q) {
    std::string s = "[";
    for (int i = 0; i < 4; ++i) s += (i ? ", " : "") + Point(q[i]);
    return s + "]";
}

std::string ReportFields(const Report &r) {
    return "\"x\": " + Num(r.x) + ", \"y\": " + Num(r.y) + ", \"angle_deg\": " + Num(r.angleDeg) +
           ", \"scale\": " + Num(r.scale);
}

std::string Quoted(const std::string &s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        if (static_cast<unsigned char>(c) < 0x20) continue;
        out += c;
    }
    return out + "\"";
}

}  // namespace

std::string TruthJson(const SceneOptions &o) {
    // The motion acts in the object's plane; the corners are where the (possibly tilted) camera sees them.
    const Quad plane = BasePose(o);
    const Motion motion = ResolvedMotion(o);
    const Quad base = TiltQuad(o.look, plane);
    const Quad target = TiltQuad(o.look, ApplyMotion(motion, plane));
    const Quad baseOrdered = DetectorOrder(base), targetOrdered = DetectorOrder(target);
    const std::vector<PairingReport> reports = PairingReports(baseOrdered, targetOrdered, kPairingTolerance);
    const int n = o.framesPerPose;
    const Look &l = o.look;

    std::ostringstream j;
    j << "{\n";
    j << "  \"generator\": \"polyreg-scene\",\n";
    j << "  \"recording\": " << Quoted(o.output) << ",\n";
    j << "  \"width\": " << l.width << ",\n  \"height\": " << l.height << ",\n";
    j << "  \"fps\": " << Num(o.fps) << ",\n";
    j << "  \"frames_per_pose\": " << n << ",\n  \"frame_count\": " << 2 * n << ",\n";
    j << "  \"frame_numbering\": \"1 is the first frame read\",\n";
    j << "  \"base_frames\": [1, " << n << "],\n";
    j << "  \"target_frames\": [" << n + 1 << ", " << 2 * n << "],\n";
    j << "  \"base_corners\": " << Corners(base) << ",\n";
    j << "  \"target_corners\": " << Corners(target) << ",\n";
    j << "  \"base_corners_detector_order\": " << Corners(baseOrdered) << ",\n";
    j << "  \"target_corners_detector_order\": " << Corners(targetOrdered) << ",\n";
    j << "  \"transform\": {\"origin\": " << Point(motion.origin)
      << ", \"translation\": " << Point(motion.translation) << ", \"rotation_deg\": " << Num(motion.angleDeg)
      << ", \"scale\": " << Num(motion.scale) << "},\n";
    j << "  \"report\": {" << ReportFields(reports.front().report) << "},\n";
    j << "  \"pairing_tolerance\": " << Num(kPairingTolerance) << ",\n";
    j << "  \"reports\": [\n";
    for (size_t i = 0; i < reports.size(); ++i) {
        j << "    {\"base_start\": " << reports[i].baseStart
          << ", \"target_start\": " << reports[i].targetStart << ", " << ReportFields(reports[i].report)
          << "}" << (i + 1 < reports.size() ? "," : "") << "\n";
    }
    j << "  ],\n";
    j << "  \"look\": {\"object_level\": " << Num(l.objectLevel)
      << ", \"background_level\": " << Num(l.backgroundLevel) << ", \"clutter\": " << l.clutter
      << ", \"clutter_margin\": " << Num(l.clutterMargin) << ", \"stripes\": " << l.stripes
      << ", \"gradient\": " << Num(l.gradient) << ", \"gradient_angle_deg\": " << Num(l.gradientAngleDeg)
      << ", \"blur_sigma\": " << Num(l.blurSigma) << ", \"noise_sigma\": " << Num(l.noiseSigma)
      << ", \"jpeg_quality\": " << l.jpegQuality << ", \"seed\": " << l.seed
      << ", \"print\": " << (l.print ? "true" : "false") << ", \"texture\": " << l.texture
      << ", \"uneven_light\": " << Num(l.unevenLight) << ", \"tilt_deg\": " << Num(l.tiltDeg)
      << RealFaultsJsonFields(l.faults) << "}\n";
    j << "}\n";
    return j.str();
}

}  // namespace scene
