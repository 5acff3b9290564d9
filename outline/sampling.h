// sampling.h - bilinear sampling of a float image between pixel centres, shared by the outline
// finder and the sub-pixel edge search.
#ifndef POLYREG_OUTLINE_SAMPLING_H
#define POLYREG_OUTLINE_SAMPLING_H

#include <algorithm>
#include <cmath>

#include <opencv2/core.hpp>

// Value of the CV_32FC1 image (at least 2 x 2) at (x, y), pixel (k, j) being centred on (k, j);
// points outside the frame take the value of the nearest border point.
inline double SampleBilinear(const cv::Mat &image, double x, double y) {
    const double xc = std::clamp(x, 0.0, image.cols - 1.0), yc = std::clamp(y, 0.0, image.rows - 1.0);
    const int x0 = std::min(static_cast<int>(xc), image.cols - 2);
    const int y0 = std::min(static_cast<int>(yc), image.rows - 2);
    const double fx = xc - x0, fy = yc - y0;
    const float *r0 = image.ptr<float>(y0), *r1 = image.ptr<float>(y0 + 1);
    return (1.0 - fy) * ((1.0 - fx) * r0[x0] + fx * r0[x0 + 1]) +
           fy * ((1.0 - fx) * r1[x0] + fx * r1[x0 + 1]);
}

#endif  // POLYREG_OUTLINE_SAMPLING_H
