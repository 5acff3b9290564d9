// corner_ends.cpp - SidesEndAtCorners: whether the object ends at every side of a detected polygon.
// At a corner of the object both of its edges end. A strong line inside the object (the hinge of a
// book's spine, a printed border, the edge of a band across the cover) crosses the two sides next to
// it short of their ends, and those sides' edges run on past the crossing to the object's true side.
// Such an outline passes the edge-support check, because every one of its sides is an edge between
// its corners, and it is a confident, wrong report.
#include <algorithm>
#include <cmath>

#include "detect/detect.h"
#include "detect/edge_pixels.h"

namespace {

// A run of edge pixels along a line is still one run across this many samples without an edge: a
// real edge drawn by Canny breaks for a pixel or two where it steps between rows or meets a mark.
constexpr int kRunGapSamples = 2;

// Beyond a true corner the other side's own edge pixels back the samples of a line within about a
// pixel and a half of them, which reaches about 1.5 px / sin(angle at the corner) along the line; a
// run counts as the line running on once it is this many pixels over that sine long, a margin of a
// few pixels for the rounding of a blurred corner.
constexpr double kRunOnPx = 5.0;

// Sine of the angle between the directions of two segments; 0 when one has no direction.
double SineBetween(PointXY a0, PointXY a1, PointXY b0, PointXY b1) {
    const double ax = a1.x - a0.x, ay = a1.y - a0.y, bx = b1.x - b0.x, by = b1.y - b0.y;
    const double norms = std::sqrt(ax * ax + ay * ay) * std::sqrt(bx * bx + by * by);
    if (!(norms > 0.0) || !std::isfinite(norms)) return 0.0;
    return std::fabs(ax * by - ay * bx) / norms;
}

}  // namespace

double EdgeRunBeyondCorner(const uint8_t *edges, int32_t width, int32_t height, int32_t stride, PointXY from,
                           PointXY corner) {
    const double dx = corner.x - from.x, dy = corner.y - from.y;
    const double length = std::sqrt(dx * dx + dy * dy);
    if (!(length > 0.0) || !std::isfinite(length) || !std::isfinite(corner.x) || !std::isfinite(corner.y))
        return INFINITY;
    const double ux = dx / length, uy = dy / length;
    // No run reaches farther than the picture's extent plus a pixel beyond any point of it.
    const double reach = static_cast<double>(width) + static_cast<double>(height) + 2.0;
    double last = 0.0;
    int gap = 0;
    for (double t = 1.0; t <= reach; t += 1.0) {
        if (EdgeSetNear(edges, width, height, stride, corner.x + t * ux, corner.y + t * uy)) {
            last = t;
            gap = 0;
        } else if (++gap > kRunGapSamples) {
            break;
        }
    }
    return last;
}

bool SidesEndAtCorners(const uint8_t *edges, int32_t width, int32_t height, int32_t stride,
                       const std::vector<LineListEntry> &sides) {
    const size_t n = sides.size();
    if (n < 3) return false;
    for (const LineListEntry &side : sides)
        if (!std::isfinite(side.tpStart.x) || !std::isfinite(side.tpStart.y) ||
            !std::isfinite(side.tpEnd.x) || !std::isfinite(side.tpEnd.y))
            return false;
    // Whether the line of side `other` runs on past its corner with side `side` (at other's end
    // `corner`, walked from its far end `from`).
    auto runsOn = [&](const LineListEntry &side, PointXY from, PointXY corner) {
        const double sine = SineBetween(side.tpStart, side.tpEnd, from, corner);
        const double run = EdgeRunBeyondCorner(edges, width, height, stride, from, corner);
        return !(run * sine <= kRunOnPx);
    };
    for (size_t k = 0; k < n; ++k) {
        const LineListEntry &side = sides[k];
        const LineListEntry &previous = sides[(k + n - 1) % n];
        const LineListEntry &next = sides[(k + 1) % n];
        if (runsOn(side, previous.tpStart, previous.tpEnd) && runsOn(side, next.tpEnd, next.tpStart))
            return false;
    }
    return true;
}
