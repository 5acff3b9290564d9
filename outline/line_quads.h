// line_quads.h - quadrilateral hypotheses formed from four edge lines: two lines make a corner where
// they cross near an end of each (rounded, chipped or glare-hidden corners leave a gap between the
// crossing and the line's last run), and four lines that make corners in a ring bound a hypothesis.
#ifndef POLYREG_OUTLINE_LINE_QUADS_H
#define POLYREG_OUTLINE_LINE_QUADS_H

#include <array>
#include <vector>

#include <opencv2/core.hpp>

#include "outline/edge_lines.h"

// Convex quadrilaterals, corners in working pixels around the outline, whose four sides lie on edge
// lines that end near the corners; at most maxCount, first those whose lines cover most of their
// sides' middles, weighted by the square root of the area. Corners lie inside the working
// frame of the levels (CV_32FC1). To these come the quadrilaterals whose sides move out from the inner edge
// of a printed border to the object's outer edge, where the band between is of one level.
std::vector<std::array<cv::Point2d, 4>> FindLineQuads(const std::vector<EdgeLine> &lines,
                                                      const cv::Mat &levels, size_t maxCount);

#endif  // POLYREG_OUTLINE_LINE_QUADS_H
