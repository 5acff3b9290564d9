// side_support.h - how well the picture supports a quadrilateral hypothesis, the same measure for
// every source of hypotheses: along the middle of each side (the stretches near the corners, which
// may be rounded or chipped, left out) the share of places where an edge runs along the side and the
// strength of that edge; past each corner, whether the side's line runs on (a crossing of two lines,
// not a corner); and one score from these.
#ifndef POLYREG_OUTLINE_SIDE_SUPPORT_H
#define POLYREG_OUTLINE_SIDE_SUPPORT_H

#include <array>

#include <opencv2/core.hpp>

#include "outline/edge_field.h"

struct SideSupport {
    double support = 0.0;   // share of the side's middle where an edge runs along it
    double strength = 0.0;  // median gradient across the side there, grey levels per working pixel
    double step = 0.0;      // median difference of the levels either side of it, grey levels
    double beyond = 0.0;    // share of the stretches past the side's corners where its edge runs on
};

struct QuadSupport {
    std::array<SideSupport, 4> sides;
    double score = 0.0;  // 0 when a side has no support at all
};

// The support of the quadrilateral (corners in frame pixels, around the outline). The score is the
// area's square root weighted by the least side support, by the smallest step relative to what
// counts as a clear step on this frame (capped at 1), and by how little the sides run on past the
// corners. The step, not the gradient, weighs: an object differs in level from what surrounds it,
// where a thin line (the rim of a transparent sleeve, a grain line) has a strong gradient but none.
QuadSupport MeasureQuadSupport(const EdgeField &field, const std::array<cv::Point2d, 4> &quad);

#endif  // POLYREG_OUTLINE_SIDE_SUPPORT_H
