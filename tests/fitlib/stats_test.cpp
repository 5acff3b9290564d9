// fitlib_stats_test.cpp - sample statistics: mean and spread, the integer median against a full
// sort (including values whose sum leaves the int range), the split threshold against a brute
// force over every split, the double ordering, and allocation failure.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <random>
#include <vector>

#include "fitlib/fitlib.h"
#include "support/alloc_sweep.h"

namespace {

// Preset into outputs before calls that should fail, so that an unchanged value shows nothing was
// written. None of the expected results equals it.
const double kSentinel = -777.0;

TEST(MeanVarianceStd, WorkedExampleAndTooFewValues) {
    const double values[] = {2, 4, 4, 4, 5, 5, 7, 9};
    double mean = kSentinel, variance = kSentinel, deviation = kSentinel;
    // The values sum to 40, so the mean is 5; the squared deviations sum to 32, and 32 / 8 = 4.
    // The divisor is therefore n, not n - 1, which would give about 4.57.
    ASSERT_EQ(MeanVarianceStd(8, values, &mean, &variance, &deviation), FITLIB_OK);
    EXPECT_EQ(mean, 5.0);
    EXPECT_EQ(variance, 4.0);
    EXPECT_EQ(deviation, 2.0);

    // Fewer than two values are refused, and all three outputs must keep what they held.
    mean = variance = deviation = kSentinel;
    EXPECT_EQ(MeanVarianceStd(1, values, &mean, &variance, &deviation), FITLIB_DEGENERATE);
    EXPECT_EQ(MeanVarianceStd(0, values, &mean, &variance, &deviation), FITLIB_DEGENERATE);
    EXPECT_EQ(mean, kSentinel);
    EXPECT_EQ(variance, kSentinel);
    EXPECT_EQ(deviation, kSentinel);

    // A large offset: the two-pass variance keeps its accuracy.
    const double shifted[] = {1e9 + 1, 1e9 + 2, 1e9 + 3};
    // The squares are near 1e18, where neighbouring doubles are 128 apart, so subtracting the
    // squared mean from the mean of squares would lose a variance of 2/3.
    ASSERT_EQ(MeanVarianceStd(3, shifted, &mean, &variance, &deviation), FITLIB_OK);
    EXPECT_NEAR(variance, 2.0 / 3.0, 1e-6);
}

TEST(MedianInt, WorkedExamplesAndEmpty) {
    struct Case {
        std::vector<int> values;
        double median;
    };
    const Case cases[] = {
        {{7}, 7},       {{5, 1, 3}, 3},       {{4, 1, 3, 2}, 2.5},
        {{9, -4}, 2.5}, {{2, 2, 2, 2, 2}, 2}, {{3, 1, 2, 2}, 2},
    };
    for (const Case &c : cases) {
        // MedianInt may reorder its input, so it works on a copy of the const case.
        std::vector<int> v = c.values;
        EXPECT_EQ(MedianInt((int)v.size(), v.data()), c.median);
    }
    int nothing[1] = {42};
    // NaN is unequal even to itself, so an empty sample needs isnan rather than EXPECT_EQ.
    EXPECT_TRUE(std::isnan(MedianInt(0, nothing)));
    EXPECT_TRUE(std::isnan(MedianInt(-3, nothing)));
    EXPECT_EQ(nothing[0], 42);
}

// An even count averages the two middle values, and here int arithmetic would fail. In the second
// case they are INT_MIN + 1 and INT_MAX - 1, whose sum is -1, so the median is -0.5; integer
// halving would lose the fraction.
TEST(MedianInt, MiddleValuesNearTheIntLimitsDoNotOverflow) {
    std::vector<int> two = {INT_MAX, INT_MAX - 2};
    EXPECT_EQ(MedianInt(2, two.data()), (double)INT_MAX - 1.0);
    std::vector<int> four = {INT_MIN, INT_MAX, INT_MAX - 1, INT_MIN + 1};
    EXPECT_EQ(MedianInt(4, four.data()), -0.5);
    std::vector<int> high = {INT_MAX, 0, INT_MAX, INT_MAX};
    EXPECT_EQ(MedianInt(4, high.data()), (double)INT_MAX);
}

// Random arrays, many with repeated values: the median equals that of a full sort, and the
// array is only reordered.
TEST(MedianInt, AgreesWithFullSort) {
    std::mt19937 rng(5);
    for (int trial = 0; trial < 200; ++trial) {
        const int n = 1 + (int)(rng() % 30);
        // Every third trial uses only -1, 0 and 1, which forces repeats once n exceeds 3; the
        // others range over -500..499.
        const int spread = (trial % 3 == 0) ? 3 : 1000;
        std::vector<int> v(n);
        for (int &x : v) x = (int)(rng() % spread) - spread / 2;
        std::vector<int> sorted = v;
        std::sort(sorted.begin(), sorted.end());
        const double expected =
            (n % 2 == 1) ? sorted[n / 2] : ((double)sorted[n / 2 - 1] + (double)sorted[n / 2]) * 0.5;
        SCOPED_TRACE(trial);
        EXPECT_EQ(MedianInt(n, v.data()), expected);
        // The call may have left v in a different order, but sorting it must give back the same
        // values with the same multiplicities.
        std::sort(v.begin(), v.end());
        EXPECT_EQ(v, sorted);
    }
}

TEST(SplitThreshold, WorkedExampleAndRefusals) {
    const double values[] = {1, 2, 3, 10, 11, 12};
    double threshold = kSentinel;
    // Splitting after 3 gives means 2 and 11 with weights 1/2 each, scoring 81 / 4 = 20.25;
    // splitting one place earlier or later scores 12.5. The threshold is the midpoint of the
    // neighbours 3 and 10.
    ASSERT_EQ(SplitThreshold(6, values, &threshold), FITLIB_OK);
    EXPECT_EQ(threshold, 6.5);
    // The same sample out of order must give the same answer, so callers need not sort it.
    const double shuffled[] = {11, 2, 12, 1, 10, 3};
    ASSERT_EQ(SplitThreshold(6, shuffled, &threshold), FITLIB_OK);
    EXPECT_EQ(threshold, 6.5);
    const double pair[] = {4, 8};
    ASSERT_EQ(SplitThreshold(2, pair, &threshold), FITLIB_OK);
    EXPECT_EQ(threshold, 6.0);

    // Too few values and null pointers share one status, and the threshold must stay unwritten
    // throughout.
    threshold = kSentinel;
    EXPECT_EQ(SplitThreshold(1, values, &threshold), FITLIB_DEGENERATE);  // one value: no split
    EXPECT_EQ(SplitThreshold(0, values, &threshold), FITLIB_DEGENERATE);
    EXPECT_EQ(SplitThreshold(6, nullptr, &threshold), FITLIB_DEGENERATE);
    EXPECT_EQ(SplitThreshold(6, values, nullptr), FITLIB_DEGENERATE);
    EXPECT_EQ(threshold, kSentinel);
}

// Brute force over every split of the sorted sample with the textbook between-class variance
// w0 w1 (mu0 - mu1)^2 in long double; the first strictly greatest split wins.
TEST(SplitThreshold, AgreesWithBruteForce) {
    std::mt19937 rng(77);
    for (int trial = 0; trial < 60; ++trial) {
        const int n = 2 + (int)(rng() % 50);
        // Two overlapping normal samples, with about a third of the values from the upper one,
        // whose mean cycles through 2..6.
        std::normal_distribution<double> low(0.0, 1.0), high(2.0 + trial % 5, 1.5);
        std::vector<double> values(n);
        for (int i = 0; i < n; ++i) values[i] = (rng() % 3 == 0) ? high(rng) : low(rng);
        std::vector<double> sorted = values;
        std::sort(sorted.begin(), sorted.end());
        int bestK = 1;
        long double best = -1;
        // k is the size of the lower group; running from 1 to n - 1 keeps both groups non-empty,
        // so neither mean divides by zero.
        for (int k = 1; k < n; ++k) {
            long double s0 = 0, s1 = 0;
            for (int i = 0; i < k; ++i) s0 += sorted[i];
            for (int i = k; i < n; ++i) s1 += sorted[i];
            const long double w0 = (long double)k / n, w1 = (long double)(n - k) / n;
            const long double d = s0 / k - s1 / (n - k);
            const long double score = w0 * w1 * d * d;
            // A later split must win by a relative margin of 1e-12, so rounding noise cannot
            // displace an earlier split with an equal score. Starting from -1 lets the first split
            // in even when its score is 0.
            if (score > best * (1 + 1e-12L)) {
                best = score;
                bestK = k;
            }
        }
        double threshold = kSentinel;
        SCOPED_TRACE(trial);
        ASSERT_EQ(SplitThreshold(n, values.data(), &threshold), FITLIB_OK);
        // Exact equality holds only if both sides pick the same split, since the midpoint is
        // formed from the same two doubles.
        EXPECT_EQ(threshold, (sorted[bestK - 1] + sorted[bestK]) * 0.5);
    }
}

TEST(SplitThreshold, AllocationFailure) {
    const double values[] = {1, 2, 3, 10, 11, 12};
    double threshold = kSentinel;
    EXPECT_EQ(SweepAllocationFailures([&] { return SplitThreshold(6, values, &threshold); },
                                      FITLIB_DEGENERATE, [&] { EXPECT_EQ(threshold, 6.5); }),
              1);
    // The sweep's success check expects 6.5 in threshold, so the sentinel is restored before
    // testing that a failed call writes nothing.
    threshold = kSentinel;
    AllocWatchBegin(1);
    // A non-fatal check, so AllocWatchEnd still runs if it fails; an ASSERT would return from the
    // test with the watch still on.
    EXPECT_EQ(SplitThreshold(6, values, &threshold), FITLIB_DEGENERATE);
    AllocWatchEnd();
    EXPECT_EQ(threshold, kSentinel);
}

// qsort needs only the sign of the result, but the exact values -1, 0 and 1 are pinned. The list
// holds 2.5 and 3, which a difference truncated to int would treat as equal.
TEST(CompareDoubles, OrdersForQsort) {
    const double one = 1.0, two = 2.0, alsoOne = 1.0;
    EXPECT_EQ(CompareDoubles(&one, &two), -1);
    EXPECT_EQ(CompareDoubles(&two, &one), 1);
    EXPECT_EQ(CompareDoubles(&one, &alsoOne), 0);
    std::vector<double> v = {3, -1, 2.5, -7, 0};
    qsort(v.data(), v.size(), sizeof(double), CompareDoubles);
    EXPECT_TRUE(std::is_sorted(v.begin(), v.end()));
}

}  // namespace
