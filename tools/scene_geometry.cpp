// scene_geometry.cpp - object outline, motion, the detector's corner order and the expected reports.
#include "tools/scene_geometry.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace scene {

namespace {
const double kPi = 3.141592653589793;
// Width over height of an ID-1 card (ISO/IEC 7810): 85.6 mm by 54 mm.
const double kCardAspect = 85.6 / 54.0;

std::complex<double> ToComplex(Vec2 p) {
    return {p.x, p.y};
}
}  // namespace

// The offset from the origin is turned and scaled first and the translation added after, so the
// translation itself is not scaled. With y down, a positive angle turns clockwise on the screen:
// 90 degrees about (0, 0) carries (1, 0) to (0, 1), which lies below.
Vec2 ApplyMotion(const Motion &motion, Vec2 p) {
    const double t = motion.angleDeg * kPi / 180.0;
    const double c = std::cos(t), s = std::sin(t);
    const double u = p.x - motion.origin.x, v = p.y - motion.origin.y;
    return {motion.origin.x + motion.translation.x + motion.scale * (u * c - v * s),
            motion.origin.y + motion.translation.y + motion.scale * (u * s + v * c)};
}

Quad ApplyMotion(const Motion &motion, const Quad &quad) {
    Quad out;
    for (int i = 0; i < 4; ++i) out[i] = ApplyMotion(motion, quad[i]);
    return out;
}

// The share counts from the start of the motion, not from the previous step. At share 0.5 a scale
// of 4 gives 2 and a turn of 30 degrees gives 15. The power needs a scale above zero, which the
// option parser demands.
Motion PartOfMotion(const Motion &motion, double share) {
    return {motion.origin,
            {share * motion.translation.x, share * motion.translation.y},
            share * motion.angleDeg,
            std::pow(motion.scale, share)};
}

Quad CardCorners(double widthPx, Vec2 centre, double angleDeg) {
    // The card is first laid out about (0, 0), so that the turn below is about its own centre. A
    // width of 300 gives hh = 300 / 1.585 / 2, about 94.6.
    const double hw = widthPx / 2.0, hh = widthPx / kCardAspect / 2.0;
    const Quad upright = {{{-hw, -hh}, {hw, -hh}, {hw, hh}, {-hw, hh}}};
    const Motion turn = {{0.0, 0.0}, centre, angleDeg, 1.0};
    return ApplyMotion(turn, upright);
}

double SignedArea(const std::vector<Vec2> &polygon) {
    double twice = 0.0;
    const size_t n = polygon.size();
    for (size_t i = 0; i < n; ++i) {
        const Vec2 &a = polygon[i], &b = polygon[(i + 1) % n];
        twice += a.x * b.y - b.x * a.y;
    }
    return twice / 2.0;
}

bool IsConvexQuad(const Quad &quad) {
    int sign = 0;
    for (int i = 0; i < 4; ++i) {
        const Vec2 &a = quad[i], &b = quad[(i + 1) % 4], &c = quad[(i + 2) % 4];
        // The cross product of two successive sides gives the turn at b. It is zero for three
        // corners in a line and also when two of them coincide, and both are refused.
        const double cross = (b.x - a.x) * (c.y - b.y) - (b.y - a.y) * (c.x - b.x);
        if (cross == 0.0) return false;
        const int s = cross > 0.0 ? 1 : -1;
        if (sign != 0 && s != sign) return false;
        sign = s;
    }
    // Turns of one sign wind a four-cornered outline once (winding twice needs five corners or
    // more), so it is simple and convex.
    return true;
}

double SideLength(const Quad &quad, int side) {
    const Vec2 &a = quad[side % 4], &b = quad[(side + 1) % 4];
    return std::hypot(a.x - b.x, a.y - b.y);
}

