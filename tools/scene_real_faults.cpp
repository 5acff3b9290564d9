// scene_real_faults.cpp - rounded corners, a glossy sleeve with glare, the rim-and-shadow band, the
// contrast of each side on white paper and over-exposed ground, rendered with exact coverage.
#include "tools/scene_real_faults.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "tools/scene_options.h"
#include "tools/scene_render.h"
#include "tools/scene_texture.h"

namespace scene {

namespace {

const double kPi = 3.141592653589793;
// Rounded corners are drawn with this many straight pieces per arc.
const int kArcPieces = 16;
// A rounded corner must leave at least this share of every side straight.
const double kMinStraightShare = 0.2;
// The sleeve lets this share of the ground's light through and adds this sheen (grey levels); its
// edge is a bright rim this wide (pixels) and this much brighter.
const double kSleeveTransmission = 0.92;
const double kSleeveSheen = 12.0;
const double kSleeveRimWidth = 1.0;
const double kSleeveRimLevel = 18.0;
// Glare streaks: Gaussian across (deviation in this range, pixels) and along (this range), this
// bright at their centre (grey levels), centred on a side between these shares of its length and
// turned from the side's normal by up to this angle (radians).
const double kGlareMinWidth = 4.0, kGlareMaxWidth = 12.0;
const double kGlareMinLength = 30.0, kGlareMaxLength = 80.0;
const double kGlareMinLevel = 60.0, kGlareMaxLevel = 140.0;
const double kGlareMinAt = 0.2, kGlareMaxAt = 0.8;
const double kGlareMaxTurn = 1.0;
// The rim and shadow band: this share of the darker of the object's and the ground's levels, laid
// along the sides that face this direction in the frame (down and to the right).
const double kBandShare = 0.45;
const Vec2 kBandDirection = {0.7071067811865476, 0.7071067811865476};
// The over-exposed patch reaches this much further past the side's ends than any of its poses needs,
// and is drawn as a polygon of this many corners.
const double kOverexposedReach = 2.0;
const int kPatchCorners = 96;
const double kSaturated = 255.0;

Vec2 Sub(Vec2 a, Vec2 b) {
    return {a.x - b.x, a.y - b.y};
}
Vec2 Add(Vec2 a, Vec2 b) {
    return {a.x + b.x, a.y + b.y};
}
Vec2 Scale(Vec2 a, double s) {
    return {a.x * s, a.y * s};
}
double Dot(Vec2 a, Vec2 b) {
    return a.x * b.x + a.y * b.y;
}
double Cross(Vec2 a, Vec2 b) {
    return a.x * b.y - a.y * b.x;
}
double Length(Vec2 a) {
    return std::hypot(a.x, a.y);
}
Vec2 Unit(Vec2 a) {
    return Scale(a, 1.0 / Length(a));
}

Vec2 Centre(const Quad &q) {
    return Scale(Add(Add(q[0], q[1]), Add(q[2], q[3])), 0.25);
}

// The unit normal of side k pointing away from the quadrilateral.
Vec2 OutwardNormal(const Quad &q, int k) {
    const Vec2 d = Unit(Sub(q[(k + 1) % 4], q[k]));
    const Vec2 n = {d.y, -d.x};
    return Dot(n, Sub(Centre(q), q[k])) > 0.0 ? Scale(n, -1.0) : n;
}

// The quadrilateral whose sides are those of q moved outwards by margin (inwards for a negative one).
Quad Offset(const Quad &q, double margin) {
    Quad out;
    for (int k = 0; k < 4; ++k) {
        const int j = (k + 3) % 4;  // the side that ends at corner k
        const Vec2 pj = Add(q[j], Scale(OutwardNormal(q, j), margin));
        const Vec2 pk = Add(q[k], Scale(OutwardNormal(q, k), margin));
        const Vec2 dj = Sub(q[k], q[j]), dk = Sub(q[(k + 1) % 4], q[k]);
        const double s = Cross(Sub(pk, pj), dk) / Cross(dj, dk);
        out[k] = Add(pj, Scale(dj, s));
    }
    return out;
}

// How far the arc of a rounded corner reaches along both sides from the corner.
double TangentLength(const Quad &q, int k, double radius) {
    const Vec2 u1 = Unit(Sub(q[(k + 3) % 4], q[k])), u2 = Unit(Sub(q[(k + 1) % 4], q[k]));
    const double angle = std::acos(std::clamp(Dot(u1, u2), -1.0, 1.0));
    return radius / std::tan(0.5 * angle);
}

double DistanceToSegment(Vec2 p, Vec2 a, Vec2 b) {
    const Vec2 ab = Sub(b, a);
    const double len2 = Dot(ab, ab);
    const double t = len2 > 0.0 ? std::clamp(Dot(Sub(p, a), ab) / len2, 0.0, 1.0) : 0.0;
    return Length(Sub(p, Add(a, Scale(ab, t))));
}

// Blends level into the image by the polygon's coverage of every pixel.
void Blend(cv::Mat &image, const std::vector<Vec2> &polygon, double level) {
    const cv::Mat c = CoverageMap(polygon, image.cols, image.rows);
    image = image.mul(1.0 - c) + c * level;
}

}  // namespace

bool ParseRealFaultOption(const std::string &name, const std::string &value, RealFaults *f,
                          std::string *error) {
    std::vector<double> v;
    const bool one = ParseNumbers(value, v) && v.size() == 1;
    const std::string bad = "bad value for " + name + ": '" + value + "'";
    error->clear();
    if (name == "--corner-radius") {
        if (!one || v[0] < 0.0 || v[0] > 10000.0)
            *error = bad;
        else
            f->cornerRadius = v[0];
    } else if (name == "--sleeve") {
        if (!one || v[0] < 0.0 || v[0] > 1000.0)
            *error = bad;
        else
            f->sleeveMargin = v[0];
    } else if (name == "--glare") {
        if (!one || v[0] < 0.0 || v[0] > 64.0 || v[0] != std::floor(v[0]))
            *error = bad;
        else
            f->glareStreaks = static_cast<int>(v[0]);
    } else if (name == "--thickness") {
        if (!one || v[0] < 0.0 || v[0] > 100.0)
            *error = bad;
        else
            f->thickness = v[0];
    } else if (name == "--side-contrast") {
        if (!ParseNumbers(value, v) || v.size() != 4) {
            *error = bad;
        } else {
            for (int k = 0; k < 4; ++k)
                if (std::fabs(v[k]) > 255.0) *error = bad;
            if (error->empty()) {
                for (int k = 0; k < 4; ++k) f->sideContrast[k] = v[k];
                f->sideContrastGiven = true;
            }
        }
    } else if (name == "--overexposed") {
        if (!one || (v[0] != 0.0 && v[0] != 1.0 && v[0] != 2.0 && v[0] != 3.0))
            *error = bad;
        else
            f->overexposedSide = static_cast<int>(v[0]);
    } else {
        return false;
    }
    return true;
}

std::string RealFaultsUsage() {
    return "  --corner-radius R      rounded corners: arcs of radius R pixels tangent to both sides; the\n"
           "                         truth stays the crossing of the straight sides (default 0)\n"
           "  --sleeve MARGIN        a glossy transparent sleeve MARGIN pixels larger on every side, with\n"
           "                         glare streaks across the object's edges (default 0: none)\n"
           "  --glare N              glare streaks on the sleeve (default 4)\n"
           "  --thickness W          the object's rim and shadow: a dark band W pixels wide along the\n"
           "                         sides facing down and to the right; the truth is the top face\n"
           "  --side-contrast C0,C1,C2,C3\n"
           "                         white on white: the object is Ck grey levels brighter than the\n"
           "                         paper beside side k (corner k to k+1); the paper replaces the ground\n"
           "  --overexposed SIDE     a round patch of saturated ground beyond side SIDE (0..3) of the\n"
           "                         base pose, reaching past both its ends\n";
}

std::string CheckRealFaults(const RealFaults &f, const Quad &base) {
    if (f.cornerRadius <= 0.0) return "";
    for (int k = 0; k < 4; ++k) {
        const double side = Length(Sub(base[(k + 1) % 4], base[k]));
        if (TangentLength(base, k, f.cornerRadius) + TangentLength(base, (k + 1) % 4, f.cornerRadius) >
            (1.0 - kMinStraightShare) * side)
            return "the corner radius leaves too little of a side straight";
    }
    return "";
}

std::string RealFaultsJsonFields(const RealFaults &f) {
    std::ostringstream j;
    j.precision(12);
    j << ", \"corner_radius\": " << f.cornerRadius << ", \"sleeve_margin\": " << f.sleeveMargin
      << ", \"glare_streaks\": " << f.glareStreaks << ", \"thickness\": " << f.thickness
      << ", \"side_contrast\": ";
    if (f.sideContrastGiven)
        j << "[" << f.sideContrast[0] << ", " << f.sideContrast[1] << ", " << f.sideContrast[2] << ", "
          << f.sideContrast[3] << "]";
    else
        j << "null";
    j << ", \"overexposed_side\": " << f.overexposedSide;
    return j.str();
}

std::vector<Vec2> ObjectOutline(const RealFaults &f, const Quad &pose) {
    if (f.cornerRadius <= 0.0) return std::vector<Vec2>(pose.begin(), pose.end());
    std::vector<Vec2> outline;
    for (int k = 0; k < 4; ++k) {
        const Vec2 p = pose[k];
        const Vec2 u1 = Unit(Sub(pose[(k + 3) % 4], p)), u2 = Unit(Sub(pose[(k + 1) % 4], p));
        const double half = 0.5 * std::acos(std::clamp(Dot(u1, u2), -1.0, 1.0));
        const Vec2 centre = Add(p, Scale(Unit(Add(u1, u2)), f.cornerRadius / std::sin(half)));
        const Vec2 from = Add(p, Scale(u1, f.cornerRadius / std::tan(half)));
        const Vec2 to = Add(p, Scale(u2, f.cornerRadius / std::tan(half)));
        const double a0 = std::atan2(from.y - centre.y, from.x - centre.x);
        double sweep = std::atan2(to.y - centre.y, to.x - centre.x) - a0;
        sweep -= 2.0 * kPi * std::round(sweep / (2.0 * kPi));  // the short way round
        for (int i = 0; i <= kArcPieces; ++i) {
            const double a = a0 + sweep * i / kArcPieces;
            outline.push_back(
                {centre.x + f.cornerRadius * std::cos(a), centre.y + f.cornerRadius * std::sin(a)});
        }
    }
    return outline;
}

cv::Mat GroundUnderObject(const Look &look, const cv::Mat &background, const Quad &pose) {
    const RealFaults &f = look.faults;
    if (!f.sideContrastGiven && f.sleeveMargin <= 0.0 && f.thickness <= 0.0) return background;
    cv::Mat ground = background.clone();
    if (f.sideContrastGiven) {
        // The paper beside each side, blended between the sides by inverse squared distance, so that
        // it is smooth everywhere and the contrast at the middle of side k is Ck.
        for (int j = 0; j < ground.rows; ++j) {
            double *row = ground.ptr<double>(j);
            for (int k = 0; k < ground.cols; ++k) {
                double weights = 0.0, contrast = 0.0;
                for (int s = 0; s < 4; ++s) {
                    const double d = DistanceToSegment({static_cast<double>(k), static_cast<double>(j)},
                                                       pose[s], pose[(s + 1) % 4]);
                    const double w = 1.0 / (d * d + 1.0);
                    weights += w;
                    contrast += w * f.sideContrast[s];
                }
                row[k] = look.objectLevel - contrast / weights;
            }
        }
    }
    if (f.sleeveMargin > 0.0) {
        const Quad sleeve = Offset(pose, f.sleeveMargin);
        const cv::Mat c =
            CoverageMap(std::vector<Vec2>(sleeve.begin(), sleeve.end()), ground.cols, ground.rows);
        ground = ground.mul(1.0 - c) + (ground * kSleeveTransmission + kSleeveSheen).mul(c);
        const Quad inner = Offset(pose, f.sleeveMargin - kSleeveRimWidth);
        const cv::Mat ci =
            CoverageMap(std::vector<Vec2>(inner.begin(), inner.end()), ground.cols, ground.rows);
        ground += (c - ci) * kSleeveRimLevel;
    }
    if (f.thickness > 0.0) {
        // The band is what the sides facing the band's direction sweep as they move along it, outside
        // the object: it meets the object along those sides, so the pixels there are shared between
        // ground, band and object in proportion to their exact coverages. The ground handed back is
        // such that the object laid over it in the usual way (ground (1 - c) + object c) gives that.
        const Vec2 v = Scale(kBandDirection, f.thickness);
        int first = -1;
        for (int k = 0; k < 4; ++k)
            if (Dot(OutwardNormal(pose, k), v) > 0.0 && Dot(OutwardNormal(pose, (k + 3) % 4), v) <= 0.0)
                first = k;
        if (first >= 0) {
            std::vector<Vec2> front = {pose[first]};
            for (int k = first; Dot(OutwardNormal(pose, k % 4), v) > 0.0 && front.size() <= 4; ++k)
                front.push_back(pose[(k + 1) % 4]);
            std::vector<Vec2> band(front.begin(), front.end());
            for (size_t i = front.size(); i-- > 0;) band.push_back(Add(front[i], v));
            const double level = kBandShare * std::min(look.objectLevel, look.backgroundLevel);
            const cv::Mat cb = CoverageMap(band, ground.cols, ground.rows);
            const cv::Mat co = CoverageMap(ObjectOutline(f, pose), ground.cols, ground.rows);
            for (int j = 0; j < ground.rows; ++j) {
                double *g = ground.ptr<double>(j);
                const double *b = cb.ptr<double>(j), *o = co.ptr<double>(j);
                for (int k = 0; k < ground.cols; ++k) {
                    if (b[k] <= 0.0 || o[k] >= 1.0) {
                        if (b[k] > 0.0) g[k] = level;
                        continue;
                    }
                    g[k] = (g[k] * std::max(0.0, 1.0 - b[k] - o[k]) + level * b[k]) / (1.0 - o[k]);
                }
            }
        }
    }
    return ground;
}

void PaintOverexposedGround(const RealFaults &f, const std::vector<Quad> &keepClear, cv::Mat &reflectance) {
    if (f.overexposedSide < 0 || keepClear.empty()) return;
    const int k = f.overexposedSide;
    const Quad &base = keepClear[0];
    // A round patch of light beyond the side's middle, as far out as the side is half long: its edge
    // runs round, nowhere along the side's line, and it reaches past both ends of side k at every
    // pose (and under the object, where the object hides it).
    const Vec2 a = base[k], b = base[(k + 1) % 4];
    const Vec2 centre = Add(Scale(Add(a, b), 0.5), Scale(OutwardNormal(base, k), 0.5 * Length(Sub(b, a))));
    double radius = 0.0;
    for (const Quad &q : keepClear)
        for (const Vec2 &p : {q[k], q[(k + 1) % 4]}) radius = std::max(radius, Length(Sub(p, centre)));
    radius += kOverexposedReach;
    std::vector<Vec2> patch(kPatchCorners);
    for (int i = 0; i < kPatchCorners; ++i) {
        const double t = 2.0 * kPi * i / kPatchCorners;
        patch[i] = {centre.x + radius * std::cos(t), centre.y + radius * std::sin(t)};
    }
    Blend(reflectance, patch, kSaturated);
}

void PaintOverObject(const Look &look, const Quad &pose, const cv::Mat &coverage, const cv::Mat &ground,
                     cv::Mat &image) {
    const RealFaults &f = look.faults;
    if (f.cornerRadius > 0.0 && look.print) {
        cv::Mat face(image.rows, image.cols, CV_64F, cv::Scalar(look.objectLevel));
        PaintObjectPrint(look, pose, face);
        image = ground.mul(1.0 - coverage) + face.mul(coverage);
    }
    if (f.sleeveMargin <= 0.0 || f.glareStreaks <= 0) return;
    const Quad sleeve = Offset(pose, f.sleeveMargin);
    const cv::Mat c = CoverageMap(std::vector<Vec2>(sleeve.begin(), sleeve.end()), image.cols, image.rows);
    Random rng(look.seed * 0xC2B2AE3D27D4EB4Full + 29);
    cv::Mat glare(image.rows, image.cols, CV_64F, cv::Scalar(0.0));
    for (int i = 0; i < f.glareStreaks; ++i) {
        // Laid out relative to the object, so that the glare moves with the sleeve.
        const int k = i % 4;
        const Vec2 a = pose[k], b = pose[(k + 1) % 4];
        const Vec2 at = Add(a, Scale(Sub(b, a), kGlareMinAt + rng.Uniform() * (kGlareMaxAt - kGlareMinAt)));
        const Vec2 n = OutwardNormal(pose, k), side = Unit(Sub(b, a));
        const double turn = (2.0 * rng.Uniform() - 1.0) * kGlareMaxTurn;
        const Vec2 along = Add(Scale(n, std::cos(turn)), Scale(side, std::sin(turn)));
        const double width = kGlareMinWidth + rng.Uniform() * (kGlareMaxWidth - kGlareMinWidth);
        const double length = kGlareMinLength + rng.Uniform() * (kGlareMaxLength - kGlareMinLength);
        const double level = kGlareMinLevel + rng.Uniform() * (kGlareMaxLevel - kGlareMinLevel);
        for (int j = 0; j < image.rows; ++j) {
            double *row = glare.ptr<double>(j);
            for (int x = 0; x < image.cols; ++x) {
                const Vec2 r = {x - at.x, j - at.y};
                const double u = Dot(r, along), v = Cross(along, r);
                row[x] += level * std::exp(-0.5 * (v * v / (width * width) + u * u / (length * length)));
            }
        }
    }
    image += glare.mul(c);
}

}  // namespace scene
