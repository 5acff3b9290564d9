// candidate_search.h - the approximate outline chosen among hypotheses from two sources that no
// single threshold decides together: the contour quadrilaterals of the Otsu threshold and the closed
// edge map, and quadrilaterals of four straight edge lines found on the gradient. Every hypothesis
// is scored by the same edge support along its sides; the search hands back all of them and the
// one chosen, for the outline finder and for tests.
#ifndef POLYREG_OUTLINE_CANDIDATE_SEARCH_H
#define POLYREG_OUTLINE_CANDIDATE_SEARCH_H

#include <vector>

#include <opencv2/core.hpp>

#include "outline/quad_geometry.h"
#include "outline/side_support.h"

enum class HypothesisSource { kContour, kEdgeLines };

struct OutlineHypothesis {
    OutlineQuad quad;  // frame pixels, around the outline
    HypothesisSource source;
    QuadSupport support;
};

struct CandidateSearch {
    std::vector<OutlineHypothesis> hypotheses;
    int chosen = -1;         // index into hypotheses, or -1 when no hypothesis qualifies
    int contourChoice = -1;  // the hypothesis the contour source alone would choose, or -1
};

// Collects and scores the hypotheses of the 8-bit grey image (tcLevels: the same image as CV_32FC1)
// and chooses one: the best-supported, or the largest hypothesis around it that is supported almost
// as well and is no faint transparent margin around it (a sleeve, a halo); where that agrees with the
// contour source's own choice, the contour's corners. Inputs are those of FindOutlineCandidateLevels.
CandidateSearch SearchOutlineCandidates(const cv::Mat &tcGrayImage, const cv::Mat &tcLevels);

#endif  // POLYREG_OUTLINE_CANDIDATE_SEARCH_H
