// edge_support.cpp - IsEdgeSupported: whether every side of a detected polygon is an edge of the
// picture between its two corners. The strongest Hough lines are not always the object's sides
// (wood grain, a table edge, print, a band across the background), and four of them can still cross
// in a convex outline inside the frame. Such a "side" is a line whose edge pixels lie elsewhere on
// it, beyond its corners or across the object, so between its corners the edge image is mostly
// empty; along a side of the object it is set nearly everywhere.
#include <algorithm>
#include <cmath>

#include "detect/detect.h"
#include "detect/edge_pixels.h"

namespace {

// Beyond this many samples the sample positions are no longer exact in double; such a segment is far
// longer than any picture and counts as unsupported.
constexpr double kMaxSamples = 1e15;

}  // namespace

bool EdgeSetNear(const uint8_t *edges, int32_t width, int32_t height, int32_t stride, double x, double y) {
    // Beyond these bounds none of the nine pixels is inside the image (and rounding stays in range).
    if (!(x > -1.5 && x < width + 0.5 && y > -1.5 && y < height + 0.5)) return false;
    const long cx = std::lround(x), cy = std::lround(y);
    for (long row = cy - 1; row <= cy + 1; ++row) {
        if (row < 0 || row >= height) continue;
        const uint8_t *line = edges + row * static_cast<long>(stride);
        for (long col = cx - 1; col <= cx + 1; ++col)
            if (col >= 0 && col < width && line[col] != 0) return true;
    }
    return false;
}

double SideEdgeSupport(const uint8_t *edges, int32_t width, int32_t height, int32_t stride, PointXY from,
                       PointXY to) {
    const double dx = to.x - from.x, dy = to.y - from.y;
    const double length = std::sqrt(dx * dx + dy * dy);
    if (!std::isfinite(length)) return 0.0;
    // Samples at most a pixel apart, each in the middle of its stretch of the judged part: sample i
    // lies at t = kEdgeSupportEndShare + judged * (i + 0.5) / samples along the segment.
    const double judged = 1.0 - 2.0 * kEdgeSupportEndShare;
    const double samples = std::max(1.0, std::ceil(length * judged));
    if (samples > kMaxSamples) return 0.0;

    // Only samples near the image can be backed: clip the judged part to the box around the image
    // within which EdgeSetNear can find a pixel, so that the cost is bounded by the image's size.
    double t0 = kEdgeSupportEndShare, t1 = 1.0 - kEdgeSupportEndShare;
    const double origin[2] = {from.x, from.y}, step[2] = {dx, dy};
    const double low[2] = {-1.5, -1.5}, high[2] = {width + 0.5, height + 0.5};
    for (int axis = 0; axis < 2; ++axis) {
        if (step[axis] == 0.0) {
            if (!(origin[axis] > low[axis] && origin[axis] < high[axis])) return 0.0;
            continue;
        }
        double a = (low[axis] - origin[axis]) / step[axis], b = (high[axis] - origin[axis]) / step[axis];
        if (a > b) std::swap(a, b);
        t0 = std::max(t0, a);
        t1 = std::min(t1, b);
    }
    if (!(t0 <= t1)) return 0.0;
    // One sample more on either side than the clipped range holds: EdgeSetNear tests the bounds again.
    const double first =
        std::max(0.0, std::floor((t0 - kEdgeSupportEndShare) * samples / judged - 0.5) - 1.0);
    const double last =
        std::min(samples - 1.0, std::ceil((t1 - kEdgeSupportEndShare) * samples / judged - 0.5) + 1.0);
    double backed = 0.0;
    for (double i = first; i <= last; i += 1.0) {
        const double t = kEdgeSupportEndShare + judged * (i + 0.5) / samples;
        if (EdgeSetNear(edges, width, height, stride, from.x + t * dx, from.y + t * dy)) backed += 1.0;
    }
    return backed / samples;
}

bool IsEdgeSupported(const uint8_t *edges, int32_t width, int32_t height, int32_t stride,
                     const std::vector<LineListEntry> &sides) {
    if (sides.empty()) return false;
    for (const LineListEntry &side : sides)
        if (!(SideEdgeSupport(edges, width, height, stride, side.tpStart, side.tpEnd) >= kMinEdgeSupport))
            return false;
    return true;
}
