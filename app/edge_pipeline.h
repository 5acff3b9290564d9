// edge_pipeline.h - the per-frame image chain: grey image, Canny edge image, Otsu-binarised edges.
#ifndef POLYREG_APP_EDGE_PIPELINE_H
#define POLYREG_APP_EDGE_PIPELINE_H

#include <opencv2/core.hpp>

// Canny hysteresis thresholds and aperture of the edge image.
constexpr int kCannyLowThreshold = 50;
constexpr int kCannyHighThreshold = 255;
constexpr int kCannyAperture = 3;

// Derives tcGrayImage, tcCannyImage and tcBinaryImage from the colour frame tcImage (8-bit BGR).
// The outputs keep their storage from call to call.
void ComputeEdgeImages(const cv::Mat &tcImage, cv::Mat &tcGrayImage, cv::Mat &tcCannyImage,
                       cv::Mat &tcBinaryImage);

#endif