Quad DetectorOrder(const Quad &quad) {
    struct Side {
        int from, to;
        Vec2 mid;
        double angle;
    };
    std::array<Side, 4> sides;
    Vec2 centre = {0.0, 0.0};
    for (int i = 0; i < 4; ++i) {
        const Vec2 &a = quad[i], &b = quad[(i + 1) % 4];
        sides[i] = {i, (i + 1) % 4, {(a.x + b.x) / 2.0, (a.y + b.y) / 2.0}, 0.0};
        centre.x += sides[i].mid.x / 4.0;
        centre.y += sides[i].mid.y / 4.0;
    }
    // For an upright card the side midpoints lie at -90, 0, 90 and 180 degrees (top, right,
    // bottom, left), so sorting lists them clockwise from the top whichever corner the caller
    // began with.
    for (Side &s : sides) s.angle = std::atan2(s.mid.y - centre.y, s.mid.x - centre.x);
    std::sort(sides.begin(), sides.end(), [](const Side &l, const Side &r) { return l.angle < r.angle; });

    // Side i of the sorted list begins at the corner it shares with side i - 1.
    Quad corners;
    double best = -1.0;
    int bestIndex = 0;
    for (int i = 0; i < 4; ++i) {
        const Side &prev = sides[(i + 3) % 4], &cur = sides[i];
        // The sorted order can run against the caller's, so the shared corner may be either end of
        // the current side: cur.from for an outline listed clockwise, cur.to for one listed
        // anticlockwise.
        const int shared = (cur.from == prev.from || cur.from == prev.to) ? cur.from : cur.to;
        corners[i] = quad[shared];
        const double length =
            std::hypot(quad[cur.from].x - quad[cur.to].x, quad[cur.from].y - quad[cur.to].y);
        if (length > best) {
            best = length;
            bestIndex = i;
        }
    }
    Quad ordered;
    for (int i = 0; i < 4; ++i) ordered[i] = corners[(bestIndex + i) % 4];
    return ordered;
}

std::vector<int> AllowedStarts(const Quad &ordered, double relTolerance) {
    double longest = 0.0;
    for (int i = 0; i < 4; ++i) longest = std::max(longest, SideLength(ordered, i));
    // With lengths 100, 96, 100 and 94 and a tolerance of 0.05 the limit is 95, so the starts are
    // 0, 1 and 2.
    std::vector<int> starts;
    for (int i = 0; i < 4; ++i)
        if (SideLength(ordered, i) >= longest * (1.0 - relTolerance)) starts.push_back(i);
    return starts;
}

Report LeastSquaresReport(const Quad &dst, const Quad &src, Vec2 origin) {
    std::complex<double> meanP = 0.0, meanQ = 0.0;
    for (int i = 0; i < 4; ++i) {
        meanP += ToComplex(dst[i]) / 4.0;
        meanQ += ToComplex(src[i]) / 4.0;
    }
    // Taking both sets about their means removes the translation and leaves one complex factor to
    // fit. For a quarter turn, q = 1 and p = i give conj(q) * p = i, hence 90 degrees and scale 1.
    // The src corners must not all coincide, or den is zero.
    std::complex<double> num = 0.0;
    double den = 0.0;
    for (int i = 0; i < 4; ++i) {
        const std::complex<double> q = ToComplex(src[i]) - meanQ, p = ToComplex(dst[i]) - meanP;
        num += std::conj(q) * p;
        den += std::norm(q);
    }
    const std::complex<double> factor = num / den;
    const std::complex<double> carried = meanP + factor * (ToComplex(origin) - meanQ);
    return {carried.real(), carried.imag(), std::arg(factor) * 180.0 / kPi, std::abs(factor)};
}

std::vector<PairingReport> PairingReports(const Quad &baseOrdered, const Quad &targetOrdered,
                                          double relTolerance) {
    std::vector<PairingReport> out;
    for (int b : AllowedStarts(baseOrdered, relTolerance)) {
        for (int t : AllowedStarts(targetOrdered, relTolerance)) {
            // Each list is rotated by its own start, so src[0], the origin of the report, changes
            // with b. With a small tolerance an oblong rectangle has two starts per list and so
            // four reports; a square has sixteen.
            Quad src, dst;
            for (int i = 0; i < 4; ++i) {
                src[i] = baseOrdered[(b + i) % 4];
                dst[i] = targetOrdered[(t + i) % 4];
            }
            out.push_back({b, t, LeastSquaresReport(dst, src, src[0])});
        }
    }
    // AllowedStarts lists side 0 first, so the primary pairing already leads.
    return out;
}

}  // namespace scene
