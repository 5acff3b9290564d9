// edge_map.h - Canny's edge map of an 8-bit grey image, as the contour search needs it: the 3 x 3
// Sobel gradient, the L1 norm of it, its thinning to the ridge across the edge and the two
// thresholds joined along 8-connected chains, in one pass down the image with a few rows of
// gradient in hand instead of whole gradient images.
#ifndef POLYREG_OUTLINE_EDGE_MAP_H
#define POLYREG_OUTLINE_EDGE_MAP_H

#include <opencv2/core.hpp>

// The edge map (CV_8UC1, 255 on an edge, 0 elsewhere) of the 8-bit grey image: the pixels whose
// gradient norm |gx| + |gy| (Sobel's 3 x 3 sums, borders replicated) is a maximum across the edge and
// exceeds tcHigh, and those exceeding tcLow that an 8-connected chain of such pixels joins to them.
// The same map as cv::Canny(grey, map, tcLow, tcHigh, 3, false) for whole-numbered thresholds.
cv::Mat FindEdgeMap(const cv::Mat &tcGrayImage, int tcLow, int tcHigh);

// The same map dilated by a 3 x 3 square (what cv::dilate with its default kernel makes of it): the
// edges thickened by one pixel all round, which closes the one-pixel gaps of an outline.
cv::Mat FindClosedEdgeMap(const cv::Mat &tcGrayImage, int tcLow, int tcHigh);

#endif  // POLYREG_OUTLINE_EDGE_MAP_H
