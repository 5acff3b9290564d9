// outline_band_test.cpp - the band round an outline against a brute-force reference: every pixel of
// the frame whose centre lies within reach of one of the four sides, each once, row by row from the
// top and each row from the left; and the runs that the band is read from describe the same pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include <opencv2/core.hpp>

#include "outline/outline_band.h"

namespace {

using Quad = std::array<PointXY, 4>;

double DistanceToSegment(double x, double y, PointXY a, PointXY b) {
    const double ex = b.x - a.x, ey = b.y - a.y, length2 = ex * ex + ey * ey;
    const double t = length2 > 0.0 ? std::clamp(((x - a.x) * ex + (y - a.y) * ey) / length2, 0.0, 1.0) : 0.0;
    return std::hypot(x - (a.x + t * ex), y - (a.y + t * ey));
}

// Pixels whose centre lies within this of the reach may fall either way by rounding.
constexpr double kTieTolerance = 1e-9;

// A frame whose every pixel has a level of its own, so that a pixel read from the wrong place shows.
cv::Mat NumberedFrame(int width, int height) {
    cv::Mat levels(height, width, CV_32FC1);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) levels.at<float>(y, x) = static_cast<float>(y * width + x);
    return levels;
}

struct BandCase {
    const char *name;
    Quad corners;
    double reach;
};

const BandCase kCases[] = {
    {"upright rectangle", {{{10.3, 8.6}, {50.2, 8.6}, {50.2, 40.4}, {10.3, 40.4}}}, 3.7},
    {"turned card", {{{30.4, 5.2}, {58.9, 27.7}, {35.1, 57.3}, {6.6, 34.8}}}, 4.45},
    {"irregular, clockwise", {{{12.2, 14.7}, {15.9, 52.1}, {61.3, 47.6}, {49.8, 9.1}}}, 2.35},
    // Sides that leave the frame: the band keeps only the frame's pixels.
    {"partly outside the frame", {{{-6.3, -4.1}, {40.6, 3.3}, {36.2, 70.8}, {-2.7, 44.9}}}, 5.15},
    // A reach wider than the quadrilateral: the four stadiums overlap and every pixel comes once.
    {"reach over the whole object", {{{28.1, 28.3}, {36.7, 29.2}, {35.9, 36.4}, {27.4, 35.6}}}, 9.6},
};

TEST(OutlineBandTest, HoldsExactlyThePixelsWithinReachOfASideInRowOrder) {
    const int width = 64, height = 60;
    const cv::Mat levels = NumberedFrame(width, height);
    for (const BandCase &c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<BandPixel> band;
        GatherOutlineBand(levels, c.corners, c.reach, &band);
        size_t next = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                double d = INFINITY;
                for (int k = 0; k < 4; ++k)
                    d = std::min(d, DistanceToSegment(x, y, c.corners[k], c.corners[(k + 1) % 4]));
                const bool listed = next < band.size() && band[next].x == x && band[next].y == y;
                if (std::fabs(d - c.reach) < kTieTolerance) {
                    next += listed;
                    continue;
                }
                ASSERT_EQ(listed, d < c.reach) << "pixel " << x << ", " << y << " at " << d;
                if (listed) {
                    EXPECT_EQ(band[next].level, levels.at<float>(y, x));
                    ++next;
                }
            }
        EXPECT_EQ(next, band.size()) << "pixels listed out of order, twice or outside the frame";

        std::vector<BandRun> runs;
        GatherOutlineRuns(levels, c.corners, c.reach, &runs);
        std::vector<BandPixel> read;
        ReadBandRuns(levels, runs, &read);
        ASSERT_EQ(read.size(), band.size());
        for (size_t n = 0; n < band.size(); ++n) {
            EXPECT_EQ(read[n].x, band[n].x);
            EXPECT_EQ(read[n].y, band[n].y);
            EXPECT_EQ(read[n].level, band[n].level);
        }
    }
}

TEST(OutlineBandTest, IsEmptyWithoutAReachOrAFrame) {
    const Quad corners = kCases[0].corners;
    std::vector<BandPixel> band(3);
    std::vector<BandRun> runs(3);
    GatherOutlineBand(NumberedFrame(64, 60), corners, 0.0, &band);
    GatherOutlineRuns(NumberedFrame(64, 60), corners, -1.0, &runs);
    EXPECT_TRUE(band.empty());
    EXPECT_TRUE(runs.empty());
    band.resize(3);
    GatherOutlineBand(cv::Mat(), corners, 3.0, &band);
    EXPECT_TRUE(band.empty());
}

}  // namespace
