// detect_hough_identity_test.cpp - the detector's Hough stage (count-only table, angle tables, pixels
// gathered afterwards) against the literal table of support/literal_hough.h (one list of pixel
// indices per cell, every cell visited in every pass). Both must choose the same cells and hand the
// same pixel lists to the line fits.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "detect/hough.h"
#include "detect_test_helpers.h"
#include "support/literal_hough.h"

namespace {

void ExpectSameAsLiteral(int32_t w, int32_t h, const std::vector<PixelPoint> &pixels, int32_t lineNum) {
    const literal_hough::Table literal = literal_hough::Run(w, h, pixels, lineNum);
    HoughResult fast;
    RunHoughStage(w, h, pixels, lineNum, &fast);
    ASSERT_EQ(fast.peaks.size(), literal.peaks.size());
    ASSERT_EQ(fast.cellPixels.size(), literal.peaks.size());
    for (size_t k = 0; k < literal.peaks.size(); ++k) {
        SCOPED_TRACE("peak " + std::to_string(k));
        const literal_hough::Cell &want = literal.peaks[k];
        EXPECT_EQ(fast.peaks[k].iVotes, want.iVotes);
        EXPECT_EQ(fast.peaks[k].iTheta, want.iTheta);
        EXPECT_EQ(fast.peaks[k].iRho, want.iRho);
        EXPECT_EQ(fast.cellPixels[k], literal.Voters(want));
    }
    const std::vector<HoughPeak> alone = FindHoughPeaks(w, h, pixels, lineNum);
    ASSERT_EQ(alone.size(), fast.peaks.size());
    for (size_t k = 0; k < alone.size(); ++k) {
        EXPECT_EQ(alone[k].iTheta, fast.peaks[k].iTheta);
        EXPECT_EQ(alone[k].iRho, fast.peaks[k].iRho);
    }
}

std::vector<PixelPoint> RandomPixels(int32_t w, int32_t h, int count, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int32_t> ux(0, w - 1), uy(0, h - 1);
    std::vector<PixelPoint> pixels;
    for (int k = 0; k < count; ++k) pixels.push_back(PixelPoint{ux(rng), uy(rng)});
    return pixels;
}

// A card (filled quadrilateral) on a background, with optional clutter strokes and speckles.
std::vector<PixelPoint> RenderedCard(int w, int h, unsigned seed, int clutter) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(0, 1);
    cv::Mat grey(h, w, CV_8UC1, cv::Scalar(40));
    const double cx = w * (0.35 + 0.3 * u(rng)), cy = h * (0.35 + 0.3 * u(rng));
    const double a = 6.28318 * u(rng), hw = w * (0.15 + 0.15 * u(rng)), hh = hw * 0.63;
    std::vector<cv::Point> quad;
    const double sx[4] = {-1, 1, 1, -1}, sy[4] = {-1, -1, 1, 1};
    for (int k = 0; k < 4; ++k) {
        const double px = sx[k] * hw * (1 + 0.1 * u(rng)), py = sy[k] * hh * (1 + 0.1 * u(rng));
        quad.emplace_back(static_cast<int>(cx + px * std::cos(a) - py * std::sin(a)),
                          static_cast<int>(cy + px * std::sin(a) + py * std::cos(a)));
    }
    cv::fillConvexPoly(grey, quad, cv::Scalar(210), cv::LINE_AA);
    for (int k = 0; k < clutter; ++k) {
        const cv::Point p(static_cast<int>(u(rng) * w), static_cast<int>(u(rng) * h));
        const cv::Point q(static_cast<int>(u(rng) * w), static_cast<int>(u(rng) * h));
        cv::line(grey, p, q, cv::Scalar(60 + 150 * u(rng)), 1 + static_cast<int>(u(rng) * 3));
    }
    // The frame's border rows and columns hold pixels too: a bright stroke along each.
    if (clutter > 0) {
        cv::rectangle(grey, cv::Rect(0, 0, w, h), cv::Scalar(255), 2);
    }
    return detect_test::ProgramEdgePixels(grey);
}

TEST(HoughIdentity, RandomPixelLists) {
    struct Case {
        const char *name;
        int32_t w, h, count, lineNum;
    };
    const Case cases[] = {
        {"sparse, many ties", 64, 48, 40, 6},
        {"medium", 160, 120, 400, 4},
        {"dense", 120, 90, 3000, 8},
        {"thin strip", 300, 3, 200, 4},
        {"more sides than peaks can exist", 8, 8, 5, 400},
    };
    for (const Case &c : cases) {
        for (unsigned seed = 1; seed <= 4; ++seed) {
            SCOPED_TRACE(std::string(c.name) + " seed " + std::to_string(seed));
            ExpectSameAsLiteral(c.w, c.h, RandomPixels(c.w, c.h, c.count, seed), c.lineNum);
        }
    }
}

