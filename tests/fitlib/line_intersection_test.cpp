// fitlib_line_intersection_test.cpp - the meeting point of two lines: worked crossings, normals of
// any length, the degenerate cases (parallel, coincident, no normal), nearly parallel lines, random
// crossings built from a known point, and every failure, lack of memory included, as -100.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "fitlib/fitlib.h"
#include "support/alloc_sweep.h"

namespace {

TEST(IntersectLine2D, WorkedCrossings) {
    struct Case {
        const char *name;
        LineCoef line1, line2;
        PointXY expected;
    };
    const Case cases[] = {
        {"x = 1 and y = 2", {1, 0, -1}, {0, 1, -2}, {1, 2}},
        {"diagonals through (1, 1)", {1, 1, -2}, {1, -1, 0}, {1, 1}},
        {"order of the lines does not matter", {1, -1, 0}, {1, 1, -2}, {1, 1}},
        {"normals of any length", {1e-6, 0, -3e-6}, {0, 250, 500}, {3, -2}},
        {"normal of exactly 1e-14 is long enough", {1e-14, 0, -1e-14}, {0, 1, 0}, {1, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PointXY point;
        ASSERT_EQ(IntersectLine2D(&c.line1, &c.line2, &point), FITLIB_OK);
        EXPECT_NEAR(point.x, c.expected.x, 1e-15);
        EXPECT_NEAR(point.y, c.expected.y, 1e-15);
    }
}

TEST(IntersectLine2D, DegenerateLinesGiveMinus100AndLeaveThePoint) {
    struct Case {
        const char *name;
        LineCoef line1, line2;
    };
    const Case cases[] = {
        {"parallel", {1, 0, -1}, {2, 0, -5}},
        {"the same line twice", {1, 1, -2}, {1, 1, -2}},
        {"the same line, scaled", {1, 2, 3}, {-2, -4, -6}},
        {"first line without a normal", {0, 0, 1}, {1, 0, 0}},
        {"second line without a normal", {1, 0, 0}, {0, 0, 1}},
        {"normal just below 1e-14", {7e-15, 7e-15, 1}, {1, 0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PointXY point = {-7, -8};
        EXPECT_EQ(IntersectLine2D(&c.line1, &c.line2, &point), FITLIB_DEGENERATE);
        EXPECT_EQ(point.x, -7);
        EXPECT_EQ(point.y, -8);
    }
}

// There is no angle test: lines a hair from parallel meet far away, with status 0.
TEST(IntersectLine2D, NearlyParallelLinesMeetFarAway) {
    const double tilt = 1e-9;
    const LineCoef horizontal = {0, 1, 0}, tilted = {-tilt, 1, -1};  // y = 0 and y = 1 + tilt x
    PointXY point;
    ASSERT_EQ(IntersectLine2D(&horizontal, &tilted, &point), FITLIB_OK);
    EXPECT_NEAR(point.x, -1 / tilt, 1e-6 / tilt);
    EXPECT_NEAR(point.y, 0.0, 1e-12);
}

// Two random lines through a chosen point (random directions, normals of random length and
// sign) meet at that point, to within the conditioning of their angle.
TEST(IntersectLine2D, RandomLinesThroughAKnownPoint) {
    std::mt19937 rng(8);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    for (int trial = 0; trial < 200; ++trial) {
        SCOPED_TRACE(trial);
        const PointXY p = {1000 * unit(rng), 1000 * unit(rng)};
        const double angle1 = M_PI * unit(rng), angle2 = M_PI * unit(rng);
        const double gap = std::abs(std::sin(angle1 - angle2));
        if (gap < 0.05) continue;
        const double length1 = std::pow(10.0, 3 * unit(rng)), length2 = -std::pow(10.0, 3 * unit(rng));
        LineCoef l1 = {length1 * std::cos(angle1), length1 * std::sin(angle1), 0};
        LineCoef l2 = {length2 * std::cos(angle2), length2 * std::sin(angle2), 0};
        l1.c = -(l1.a * p.x + l1.b * p.y);
        l2.c = -(l2.a * p.x + l2.b * p.y);
        PointXY point;
        ASSERT_EQ(IntersectLine2D(&l1, &l2, &point), FITLIB_OK);
        EXPECT_NEAR(point.x, p.x, 1e-12 * 1000 / gap);
        EXPECT_NEAR(point.y, p.y, 1e-12 * 1000 / gap);
    }
}

TEST(IntersectLine2D, NonFiniteCoefficientsDoNotFault) {
    const double nan = std::nan("");
    const LineCoef good = {1, 0, -1};
    const LineCoef cases[] = {{nan, 0, 0}, {nan, nan, nan}, {0, 1, nan}, {HUGE_VAL, 1, 0}};
    for (const LineCoef &bad : cases) {
        PointXY point;
        const int status1 = IntersectLine2D(&good, &bad, &point);
        const int status2 = IntersectLine2D(&bad, &good, &point);
        EXPECT_TRUE(status1 == FITLIB_OK || status1 == FITLIB_DEGENERATE) << status1;
        EXPECT_TRUE(status2 == FITLIB_OK || status2 == FITLIB_DEGENERATE) << status2;
    }
}

// Lack of memory inside the solver is reported like any other missing corner, as -100.
TEST(IntersectLine2D, EveryAllocationFailureGivesMinus100WithoutLeak) {
    const LineCoef l1 = {1, 1, -2}, l2 = {1, -1, 0};
    PointXY point;
    const long allocations = SweepAllocationFailures(
        [&] {
            point = {-7, -8};
            return IntersectLine2D(&l1, &l2, &point);
        },
        FITLIB_DEGENERATE,
        [&] {
            EXPECT_EQ(point.x, -7);
            EXPECT_EQ(point.y, -8);
        });
    EXPECT_EQ(allocations, 4);
}

}  // namespace
