// fitlib_normalize_points_test.cpp - moving point sets to their mean and scaling them to mean
// distance sqrt(d): worked cases per dimension, in-place use, coincident points, the dimensions
// that do nothing, and the round trip back to the caller's coordinates on random clouds.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "fitlib/fitlib.h"
#include "support/alloc_watch.h"

namespace {

// Checks NormalizePoints on flat arrays that hold the points one after another, dim coordinates
// each. The call fills three outputs: the moved points, their mean, and one scale shared by all
// axes, so that out = (in - centre) * scale. Fixed cases compare these outputs with hand-computed
// numbers, while random clouds check the properties the outputs must have and undo the mapping.
// The remaining tests cover very small spreads, unsupported dimensions, non-finite input and heap
// use. Outputs are mostly pre-filled with values that a correct result would not contain, so a
// skipped write shows up.
const double kSqrt2 = std::sqrt(2.0);
const double kSqrt3 = std::sqrt(3.0);

TEST(NormalizePoints, WorkedCases) {
    struct Case {
        const char *name;
        int dim;
        std::vector<double> in;
        std::vector<double> centre;
        double scale;
        std::vector<double> out;
    };
    // In the 1-D case the mean is 20 / 5 = 4 and the distances from it are 3, 2, 1, 0 and 6, which
    // average 2.4. The target sqrt(1) gives scale 1 / 2.4, so the value 10 maps to 6 / 2.4 = 2.5.
    // Coincident points have mean distance 0, and there the scale is expected to be 1.
    const Case cases[] = {
        {"2-D pair on the x axis", 2, {0, 0, 2, 0}, {1, 0}, kSqrt2, {-kSqrt2, 0, kSqrt2, 0}},
        {"1-D values, mean absolute deviation 2.4",
         1,
         {1, 2, 3, 4, 10},
         {4},
         1 / 2.4,
         {-1.25, -5.0 / 6, -5.0 / 12, 0, 2.5}},
        {"3-D pair on the x axis", 3, {-1, 0, 0, 1, 0, 0}, {0, 0, 0}, kSqrt3, {-kSqrt3, 0, 0, kSqrt3, 0, 0}},
        {"three equal points", 2, {5, 7, 5, 7, 5, 7}, {5, 7}, 1.0, {0, 0, 0, 0, 0, 0}},
        {"single point", 3, {1, -2, 3}, {1, -2, 3}, 1.0, {0, 0, 0}},
        {"3-4-5 distances",
         2,
         {3, 4, -3, -4},
         {0, 0},
         kSqrt2 / 5,
         {3 * kSqrt2 / 5, 4 * kSqrt2 / 5, -3 * kSqrt2 / 5, -4 * kSqrt2 / 5}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int count = static_cast<int>(c.in.size()) / c.dim;
        std::vector<double> out(c.in.size(), 99.0), centre(c.dim, 99.0);
        double scale = 99.0;
        NormalizePoints(c.dim, count, c.in.data(), out.data(), centre.data(), &scale);
        EXPECT_NEAR(scale, c.scale, 1e-15);
        for (int k = 0; k < c.dim; ++k) EXPECT_NEAR(centre[k], c.centre[k], 1e-15);
        for (size_t k = 0; k < out.size(); ++k) EXPECT_NEAR(out[k], c.out[k], 1e-15) << "element " << k;

        // In place: the same results when out is the input array.
        std::vector<double> inPlace = c.in, centre2(c.dim);
        double scale2 = 0;
        NormalizePoints(c.dim, count, inPlace.data(), inPlace.data(), centre2.data(), &scale2);
        // Compared exactly, without a tolerance: an in-place run that took the mean from points
        // already overwritten would differ.
        EXPECT_EQ(inPlace, out);
        EXPECT_EQ(centre2, centre);
        EXPECT_EQ(scale2, scale);
    }
}

// Only an exactly vanishing mean distance keeps scale 1: a tiny but real spread (whose squares
// still do not underflow) is scaled up.
TEST(NormalizePoints, TinySpreadIsStillScaled) {
    // The mean is 1e-150 and both points lie 1e-150 from it. The square, 1e-300, is still a normal
    // double, so the expected scale is sqrt(2) * 1e150.
    const std::vector<double> in = {0, 0, 2e-150, 0};
    std::vector<double> out(4), centre(2);
    double scale = 0;
    NormalizePoints(2, 2, in.data(), out.data(), centre.data(), &scale);
    // Checked as a ratio because an absolute tolerance of 1e-15 means nothing for a value near
    // 1e150.
    EXPECT_NEAR(scale / (kSqrt2 * 1e150), 1.0, 1e-15);
    EXPECT_NEAR(out[0], -kSqrt2, 1e-15);
    EXPECT_NEAR(out[2], kSqrt2, 1e-15);
}

TEST(NormalizePoints, OtherDimensionsWriteNothing) {
    const std::vector<double> in = {1, 2, 3, 4, 5, 6, 7, 8};
    for (int dim : {0, 4, -1}) {
        SCOPED_TRACE(dim);
        // centre has four slots and in holds two 4-D points, so dim 4 fits the buffers and the
        // comparisons below can detect a write.
        std::vector<double> out(8, -7.0), centre(4, -7.0);
        double scale = -7.0;
        NormalizePoints(dim, 2, in.data(), out.data(), centre.data(), &scale);
        EXPECT_EQ(out, std::vector<double>(8, -7.0));
        EXPECT_EQ(centre, std::vector<double>(4, -7.0));
        EXPECT_EQ(scale, -7.0);
    }
}

// Random clouds far from the origin and in odd units: the normalised points have mean 0 and mean
// distance sqrt(d), and q / scale + centre gives the input back.
TEST(NormalizePoints, RandomCloudsMeetTheTargetsAndMapBack) {
    std::mt19937 rng(20261231);
    for (int dim = 1; dim <= 3; ++dim) {
        for (int trial = 0; trial < 20; ++trial) {
            SCOPED_TRACE(testing::Message() << "dim " << dim << " trial " << trial);
            std::uniform_int_distribution<int> countDist(1, 60);
            const int count = countDist(rng);
            // The exponent runs from -3 to 3, so the spread goes from 0.001 to 1000 around offsets
            // of about 1e4.
            std::normal_distribution<double> offset(0.0, 1e4), spread(0.0, std::pow(10.0, trial % 7 - 3));
            std::vector<double> base(dim), in(static_cast<size_t>(count) * dim);
            for (double &b : base) b = offset(rng);
            for (int i = 0; i < count; ++i)
                for (int k = 0; k < dim; ++k) in[i * dim + k] = base[k] + spread(rng);
            std::vector<double> out(in.size()), centre(dim);
            double scale = 0;
            NormalizePoints(dim, count, in.data(), out.data(), centre.data(), &scale);

            double meanDistance = 0;
            std::vector<double> mean(dim, 0.0);
            for (int i = 0; i < count; ++i) {
                double sq = 0;
                for (int k = 0; k < dim; ++k) {
                    mean[k] += out[i * dim + k] / count;
                    sq += out[i * dim + k] * out[i * dim + k];
                }
                meanDistance += std::sqrt(sq) / count;
            }
            // Looser than the distance check: rounding of a centre near 1e4 is multiplied by a
            // scale that can reach the thousands for the tightest clouds.
            for (int k = 0; k < dim; ++k) EXPECT_NEAR(mean[k], 0.0, 1e-7);
            // A single point coincides with its mean, so its distance stays 0 and cannot meet the
            // target.
            if (count > 1) {
                EXPECT_NEAR(meanDistance, std::sqrt(static_cast<double>(dim)), 1e-12);
            }
            for (size_t k = 0; k < in.size(); ++k) {
                // k % dim picks the axis of flat element k, for example element 5 in 3-D is the z
                // of the second point.
                const double back = out[k] / scale + centre[k % dim];
                EXPECT_NEAR(back, in[k], 1e-11 * std::abs(in[k]));
            }
        }
    }
}

TEST(NormalizePoints, NonFiniteInputGivesNonFiniteScaleWithoutFault) {
    const double nan = std::nan("");
    const double inf = HUGE_VAL;
    // The NaN x makes the mean x NaN, which spreads to the distance of every point and so to the
    // scale.
    const std::vector<double> in = {1, 2, nan, 4, 5, inf};
    std::vector<double> out(in.size()), centre(2);
    double scale = 0;
    NormalizePoints(2, 3, in.data(), out.data(), centre.data(), &scale);
    EXPECT_TRUE(std::isnan(scale));
}

TEST(NormalizePoints, AllocatesNothing) {
    const std::vector<double> in = {1, 2, 3, 4, 5, 6};
    std::vector<double> out(6), centre(3);
    double scale;
    // Counting starts after the vectors exist, so their own allocations are left out.
    AllocWatchBegin(0);
    NormalizePoints(3, 2, in.data(), out.data(), centre.data(), &scale);
    EXPECT_EQ(AllocWatchEnd(), 0);
}

}  // namespace
