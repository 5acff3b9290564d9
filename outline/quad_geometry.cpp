// quad_geometry.cpp - qualification, containment and distance of candidate quadrilaterals.
#include "outline/quad_geometry.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <opencv2/imgproc.hpp>

namespace {

// A candidate with a corner this close to the frame's border is the frame, or an object cut by it.
const double kBorderMarginPx = 2.0;
// Sides shorter than this cannot carry a measurement.
const double kMinSidePx = 12.0;

}  // namespace

bool QualifiesAsOutline(const OutlineQuad &quad, int width, int height) {
    for (int k = 0; k < 4; ++k) {
        const cv::Point2d &p = quad[k];
        if (!(p.x >= kBorderMarginPx && p.y >= kBorderMarginPx && p.x <= width - 1 - kBorderMarginPx &&
              p.y <= height - 1 - kBorderMarginPx))
            return false;
        const cv::Point2d side = quad[(k + 1) % 4] - p;
        if (std::hypot(side.x, side.y) < kMinSidePx) return false;
    }
    return true;
}

bool ContainsQuad(const OutlineQuad &outer, const OutlineQuad &inner, double slack) {
    std::vector<cv::Point2f> polygon;
    for (const cv::Point2d &p : outer) polygon.emplace_back(static_cast<float>(p.x), static_cast<float>(p.y));
    for (const cv::Point2d &p : inner)
        if (cv::pointPolygonTest(polygon, cv::Point2f(static_cast<float>(p.x), static_cast<float>(p.y)),
                                 true) < -slack)
            return false;
    return true;
}

double CornerDistance(const OutlineQuad &a, const OutlineQuad &b) {
    double worst = 0.0;
    for (const cv::Point2d &p : a) {
        double nearest = INFINITY;
        for (const cv::Point2d &q : b) nearest = std::min(nearest, std::hypot(p.x - q.x, p.y - q.y));
        worst = std::max(worst, nearest);
    }
    return worst;
}

double QuadArea(const OutlineQuad &quad) {
    double twice = 0.0;
    for (int k = 0; k < 4; ++k) twice += quad[k].x * quad[(k + 1) % 4].y - quad[(k + 1) % 4].x * quad[k].y;
    return 0.5 * std::fabs(twice);
}
