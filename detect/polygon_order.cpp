// polygon_order.cpp - puts the fitted sides in order around the polygon, computes the corners where
// neighbouring sides meet and finds the longest side, at which the published polygon begins.
#include <algorithm>
#include <cmath>
#include <limits>

#include "detect/polygon_sides.h"

void OrderSidesAroundCentre(std::vector<LineListEntry> *sides) {
    if (sides->empty()) return;
    double sumX = 0.0, sumY = 0.0;
    for (const LineListEntry &side : *sides) {
        sumX += side.tpCenter.x;
        sumY += side.tpCenter.y;
    }
    const double count = static_cast<double>(sides->size());
    const PointXY dCenter{sumX / count, sumY / count};
    for (LineListEntry &side : *sides) {
        side.dAngle = std::atan2(side.tpCenter.y - dCenter.y, side.tpCenter.x - dCenter.x);
    }
    std::sort(sides->begin(), sides->end(),
              [](const LineListEntry &a, const LineListEntry &b) { return a.dAngle < b.dAngle; });
}

bool ComputeCorners(std::vector<LineListEntry> *sides) {
    const size_t count = sides->size();
    for (size_t i = 0; i < count; ++i) {
        LineListEntry &side = (*sides)[i];
        const LineListEntry &previous = (*sides)[i == 0 ? count - 1 : i - 1];
        const LineListEntry &next = (*sides)[i + 1 == count ? 0 : i + 1];
        PointXY tpPoint{0.0, 0.0};
        // The end of side i and the start of side i + 1 come from the same call on the same two lines in
        // the same order, so the polygon closes bit for bit.
        if (IntersectLine2D(&previous.tpCoef, &side.tpCoef, &tpPoint) != FITLIB_OK) return false;
        side.tpStart = tpPoint;
        if (IntersectLine2D(&side.tpCoef, &next.tpCoef, &tpPoint) != FITLIB_OK) return false;
        side.tpEnd = tpPoint;
    }
    return true;
}

size_t LongestSide(const std::vector<LineListEntry> &sides) {
    double bestLength = std::numeric_limits<double>::lowest();
    size_t best = 0;
    for (size_t i = 0; i < sides.size(); ++i) {
        const double dx = sides[i].tpStart.x - sides[i].tpEnd.x;
        const double dy = sides[i].tpStart.y - sides[i].tpEnd.y;
        const double length = std::sqrt(dx * dx + dy * dy);
        if (length > bestLength) {  // strict: the first of equal lengths stays; NaN never wins
            bestLength = length;
            best = i;
        }
    }
    return best;
}

bool ArrangePolygonSides(std::vector<LineListEntry> *sides) {
    OrderSidesAroundCentre(sides);
    if (!ComputeCorners(sides)) return false;
    if (sides->empty()) return true;
    const size_t first = LongestSide(*sides);
    std::rotate(sides->begin(), sides->begin() + static_cast<std::ptrdiff_t>(first), sides->end());
    return true;
}
