// detect_peak_selection_test.cpp - the detector's first half: the rounding and the distance range,
// the votes (against a brute-force count with std::round), the peak search on hand-made count tables
// (ties, the suppression window, the fold of opposite normals around the circle), and the results
// DetectPolygonLines reports when too few peaks exist.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "detect/detect.h"
#include "detect/hough.h"
#include "detect_test_helpers.h"

namespace {

TEST(HoughArithmetic, RoundsHalvesAwayFromZero) {
    struct Case {
        double value, rounded;
    };
    const Case cases[] = {
        {2.5, 3.0},
        {-2.5, -3.0},
        {0.49999999999999994, 0.0},
        {0.5, 1.0},
        {-0.5, -1.0},
        {1.4999999999999998, 1.0},
        {-0.49999999999999994, -0.0},
        {4503599627370497.0, 4503599627370497.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(RoundHalfAway(c.value), c.rounded);
    }
}

TEST(HoughArithmetic, DistanceRangeIsTheRoundedDiagonal) {
    struct Case {
        int32_t w, h, rhoMax;
    };
    const Case cases[] = {
        {3, 4, 5},
        {640, 480, 800},
        {1920, 1080, 2203},
        {1, 1, 1},
        {0, 0, 0},
        {7, 0, 7},
        {2, 1, 2},  // 2.236
        {1, 2, 2},
        {-3, -4, 5},
        {INT32_MAX, 0, INT32_MAX},
        {INT32_MAX, INT32_MAX, INT32_MAX},
        {INT32_MIN, INT32_MIN, INT32_MAX},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        EXPECT_EQ(HoughRhoMax(c.w, c.h), c.rhoMax);
    }
}

TEST(HoughArithmetic, FoldedAngleDistance) {
    struct Case {
        int32_t a, b, distance;
    };
    const Case cases[] = {
        {5, 183, 2},  {5, 355, 10}, {0, 359, 1}, {359, 0, 1},   {5, 14, 9},    {5, 15, 10},
        {0, 90, 90},  {0, 91, 89},  {0, 180, 0}, {0, 270, 90},  {10, 200, 10}, {1, 182, 1},
        {90, 271, 1}, {45, 45, 0},  {0, 181, 1}, {179, 359, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.a) + " against " + std::to_string(c.b));
        EXPECT_EQ(HoughThetaDistance(c.a, c.b), c.distance);
    }
}

// Counts every vote with the plain expression, independently of the detector's tables.
std::vector<int32_t> BruteForceCounts(int32_t iRhoMax, const std::vector<PixelPoint> &pixels) {
    std::vector<int32_t> counts(static_cast<size_t>(iRhoMax) * HOUGH_ANGLES, 0);
    for (const PixelPoint &p : pixels) {
        for (int32_t theta = 0; theta < HOUGH_ANGLES; ++theta) {
            const double t = theta * 3.141592653589793 / 180.0;
            const double rho =
                std::round(static_cast<double>(p.x) * std::cos(t) + static_cast<double>(p.y) * std::sin(t));
            if (rho >= 0 && rho < iRhoMax)
                ++counts[static_cast<size_t>(theta) * iRhoMax + static_cast<size_t>(rho)];
        }
    }
    return counts;
}

std::vector<int32_t> TableCounts(const HoughCountTable &table) {
    if (!table.narrow.empty()) return std::vector<int32_t>(table.narrow.begin(), table.narrow.end());
    return std::vector<int32_t>(table.wide.begin(), table.wide.end());
}

TEST(HoughVotes, MatchABruteForceCountIncludingFarAndExtremePixels) {
    const int32_t w = 90, h = 70;
    const int32_t iRhoMax = HoughRhoMax(w, h);
    std::mt19937 rng(5);
    std::uniform_int_distribution<int32_t> ux(0, w - 1), uy(0, h - 1);
    std::vector<PixelPoint> pixels;
    for (int k = 0; k < 500; ++k) pixels.push_back(PixelPoint{ux(rng), uy(rng)});
    for (int32_t x = 0; x < w; ++x) pixels.push_back(PixelPoint{x, 0});
    for (int32_t y = 0; y < h; ++y) pixels.push_back(PixelPoint{0, y});
    // Pixels are not tested against the frame: far and extreme coordinates give distances beyond any
    // int32 at some angles, which must be refused, never wrapped into range.
    const int32_t big = std::numeric_limits<int32_t>::max(), least = std::numeric_limits<int32_t>::min();
    const PixelPoint extremes[] = {
        {big, big}, {least, least}, {big, least}, {least, big},          {big, 0},
        {0, least}, {-1, -1},       {-3, 40},     {1 << 30, -(1 << 30)}, {w + 40, h + 40}};
    for (const PixelPoint &p : extremes) pixels.push_back(p);

    HoughAngles angles;
    ComputeHoughAngles(&angles);
    HoughCountTable table;
    VoteHoughCounts(angles, iRhoMax, pixels, &table);
    EXPECT_EQ(TableCounts(table), BruteForceCounts(iRhoMax, pixels));

    // The wide counters, used from 65536 pixels on, count the same way.
    std::vector<PixelPoint> many;
    while (many.size() <= 70000) many.insert(many.end(), pixels.begin(), pixels.end());
    VoteHoughCounts(angles, iRhoMax, many, &table);
    ASSERT_FALSE(table.wide.empty());
    std::vector<int32_t> want = BruteForceCounts(iRhoMax, pixels);
    for (int32_t &count : want) count *= static_cast<int32_t>(many.size() / pixels.size());
    EXPECT_EQ(TableCounts(table), want);
}

TEST(HoughVotes, EveryPixelNearTheOriginInEveryDirection) {
    // Near the origin the angles at which a pixel can vote span most of the circle and the distances
    // pass close to -0.5 and 0; every pixel within 40 of the origin, negative coordinates included,
    // must be counted exactly as the plain expression counts it.
    const int32_t iRhoMax = HoughRhoMax(48, 36);
    std::vector<PixelPoint> pixels;
    for (int32_t y = -40; y <= 40; ++y) {
        for (int32_t x = -40; x <= 40; ++x) pixels.push_back(PixelPoint{x, y});
    }
    HoughAngles angles;
    ComputeHoughAngles(&angles);
    HoughCountTable table;
    VoteHoughCounts(angles, iRhoMax, pixels, &table);
    EXPECT_EQ(TableCounts(table), BruteForceCounts(iRhoMax, pixels));
    // One pixel at a time, so that a single missed vote cannot hide among the others.
    for (const PixelPoint &p : pixels) {
        if (std::abs(p.x) > 6 || std::abs(p.y) > 6) continue;
        VoteHoughCounts(angles, iRhoMax, {p}, &table);
        ASSERT_EQ(TableCounts(table), BruteForceCounts(iRhoMax, {p})) << "pixel " << p.x << ", " << p.y;
    }
}

TEST(HoughVotes, DistanceEqualToTheRangeGivesNoVote) {
    // 60 x 80 has a diagonal of exactly 100: at theta 0 the pixel (100, 0) lies at rho 100 = iRhoMax,
    // outside the table, and (99, 0) at rho 99, the last bin.
    const int32_t iRhoMax = HoughRhoMax(60, 80);
    ASSERT_EQ(iRhoMax, 100);
    HoughAngles angles;
    ComputeHoughAngles(&angles);
    EXPECT_EQ(HoughRhoOf(angles, iRhoMax, PixelPoint{100, 0}, 0), -1);
    EXPECT_EQ(HoughRhoOf(angles, iRhoMax, PixelPoint{99, 0}, 0), 99);

    HoughCountTable table;
    VoteHoughCounts(angles, iRhoMax, {PixelPoint{100, 0}}, &table);
    int32_t votesAtZero = 0;
    for (int32_t rho = 0; rho < iRhoMax; ++rho) votesAtZero += table.narrow[rho];
    EXPECT_EQ(votesAtZero, 0);
    VoteHoughCounts(angles, iRhoMax, {PixelPoint{99, 0}}, &table);
    EXPECT_EQ(table.narrow[99], 1);
}

// A count table with the given cells set; cell (rho, theta) lies at theta * iRhoMax + rho.
struct CellCount {
    int32_t iTheta, iRho, iVotes;
};

HoughCountTable MakeTable(int32_t iRhoMax, const std::vector<CellCount> &cells) {
    HoughCountTable table;
    table.iRhoMax = iRhoMax;
    table.narrow.assign(static_cast<size_t>(iRhoMax) * HOUGH_ANGLES, 0);
    for (const CellCount &c : cells)
        table.narrow[static_cast<size_t>(c.iTheta) * iRhoMax + c.iRho] = c.iVotes;
    return table;
}

TEST(HoughPeaks, SuppressionWindowAroundAPeak) {
    // The peak (theta 5, rho 100) is taken first; a second cell is found in the next pass only when
    // the peak's window does not hide it.
    struct Case {
        const char *name;
        int32_t iTheta, iRho;
        bool suppressed;
    };
    const Case cases[] = {
        {"opposite normal, 178 degrees apart", 183, 110, true},
        {"just inside both windows", 14, 119, true},
        {"ten degrees away", 15, 100, false},
        {"twenty pixels away", 5, 120, false},
        {"ten degrees away around the circle", 355, 100, false},
        {"one degree away around the circle", 4, 101, true},
        {"nine degrees below zero, around the circle", 356, 100, true},
        {"opposite normal across 360", 186, 81, true},
        {"opposite normal, ten degrees off", 175, 100, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const HoughCountTable table = MakeTable(300, {{5, 100, 10}, {c.iTheta, c.iRho, 9}});
        const std::vector<HoughPeak> peaks = SearchHoughPeaks(table, 2);
        ASSERT_GE(peaks.size(), 1u);
        EXPECT_EQ(peaks[0].iTheta, 5);
        EXPECT_EQ(peaks[0].iRho, 100);
        EXPECT_EQ(peaks[0].iVotes, 10);
        if (c.suppressed) {
            EXPECT_EQ(peaks.size(), 1u) << "the search stops when every remaining cell is hidden";
        } else {
            ASSERT_EQ(peaks.size(), 2u);
            EXPECT_EQ(peaks[1].iTheta, c.iTheta);
            EXPECT_EQ(peaks[1].iRho, c.iRho);
            EXPECT_EQ(peaks[1].iVotes, 9);
        }
    }
}

TEST(HoughPeaks, TiesGoToTheSmallerThetaThenTheSmallerRho) {
    struct Case {
        const char *name;
        std::vector<CellCount> cells;
        std::vector<CellCount> want;  // in the order found
    };
    const Case cases[] = {
        {"smaller theta first",
         {{30, 50, 7}, {20, 90, 7}, {40, 10, 7}},
         {{20, 90, 7}, {30, 50, 7}, {40, 10, 7}}},
        {"within a theta, smaller rho",
         {{30, 90, 7}, {30, 40, 7}, {30, 65, 7}},
         {{30, 40, 7}, {30, 65, 7}, {30, 90, 7}}},
        {"strictly more votes wins over order",
         {{0, 0, 3}, {359, 200, 4}, {200, 5, 3}},
         {{359, 200, 4}, {0, 0, 3}, {200, 5, 3}}},
        {"a tie hidden by the first peak",
         {{30, 50, 7}, {31, 60, 7}, {100, 60, 6}},
         {{30, 50, 7}, {100, 60, 6}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<HoughPeak> peaks = SearchHoughPeaks(MakeTable(300, c.cells), 5);
        ASSERT_EQ(peaks.size(), c.want.size());
        for (size_t k = 0; k < peaks.size(); ++k) {
            SCOPED_TRACE("peak " + std::to_string(k));
            EXPECT_EQ(peaks[k].iTheta, c.want[k].iTheta);
            EXPECT_EQ(peaks[k].iRho, c.want[k].iRho);
            EXPECT_EQ(peaks[k].iVotes, c.want[k].iVotes);
        }
    }
}

TEST(HoughPeaks, NothingToChoose) {
    EXPECT_TRUE(SearchHoughPeaks(MakeTable(50, {}), 4).empty());
    EXPECT_TRUE(SearchHoughPeaks(MakeTable(50, {{3, 3, 9}}), 0).empty());
    EXPECT_TRUE(SearchHoughPeaks(MakeTable(50, {{3, 3, 9}}), -1).empty());
    HoughResult result;
    RunHoughStage(0, 0, {PixelPoint{0, 0}}, 4, &result);  // no distance bins at all
    EXPECT_TRUE(result.peaks.empty());
}

// A recognisable previous result that a failing detection must leave exactly as it was.
std::vector<LineListEntry> SentinelSides() {
    std::vector<LineListEntry> sides(3);
    for (size_t k = 0; k < sides.size(); ++k) {
        const double v = 1000.0 + static_cast<double>(k);
        sides[k] = LineListEntry{
            static_cast<int32_t>(k + 7), 11, 13, -0.5, {v, v + 0.25}, {0.6, 0.8, -v}, {v, -v}, {-v, v}};
    }
    return sides;
}

using detect_test::SameSides;

TEST(DetectPolygonLinesResult, TooFewPeaksOrNoSidesWanted) {
    std::vector<PixelPoint> square;
    for (int32_t k = 20; k <= 80; ++k) {
        square.push_back(PixelPoint{k, 20});
        square.push_back(PixelPoint{k, 80});
        square.push_back(PixelPoint{20, k});
        square.push_back(PixelPoint{80, k});
    }
    struct Case {
        const char *name;
        std::vector<PixelPoint> pixels;
        int32_t iLineNum;
        int32_t status;
        bool emptied;  // on success with no sides the list is cleared
    };
    const Case cases[] = {
        {"empty pixel list", {}, 4, DETECT_FAILED, false},
        {"no sides wanted", square, 0, DETECT_OK, true},
        {"no sides wanted, no pixels", {}, 0, DETECT_OK, true},
        {"negative side count", square, -1, DETECT_FAILED, false},
        {"most negative side count", square, std::numeric_limits<int32_t>::min(), DETECT_FAILED, false},
        {"a single pixel: one-vote cells, no line can be fitted",
         {PixelPoint{30, 40}},
         4,
         DETECT_FAILED,
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        tvLineList = SentinelSides();
        EXPECT_EQ(DetectPolygonLines(100, 100, c.pixels, c.iLineNum), c.status);
        if (c.emptied) {
            EXPECT_TRUE(tvLineList.empty());
        } else {
            EXPECT_TRUE(SameSides(tvLineList, SentinelSides()));
        }
    }
    tvLineList.clear();
}

TEST(DetectPolygonLinesResult, TallRectangleIsNotFoundTwiceAcrossThetaZero) {
    // A 20 x 60 outline: each long side also gathers many votes at theta 355..359 next to its peak at
    // theta 0. Only when angles are compared around the circle are those cells hidden, and the four
    // peaks are the four sides.
    std::vector<PixelPoint> pixels;
    for (int32_t y = 20; y <= 80; ++y) {
        pixels.push_back(PixelPoint{40, y});
        pixels.push_back(PixelPoint{60, y});
    }
    for (int32_t x = 41; x < 60; ++x) {
        pixels.push_back(PixelPoint{x, 20});
        pixels.push_back(PixelPoint{x, 80});
    }
    HoughResult hough;
    RunHoughStage(100, 100, pixels, 4, &hough);
    ASSERT_EQ(hough.peaks.size(), 4u);
    // Each chosen cell holds exactly the pixels of one side, and every side is chosen once. (The long
    // sides peak at theta 0; the short ones tie at theta 89 and 90, where 89 comes first.)
    bool seen[4] = {false, false, false, false};
    for (size_t k = 0; k < 4; ++k) {
        SCOPED_TRACE("peak " + std::to_string(k));
        const std::vector<int32_t> &cell = hough.cellPixels[k];
        ASSERT_FALSE(cell.empty());
        const PixelPoint first = pixels[cell[0]];
        int side = -1;
        if (cell.size() == 61 && first.x == 40) side = 0;
        if (cell.size() == 61 && first.x == 60) side = 1;
        if (cell.size() == 21 && first.y == 20) side = 2;
        if (cell.size() == 21 && first.y == 80) side = 3;
        ASSERT_GE(side, 0) << "theta " << hough.peaks[k].iTheta << " rho " << hough.peaks[k].iRho;
        for (int32_t index : cell) {
            const PixelPoint p = pixels[index];
            EXPECT_TRUE(side < 2 ? p.x == first.x : p.y == first.y);
        }
        EXPECT_FALSE(seen[side]) << "a side found twice";
        seen[side] = true;
    }

    tvLineList.clear();
    ASSERT_EQ(DetectPolygonLines(100, 100, pixels, 4), DETECT_OK);
    ASSERT_EQ(tvLineList.size(), 4u);
    const double corners[4][2] = {{40, 20}, {60, 20}, {60, 80}, {40, 80}};
    // The published list begins at a long side and runs clockwise on the screen.
    size_t start = 4;
    for (size_t k = 0; k < 4; ++k) {
        if (std::fabs(tvLineList[0].tpStart.x - corners[k][0]) < 1e-9 &&
            std::fabs(tvLineList[0].tpStart.y - corners[k][1]) < 1e-9) {
            start = k;
        }
    }
    ASSERT_LT(start, 4u);
    for (size_t k = 0; k < 4; ++k) {
        EXPECT_NEAR(tvLineList[k].tpStart.x, corners[(start + k) % 4][0], 1e-9) << "corner " << k;
        EXPECT_NEAR(tvLineList[k].tpStart.y, corners[(start + k) % 4][1], 1e-9) << "corner " << k;
    }
    EXPECT_EQ(tvLineList[0].iTheta, 0) << "a long side comes first";
    tvLineList.clear();
}

}  // namespace
