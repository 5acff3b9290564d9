// fitlib_robust_weights_test.cpp - one Tukey-biweight reweighting step: cut-off, weight values,
// convergence test, failures and what they leave in the weights.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "fitlib/fitlib.h"
#include "support/alloc_sweep.h"

namespace {

// The expected values follow from a cut-off of tuning times the median absolute residual. For 1,
// 1, 1, 1, 100 with tuning 2 the median is 1 and the cut-off 2, so a residual of 1 has the ratio
// 1/2 and the one of 100 gets weight 0.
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
    // Type 1 gives this full biweight, type 0 its square root, 1 - (1/2)^2 = 0.75.
    const double q = 9.0 / 16.0;  // (1 - (1/2)^2)^2
    // Settled does not always mean unchanged. A cut-off near 0 returns with the old weights, but a
    // small change still stores the new ones: 0.0075 + 3 * 0.0025 = 0.015 is below 2% of the total
    // 2.25, which is 0.045. Likewise a failure for an unknown type keeps the weights, while one
    // where all become 0 stores the zeros.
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
        // The call updates the weights in place, so each case works on a copy of its starting
        // values.
        std::vector<double> weights = c.before;
        const std::vector<double> residuals = c.residuals;
        EXPECT_EQ(CalcRobustWeights(c.type, static_cast<int>(residuals.size()), residuals.data(),
                                    weights.data(), c.tuning),
                  c.status);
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
    // The limit is 0.02 * 90/16 = 0.1125. The two offsets, 0.111375 and 0.113625, lie 1% to either
    // side, far enough for rounding not to decide the outcome.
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
        // Changing one weight makes the summed change equal to the offset, as the other nine start
        // at their final value.
        weights[3] += c.offset;
        EXPECT_EQ(CalcRobustWeights(1, 10, spread.data(), weights.data(), 2.0), c.status);
        // Exact comparison works because 1/2 and 9/16 are exact in binary. It also shows that the
        // new weights are stored whether or not the step counts as settled.
        for (double w : weights) EXPECT_EQ(w, q);
    }
}

TEST(CalcRobustWeights, AllocationFailureLeavesWeightsUnchanged) {
    const std::vector<double> residuals = {1, 2, 3, 4, 50};
    std::vector<double> weights(5, 0.5);
    const long allocations = SweepAllocationFailures(
        [&] {
            // A successful attempt overwrites the weights, so they are reset each time. The vector
            // already holds five elements, so the reset reuses its storage.
            weights.assign(5, 0.5);
            return CalcRobustWeights(1, 5, residuals.data(), weights.data(), 2.0);
        },
        FITLIB_NO_MEMORY, [&] { EXPECT_EQ(weights, std::vector<double>(5, 0.5)); });
    // The exact count pins down how many allocations one step makes; a change in its working
    // storage has to be reflected here.
    EXPECT_EQ(allocations, 2);
}

TEST(CalcRobustWeights, NoResidualsIsReportedAsNoMemoryWithoutAllocating) {
    std::vector<double> weights(1, 0.5);
    const double residual = 1.0;
    AllocWatchBegin(0);
    // Both pointers are valid, so the count of 0 alone leads to this status. A caller therefore
    // cannot take it as proof that memory ran out.
    EXPECT_EQ(CalcRobustWeights(1, 0, &residual, weights.data(), 2.0), FITLIB_NO_MEMORY);
    EXPECT_EQ(AllocWatchEnd(), 0);
    EXPECT_EQ(weights[0], 0.5);
}

// NaN compares false with everything, which can upset any ordering of the residuals. The test asks
// for a return with one of the three ordinary statuses and makes no claim about the resulting
// weights.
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

}  // namespace
