// fine_scene_support.h - what the fine-mode tests share: scenes rendered in memory with the scene
// generator's own code (exact area coverage, the truth known to far below a pixel), the true corners
// and the true motion of the physical corners, the fine measurement of a pair of frames, and the
// OpenCV contour route measured on the same frames as an independent reference.
#ifndef POLYREG_TESTS_FINE_SCENE_SUPPORT_H
#define POLYREG_TESTS_FINE_SCENE_SUPPORT_H

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "bench/contour_route.h"
#include "outline/outline.h"
#include "register/register.h"
#include "tools/scene_geometry.h"
#include "tools/scene_render.h"
#include "tools/scene_texture.h"

namespace fine_test {

constexpr double kPi = 3.141592653589793;

struct Scene {
    std::string name;
    scene::Look look;
    double cardWidth;
    scene::Vec2 cardCentre;
    double cardAngleDeg;
    scene::Vec2 translation;  // the motion, about the card's centre
    double rotateDeg;
    double scale;
};

// The two frames (grey) of a scene and its true corners at both poses, physical corner for corner;
// the colour frames where the fine mode is to see them too (empty: grey alone).
struct Rendered {
    cv::Mat baseGrey, targetGrey;
    scene::Quad baseTruth, targetTruth;
    cv::Mat baseColour, targetColour;
};

inline Rendered Render(const Scene &s) {
    const scene::Quad plane = scene::CardCorners(s.cardWidth, s.cardCentre, s.cardAngleDeg);
    const scene::Motion motion = {s.cardCentre, s.translation, s.rotateDeg, s.scale};
    Rendered r;
    r.baseTruth = scene::TiltQuad(s.look, plane);
    r.targetTruth = scene::TiltQuad(s.look, scene::ApplyMotion(motion, plane));
    const cv::Mat background = scene::RenderBackground(s.look, {r.baseTruth, r.targetTruth});
    cv::cvtColor(scene::RenderFrame(s.look, background, r.baseTruth, 0), r.baseGrey, cv::COLOR_BGR2GRAY);
    cv::cvtColor(scene::RenderFrame(s.look, background, r.targetTruth, 1), r.targetGrey, cv::COLOR_BGR2GRAY);
    return r;
}

// A report (X, Y of the carried first base corner, angle in degrees, scale) and the corners it
// came from.
struct Measured {
    bool ok = false;
    double x = 0, y = 0, angleDeg = 0, scale = 0;
    std::array<PointXY, 4> base{}, target{};  // base corners and the target corners paired with them
};

struct Errors {
    double xy = 0, angleDeg = 0, scalePercent = 0, corner = 0;  // corner: worst corner distance, px
};

inline int Nearest(const scene::Quad &q, PointXY p) {
    int best = 0;
    for (int i = 1; i < 4; ++i)
        if (std::hypot(q[i].x - p.x, q[i].y - p.y) < std::hypot(q[best].x - p.x, q[best].y - p.y)) best = i;
    return best;
}

// Share of the perimeter of side i (corner i to corner i + 1).
inline double PerimeterShare(const scene::Quad &q, int i) {
    double total = 0.0;
    for (int k = 0; k < 4; ++k) total += std::hypot(q[(k + 1) % 4].x - q[k].x, q[(k + 1) % 4].y - q[k].y);
    return std::hypot(q[(i + 1) % 4].x - q[i].x, q[(i + 1) % 4].y - q[i].y) / total;
}

// The true report for a measurement: the least-squares similarity of the true corners about the true
// corner that the measured first base corner is. With pairingRule, the target corners are paired as
// the fine mode's rule pairs them (of the pairings the true outline's symmetry allows, the smallest
// turn); otherwise physically, each corner with itself.
inline scene::Report TruthFor(const Measured &m, const Rendered &r, bool pairingRule) {
    const int first = Nearest(r.baseTruth, m.base[0]);
    scene::Report best{};
    double bestTurn = INFINITY;
    for (int shift = 0; shift < (pairingRule ? 4 : 1); ++shift) {
        bool allowed = true;
        for (int i = 0; i < 4; ++i) {
            const double b = PerimeterShare(r.baseTruth, i), t = PerimeterShare(r.baseTruth, (i + shift) % 4);
            if (std::fabs(t - b) > kFinePairingTolerance * b) allowed = false;
        }
        if (!allowed) continue;
        scene::Quad src, dst;
        for (int i = 0; i < 4; ++i) {
            src[i] = r.baseTruth[(first + i) % 4];
            dst[i] = r.targetTruth[(first + i + shift) % 4];
        }
        const scene::Report report = scene::LeastSquaresReport(dst, src, src[0]);
        if (std::fabs(report.angleDeg) < bestTurn) {
            bestTurn = std::fabs(report.angleDeg);
            best = report;
        }
    }
    return best;
}

// The errors of a measurement against the truth.
inline Errors Compare(const Measured &m, const Rendered &r, bool pairingRule = true) {
    const scene::Report truth = TruthFor(m, r, pairingRule);
    Errors e;
    e.xy = std::max(std::fabs(m.x - truth.x), std::fabs(m.y - truth.y));
    double turn = m.angleDeg - truth.angleDeg;
    turn -= 360.0 * std::round(turn / 360.0);
    e.angleDeg = std::fabs(turn);
    e.scalePercent = 100.0 * std::fabs(m.scale / truth.scale - 1.0);
    for (int i = 0; i < 4; ++i) {
        const scene::Vec2 &tb = r.baseTruth[Nearest(r.baseTruth, m.base[i])];
        const scene::Vec2 &tt = r.targetTruth[Nearest(r.targetTruth, m.target[i])];
        e.corner = std::max({e.corner, std::hypot(tb.x - m.base[i].x, tb.y - m.base[i].y),
                             std::hypot(tt.x - m.target[i].x, tt.y - m.target[i].y)});
    }
    return e;
}

inline Measured ReportOf(const std::array<PointXY, 4> &base, const std::array<PointXY, 4> &target) {
    Measured m;
    m.base = base;
    m.target = target;
    MatchParam p{0, 0, 0, 1};
    const PointXY origin = base[0];
    m.ok = CalcMatchParam(4, target.data(), base.data(), &origin, &p) == REGISTER_OK;
    m.x = p.dX;
    m.y = p.dY;
    m.angleDeg = p.dAngle * 180.0 / kPi;
    m.scale = p.dScale;
    return m;
}

// The fine mode on both frames, paired by the symmetric pairing rule.
inline Measured MeasureFine(const Rendered &r, LocatedPolygon *baseOut = nullptr,
                            LocatedPolygon *targetOut = nullptr) {
    LocatedPolygon base, target;
    Measured m;
    if (LocateFineOutline(r.baseGrey, r.baseColour, &base) != DETECT_OK ||
        LocateFineOutline(r.targetGrey, r.targetColour, &target) != DETECT_OK)
        return m;
    const int shift = ChooseSymmetricPairing(base.tvSides, target.tvSides);
    std::array<PointXY, 4> b, t;
    for (int i = 0; i < 4; ++i) {
        b[i] = base.tvSides[i].tpStart;
        t[i] = target.tvSides[(i + shift) % 4].tpStart;
    }
    if (baseOut) *baseOut = base;
    if (targetOut) *targetOut = target;
    return ReportOf(b, t);
}

// OpenCV's contour route (bench/contour_route.h) on both frames, its corners paired by the truth so
// that only the geometry is compared.
inline Measured MeasureContourRoute(const Rendered &r) {
    Measured m;
    std::vector<cv::Point2f> base, target;
    if (!contour_route::ContourRouteCorners(r.baseGrey, &base) ||
        !contour_route::ContourRouteCorners(r.targetGrey, &target))
        return m;
    std::vector<cv::Point2f> src(4), dst(4);
    for (int i = 0; i < 4; ++i) {
        const PointXY bp{base[i].x, base[i].y};
        src[i] = base[i];
        const scene::Vec2 goal = r.targetTruth[Nearest(r.baseTruth, bp)];
        double best = INFINITY;
        for (const cv::Point2f &t : target)
            if (std::hypot(t.x - goal.x, t.y - goal.y) < best) {
                best = std::hypot(t.x - goal.x, t.y - goal.y);
                dst[i] = t;
            }
    }
    contour_route::Report report;
    if (!contour_route::ContourRouteReport(src, dst, &report)) return m;
    m.ok = true;
    for (int i = 0; i < 4; ++i) {
        m.base[i] = {src[i].x, src[i].y};
        m.target[i] = {dst[i].x, dst[i].y};
    }
    m.x = report.x;
    m.y = report.y;
    m.angleDeg = report.angleDeg;
    m.scale = report.scale;
    return m;
}

}  // namespace fine_test

#endif  // POLYREG_TESTS_FINE_SCENE_SUPPORT_H
