// edge_field.cpp - the working-scale gradient of the candidate search and the frame's noise level.
#include "outline/edge_field.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <opencv2/imgproc.hpp>

namespace {

// The search works on the frame halved until its longer side is at most this many pixels: a card that
// fills a fair part of the frame keeps sides of a hundred working pixels and more, and each halving
// averages the sensor noise of four pixels.
const int kWorkingSide = 600;
// Sobel's 3 x 3 kernels sum to 8 times the gradient.
const double kSobelNorm = 1.0 / 8.0;
// The noise level is this many times the robust deviation of one gradient component (1.4826 times
// its median absolute value), and never below the floor (grey levels per working pixel).
const double kNoiseDeviations = 3.0;
const double kMadToDeviation = 1.4826;
const double kNoiseFloor = 1.0;
// The median is read from a histogram of this resolution (grey levels per working pixel) and range,
// of every kHistogramStride-th pixel of every kHistogramStride-th row: a median needs no more.
const double kHistogramStep = 0.02;
const int kHistogramBins = 4096;
const int kHistogramStride = 3;

}  // namespace

EdgeField BuildEdgeField(const cv::Mat &tcGrayImage) {
    cv::Mat levels;
    tcGrayImage.convertTo(levels, CV_32F);
    return BuildEdgeFieldLevels(levels);
}

EdgeField BuildEdgeFieldLevels(const cv::Mat &levels) {
    EdgeField field;
    cv::Mat working = levels;
    while (std::max(working.cols, working.rows) > kWorkingSide &&
           std::min(working.cols, working.rows) >= 16) {
        cv::Mat half;
        cv::pyrDown(working, half);
        working = half;
        field.scale *= 2.0;
    }
    field.levels = working;
    cv::Sobel(working, field.gx, CV_32F, 1, 0, 3, kSobelNorm, 0.0, cv::BORDER_REPLICATE);
    cv::Sobel(working, field.gy, CV_32F, 0, 1, 3, kSobelNorm, 0.0, cv::BORDER_REPLICATE);
    cv::magnitude(field.gx, field.gy, field.magnitude);

    std::vector<int> histogram(kHistogramBins, 0);
    size_t count = 0;
    for (const cv::Mat *component : {&field.gx, &field.gy}) {
        for (int j = 0; j < component->rows; j += kHistogramStride) {
            const float *row = component->ptr<float>(j);
            for (int k = 0; k < component->cols; k += kHistogramStride) {
                const int bin =
                    static_cast<int>(std::fabs(row[k]) * (1.0f / static_cast<float>(kHistogramStep)));
                ++histogram[std::min(bin, kHistogramBins - 1)];
                ++count;
            }
        }
    }
    size_t seen = 0;
    int median = 0;
    while (median < kHistogramBins - 1 && seen + histogram[median] < (count + 1) / 2)
        seen += histogram[median++];
    const double deviation = kMadToDeviation * (median + 0.5) * kHistogramStep;
    field.noiseLevel = std::max(kNoiseFloor, kNoiseDeviations * deviation);
    return field;
}
