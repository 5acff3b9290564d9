// side_support.cpp - edge support along the sides of a hypothesis and past its corners, read from
// the working-scale gradient.
#include "outline/side_support.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The middle of a side leaves out this share of its length at both ends, and at least this many
// working pixels: a rounded or chipped corner bends away from the straight sides there.
const double kCornerSkipShare = 0.15;
const double kCornerSkipMin = 2.0;
// Places along a side lie this far apart, and at each the edge is sought this many working pixels
// either side of it (the hypothesis' corners are known to about a working pixel).
const double kPlaceStep = 2.0;
const int kAcrossReach = 2;
// An edge runs along the side where the gradient points within about 37 degrees of its normal.
const double kAlongCosine = 0.8;
// Past each corner the line is followed for this share of the side's length, at least kBeyondMin
// working pixels, starting kBeyondSkip past the corner (the other side's own edge lies there). The
// side's edge runs on there where an edge at least kBeyondStrengthShare as strong as the side's lies
// within kBeyondReach of the line: texture beside the line (grain along the side) is weaker, or off it.
const double kBeyondShare = 0.12;
const double kBeyondMin = 4.0;
const double kBeyondSkip = 3.0;
const int kBeyondReach = 1;
const double kBeyondStrengthShare = 0.5;
// The step across a side is the difference of the levels this many working pixels either side of it.
// A step this many times the noise level, and at least kClearStepFloor grey levels, counts as clear:
// stronger steps score no higher, so that an object of low but clear contrast is not outscored by the
// strong print inside it.
const double kStepReach = 2.0;
const double kClearStepNoise = 6.0;
const double kClearStepFloor = 24.0;

// The strongest gradient across the side (normal n) within reach working pixels of p, counted only
// where the gradient points along n; -1 outside the field.
double EdgeAcross(const EdgeField &field, cv::Point2d p, cv::Point2d n, int reach) {
    const int width = field.gx.cols, height = field.gx.rows;
    double best = -1.0;
    for (int s = -reach; s <= reach; ++s) {
        const int x = static_cast<int>(std::lround(p.x + s * n.x)),
                  y = static_cast<int>(std::lround(p.y + s * n.y));
        if (x < 0 || y < 0 || x >= width || y >= height) continue;
        const double gx = field.gx.at<float>(y, x), gy = field.gy.at<float>(y, x);
        const double across = std::fabs(gx * n.x + gy * n.y);
        best = std::max(best,
                        across * across >= kAlongCosine * kAlongCosine * (gx * gx + gy * gy) ? across : 0.0);
    }
    return best;
}

// The working image's level at the pixel nearest p, the nearest border pixel standing in outside it.
double LevelAt(const EdgeField &field, cv::Point2d p) {
    const int x = std::clamp(static_cast<int>(std::lround(p.x)), 0, field.levels.cols - 1);
    const int y = std::clamp(static_cast<int>(std::lround(p.y)), 0, field.levels.rows - 1);
    return field.levels.at<float>(y, x);
}

// Share of the places on the line through a with direction d, at t in [t0, t1], where an edge of at
// least the given strength runs along it (places outside the field do not count).
double SupportedShare(const EdgeField &field, cv::Point2d a, cv::Point2d d, double t0, double t1,
                      double strength) {
    const cv::Point2d n(-d.y, d.x);
    int places = 0, supported = 0;
    for (double t = t0; t <= t1; t += kPlaceStep) {
        const double e = EdgeAcross(field, a + d * t, n, kBeyondReach);
        if (e < 0.0) continue;
        ++places;
        supported += e >= strength;
    }
    return places > 0 ? static_cast<double>(supported) / places : 0.0;
}

}  // namespace

QuadSupport MeasureQuadSupport(const EdgeField &field, const std::array<cv::Point2d, 4> &frameQuad) {
    QuadSupport result;
    std::array<cv::Point2d, 4> quad;
    for (int k = 0; k < 4; ++k) quad[k] = WorkingPoint(field, frameQuad[k]);
    const double clear = std::max(kClearStepFloor, kClearStepNoise * field.noiseLevel);
    double leastSupport = 1.0, smallestStep = INFINITY, mostBeyond = 0.0;
    std::vector<double> strengths, steps;
    for (int k = 0; k < 4; ++k) {
        SideSupport &side = result.sides[k];
        const cv::Point2d a = quad[k], ab = quad[(k + 1) % 4] - a;
        const double length = std::hypot(ab.x, ab.y);
        if (!(length > 0.0)) return result;
        const cv::Point2d d = ab / length, n(-d.y, d.x);
        const double skip = std::max(kCornerSkipMin, kCornerSkipShare * length);
        strengths.clear();
        steps.clear();
        int supported = 0;
        for (double t = skip; t <= length - skip; t += kPlaceStep) {
            const cv::Point2d p = a + d * t;
            const double e = EdgeAcross(field, p, n, kAcrossReach);
            if (e < 0.0) continue;
            strengths.push_back(e);
            supported += e >= field.noiseLevel;
            steps.push_back(
                std::fabs(LevelAt(field, p + n * kStepReach) - LevelAt(field, p - n * kStepReach)));
        }
        if (strengths.empty()) return result;
        side.support = static_cast<double>(supported) / strengths.size();
        std::nth_element(strengths.begin(), strengths.begin() + strengths.size() / 2, strengths.end());
        side.strength = strengths[strengths.size() / 2];
        std::nth_element(steps.begin(), steps.begin() + steps.size() / 2, steps.end());
        side.step = steps[steps.size() / 2];
        const double reach = std::max(kBeyondMin, kBeyondShare * length);
        const double runsOn = std::max(field.noiseLevel, kBeyondStrengthShare * side.strength);
        side.beyond =
            std::max(SupportedShare(field, a, d, -kBeyondSkip - reach, -kBeyondSkip, runsOn),
                     SupportedShare(field, a, d, length + kBeyondSkip, length + kBeyondSkip + reach, runsOn));
        leastSupport = std::min(leastSupport, side.support);
        smallestStep = std::min(smallestStep, side.step);
        mostBeyond = std::max(mostBeyond, side.beyond);
    }
    double twiceArea = 0.0;
    for (int k = 0; k < 4; ++k)
        twiceArea += frameQuad[k].x * frameQuad[(k + 1) % 4].y - frameQuad[(k + 1) % 4].x * frameQuad[k].y;
    result.score = std::sqrt(0.5 * std::fabs(twiceArea)) * leastSupport *
                   std::min(1.0, smallestStep / clear) * (1.0 - mostBeyond);
    return result;
}
