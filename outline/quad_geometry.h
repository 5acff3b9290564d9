// quad_geometry.h - what the candidate search asks of a quadrilateral in the frame: whether it can
// be a measurable object at all, whether it lies inside another, and how far two of them differ.
#ifndef POLYREG_OUTLINE_QUAD_GEOMETRY_H
#define POLYREG_OUTLINE_QUAD_GEOMETRY_H

#include <array>

#include <opencv2/core.hpp>

using OutlineQuad = std::array<cv::Point2d, 4>;

// True when every corner lies clear of the width x height frame's border (a candidate touching it
// is the frame, or an object cut by it) and every side is long enough to carry a measurement.
bool QualifiesAsOutline(const OutlineQuad &quad, int width, int height);

// True when every corner of inner lies inside outer or at most slack pixels outside it.
bool ContainsQuad(const OutlineQuad &outer, const OutlineQuad &inner, double slack);

// The largest distance from a corner of a to the nearest corner of b.
double CornerDistance(const OutlineQuad &a, const OutlineQuad &b);

// Area enclosed by the corners in their order.
double QuadArea(const OutlineQuad &quad);

#endif  // POLYREG_OUTLINE_QUAD_GEOMETRY_H
