// pixel_outline.cpp - the outline measured from the pixels, handed back as the detector publishes a
// polygon: the corners of the fit to the pixels (pixel_fit.h) joined into sides, put in the
// detector's order, and the corners' covariance carried into that order with them.
#include <algorithm>
#include <cmath>

#include "outline/outline.h"
#include "outline/pixel_fit.h"

namespace {

const double kPi = 3.141592653589793;

// The side from corner a to corner b as the detector fills it: the line through both, its normal's
// direction in whole degrees and its distance from the origin in whole pixels (normal turned so that
// the distance is not negative), the midpoint as the centre, votes as given.
LineListEntry SideThrough(PointXY a, PointXY b, int32_t votes) {
    LineListEntry side{};
    const double dx = b.x - a.x, dy = b.y - a.y, length = std::hypot(dx, dy);
    side.tpCoef = {dy / length, -dx / length, (dx * a.y - dy * a.x) / length};
    side.tpCenter = {0.5 * (a.x + b.x), 0.5 * (a.y + b.y)};
    side.iVotes = votes;
    const double sign = side.tpCoef.c > 0.0 ? -1.0 : 1.0;
    const double theta = std::atan2(sign * side.tpCoef.b, sign * side.tpCoef.a) * 180.0 / kPi;
    side.iTheta = static_cast<int32_t>(std::lround(theta < 0.0 ? theta + 360.0 : theta)) % 360;
    side.iRho = static_cast<int32_t>(std::lround(-sign * side.tpCoef.c));
    return side;
}

}  // namespace

PixelFitOutcome MeasureOutlineFromPixels(const cv::Mat &tcLevels, const LocatedPolygon &start,
                                         double startBlur, LocatedPolygon *outline, double *blurSigma) {
    if (start.tvSides.size() != 4 || start.tvEvidence.size() != 4) return PixelFitOutcome::kFailed;
    std::array<PointXY, 4> corners;
    for (int k = 0; k < 4; ++k) corners[k] = start.tvSides[k].tpStart;
    PixelFit fit;
    const PixelFitOutcome outcome = FitOutlineToPixels(tcLevels, corners, startBlur, &fit);
    if (outcome != PixelFitOutcome::kMeasured) return outcome;

    std::vector<LineListEntry> sides;
    for (int k = 0; k < 4; ++k)
        sides.push_back(SideThrough(fit.corners[k], fit.corners[(k + 1) % 4], start.tvSides[k].iVotes));
    // Neighbouring sides of a measured quadrilateral always cross: the crossings fail only when their
    // solver finds no memory.
    if (!ArrangePolygonSides(&sides) || sides.size() != 4) return PixelFitOutcome::kNoMemory;
    // Which fitted corner each published corner is: the nearest, one to one.
    std::array<int, 4> from{};
    bool used[4] = {false, false, false, false};
    for (int j = 0; j < 4; ++j) {
        int best = -1;
        for (int k = 0; k < 4; ++k) {
            const double d =
                std::hypot(sides[j].tpStart.x - fit.corners[k].x, sides[j].tpStart.y - fit.corners[k].y);
            if (!used[k] && (best < 0 || d < std::hypot(sides[j].tpStart.x - fit.corners[best].x,
                                                        sides[j].tpStart.y - fit.corners[best].y)))
                best = k;
        }
        used[best] = true;
        from[j] = best;
    }
    outline->tvSides = std::move(sides);
    outline->tvEvidence.clear();
    for (int j = 0; j < 4; ++j) {
        outline->tvSides[j].iVotes = start.tvSides[from[j]].iVotes;
        outline->tvEvidence.push_back(start.tvEvidence[from[j]]);
    }
    outline->tvCornerCovariance.assign(64, 0.0);
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 8; ++j)
            outline->tvCornerCovariance[i * 8 + j] =
                fit.cornerCovariance[(2 * from[i / 2] + i % 2) * 8 + 2 * from[j / 2] + j % 2];
    if (blurSigma != nullptr) *blurSigma = fit.blurSigma;
    return PixelFitOutcome::kMeasured;
}
