// contour_candidates.h - the first source of outline hypotheses: the convex quadrilaterals among the
// contours of the grey image's Otsu threshold and of its closed edge map, each scored by how straight
// its contour runs along its sides and how strongly its weakest side contrasts, and the choice among
// them: the best, or of nested ones that score well the outermost.
#ifndef POLYREG_OUTLINE_CONTOUR_CANDIDATES_H
#define POLYREG_OUTLINE_CONTOUR_CANDIDATES_H

#include <vector>

#include <opencv2/core.hpp>

#include "outline/quad_geometry.h"

struct ContourCandidate {
    OutlineQuad quad;
    double score;  // straightness times weakest contrast times the area's square root
    double area;
};

// The qualifying convex quadrilaterals of the 8-bit grey image's contours (tcLevels: the same image
// as CV_32FC1), in no particular order.
std::vector<ContourCandidate> FindContourCandidates(const cv::Mat &tcGrayImage, const cv::Mat &tcLevels);

// Index of the chosen candidate: the best-scoring one, or the largest candidate containing it that
// scores at least a fixed share of it (the object around its printed frame); -1 when there is none.
int ChooseContourCandidate(const std::vector<ContourCandidate> &candidates);

#endif  // POLYREG_OUTLINE_CONTOUR_CANDIDATES_H
