// detect_polygon_sides_test.cpp - the detector's second half on exact outlines: the order of the
// sides about the polygon centre, the corners and their closing invariant, the longest side first, the
// line each side receives, and the failures (a side count of one, a side without a fittable cell, a
// corner between parallel sides, a fitting library out of memory) that leave tvLineList as it was.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "detect/detect.h"
#include "detect/hough.h"
#include "detect_test_helpers.h"
#include "detect/polygon_sides.h"
#include "support/alloc_sweep.h"

namespace {

const double kPi = 3.141592653589793;

// Pixels of the horizontal run y = row, x in [x0, x1], and of the vertical run x = col, y in [y0, y1].
void AddRow(std::vector<PixelPoint> *pixels, int32_t row, int32_t x0, int32_t x1) {
    for (int32_t x = x0; x <= x1; ++x) pixels->push_back(PixelPoint{x, row});
}
void AddColumn(std::vector<PixelPoint> *pixels, int32_t col, int32_t y0, int32_t y1) {
    for (int32_t y = y0; y <= y1; ++y) pixels->push_back(PixelPoint{col, y});
}

// The outline of the axis-aligned rectangle with corners (x0, y0) and (x1, y1), row by row.
std::vector<PixelPoint> RectangleOutline(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    std::vector<PixelPoint> pixels;
    AddRow(&pixels, y0, x0, x1);
    for (int32_t y = y0 + 1; y < y1; ++y) {
        pixels.push_back(PixelPoint{x0, y});
        pixels.push_back(PixelPoint{x1, y});
    }
    AddRow(&pixels, y1, x0, x1);
    return pixels;
}

std::vector<LineListEntry> SentinelSides() {
    std::vector<LineListEntry> sides(2);
    sides[0] = LineListEntry{5, 1, 2, 0.25, {1.5, 2.5}, {0.0, 1.0, -3.0}, {7.0, 8.0}, {9.0, 10.0}};
    sides[1] = LineListEntry{6, 3, 4, -0.75, {-1.5, 4.5}, {1.0, 0.0, 3.0}, {9.0, 10.0}, {7.0, 8.0}};
    return sides;
}

using detect_test::SameSides;

bool SameBits(const PointXY &a, const PointXY &b) {
    return std::memcmp(&a, &b, sizeof(PointXY)) == 0;
}

// The closing invariant: tpEnd of side i is bit for bit tpStart of side i + 1, the last wrapping to
// the first.
void ExpectClosedPolygon(const std::vector<LineListEntry> &sides) {
    for (size_t i = 0; i < sides.size(); ++i) {
        EXPECT_TRUE(SameBits(sides[i].tpEnd, sides[(i + 1) % sides.size()].tpStart)) << "after side " << i;
    }
}

double SideLength(const LineListEntry &side) {
    return std::hypot(side.tpStart.x - side.tpEnd.x, side.tpStart.y - side.tpEnd.y);
}

TEST(PolygonSides, AxisAlignedSquareRunsTopRightBottomLeft) {
    tvLineList.clear();
    ASSERT_EQ(DetectPolygonLines(100, 100, RectangleOutline(20, 20, 80, 80), 4), DETECT_OK);
    ASSERT_EQ(tvLineList.size(), 4u);
    ExpectClosedPolygon(tvLineList);
    // The published list is the sorted one rotated to its longest side; undo the rotation.
    size_t top = 4;
    for (size_t k = 0; k < 4; ++k) {
        if (tvLineList[k].dAngle == -kPi / 2) top = k;
    }
    ASSERT_LT(top, 4u) << "no side has its centre straight above the polygon centre";
    struct Want {
        const char *name;
        double dAngle, cx, cy, startX, startY;
    };
    const Want want[4] = {
        {"top", -kPi / 2, 50, 20, 20, 20},
        {"right", 0.0, 80, 50, 80, 20},
        {"bottom", kPi / 2, 50, 80, 80, 80},
        {"left", kPi, 20, 50, 20, 80},  // y difference exactly 0, x difference negative: +pi
    };
    for (size_t k = 0; k < 4; ++k) {
        const LineListEntry &side = tvLineList[(top + k) % 4];
        SCOPED_TRACE(want[k].name);
        EXPECT_EQ(side.dAngle, want[k].dAngle);
        EXPECT_EQ(side.tpCenter.x, want[k].cx);
        EXPECT_EQ(side.tpCenter.y, want[k].cy);
        EXPECT_EQ(side.iVotes, 61);
        EXPECT_NEAR(side.tpStart.x, want[k].startX, 1e-9);
        EXPECT_NEAR(side.tpStart.y, want[k].startY, 1e-9);
        // The fitted line passes through the side's own pixels.
        const double norm = std::hypot(side.tpCoef.a, side.tpCoef.b);
        EXPECT_NEAR(
            std::fabs(side.tpCoef.a * side.tpCenter.x + side.tpCoef.b * side.tpCenter.y + side.tpCoef.c) /
                norm,
            0.0, 1e-9);
    }
    // The published list begins at a side no other side is longer than.
    for (size_t k = 1; k < 4; ++k) EXPECT_GE(SideLength(tvLineList[0]), SideLength(tvLineList[k]));
    tvLineList.clear();
}

TEST(PolygonSides, OfTwoEqualLongSidesTheFirstInAngleOrderLeads) {
    // 80 x 40: the top and bottom sides are the long ones; the top comes first in ascending dAngle.
    tvLineList.clear();
    ASSERT_EQ(DetectPolygonLines(120, 100, RectangleOutline(20, 30, 100, 70), 4), DETECT_OK);
    ASSERT_EQ(tvLineList.size(), 4u);
    ExpectClosedPolygon(tvLineList);
    // The tie is exact: both long sides' corners come from axis-parallel lines through whole pixels.
    ASSERT_EQ(SideLength(tvLineList[0]), SideLength(tvLineList[2]));
    EXPECT_EQ(tvLineList[0].dAngle, -kPi / 2) << "the top side leads";
    EXPECT_NEAR(tvLineList[0].tpStart.x, 20, 1e-9);
    EXPECT_NEAR(tvLineList[0].tpStart.y, 30, 1e-9);
    // dAngle ascends from the first side (the top also has the smallest angle, so no wrap).
    for (size_t k = 1; k < 4; ++k) EXPECT_LT(tvLineList[k - 1].dAngle, tvLineList[k].dAngle);
    tvLineList.clear();
}

TEST(PolygonSides, TwoSidesAreEachOthersNeighbours) {
    // A cross of a horizontal and a vertical run meeting at (30, 50).
    std::vector<PixelPoint> pixels;
    AddRow(&pixels, 50, 10, 90);
    AddColumn(&pixels, 30, 10, 49);
    AddColumn(&pixels, 30, 51, 90);
    tvLineList.clear();
    ASSERT_EQ(DetectPolygonLines(100, 100, pixels, 2), DETECT_OK);
    ASSERT_EQ(tvLineList.size(), 2u);
    ExpectClosedPolygon(tvLineList);
    for (const LineListEntry &side : tvLineList) {
        EXPECT_NEAR(side.tpStart.x, 30, 1e-9);
        EXPECT_NEAR(side.tpStart.y, 50, 1e-9);
        EXPECT_NEAR(side.tpEnd.x, 30, 1e-9);
        EXPECT_NEAR(side.tpEnd.y, 50, 1e-9);
    }
    tvLineList.clear();
}

TEST(PolygonSides, FailuresLeaveTheLastResultInPlace) {
    std::vector<PixelPoint> oneLine;
    AddRow(&oneLine, 40, 10, 90);
    // Three sides of a square: the right and left sides, neighbours in angle order, are parallel,
    // so the second side's end corner does not exist.
    std::vector<PixelPoint> threeSides;
    AddRow(&threeSides, 20, 20, 80);
    AddColumn(&threeSides, 80, 21, 80);
    AddColumn(&threeSides, 20, 21, 80);
    struct Case {
        const char *name;
        std::vector<PixelPoint> pixels;
        int32_t iLineNum;
        bool oneVoteCell;  // the failure is the line fit, not a corner
    };
    const Case cases[] = {
        {"one side is its own neighbour", oneLine, 1, false},
        {"two parallel sides", RectangleOutline(20, 20, 80, 80), 2, false},
        {"a failed corner on the second side", threeSides, 3, false},
        // The cell holding both pixels suppresses its opposite normal; every other cell holds one
        // pixel, to which no line can be fitted.
        {"a second side of one pixel", {PixelPoint{10, 10}, PixelPoint{50, 50}}, 2, true},
        {"one pixel", {PixelPoint{10, 10}}, 1, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<HoughPeak> peaks = FindHoughPeaks(100, 100, c.pixels, c.iLineNum);
        ASSERT_EQ(peaks.size(), static_cast<size_t>(c.iLineNum)) << "the peak search itself succeeds";
        EXPECT_EQ(peaks.back().iVotes == 1, c.oneVoteCell);
        tvLineList = SentinelSides();
        EXPECT_EQ(DetectPolygonLines(100, 100, c.pixels, c.iLineNum), DETECT_FAILED);
        EXPECT_TRUE(SameSides(tvLineList, SentinelSides()));
    }
    tvLineList.clear();
}

TEST(PolygonSides, FittingLibraryOutOfMemoryFailsTheDetection) {
    // Every allocation of the line fits and the corner intersections, failed in turn: each run reports
    // a failed detection, leaks nothing and leaves the previous result alone.
    const std::vector<PixelPoint> pixels = RectangleOutline(15, 25, 85, 70);
    const long allocations = SweepAllocationFailures(
        [&]() {
            tvLineList = SentinelSides();
            return static_cast<int>(DetectPolygonLines(100, 100, pixels, 4));
        },
        DETECT_FAILED, [] { EXPECT_TRUE(SameSides(tvLineList, SentinelSides())); });
    EXPECT_GT(allocations, 8) << "the fits and the eight intersections allocate";
    tvLineList.clear();
}

TEST(PolygonSides, EachSideIsFittedToItsCellInPixelListOrder) {
    // A slanted quadrilateral with a few stray pixels, so that the robust fit has work to do and the
    // point order can matter in the last bits.
    std::vector<PixelPoint> pixels;
    const double corners[4][2] = {{30, 20}, {150, 35}, {140, 110}, {20, 95}};
    for (int side = 0; side < 4; ++side) {
        const double *a = corners[side], *b = corners[(side + 1) % 4];
        for (int k = 0; k < 200; ++k) {
            const double s = k / 200.0;
            const PixelPoint p{static_cast<int32_t>(std::lround(a[0] + s * (b[0] - a[0]))),
                               static_cast<int32_t>(std::lround(a[1] + s * (b[1] - a[1])))};
            if (pixels.empty() || pixels.back().x != p.x || pixels.back().y != p.y) pixels.push_back(p);
        }
    }
    for (int k = 0; k < 30; ++k) pixels.push_back(PixelPoint{(k * 37) % 160, (k * 53) % 120});

    HoughResult hough;
    RunHoughStage(160, 120, pixels, 4, &hough);
    ASSERT_EQ(hough.peaks.size(), 4u);
    tvLineList.clear();
    ASSERT_EQ(DetectPolygonLines(160, 120, pixels, 4), DETECT_OK);
    ASSERT_EQ(tvLineList.size(), 4u);
    ExpectClosedPolygon(tvLineList);
    for (size_t k = 0; k < 4; ++k) {
        SCOPED_TRACE("peak " + std::to_string(k));
        const std::vector<int32_t> &cell = hough.cellPixels[k];
        std::vector<double> points;
        double sumX = 0, sumY = 0;
        for (int32_t index : cell) {
            points.push_back(pixels[index].x);
            points.push_back(pixels[index].y);
            sumX += pixels[index].x;
            sumY += pixels[index].y;
        }
        LineCoef want;
        ASSERT_EQ(FitLine2D(static_cast<int>(cell.size()), points.data(), 1, 2.7, &want), FITLIB_OK);
        const LineListEntry *side = nullptr;
        for (const LineListEntry &s : tvLineList) {
            if (s.iTheta == hough.peaks[k].iTheta && s.iRho == hough.peaks[k].iRho) side = &s;
        }
        ASSERT_NE(side, nullptr);
        EXPECT_EQ(side->iVotes, static_cast<int32_t>(cell.size()));
        EXPECT_EQ(side->tpCenter.x, sumX / cell.size());
        EXPECT_EQ(side->tpCenter.y, sumY / cell.size());
        EXPECT_EQ(std::memcmp(&side->tpCoef, &want, sizeof(LineCoef)), 0);
    }
    tvLineList.clear();
}

LineListEntry SideFromTo(double x0, double y0, double x1, double y1) {
    LineListEntry side{};
    side.tpStart = PointXY{x0, y0};
    side.tpEnd = PointXY{x1, y1};
    return side;
}

TEST(PolygonSides, LongestSideChoice) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char *name;
        std::vector<LineListEntry> sides;
        size_t best;
    };
    const Case cases[] = {
        {"a clear longest", {SideFromTo(0, 0, 1, 0), SideFromTo(0, 0, 0, 5), SideFromTo(0, 0, 3, 0)}, 1},
        {"first of equals", {SideFromTo(0, 0, 1, 0), SideFromTo(0, 0, 3, 4), SideFromTo(9, 9, 4, 9)}, 1},
        {"not a number never wins",
         {SideFromTo(nan, 0, 1, 0), SideFromTo(0, 0, 0, 2), SideFromTo(0, nan, 0, 9)},
         1},
        {"all lengths not a number", {SideFromTo(nan, 0, 1, 0), SideFromTo(0, nan, 0, 2)}, 0},
        {"zero lengths", {SideFromTo(1, 1, 1, 1), SideFromTo(2, 2, 2, 2)}, 0},
        {"infinite length", {SideFromTo(0, 0, 1, 0), SideFromTo(0, 0, 1e300, 1e300)}, 1},
        {"no sides", {}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LongestSide(c.sides), c.best);
    }
}

}  // namespace
