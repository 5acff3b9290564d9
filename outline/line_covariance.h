// line_covariance.h - how well the corners of a quadrilateral are known when each side is a line
// fitted to sub-pixel edge points: the scatter of each side's points about its line gives the line's
// offset and turn, and the corners, where neighbouring lines cross, inherit them.
#ifndef POLYREG_OUTLINE_LINE_COVARIANCE_H
#define POLYREG_OUTLINE_LINE_COVARIANCE_H

#include <array>
#include <vector>

#include "fitlib/fitlib.h"

// The covariance (row-major 8 x 8 over x0, y0, ..., x3, y3, pixels squared) of the corners of the
// quadrilateral bounded by lines[0..3], corner k where lines[k - 1] meets lines[k], each line fitted
// to the edge points points[k] (interleaved x, y): per line, the points within inlierPx of it give
// the variance of their distances to it, and with it the variance of the line's offset at their
// centroid and of its turn about it (independent, as in a least-squares line fit); the corners carry
// them by the derivatives of the crossings. Returns false when a side has fewer than three such
// points or two neighbouring lines do not cross.
bool CornerCovarianceOfLines(const std::array<LineCoef, 4> &lines,
                             const std::array<const std::vector<double> *, 4> &points, double inlierPx,
                             std::vector<double> *covariance);

#endif  // POLYREG_OUTLINE_LINE_COVARIANCE_H
