// edge_pipeline.cpp - grey conversion, Canny edges and the Otsu threshold of the edge image.
#include "app/edge_pipeline.h"

#include <opencv2/imgproc.hpp>

void ComputeEdgeImages(const cv::Mat &tcImage, cv::Mat &tcGrayImage, cv::Mat &tcCannyImage,
                       cv::Mat &tcBinaryImage) {
    cv::cvtColor(tcImage, tcGrayImage, cv::COLOR_BGR2GRAY, 0);
    cv::Canny(tcGrayImage, tcCannyImage, static_cast<double>(kCannyLowThreshold),
              static_cast<double>(kCannyHighThreshold), kCannyAperture, false);
    // Canny's output holds only 0 and 255, so Otsu's threshold falls between them and the binary
    // image equals the edge image. The step is kept because the binary image, not the shown edge
    // image, is by design the pixel source of the measuring keys; the returned threshold is unused.
    cv::threshold(tcCannyImage, tcBinaryImage, 0.0, 255.0, cv::THRESH_BINARY | cv::THRESH_OTSU);
}
