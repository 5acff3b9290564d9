// fitlib_robust_weights_test.cpp - one Tukey-biweight reweighting step (cut-off, weight values,
// convergence test, failures and what they leave in the weights) and the median by selection,
// checked against a full sort.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "fitlib/fitlib.h"
#include "support/alloc_sweep.h"

namespace {

// Each row runs one step on a copy of the starting weights and checks both the status and the
// weights left behind. The expected values follow from a cut-off of tuning times the median
// absolute residual: for {1, 1, 1, 1, 100} with tuning 2 the median is 1 and the cut-off 2, so the
// outlier gets 0. FITLIB_CONVERGED does not mean that the weights were kept: they stay only when
// the cut-off is practically 0, and otherwise the new ones are stored. FITLIB_WEIGHTS_FAILED
// likewise leaves them alone for an unknown type but leaves zeros when every residual reaches the
// cut-off.
TEST(CalcRobustWeights, WorkedCases) {
    struct Case {
        const char *name;
        int type;
        std::vector<double> residuals;
        std::vector<double> before;
        double tuning;
        int status;
        std::vector<double> after;
    };
    // A residual of 1 against a cut-off of 2 gives the ratio 1/2. Type 1 uses the square 9/16,
    // type 0 its root 3/4.
    const double q = 9.0 / 16.0;  // (1 - (1/2)^2)^2
    // In the row with a small change, the weights move by 0.0075 + 3 * 0.0025 = 0.015 in total,
    // below 2% of the new total 2.25, which is 0.045. The step therefore reports convergence
    // although it stores new values.
    const Case cases[] = {
        {"all residuals 0: settled, weights kept",
         1,
         {0, 0, 0},
         {0.3, 0.2, 0.1},
         2.7,
         FITLIB_CONVERGED,
         {0.3, 0.2, 0.1}},
        {"type 2 with residuals 0: the cut-off test comes first",
         2,
         {0, 0, 0, 5},
         {1, 1, 1, 1},
         2.0,
         FITLIB_CONVERGED,
         {1, 1, 1, 1}},
        {"biweight, one outlier", 1, {1, 1, 1, 1, 100}, {1, 1, 1, 1, 1}, 2.0, FITLIB_OK, {q, q, q, q, 0}},
        {"root biweight, one outlier",
         0,
         {1, 1, 1, 1, 100},
         {1, 1, 1, 1, 1},
         2.0,
         FITLIB_OK,
         {0.75, 0.75, 0.75, 0.75, 0}},
        {"repeated with its own weights: settled",
         1,
         {1, 1, 1, 1, 100},
         {q, q, q, q, 0},
         2.0,
         FITLIB_CONVERGED,
         {q, q, q, q, 0}},
        {"signs do not matter", 1, {-1, 1, -1, 1, -100}, {1, 1, 1, 1, 1}, 2.0, FITLIB_OK, {q, q, q, q, 0}},
        {"residual equal to the cut-off gets 0",
         1,
         {1, 1, 1, 2, 3},
         {1, 1, 1, 1, 1},
         2.0,
         FITLIB_OK,
         {q, q, q, 0, 0}},
        {"small change counts as settled",
         1,
         {1, 1, 1, 1, 100},
         {0.57, 0.56, 0.56, 0.56, 0},
         2.0,
         FITLIB_CONVERGED,
         {q, q, q, q, 0}},
        {"unknown type: weights kept",
         2,
         {1, 2, 3},
         {0.5, 0.5, 0.5},
         2.0,
         FITLIB_WEIGHTS_FAILED,
         {0.5, 0.5, 0.5}},
        {"negative type: weights kept",
         -1,
         {1, 2, 3},
         {0.5, 0.5, 0.5},
         2.0,
         FITLIB_WEIGHTS_FAILED,
         {0.5, 0.5, 0.5}},
        {"every residual at the cut-off: weights all 0",
         1,
         {1, 1, 1},
         {1, 1, 1},
         1.0,
         FITLIB_WEIGHTS_FAILED,
         {0, 0, 0}},
        {"cut-off below 1e-12: settled, weights kept",
         1,
         {1e-13, 1e-13, 1},
         {1, 0.5, 1},
         2.0,
         FITLIB_CONVERGED,
         {1, 0.5, 1}},
        {"one residual", 1, {3}, {0.25}, 2.0, FITLIB_OK, {q}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<double> weights = c.before;
        const std::vector<double> residuals = c.residuals;
        EXPECT_EQ(CalcRobustWeights(c.type, static_cast<int>(residuals.size()), residuals.data(),
                                    weights.data(), c.tuning),
                  c.status);
        // The weights are compared whatever the status, since callers also depend on what a
        // settled or failed step leaves behind.
        for (size_t i = 0; i < weights.size(); ++i)
            EXPECT_NEAR(weights[i], c.after[i], 1e-15) << "weight " << i;
        EXPECT_EQ(residuals, c.residuals) << "the residuals are read only";
    }
}

// The convergence test compares the summed weight change with 2% of the new total: just below the
// threshold settles, just above does not.
TEST(CalcRobustWeights, ConvergenceThresholdIsTwoPercentOfTheTotal) {
    // Ten residuals of 1 with cut-off 2: every new weight is 9/16, so the total is 90/16, and a
    // previous weight that differs by d in one place gives a change of exactly d.
    const std::vector<double> spread(10, 1.0);
    const double q = 9.0 / 16.0;
    // The limit is 0.02 * 5.625 = 0.1125, so the two rows change one weight by 0.111375 and
    // 0.113625.
    const double limit = 0.02 * 10 * q;
    struct Case {
        const char *name;
        double offset;
        int status;
    };
    const Case cases[] = {{"change just below 2%", limit * 0.99, FITLIB_CONVERGED},
                          {"change just above 2%", limit * 1.01, FITLIB_OK}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<double> weights(10, q);
        weights[3] += c.offset;
        EXPECT_EQ(CalcRobustWeights(1, 10, spread.data(), weights.data(), 2.0), c.status);
        // Both rows end with the new weights, settled or not. Exact comparison works because 1/2,
        // 3/4 and 9/16 have exact binary forms.
        for (double w : weights) EXPECT_EQ(w, q);
    }
}

TEST(CalcRobustWeights, AllocationFailureLeavesWeightsUnchanged) {
    const std::vector<double> residuals = {1, 2, 3, 4, 50};
    std::vector<double> weights(5, 0.5);
    const long allocations = SweepAllocationFailures(
        [&] {
            // The weights are reset before each run, because a run that succeeds replaces them and
            // the next check expects 0.5 everywhere.
            weights.assign(5, 0.5);
            return CalcRobustWeights(1, 5, residuals.data(), weights.data(), 2.0);
        },
        FITLIB_NO_MEMORY, [&] { EXPECT_EQ(weights, std::vector<double>(5, 0.5)); });
    // This pins the sweep's result for one step at 2, so a change in how the step allocates its
    // work space shows up here.
    EXPECT_EQ(allocations, 2);
}

TEST(CalcRobustWeights, NoResidualsIsReportedAsNoMemoryWithoutAllocating) {
    std::vector<double> weights(1, 0.5);
    const double residual = 1.0;
    // The watch must begin right before the call and end right after it, so that allocations by
    // the test itself are not counted. The expected 0 shows that the status comes from the count
    // and not from a failed request.
    AllocWatchBegin(0);
    EXPECT_EQ(CalcRobustWeights(1, 0, &residual, weights.data(), 2.0), FITLIB_NO_MEMORY);
    EXPECT_EQ(AllocWatchEnd(), 0);
    EXPECT_EQ(weights[0], 0.5);
}

// Comparisons with NaN are false, so the outcome depends on how each test in the step is phrased.
// Only a return with one of three known statuses is required; the resulting weights are
// deliberately left open, and running out of memory is not accepted.
TEST(CalcRobustWeights, NonFiniteResidualsDoNotFault) {
    const double nan = std::nan("");
    struct Case {
        const char *name;
        std::vector<double> residuals;
        double tuning;
    };
    const Case cases[] = {
        {"one NaN", {1, nan, 2, 3}, 2.0},
        {"all NaN", {nan, nan, nan}, 2.0},
        {"infinite", {1, HUGE_VAL, 2}, 2.0},
        {"NaN tuning", {1, 2, 3}, nan},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<double> weights(c.residuals.size(), 1.0);
        const int status = CalcRobustWeights(1, static_cast<int>(c.residuals.size()), c.residuals.data(),
                                             weights.data(), c.tuning);
        EXPECT_TRUE(status == FITLIB_OK || status == FITLIB_CONVERGED || status == FITLIB_WEIGHTS_FAILED)
            << status;
    }
}

TEST(MedianSelect, WorkedCases) {
    struct Case {
        const char *name;
        std::vector<double> values;
        double median;
    };
    // An even count averages the two middle values: {4, 1, 3, 2} gives (2 + 3) / 2 = 2.5.
    const Case cases[] = {
        {"odd", {5, 1, 4, 2, 3}, 3},
        {"even", {4, 1, 3, 2}, 2.5},
        {"two", {1, 4}, 2.5},
        {"repeated", {9, 9, 1}, 9},
        {"single", {7}, 7},
        {"descending", {6, 5, 4, 3, 2, 1}, 3.5},
        {"all equal", {2, 2, 2, 2}, 2},
        {"negative", {-3, -1, -2}, -2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The selection reorders its input, so it works on a copy and the row keeps the original
        // for the comparison below.
        std::vector<double> values = c.values;
        EXPECT_EQ(MedianSelect(static_cast<int>(values.size()), values.data()), c.median);
        // Equal sorted copies prove that no value was lost, duplicated or altered, which a correct
        // median alone would not show.
        std::vector<double> a = values, b = c.values;
        std::sort(a.begin(), a.end());
        std::sort(b.begin(), b.end());
        EXPECT_EQ(a, b) << "the values are only reordered";
    }
}

// Up to two values need no partitioning, and {4, 1} must come back unsorted. Code that relies on
// the middle element being in place afterwards must therefore treat such short arrays separately.
TEST(MedianSelect, OneOrTwoValuesKeepTheirOrder) {
    std::vector<double> one = {7}, two = {4, 1};
    EXPECT_EQ(MedianSelect(1, one.data()), 7);
    EXPECT_EQ(MedianSelect(2, two.data()), 2.5);
    EXPECT_EQ(two, (std::vector<double>{4, 1}));
}

// Zero and negative counts yield NaN as the only signal, and the array must not be written.
TEST(MedianSelect, NoValuesGiveNaN) {
    double value = 3;
    EXPECT_TRUE(std::isnan(MedianSelect(0, &value)));
    EXPECT_TRUE(std::isnan(MedianSelect(-4, &value)));
    EXPECT_EQ(value, 3);
}

// Against a full sort on random arrays with many ties, and the partition property around k.
TEST(MedianSelect, AgreesWithSortingOnRandomArrays) {
    std::mt19937 rng(7);
    for (int trial = 0; trial < 400; ++trial) {
        const int count = 1 + trial % 41;
        // Every third trial draws from just four values, which forces many ties even in short
        // arrays.
        std::uniform_int_distribution<int> pick(0, trial % 3 == 0 ? 3 : 1000);
        std::vector<double> values(count);
        // Halves of small integers add and average without rounding, so the medians can be
        // compared exactly.
        for (double &v : values) v = pick(rng) * 0.5;
        std::vector<double> sorted = values;
        std::sort(sorted.begin(), sorted.end());
        // For count 5, k is 2, the middle. For count 4, k is also 2, the upper of the two middle
        // values, so the median averages positions 1 and 2.
        const int k = count / 2;
        const double expected = (count % 2 == 1) ? sorted[k] : (sorted[k - 1] + sorted[k]) * 0.5;
        SCOPED_TRACE(testing::Message() << "trial " << trial << " count " << count);
        EXPECT_EQ(MedianSelect(count, values.data()), expected);
        // With one or two values the order is kept, so position k need not hold the sorted value:
        // {4, 1} has 1 at k = 1 where sorting would put 4.
        if (count > 2) {
            EXPECT_EQ(values[k], sorted[k]);
            // Ties may land on either side of k, hence the comparisons that allow equality.
            for (int i = 0; i < k; ++i) EXPECT_LE(values[i], values[k]);
            for (int i = k + 1; i < count; ++i) EXPECT_GE(values[i], values[k]);
        }
    }
}

// NaNs break the order the partition relies on; the selection must still stay inside the array
// and end (run under the address sanitizer).
TEST(MedianSelect, NaNValuesStayInBoundsAndEnd) {
    const double nan = std::nan("");
    std::mt19937 rng(11);
    for (int trial = 0; trial < 300; ++trial) {
        // Counts start at 3 because shorter arrays are not reordered and would not exercise the
        // partition.
        const int count = 3 + trial % 30;
        std::vector<double> values(count);
        std::uniform_real_distribution<double> u(-1, 1);
        // About a third of the values become NaN, and every tenth trial is then filled with
        // nothing else, so that no comparison in it can succeed.
        for (double &v : values) v = (rng() % 3 == 0) ? nan : u(rng);
        if (trial % 10 == 0) std::fill(values.begin(), values.end(), nan);
        // Heap copy of exactly count values, so that the sanitizer sees any stray access.
        std::vector<double> exact(values.begin(), values.end());
        // Spare capacity would hide a small overrun from the sanitizer, so the block should be no
        // larger than the data.
        exact.shrink_to_fit();
        (void)MedianSelect(count, exact.data());
    }
}

}  // namespace
