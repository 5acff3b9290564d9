// edge_lines.h - straight edges found on the gradient itself, with no threshold on the grey levels:
// runs of working pixels whose gradient points one way (grown from the strongest gradients, as
// level lines are), each fitted by a line, and collinear runs joined into the lines they lie on, so
// that a side broken by glare, a polarity flip or a chipped stretch is still one line.
#ifndef POLYREG_OUTLINE_EDGE_LINES_H
#define POLYREG_OUTLINE_EDGE_LINES_H

#include <utility>
#include <vector>

#include <opencv2/core.hpp>

#include "outline/edge_field.h"

// One straight edge of the working image: a line through point along the unit direction, and the
// stretches along it (parameters t of point + t direction, sorted, disjoint) where its runs lie.
struct EdgeLine {
    cv::Point2d point;
    cv::Point2d direction;
    std::vector<std::pair<double, double>> spans;
    double from = 0.0, to = 0.0;  // the first span's start and the last span's end
    double covered = 0.0;         // total length of the spans
};

// The edge lines of the field, longest cover first: runs of at least a few working pixels whose
// gradients (above the field's noise level) agree in direction, joined where they lie on one line.
std::vector<EdgeLine> FindEdgeLines(const EdgeField &field);

// Covered length of the line's spans within [t0, t1].
double CoveredWithin(const EdgeLine &line, double t0, double t1);

#endif  // POLYREG_OUTLINE_EDGE_LINES_H
