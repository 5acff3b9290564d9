// fitlib_least_squares_robust_test.cpp - the reweighting linear solver: convergence at the first
// pass, gross outliers pulled back to the clean solution, failures of the weighting and of the
// inner solve, empty systems, and allocation failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include <opencv2/core.hpp>

#include "fitlib/fitlib.h"
#include "fitlib_test_helpers.h"

namespace {

const double kMadToSigma = 1.4826;

// Straight-line model b = x0 + x1 t at t = 0 .. rows-1: column 0 is all ones, column 1 holds t.
Columns LineDesign(int rows) {
    Columns a(rows, 2);
    for (int i = 0; i < rows; ++i) {
        a.at(i, 0) = 1.0;
        a.at(i, 1) = i;
    }
    return a;
}

std::vector<double> PlainSolution(const Columns &a, std::vector<double> b) {
    std::vector<double> x(a.cols);
    EXPECT_EQ(SolveLeastSquaresQR(a.cols, a.rows, a.table(), b.data(), x.data()), a.cols);
    return x;
}

TEST(SolveLeastSquaresRobust, FirstPassConvergenceLeavesTheStartUnchanged) {
    struct Case {
        const char *name;
        double noise;   // Gaussian noise on the clean line
        double tuning;  // with a huge cut-off the weights all stay within 2 % of 1
    };
    const Case cases[] = {
        {"exact fit: residual scale below 1e-12", 0.0, 2.5},
        {"noisy fit, weights barely move", 0.1, 1e4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Columns a = LineDesign(20);
        std::mt19937 rng(5);
        std::normal_distribution<double> normal(0.0, 1.0);
        std::vector<double> b = a.Apply({1.0, 2.0});
        for (double &e : b) e += c.noise * normal(rng);
        const std::vector<double> start = PlainSolution(a, b);
        std::vector<double> x = start;
        ASSERT_EQ(SolveLeastSquaresRobust(2, 20, a.table(), b.data(), c.tuning * kMadToSigma, x.data()),
                  FITLIB_OK);
        EXPECT_EQ(x, start);
    }
}

TEST(SolveLeastSquaresRobust, GrossOutliersArePulledBackToTheCleanSolution) {
    struct Case {
        const char *name;
        double noise;
        std::vector<int> outliers;
        double tol;
    };
    const Case cases[] = {
        {"exact line, one outlier", 0.0, {7}, 1e-9},
        {"exact line, three outliers", 0.0, {2, 11, 25}, 1e-9},
        {"noisy line, three outliers", 0.01, {0, 14, 29}, 0.01},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Columns a = LineDesign(30);
        std::vector<double> b = a.Apply({1.0, 2.0});
        std::mt19937 rng(9);
        std::normal_distribution<double> normal(0.0, 1.0);
        for (double &e : b) e += c.noise * normal(rng);
        for (int row : c.outliers) b[row] += 500.0;
        std::vector<double> x = PlainSolution(a, b);
        ASSERT_GT(std::fabs(x[0] - 1.0) + std::fabs(x[1] - 2.0), 1.0)
            << "the outliers should pull the plain fit";
        ASSERT_EQ(SolveLeastSquaresRobust(2, 30, a.table(), b.data(), 2.5 * kMadToSigma, x.data()),
                  FITLIB_OK);
        EXPECT_NEAR(x[0], 1.0, c.tol);
        EXPECT_NEAR(x[1], 2.0, c.tol);
    }
}

// The reweighting worked out from its definition with OpenCV's SVD solve for each correction:
// at most 10 passes; the residuals' weights are 1 - u^2 (u = |r| / cut-off, cut-off = scale x
// the median |r|), rows multiplied by w; stop when the weights moved less than 2 % of their sum.
struct Reweighted {
    bool settled;
    std::vector<double> x;
};
Reweighted ReweightWithOpenCv(const Columns &a, const std::vector<double> &b, double scale,
                              std::vector<double> x) {
    std::vector<double> weights(a.rows, 1.0);
    for (int pass = 0; pass < 10; ++pass) {
        std::vector<double> r = b, magnitude(a.rows);
        const std::vector<double> fitted = a.Apply(x);
        for (int i = 0; i < a.rows; ++i) magnitude[i] = std::fabs(r[i] -= fitted[i]);
        std::vector<double> sorted = magnitude;
        std::sort(sorted.begin(), sorted.end());
        const size_t n = sorted.size();
        const double median = n % 2 ? sorted[n / 2] : 0.5 * (sorted[n / 2 - 1] + sorted[n / 2]);
        const double cutoff = median * scale;
        if (cutoff < 1e-12) return {true, x};
        double total = 0.0, moved = 0.0;
        for (int i = 0; i < a.rows; ++i) {
            const double u = magnitude[i] / cutoff;
            const double w = magnitude[i] < cutoff ? 1.0 - u * u : 0.0;
            moved += std::fabs(w - weights[i]);
            total += w;
            weights[i] = w;
        }
        EXPECT_GE(total, 1e-12);
        if (moved < 0.02 * total) return {true, x};
        cv::Mat A(0, a.cols, CV_64F), B(0, 1, CV_64F), dx;
        for (int i = 0; i < a.rows; ++i) {
            if (weights[i] <= 0.0) continue;
            cv::Mat row(1, a.cols, CV_64F);
            for (int j = 0; j < a.cols; ++j) row.at<double>(j) = weights[i] * a.at(i, j);
            A.push_back(row);
            B.push_back(weights[i] * r[i]);
        }
        EXPECT_TRUE(cv::solve(A, B, dx, cv::DECOMP_SVD));
        for (int j = 0; j < a.cols; ++j) x[j] += dx.at<double>(j);
    }
    return {false, x};
}

TEST(SolveLeastSquaresRobust, FollowsTheReweightingPassByPass) {
    struct Case {
        const char *name;
        int cols;
        std::vector<double> b;  // empty: the quadratic 1 - t + 0.1 t^2 with noise and outliers
        double scale;
        bool settles;  // in the reference, within the 10 passes
    };
    const Case cases[] = {
        // Small integer data with a cut-off of one robust standard deviation: the weights keep
        // moving and the passes run out, which is not an error.
        {"line, passes run out", 2, {-6, -4, 0, -9, 1, -4, -10, -8}, 1.0 * kMadToSigma, false},
        {"quadratic, noise and outliers", 3, {}, 2.5 * kMadToSigma, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int rows = c.b.empty() ? 40 : (int)c.b.size();
        Columns a(rows, c.cols);
        for (int i = 0; i < rows; ++i)
            for (int j = 0; j < c.cols; ++j) a.at(i, j) = std::pow((double)i, j);
        std::vector<double> b = c.b;
        if (b.empty()) {
            std::mt19937 rng(83);
            std::normal_distribution<double> normal(0.0, 1.0);
            b = a.Apply({1.0, -1.0, 0.1});
            for (double &e : b) e += 0.05 * normal(rng);
            b[5] += 30.0;
            b[22] -= 50.0;
        }
        const std::vector<double> start = PlainSolution(a, b);
        const Reweighted reference = ReweightWithOpenCv(a, b, c.scale, start);
        ASSERT_EQ(reference.settled, c.settles) << "the case no longer shows what it is named for";
        std::vector<double> x = start;
        ASSERT_EQ(SolveLeastSquaresRobust(c.cols, rows, a.table(), b.data(), c.scale, x.data()), FITLIB_OK);
        for (int j = 0; j < c.cols; ++j) EXPECT_NEAR(x[j], reference.x[j], 1e-9) << "unknown " << j;
    }
}

TEST(SolveLeastSquaresRobust, FailuresAreReportedAsWeightingFailures) {
    struct Case {
        const char *name;
        std::vector<double> slope;  // column 1
        std::vector<double> b;
        double scale;
    };
    const Case cases[] = {
        // Every |residual| is 1 = the median and the cut-off is half of it: all weights 0.
        {"all weights zero", {0, 1, 2, 3, 4, 5}, {1, -1, 1, -1, 1, -1}, 0.5},
        // The rows that carry column 1 are the outliers: once they lose their weight the kept
        // system has a zero column, so the inner solve loses rank.
        {"inner solve loses rank", {0, 0, 0, 0, 0, 1, 1}, {1, -1, 1, -1, 1, 100, 100}, 2.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int rows = (int)c.b.size();
        Columns a(rows, 2);
        for (int i = 0; i < rows; ++i) {
            a.at(i, 0) = 1.0;
            a.at(i, 1) = c.slope[i];
        }
        std::vector<double> x = {0.0, 0.0};
        EXPECT_EQ(SolveLeastSquaresRobust(2, rows, a.table(), c.b.data(), c.scale, x.data()),
                  FITLIB_WEIGHTS_FAILED);
        EXPECT_EQ(x, (std::vector<double>{0.0, 0.0}))
            << "x must hold the last completed pass, here the start";
    }
}

TEST(SolveLeastSquaresRobust, EmptySystemsNeverReachTheAllocator) {
    const Columns a = LineDesign(4);
    const double b[4] = {1, 2, 3, 4};
    struct Case {
        const char *name;
        int cols, rows, status;
    };
    const Case cases[] = {
        {"no unknowns", 0, 4, FITLIB_OK},
        {"no rows", 2, 0, FITLIB_WEIGHTS_FAILED},
        {"negative rows", 2, -1, FITLIB_WEIGHTS_FAILED},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<double> x = {3.0, 4.0};
        EXPECT_EQ(CountAllocations([&] {
                      EXPECT_EQ(SolveLeastSquaresRobust(c.cols, c.rows, a.table(), b, 2.0, x.data()),
                                c.status);
                  }),
                  0);
        EXPECT_EQ(x, (std::vector<double>{3.0, 4.0}));
    }
}

TEST(SolveLeastSquaresRobust, AllocationFailures) {
    // The solver's own five allocations (the work matrix's table and block, the correction, the
    // weights, the residuals) fail with FITLIB_NO_MEMORY; a failure inside the weighting or the
    // inner solve is, like every failure there, FITLIB_WEIGHTS_FAILED.
    const int kOwnAllocations = 5;
    const Columns a = LineDesign(12);
    std::vector<double> b = a.Apply({1.0, 2.0});
    b[3] += 50.0;
    const std::vector<double> start = PlainSolution(a, b);
    std::vector<double> x;
    const long allocations = SweepAllocationFailuresExpecting(
        [&] {
            x = start;
            return SolveLeastSquaresRobust(2, 12, a.table(), b.data(), 2.5 * kMadToSigma, x.data());
        },
        [&](long k) { return k <= kOwnAllocations ? FITLIB_NO_MEMORY : FITLIB_WEIGHTS_FAILED; });
    EXPECT_GT(allocations, kOwnAllocations);
}

}  // namespace
