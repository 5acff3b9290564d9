// edge_map_test.cpp - the contour search's edge map: a straight step thinned to the one column its
// gradient peaks on, weak edges kept only where a chain joins them to a strong one, and the whole map
// (plain and closed) pixel for pixel the same as OpenCV's Canny and dilation on rendered frames,
// textures, saturated patterns and frames a few pixels wide.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "outline/edge_map.h"
#include "support/fine_scene_support.h"

namespace {

const int kLow = 30;
const int kHigh = 90;

// A vertical step of the given contrast (grey levels) between columns stepColumn - 1 and stepColumn.
cv::Mat VerticalStep(int width, int height, int stepColumn, int contrast) {
    cv::Mat grey(height, width, CV_8UC1, cv::Scalar(50));
    grey.colRange(stepColumn, width).setTo(50 + contrast);
    return grey;
}

// Sobel's x sum of a straight vertical step of contrast c is 4 c on both columns beside it; the
// ridge test keeps the left one of two equal norms, so the edge is the one column before the step.
TEST(EdgeMap, StraightStepThinsToOneColumn) {
    const cv::Mat grey = VerticalStep(40, 30, 17, 60);
    const cv::Mat map = FindEdgeMap(grey, kLow, kHigh);
    cv::Mat expected(grey.size(), CV_8UC1, cv::Scalar(0));
    expected.col(16).setTo(255);
    EXPECT_EQ(cv::countNonZero(map != expected), 0);

    // A step whose norm (4 x 5 = 20) stays below the low threshold leaves no edge at all.
    EXPECT_EQ(cv::countNonZero(FindEdgeMap(VerticalStep(40, 30, 17, 5), kLow, kHigh)), 0);
}

// One step, strong (norm 4 x 30 = 120) on its upper rows and weak (4 x 15 = 60) below: the weak part
// is joined to the strong through its own column and kept. The same step weak all along is joined
// to nothing strong and dropped.
TEST(EdgeMap, WeakEdgesSurviveOnlyWhereJoinedToStrongOnes) {
    cv::Mat joined = VerticalStep(60, 40, 20, 15);
    joined(cv::Rect(20, 0, 40, 10)).setTo(80);
    const cv::Mat map = FindEdgeMap(joined, kLow, kHigh);
    for (int y = 12; y < 38; ++y) EXPECT_EQ(map.at<uint8_t>(y, 19), 255) << "row " << y;
    EXPECT_EQ(cv::countNonZero(FindEdgeMap(VerticalStep(60, 40, 20, 15), kLow, kHigh)), 0);
}

struct FrameCase {
    std::string name;
    cv::Mat grey;
    int low, high;
};

cv::Mat RenderedCard(const scene::Look &look) {
    return fine_test::Render({"card", look, 300, {319.5, 239.5}, 8, {0, 0}, 0, 1.0}).baseGrey;
}

cv::Mat RandomFrame(int width, int height, unsigned seed, bool saturated) {
    std::mt19937 random(seed);
    cv::Mat grey(height, width, CV_8UC1);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            grey.at<uint8_t>(y, x) = static_cast<uint8_t>(saturated ? (random() % 2) * 255 : random() % 256);
    return grey;
}

std::vector<FrameCase> FrameCases() {
    std::vector<FrameCase> cases;
    scene::Look plain;
    plain.noiseSigma = 1.0;
    cases.push_back({"plain card", RenderedCard(plain), kLow, kHigh});
    scene::Look wood = plain;
    wood.texture = scene::kTextureWood;
    wood.print = true;
    wood.blurSigma = 0.7;
    wood.backgroundLevel = 110;
    cases.push_back({"printed card on wood", RenderedCard(wood), kLow, kHigh});
    scene::Look fabric = plain;
    fabric.texture = scene::kTextureFabric;
    fabric.noiseSigma = 4.0;
    fabric.blurSigma = 1.5;
    cases.push_back({"blurred card on fabric", RenderedCard(fabric), kLow, kHigh});
    // Largest gradients of all (Sobel sums of 4 x 255 in both directions) in every sector.
    cv::Mat checker(37, 53, CV_8UC1);
    for (int y = 0; y < checker.rows; ++y)
        for (int x = 0; x < checker.cols; ++x) checker.at<uint8_t>(y, x) = ((x / 3 + y / 2) % 2) * 255;
    cases.push_back({"saturated checker", checker, kLow, kHigh});
    cases.push_back({"random saturated", RandomFrame(31, 29, 1, true), kLow, kHigh});
    cases.push_back({"random levels", RandomFrame(45, 17, 2, false), kLow, kHigh});
    // Frames narrower than a word of flags, a single row or column, a single pixel.
    for (const cv::Size size :
         {cv::Size(1, 1), cv::Size(1, 12), cv::Size(12, 1), cv::Size(2, 2), cv::Size(7, 5), cv::Size(9, 3)})
        cases.push_back({"random " + std::to_string(size.width) + " x " + std::to_string(size.height),
                         RandomFrame(size.width, size.height, 3 + size.area(), false), kLow, kHigh});
    // Thresholds given the wrong way round, equal, and a low one every pixel passes.
    cases.push_back({"swapped thresholds", RenderedCard(wood), kHigh, kLow});
    cases.push_back({"equal thresholds", RandomFrame(40, 40, 4, false), 200, 200});
    cases.push_back({"zero low threshold", RandomFrame(40, 40, 5, false), 0, 500});
    return cases;
}

TEST(EdgeMap, SameMapAsOpenCvCanny) {
    for (const FrameCase &c : FrameCases()) {
        SCOPED_TRACE(c.name);
        cv::Mat reference, closedReference;
        cv::Canny(c.grey, reference, c.low, c.high, 3, false);
        cv::dilate(reference, closedReference, cv::Mat());
        const cv::Mat map = FindEdgeMap(c.grey, c.low, c.high);
        ASSERT_EQ(map.size(), c.grey.size());
        ASSERT_EQ(map.type(), CV_8UC1);
        EXPECT_EQ(cv::countNonZero(map != reference), 0);
        EXPECT_EQ(cv::countNonZero(FindClosedEdgeMap(c.grey, c.low, c.high) != closedReference), 0);
    }
}

// The map of a view into a larger frame is that of the view alone: its borders are replicated from
// the view's own pixels, not read beyond them.
TEST(EdgeMap, ViewIsTreatedAsAFrameOfItsOwn) {
    const cv::Mat frame = RandomFrame(64, 48, 6, false);
    const cv::Mat view = frame(cv::Rect(5, 7, 41, 30));
    cv::Mat reference;
    cv::Canny(view.clone(), reference, kLow, kHigh, 3, false);
    EXPECT_EQ(cv::countNonZero(FindEdgeMap(view, kLow, kHigh) != reference), 0);
}

}  // namespace