TEST(HoughIdentity, FirstRowAndColumnAndOrigin) {
    // Lines through or near the origin vote at both opposite normals; the first row and column give
    // distances that are exact integers or land next to a half at some angles.
    std::vector<PixelPoint> pixels;
    for (int32_t x = 0; x < 90; ++x) pixels.push_back(PixelPoint{x, 0});
    for (int32_t y = 1; y < 70; ++y) pixels.push_back(PixelPoint{0, y});
    for (int32_t k = 0; k < 40; ++k) pixels.push_back(PixelPoint{k, k});
    for (int32_t k = 1; k < 30; ++k) pixels.push_back(PixelPoint{2 * k, k});
    ExpectSameAsLiteral(100, 80, pixels, 8);
    ExpectSameAsLiteral(100, 80, {PixelPoint{0, 0}}, 4);
    ExpectSameAsLiteral(100, 80, {PixelPoint{0, 1}, PixelPoint{1, 0}, PixelPoint{0, 0}}, 12);
}

TEST(HoughIdentity, PixelsOutsideTheFrameAndDuplicates) {
    // Pixels are not tested against the image size; negative coordinates and repeats still vote.
    std::vector<PixelPoint> pixels = RandomPixels(80, 60, 300, 9);
    pixels.push_back(PixelPoint{-5, 30});
    pixels.push_back(PixelPoint{200, -40});
    pixels.push_back(PixelPoint{100, 0});  // at and beyond iRhoMax = 100 at theta 0
    pixels.push_back(PixelPoint{99, 0});
    for (int k = 0; k < 10; ++k) pixels.push_back(PixelPoint{20, 20});
    ExpectSameAsLiteral(80, 60, pixels, 6);
}

TEST(HoughIdentity, RenderedCards) {
    struct Case {
        const char *name;
        int w, h, clutter;
    };
    const Case cases[] = {
        {"plain 160x120", 160, 120, 0},
        {"cluttered 160x120", 160, 120, 12},
        {"plain 320x240", 320, 240, 0},
        {"cluttered 320x240", 320, 240, 25},
    };
    for (const Case &c : cases) {
        for (unsigned seed = 1; seed <= 3; ++seed) {
            SCOPED_TRACE(std::string(c.name) + " seed " + std::to_string(seed));
            const std::vector<PixelPoint> pixels = RenderedCard(c.w, c.h, seed, c.clutter);
            ASSERT_GT(pixels.size(), 50u);
            ExpectSameAsLiteral(c.w, c.h, pixels, 4);
        }
    }
}

TEST(HoughIdentity, ManyRandomFramesAndSideCounts) {
    // Frame sizes, pixel counts and side counts drawn at random, with a share of the pixels on the
    // first row and column, where distances at many angles are exact integers or land near a half.
    std::mt19937 rng(2024);
    for (int trial = 0; trial < 40; ++trial) {
        const int32_t w = std::uniform_int_distribution<int32_t>(2, 140)(rng);
        const int32_t h = std::uniform_int_distribution<int32_t>(2, 110)(rng);
        const int count = std::uniform_int_distribution<int>(1, 900)(rng);
        const int32_t lineNum = std::uniform_int_distribution<int32_t>(1, 12)(rng);
        std::vector<PixelPoint> pixels = RandomPixels(w, h, count, static_cast<unsigned>(trial + 100));
        for (int k = 0; k < count / 4; ++k) {
            pixels[static_cast<size_t>(std::uniform_int_distribution<int>(0, count - 1)(rng))] =
                (k % 2 == 0) ? PixelPoint{std::uniform_int_distribution<int32_t>(0, w - 1)(rng), 0}
                             : PixelPoint{0, std::uniform_int_distribution<int32_t>(0, h - 1)(rng)};
        }
        SCOPED_TRACE("trial " + std::to_string(trial) + ": " + std::to_string(w) + "x" + std::to_string(h) +
                     ", " + std::to_string(count) + " pixels, " + std::to_string(lineNum) + " sides");
        ExpectSameAsLiteral(w, h, pixels, lineNum);
    }
}

TEST(HoughIdentity, CameraSizedFrames) {
    // Rendered cards at the camera's size, where the table has 288,000 cells, and more peaks than the
    // four sides so that the search also runs among the clutter.
    for (unsigned seed = 1; seed <= 2; ++seed) {
        for (int clutter : {0, 30}) {
            SCOPED_TRACE("seed " + std::to_string(seed) + ", clutter " + std::to_string(clutter));
            const std::vector<PixelPoint> pixels = RenderedCard(640, 480, seed, clutter);
            ASSERT_GT(pixels.size(), 500u);
            ExpectSameAsLiteral(640, 480, pixels, 10);
        }
    }
}

TEST(HoughIdentity, MoreThanSixteenBitsOfPixels) {
    // From 65,536 pixels on, the counts need the wide table; a small frame keeps the literal form quick.
    std::vector<PixelPoint> pixels = RandomPixels(60, 45, 66000, 77);
    for (int32_t x = 0; x < 60; ++x) pixels.push_back(PixelPoint{x, 0});
    ExpectSameAsLiteral(60, 45, pixels, 6);
}

}  // namespace
