// fitlib_line_fit_2d_test.cpp - the orthogonal line fit: the signs of the fitted normal on worked
// point sets, the plain fit against cv::fitLine and a second eigen solver on random clouds, exact
// translations far from the origin, the robust fit against outliers, the pass structure, argument
// errors, allocation failures and non-finite points.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <random>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "fitlib/fitlib.h"
#include "support/alloc_sweep.h"

namespace {

const double kHalfRoot = std::sqrt(0.5);

// Twenty points on the x axis and one above its middle.
std::vector<double> AxisWithOneOutlier() {
    std::vector<double> flat;
    for (int x = 0; x < 20; ++x) {
        flat.push_back(x);
        flat.push_back(0);
    }
    flat.push_back(10);
    flat.push_back(5);
    return flat;
}

// Ten points on y = 2x + 1 and one far above it.
std::vector<double> SteepLineWithOneOutlier() {
    std::vector<double> flat;
    for (int x = 0; x < 10; ++x) {
        flat.push_back(x);
        flat.push_back(2 * x + 1);
    }
    flat.push_back(3);
    flat.push_back(30);
    return flat;
}

LineCoef Fit(const std::vector<double> &flat, unsigned method, double tuning, int *status) {
    LineCoef line = {-9, -9, -9};
    *status = FitLine2D(static_cast<int>(flat.size() / 2), flat.data(), method, tuning, &line);
    return line;
}

// The exact lines, signs included: the normal's sign is the one of the Jacobi rotation that
// diagonalises the 2 x 2 scatter matrix, as the header promises.
TEST(FitLine2D, WorkedLinesWithTheirSigns) {
    const double r5 = std::sqrt(5.0), r10 = std::sqrt(10.0);
    struct Case {
        const char *name;
        std::vector<double> points;
        unsigned method;
        LineCoef expected;
        double tol;
    };
    const Case cases[] = {
        {"diagonal, plain", {0, 0, 1, 1, 2, 2}, 0, {kHalfRoot, -kHalfRoot, 0}, 1e-15},
        {"diagonal, robust", {0, 0, 1, 1, 2, 2}, 1, {kHalfRoot, -kHalfRoot, 0}, 1e-15},
        {"vertical x = 5", {5, 0, 5, 1, 5, 2}, 0, {1, 0, -5}, 1e-15},
        {"vertical x = 5, robust", {5, 0, 5, 1, 5, 2}, 1, {1, 0, -5}, 1e-15},
        {"horizontal y = 3", {0, 3, 1, 3, 2, 3}, 0, {0, 1, -3}, 1e-15},
        {"two points, robust: the line through them",
         {1, 2, 3, 4},
         1,
         {kHalfRoot, -kHalfRoot, kHalfRoot},
         1e-15},
        {"three equal points: horizontal line through them", {2, 2, 2, 2, 2, 2}, 1, {0, 1, -2}, 0},
        {"axis with an outlier, robust", AxisWithOneOutlier(), 1, {0, 1, 0}, 1e-12},
        {"y = 2x + 1 with an outlier, robust",
         SteepLineWithOneOutlier(),
         1,
         {2 / r5, -1 / r5, 1 / r5},
         1e-12},
        // More spread along x than along y: b > 0; otherwise a > 0; equal spreads (the diagonals)
        // take the sign of the rotation by 45 degrees that the cross moment asks for.
        {"shallow rising, b > 0", {0, 0, 3, 1, 6, 2}, 0, {-1 / r10, 3 / r10, 0}, 1e-15},
        {"shallow falling, b > 0", {0, 0, 3, -1, 6, -2}, 0, {1 / r10, 3 / r10, 0}, 1e-15},
        {"steep rising, a > 0", {0, 0, 1, 3, 2, 6}, 0, {3 / r10, -1 / r10, 0}, 1e-15},
        {"steep falling, a > 0", {0, 0, 1, -3, 2, -6}, 0, {3 / r10, 1 / r10, 0}, 1e-15},
        {"falling diagonal y = 2 - x", {0, 2, 1, 1, 2, 0}, 0, {kHalfRoot, kHalfRoot, -std::sqrt(2.0)}, 1e-15},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        int status = 0;
        const LineCoef line = Fit(c.points, c.method, 2.7, &status);
        ASSERT_EQ(status, FITLIB_OK);
        EXPECT_NEAR(line.a, c.expected.a, c.tol);
        EXPECT_NEAR(line.b, c.expected.b, c.tol);
        EXPECT_NEAR(line.c, c.expected.c, c.tol);
    }
}

// The plain fit is pulled by the outlier; the closed form of the principal axis gives the line:
// with the centred scatter sums, the direction angle is atan2(2 Sxy, Sxx - Syy) / 2.
TEST(FitLine2D, PlainFitIsPulledByTheOutlier) {
    const std::vector<double> points = AxisWithOneOutlier();
    const int count = static_cast<int>(points.size() / 2);
    double mx = 0, my = 0;
    for (int i = 0; i < count; ++i) {
        mx += points[2 * i] / count;
        my += points[2 * i + 1] / count;
    }
    double sxx = 0, sxy = 0, syy = 0;
    for (int i = 0; i < count; ++i) {
        const double dx = points[2 * i] - mx, dy = points[2 * i + 1] - my;
        sxx += dx * dx;
        sxy += dx * dy;
        syy += dy * dy;
    }
    const double phi = 0.5 * std::atan2(2 * sxy, sxx - syy);
    int status = 0;
    const LineCoef line = Fit(points, 0, -1.0, &status);  // tuning is ignored by the plain fit
    ASSERT_EQ(status, FITLIB_OK);
    EXPECT_NEAR(line.a, -std::sin(phi), 1e-13);
    EXPECT_NEAR(line.b, std::cos(phi), 1e-13);
    EXPECT_NEAR(line.a * mx + line.b * my + line.c, 0.0, 1e-13);
    // The figures of the worked example.
    EXPECT_NEAR(line.a, -0.0037, 5e-5);
    EXPECT_NEAR(line.c, -0.203, 5e-4);
}

// A random elongated cloud of float-representable points (x, y interleaved) around (cx, cy): a
// segment of half-length size in a random direction, with noise across it of 5% of its size.
std::vector<double> RandomCloud(std::mt19937 &rng, int count, double size, double cx, double cy) {
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::normal_distribution<double> across(0.0, 0.05 * size);
    const double angle = M_PI * unit(rng);
    std::vector<double> flat;
    for (int i = 0; i < count; ++i) {
        const double along = size * unit(rng), off = across(rng);
        flat.push_back(static_cast<float>(cx + along * std::cos(angle) - off * std::sin(angle)));
        flat.push_back(static_cast<float>(cy + along * std::sin(angle) + off * std::cos(angle)));
    }
    return flat;
}

// cv::fitLine (DIST_L2) on random clouds near the origin: OpenCV sums float products of
// uncentred coordinates and casts its angle to float, so the agreement is at float level and the
// clouds must not sit far from the origin, where its moments lose their digits.
TEST(FitLine2D, PlainFitAgreesWithCvFitLine) {
    std::mt19937 rng(4242);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    for (int trial = 0; trial < 60; ++trial) {
        const int count = 3 + static_cast<int>(rng() % 200);
        const double size = std::pow(10.0, trial % 5 - 2);
        const std::vector<double> flat = RandomCloud(rng, count, size, size * unit(rng), size * unit(rng));
        SCOPED_TRACE(testing::Message() << "trial " << trial << " count " << count << " size " << size);
        LineCoef line;
        ASSERT_EQ(FitLine2D(count, flat.data(), 0, 0.0, &line), FITLIB_OK);
        EXPECT_NEAR(std::hypot(line.a, line.b), 1.0, 1e-15);

        std::vector<cv::Point2f> cloud;
        for (int i = 0; i < count; ++i)
            cloud.emplace_back(static_cast<float>(flat[2 * i]), static_cast<float>(flat[2 * i + 1]));
        cv::Vec4f reference;
        cv::fitLine(cloud, reference, cv::DIST_L2, 0, 0.01, 0.01);
        // The normal is perpendicular to OpenCV's direction and OpenCV's point lies on the line.
        EXPECT_NEAR(line.a * reference[0] + line.b * reference[1], 0.0, 1e-6);
        EXPECT_NEAR(line.a * reference[2] + line.b * reference[3] + line.c, 0.0, 1e-6 * size);
    }
}

// Far from the origin and in several sizes, against a double eigen solution (OpenCV's cv::eigen,
// a different algorithm) of the centred scatter matrix: the normal and the centroid on the line.
TEST(FitLine2D, PlainFitAgreesWithCentredEigenSolution) {
    std::mt19937 rng(99);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    for (int trial = 0; trial < 60; ++trial) {
        const int count = 3 + static_cast<int>(rng() % 200);
        const double size = std::pow(10.0, trial % 7 - 3);
        const double cx = 1000 * unit(rng), cy = 1000 * unit(rng);
        const std::vector<double> flat = RandomCloud(rng, count, size, cx, cy);
        SCOPED_TRACE(testing::Message() << "trial " << trial << " count " << count << " size " << size);
        LineCoef line;
        ASSERT_EQ(FitLine2D(count, flat.data(), 0, 0.0, &line), FITLIB_OK);

        double mx = 0, my = 0;
        for (int i = 0; i < count; ++i) {
            mx += flat[2 * i];
            my += flat[2 * i + 1];
        }
        mx /= count;
        my /= count;
        cv::Matx22d scatter(0, 0, 0, 0);
        for (int i = 0; i < count; ++i) {
            const double dx = flat[2 * i] - mx, dy = flat[2 * i + 1] - my;
            scatter(0, 0) += dx * dx;
            scatter(0, 1) += dx * dy;
            scatter(1, 1) += dy * dy;
        }
        scatter(1, 0) = scatter(0, 1);
        cv::Mat values, vectors;
        cv::eigen(cv::Mat(scatter), values, vectors);
        const double na = vectors.at<double>(1, 0), nb = vectors.at<double>(1, 1);
        const double sign = (na * line.a + nb * line.b) < 0 ? -1.0 : 1.0;
        // Both centre the points, so the coordinates' rounding relative to the cloud's size sets
        // the accuracy: 1e-16 x 1000 / size, amplified by the spread ratio of about 20.
        const double tol = 1e-12 * (1 + 1000 / size);
        EXPECT_NEAR(line.a, sign * na, tol);
        EXPECT_NEAR(line.b, sign * nb, tol);
        EXPECT_NEAR((line.a * mx + line.b * my + line.c) / size, 0.0, tol);
    }
}

// Dyadic points moved by exact translations far from the origin: the normal must not change and the
// offset must move by exactly the translation's share. Moments summed about the origin would lose
// every digit of the scatter here (its size is 1, the squares of the coordinates are up to 2^60).
TEST(FitLine2D, ExactTranslationsFarFromTheOriginKeepTheNormal) {
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> along(-512, 512), across(-4, 4);
    std::vector<double> base;
    for (int i = 0; i < 300; ++i) {
        const double t = along(rng) / 64.0, o = across(rng) / 64.0;  // multiples of 1/64
        base.push_back(0.75 * t - 0.5 * o);
        base.push_back(0.5 * t + 0.75 * o);
    }
    const int count = static_cast<int>(base.size() / 2);
    for (unsigned method : {0u, 1u}) {
        int status = 0;
        const LineCoef reference = Fit(base, method, 2.7, &status);
        ASSERT_EQ(status, FITLIB_OK);
        for (const PointXY shift :
             {PointXY{1073741824.0, -536870912.0}, PointXY{-1e6 - 0.5, 3e7}, PointXY{0.0, 1e9}}) {
            SCOPED_TRACE(testing::Message()
                         << "method " << method << ", shift " << shift.x << ", " << shift.y);
            std::vector<double> moved(base);
            for (int i = 0; i < count; ++i) {
                moved[2 * i] += shift.x;  // exact: the sums need fewer than 53 bits
                moved[2 * i + 1] += shift.y;
            }
            const LineCoef line = Fit(moved, method, 2.7, &status);
            ASSERT_EQ(status, FITLIB_OK);
            EXPECT_NEAR(line.a, reference.a, 1e-15);
            EXPECT_NEAR(line.b, reference.b, 1e-15);
            const double expectedC = reference.c - reference.a * shift.x - reference.b * shift.y;
            EXPECT_NEAR(line.c, expectedC, 4e-16 * (std::abs(shift.x) + std::abs(shift.y)));
        }
    }
}

// Points on a known line with noise, and a share of gross outliers on one side of it: the robust
// fit finds the line to within the noise, the plain fit does not.
TEST(FitLine2D, RobustFitIgnoresOutliers) {
    std::mt19937 rng(77);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    struct Case {
        const char *name;
        int inliers, outliers;
        double noise;
        double length;   // the points lie along the line up to this far from (px, py)
        double nearest;  // the outliers lie between nearest and nearest + 10 off the line
    };
    const Case cases[] = {
        // Far enough to lose all weight in the first pass: the inliers then fix the line exactly.
        {"exact inliers, 10% far outliers", 90, 10, 0.0, 50.0, 10.0},
        {"noisy inliers, 10% outliers", 90, 10, 0.01, 10.0, 3.0},
        {"noisy inliers, 25% outliers", 60, 20, 0.01, 10.0, 3.0},
    };
    for (const Case &c : cases) {
        for (int trial = 0; trial < 10; ++trial) {
            SCOPED_TRACE(testing::Message() << c.name << ", trial " << trial);
            const double angle = M_PI * unit(rng);
            const double nx = -std::sin(angle), ny = std::cos(angle);
            const double px = 50 * unit(rng), py = 50 * unit(rng);
            std::normal_distribution<double> gauss(0.0, 1.0);
            std::vector<double> flat;
            for (int i = 0; i < c.inliers; ++i) {
                const double t = c.length * unit(rng), off = c.noise * gauss(rng);
                flat.push_back(px + t * std::cos(angle) + off * nx);
                flat.push_back(py + t * std::sin(angle) + off * ny);
            }
            for (int i = 0; i < c.outliers; ++i) {
                const double t = c.length * unit(rng), off = c.nearest + 5 * (unit(rng) + 1);
                flat.push_back(px + t * std::cos(angle) + off * nx);
                flat.push_back(py + t * std::sin(angle) + off * ny);
            }
            int status = 0;
            const LineCoef robust = Fit(flat, 1, 2.7, &status);
            ASSERT_EQ(status, FITLIB_OK);
            const LineCoef plain = Fit(flat, 0, 0.0, &status);
            ASSERT_EQ(status, FITLIB_OK);
            // Compare with the true line, whatever the normal's sign.
            const double sign = (robust.a * nx + robust.b * ny) < 0 ? -1.0 : 1.0;
            const double tol =
                (c.noise > 0) ? 20 * c.noise / std::sqrt(static_cast<double>(c.inliers)) : 1e-11;
            EXPECT_NEAR(sign * robust.a, nx, tol);
            EXPECT_NEAR(sign * robust.b, ny, tol);
            EXPECT_NEAR(robust.a * px + robust.b * py + robust.c, 0.0, 10 * tol);
            // The plain fit's offset is pulled by about the outliers' share of their distance.
            EXPECT_GT(std::abs(plain.a * px + plain.b * py + plain.c), 0.3);
        }
    }
}

// The pass structure seen through the working memory: the plain fit and the line solves allocate
// nothing; the robust passes take 2 arrays for the normalised points and the unit weights, 2 for
// the pass arrays and 2 per weighting step.
TEST(FitLine2D, RobustPassesStopWhenTheWeightsSettleOrAfterTwenty) {
    const long robust = 2 + 2;
    struct Case {
        const char *name;
        std::vector<double> points;
        unsigned method;
        double tuning;
        long allocations;
    };
    const Case cases[] = {
        {"plain fit: one solve", AxisWithOneOutlier(), 0, 2.7, 0},
        {"two points: no robust pass", {1, 2, 3, 4}, 1, 2.7, 0},
        {"collinear: all residuals 0, settled at once", {0, 0, 1, 1, 2, 2, 3, 3}, 1, 2.7, robust + 2},
        {"axis with an outlier: settles in the second pass", AxisWithOneOutlier(), 1, 2.7, robust + 2 + 2},
        // Found by search: with this small cut-off the weights keep moving; the fit still succeeds.
        {"weights never settle: twenty solves",
         {-2, -4, -1, 2, 3, 0, 1, 0, 1, 2, -2, 3, -1, 2, -4, 4, 4, 2},
         1,
         0.8,
         robust + 20 * 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LineCoef line;
        AllocWatchBegin(0);
        const int status =
            FitLine2D(static_cast<int>(c.points.size() / 2), c.points.data(), c.method, c.tuning, &line);
        const long allocations = AllocWatchEnd();
        EXPECT_EQ(status, FITLIB_OK);
        EXPECT_EQ(allocations, c.allocations);
        EXPECT_EQ(AllocWatchLive(), 0);
        EXPECT_NEAR(std::hypot(line.a, line.b), 1.0, 1e-15);
    }
}

TEST(FitLine2D, BadArgumentsAllocateAndWriteNothing) {
    const double points[] = {0, 0, 1, 1, 2, 2};
    LineCoef line = {7, 8, 9};
    struct Case {
        const char *name;
        int count;
        const double *points;
        unsigned method;
        double tuning;
        LineCoef *out;
    };
    const Case cases[] = {
        {"one point", 1, points, 0, 1.0, &line},
        {"no points", 0, points, 0, 1.0, &line},
        {"negative count", -3, points, 1, 1.0, &line},
        {"null points", 3, nullptr, 0, 1.0, &line},
        {"null result", 3, points, 0, 1.0, nullptr},
        {"method 2", 3, points, 2, 1.0, &line},
        {"huge method", 3, points, UINT_MAX, 1.0, &line},
        {"robust with tuning 0", 3, points, 1, 0.0, &line},
        {"robust with negative tuning", 3, points, 1, -1.0, &line},
        {"robust with tuning -infinity", 3, points, 1, -HUGE_VAL, &line},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        AllocWatchBegin(0);
        EXPECT_EQ(FitLine2D(c.count, c.points, c.method, c.tuning, c.out), FITLIB_BAD_ARGUMENT);
        EXPECT_EQ(AllocWatchEnd(), 0);
        EXPECT_EQ(line.a, 7);
        EXPECT_EQ(line.b, 8);
        EXPECT_EQ(line.c, 9);
    }
}

TEST(FitLine2D, TuningOnlyMattersToTheRobustFit) {
    const double points[] = {0, 0, 1, 1, 2, 2.5, 3, 3};
    LineCoef reference, line;
    ASSERT_EQ(FitLine2D(4, points, 0, 1.0, &reference), FITLIB_OK);
    for (double tuning : {0.0, -1.0, std::nan("")}) {
        SCOPED_TRACE(tuning);
        ASSERT_EQ(FitLine2D(4, points, 0, tuning, &line), FITLIB_OK);
        EXPECT_EQ(line.a, reference.a);
        EXPECT_EQ(line.b, reference.b);
        EXPECT_EQ(line.c, reference.c);
    }
    // A NaN tuning is not "0 or below": it passes the check, and its NaN cut-off leaves every
    // weight at 0, which the weighting reports as its failure.
    EXPECT_EQ(FitLine2D(4, points, 1, std::nan(""), &line), FITLIB_WEIGHTS_FAILED);
    EXPECT_EQ(FitLine2D(2, points, 1, std::nan(""), &line), FITLIB_OK) << "two points make no robust pass";
}

// A tuning so small that no residual lies below the cut-off (itself still above 1e-12, or the
// weighting would report the residuals as settled) leaves no weight: -130 passed on.
TEST(FitLine2D, VanishingWeightsArePassedOn) {
    const double points[] = {0, 0, 1, 0.1, 2, -0.1, 3, 0.2, 4, 0};
    LineCoef line;
    EXPECT_EQ(FitLine2D(5, points, 1, 1e-9, &line), FITLIB_WEIGHTS_FAILED);
}

TEST(FitLine2D, EveryAllocationFailureGivesNoMemoryWithoutLeak) {
    struct Case {
        const char *name;
        std::vector<double> points;
        unsigned method;
    };
    const Case cases[] = {
        {"plain", AxisWithOneOutlier(), 0},
        {"robust, two passes", AxisWithOneOutlier(), 1},
        {"robust, two points", {1, 2, 3, 4}, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LineCoef line;
        SweepAllocationFailures(
            [&] {
                return FitLine2D(static_cast<int>(c.points.size() / 2), c.points.data(), c.method, 2.7,
                                 &line);
            },
            FITLIB_NO_MEMORY);
    }
}

// A count whose normalised copy (2 x count doubles) cannot be sized in an int is reported as lack
// of memory before anything is read or allocated.
TEST(FitLine2D, CountTooLargeForTheWorkingCopy) {
    const double points[] = {0, 0, 1, 1};
    LineCoef line = {7, 8, 9};
    AllocWatchBegin(0);
    EXPECT_EQ(FitLine2D(INT_MAX, points, 0, 0.0, &line), FITLIB_NO_MEMORY);
    EXPECT_EQ(AllocWatchEnd(), 0);
    EXPECT_EQ(line.a, 7);
}

TEST(FitLine2D, NonFinitePointsDoNotFault) {
    const double nan = std::nan("");
    struct Case {
        const char *name;
        std::vector<double> points;
    };
    const Case cases[] = {
        {"one NaN coordinate", {0, 0, 1, nan, 2, 2, 3, 3}},
        {"all NaN", {nan, nan, nan, nan, nan, nan}},
        {"an infinite point", {0, 0, 1, 1, HUGE_VAL, 2}},
    };
    for (const Case &c : cases) {
        for (unsigned method : {0u, 1u}) {
            SCOPED_TRACE(testing::Message() << c.name << ", method " << method);
            LineCoef line;
            AllocWatchBegin(0);
            const int status =
                FitLine2D(static_cast<int>(c.points.size() / 2), c.points.data(), method, 2.7, &line);
            AllocWatchEnd();
            EXPECT_EQ(AllocWatchLive(), 0);
            EXPECT_TRUE(status == FITLIB_OK || status == FITLIB_NO_CONVERGENCE ||
                        status == FITLIB_WEIGHTS_FAILED)
                << status;
        }
    }
}

TEST(SolveLineWeighted, WeightsSelectThePointsThatCount) {
    // Two crossing lines: y = 0 (points 0-3) and x = 10 (points 4-7).
    const double points[] = {0, 0, 1, 0, 2, 0, 3, 0, 10, -2, 10, -1, 10, 1, 10, 2};
    struct Case {
        const char *name;
        std::vector<double> weights;
        LineCoef expected;
    };
    const Case cases[] = {
        {"only the horizontal points", {1, 1, 1, 1, 0, 0, 0, 0}, {0, 1, 0}},
        {"only the vertical points", {0, 0, 0, 0, 2, 2, 2, 2}, {1, 0, -10}},
        {"unequal weights on the horizontal line", {0.1, 5, 0.2, 3, 0, 0, 0, 0}, {0, 1, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LineCoef line;
        ASSERT_EQ(SolveLineWeighted(8, c.weights.data(), points, &line), FITLIB_OK);
        EXPECT_NEAR(line.a, c.expected.a, 1e-15);
        EXPECT_NEAR(line.b, c.expected.b, 1e-15);
        EXPECT_NEAR(line.c, c.expected.c, 1e-14);
    }
}

// Scaling every weight by the same factor does not move the line.
TEST(SolveLineWeighted, CommonWeightFactorDoesNotMatter) {
    const double points[] = {0, 1, 1, 2.5, 2, 5.5, 3, 7, 4, 8.5};
    const double weights[] = {1, 0.5, 2, 1, 0.25};
    double scaled[5];
    LineCoef reference, line;
    ASSERT_EQ(SolveLineWeighted(5, weights, points, &reference), FITLIB_OK);
    for (double factor : {1e-6, 3.0, 1e6}) {
        SCOPED_TRACE(factor);
        for (int i = 0; i < 5; ++i) scaled[i] = weights[i] * factor;
        ASSERT_EQ(SolveLineWeighted(5, scaled, points, &line), FITLIB_OK);
        EXPECT_NEAR(line.a, reference.a, 1e-14);
        EXPECT_NEAR(line.b, reference.b, 1e-14);
        EXPECT_NEAR(line.c, reference.c, 1e-14);
    }
}

// A far point of weight 0 does not take part in the fit, wherever it stands in the array: the
// moments summed about a point near it are summed again about the weighted centroid.
TEST(SolveLineWeighted, FarPointsOfZeroWeightCostNoDigits) {
    std::mt19937 rng(17);
    std::normal_distribution<double> noise(0.0, 0.01);
    std::vector<double> near;
    for (int i = 0; i < 40; ++i) {
        near.push_back(5.0 + 0.1 * i);
        near.push_back(3.0 - 0.2 * i + noise(rng));
    }
    const std::vector<double> unit(near.size() / 2, 1.0);
    LineCoef reference;
    ASSERT_EQ(SolveLineWeighted(40, unit.data(), near.data(), &reference), FITLIB_OK);
    for (int at : {0, 20, 40}) {
        SCOPED_TRACE(testing::Message() << "far point at " << at);
        std::vector<double> points(near), weights(unit);
        points.insert(points.begin() + 2 * at, {1e7, -3e7});
        weights.insert(weights.begin() + at, 0.0);
        LineCoef line;
        ASSERT_EQ(SolveLineWeighted(41, weights.data(), points.data(), &line), FITLIB_OK);
        EXPECT_NEAR(line.a, reference.a, 1e-14);
        EXPECT_NEAR(line.b, reference.b, 1e-14);
        EXPECT_NEAR(line.c, reference.c, 1e-13);
    }
}

// The closed form allocates nothing; a moment that is not finite has no line, and the line is left
// as it was.
TEST(SolveLineWeighted, AllocatesNothingAndRefusesNonFiniteMoments) {
    const double nan = std::nan("");
    const double points[] = {0, 1, 1, 2.5, 2, 5.5, 3, 7};
    const double weights[] = {1, 1, 1, 1};
    LineCoef line;
    AllocWatchBegin(0);
    EXPECT_EQ(SolveLineWeighted(4, weights, points, &line), FITLIB_OK);
    EXPECT_EQ(AllocWatchEnd(), 0);
    struct Case {
        const char *name;
        std::vector<double> points, weights;
    };
    const Case cases[] = {
        {"a NaN coordinate", {0, 1, 1, nan, 2, 5.5, 3, 7}, {1, 1, 1, 1}},
        {"an infinite coordinate", {0, 1, 1, 2.5, HUGE_VAL, 5.5, 3, 7}, {1, 1, 1, 1}},
        {"a NaN weight", {0, 1, 1, 2.5, 2, 5.5, 3, 7}, {1, nan, 1, 1}},
        {"an infinite weight", {0, 1, 1, 2.5, 2, 5.5, 3, 7}, {1, 1, HUGE_VAL, 1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        line = {7, 8, 9};
        EXPECT_EQ(SolveLineWeighted(4, c.weights.data(), c.points.data(), &line), FITLIB_NO_CONVERGENCE);
        EXPECT_EQ(line.a, 7);
        EXPECT_EQ(line.b, 8);
        EXPECT_EQ(line.c, 9);
    }
}

}  // namespace
