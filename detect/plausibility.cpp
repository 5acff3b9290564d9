// plausibility.cpp - IsPlausiblePolygon: whether a detected quadrilateral can be the flat object in
// view. The strongest Hough lines are not always the object's sides (wood grain, print on the object),
// and their crossings then lie far outside the picture or form a twisted or dented outline; a report
// built on such corners would be confidently wrong.
#include <cmath>

#include "detect/detect.h"

namespace {
const double kFrameMargin = 0.25;  // corners may lie this fraction of the frame's size outside it
// A turn whose sine is below this, relative to the two edge lengths, counts as a straight continuation:
// it is rounding in the corner coordinates, not a corner.
const double kMinTurnSine = 1e-9;
}  // namespace

bool IsPlausiblePolygon(int32_t iWidth, int32_t iHeight, const std::vector<LineListEntry> &sides) {
    if (sides.size() != 4) return false;
    const double w = static_cast<double>(iWidth), h = static_cast<double>(iHeight);
    const double minX = -kFrameMargin * w, maxX = w + kFrameMargin * w;
    const double minY = -kFrameMargin * h, maxY = h + kFrameMargin * h;
    for (const LineListEntry &side : sides) {
        const PointXY &p = side.tpStart;
        // Written so that a corner that is not a number fails too.
        if (!(p.x >= minX && p.x <= maxX && p.y >= minY && p.y <= maxY)) return false;
    }
    // Convex with no three corners collinear: every turn (corner k-1 -> k -> k+1) bends the same way,
    // strictly. Four turns of one sign, each under 180 degrees, cannot wind twice, so the outline is
    // also simple; a bow-tie turns both ways and a dented outline has one turn against the others.
    int positive = 0, negative = 0;
    for (size_t k = 0; k < 4; ++k) {
        const PointXY &a = sides[(k + 3) % 4].tpStart;
        const PointXY &b = sides[k].tpStart;
        const PointXY &c = sides[(k + 1) % 4].tpStart;
        const double ux = b.x - a.x, uy = b.y - a.y, vx = c.x - b.x, vy = c.y - b.y;
        const double cross = ux * vy - uy * vx;
        const double scale = std::sqrt(ux * ux + uy * uy) * std::sqrt(vx * vx + vy * vy);
        if (!(std::fabs(cross) > kMinTurnSine * scale)) return false;
        (cross > 0 ? positive : negative) += 1;
    }
    return positive == 4 || negative == 4;
}
