// fitlib_eigen_jacobi_test.cpp - the cyclic Jacobi eigen solver: worked matrices with exact
// eigenpairs and vector signs, the part below the diagonal ignored, optional outputs, random
// symmetric matrices checked as A v = lambda v against OpenCV's eigenvalues, the sweep limit,
// allocation failures and non-finite input.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include <opencv2/core.hpp>

#include "fitlib/fitlib.h"
#include "support/alloc_sweep.h"

namespace {

const double kHalfRoot = std::sqrt(0.5);

struct Eigen {
    int status;
    std::vector<double> values, vectors;
};

Eigen Solve(int n, const std::vector<double> &matrix) {
    Eigen e{0, std::vector<double>(n, -99.0), std::vector<double>(static_cast<size_t>(n) * n, -99.0)};
    e.status = EigenSymmetric(n, matrix.data(), e.values.data(), e.vectors.data());
    return e;
}

TEST(EigenSymmetric, WorkedMatrices) {
    const double r3 = std::sqrt(3.0);
    struct Case {
        const char *name;
        int n;
        std::vector<double> matrix, values, vectors;
    };
    const Case cases[] = {
        {"one rotation", 2, {2, 1, 1, 2}, {3, 1}, {kHalfRoot, kHalfRoot, kHalfRoot, -kHalfRoot}},
        {"already diagonal", 2, {1, 0, 0, 5}, {5, 1}, {0, 1, 1, 0}},
        {"below the diagonal ignored", 2, {1, 0, 7, 5}, {5, 1}, {0, 1, 1, 0}},
        {"zero matrix keeps the identity", 2, {0, 0, 0, 0}, {0, 0}, {1, 0, 0, 1}},
        {"order 1", 1, {7}, {7}, {1}},
        {"tridiagonal 3 x 3",
         3,
         {4, 1, 0, 1, 3, 1, 0, 1, 2},
         {3 + r3, 3, 3 - r3},
         // Rows for 3 + sqrt 3 and 3 - sqrt 3 are ((2 + r3), (1 + r3), 1) and (1, -(1 + r3), (2 + r3)),
         // normalised; the middle row is (-1, 1, 1) / sqrt 3.
         {(2 + r3) / std::sqrt(12 + 6 * r3), (1 + r3) / std::sqrt(12 + 6 * r3), 1 / std::sqrt(12 + 6 * r3),
          -1 / r3, 1 / r3, 1 / r3, 1 / std::sqrt(12 + 6 * r3), -(1 + r3) / std::sqrt(12 + 6 * r3),
          (2 + r3) / std::sqrt(12 + 6 * r3)}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Eigen e = Solve(c.n, c.matrix);
        ASSERT_EQ(e.status, FITLIB_OK);
        for (int i = 0; i < c.n; ++i) EXPECT_NEAR(e.values[i], c.values[i], 1e-14) << "value " << i;
        for (size_t k = 0; k < e.vectors.size(); ++k)
            EXPECT_NEAR(e.vectors[k], c.vectors[k], 1e-14) << "element " << k;
    }
}

TEST(EigenSymmetric, InputIsReadOnly) {
    const std::vector<double> matrix = {4, 1, 0, 1, 3, 1, 0, 1, 2};
    std::vector<double> copy = matrix;
    Solve(3, copy);
    EXPECT_EQ(copy, matrix);
}

std::vector<double> RandomSymmetric(int n, std::mt19937 &rng, double magnitude) {
    std::normal_distribution<double> g(0.0, magnitude);
    std::vector<double> a(static_cast<size_t>(n) * n);
    for (int i = 0; i < n; ++i)
        for (int j = i; j < n; ++j) a[i * n + j] = a[j * n + i] = g(rng);
    return a;
}

// A v = lambda v for every pair, orthonormal rows, eigenvalues non-increasing and equal to
// OpenCV's, on random symmetric matrices up to 10 x 10 over a range of magnitudes.
TEST(EigenSymmetric, RandomSymmetricMatricesGiveEigenpairs) {
    std::mt19937 rng(1234);
    for (int n = 1; n <= 10; ++n) {
        for (int trial = 0; trial < 8; ++trial) {
            const double magnitude = std::pow(10.0, trial - 3);
            SCOPED_TRACE(testing::Message() << "n " << n << " magnitude " << magnitude);
            const std::vector<double> a = RandomSymmetric(n, rng, magnitude);
            const Eigen e = Solve(n, a);
            ASSERT_EQ(e.status, FITLIB_OK);
            double norm = 0;
            for (double x : a) norm += x * x;
            norm = std::sqrt(norm);
            for (int k = 0; k < n; ++k) {
                if (k > 0) {
                    EXPECT_GE(e.values[k - 1], e.values[k]);
                }
                for (int i = 0; i < n; ++i) {
                    double av = 0;
                    for (int j = 0; j < n; ++j) av += a[i * n + j] * e.vectors[k * n + j];
                    EXPECT_NEAR(av, e.values[k] * e.vectors[k * n + i], 1e-13 * norm)
                        << "pair " << k << " row " << i;
                }
                for (int l = 0; l < n; ++l) {
                    double dot = 0;
                    for (int j = 0; j < n; ++j) dot += e.vectors[k * n + j] * e.vectors[l * n + j];
                    EXPECT_NEAR(dot, k == l ? 1.0 : 0.0, 1e-13);
                }
            }
            cv::Mat reference;
            cv::eigen(cv::Mat(n, n, CV_64F, const_cast<double *>(a.data())), reference);
            for (int k = 0; k < n; ++k) EXPECT_NEAR(e.values[k], reference.at<double>(k), 1e-13 * norm);
        }
    }
}

// Repeated eigenvalues: any orthonormal basis of the eigenspace is right, so check the pairs only.
TEST(EigenSymmetric, RepeatedEigenvaluesStillGiveOrthonormalPairs) {
    // Q diag(2, 2, 2, -1, -1) Q^T for a fixed orthogonal Q from a Householder reflection.
    const int n = 5;
    const double u[n] = {1, 2, -1, 0.5, 3};
    double uu = 0;
    for (double x : u) uu += x * x;
    const double d[n] = {2, 2, 2, -1, -1};
    std::vector<double> a(n * n, 0.0);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            for (int k = 0; k < n; ++k) {
                const double qik = (i == k) - 2 * u[i] * u[k] / uu, qjk = (j == k) - 2 * u[j] * u[k] / uu;
                a[i * n + j] += qik * d[k] * qjk;
            }
    const Eigen e = Solve(n, a);
    ASSERT_EQ(e.status, FITLIB_OK);
    const double expected[n] = {2, 2, 2, -1, -1};
    for (int k = 0; k < n; ++k) {
        EXPECT_NEAR(e.values[k], expected[k], 1e-14);
        for (int i = 0; i < n; ++i) {
            double av = 0;
            for (int j = 0; j < n; ++j) av += a[i * n + j] * e.vectors[k * n + j];
            EXPECT_NEAR(av, e.values[k] * e.vectors[k * n + i], 1e-14);
        }
    }
}

// Whatever lies below the diagonal, the result is bit for bit that of the symmetric matrix.
TEST(EigenSymmetric, LowerTriangleNeverEntersTheResult) {
    std::mt19937 rng(99);
    std::normal_distribution<double> g(0.0, 100.0);
    for (int n = 2; n <= 6; ++n) {
        SCOPED_TRACE(n);
        const std::vector<double> a = RandomSymmetric(n, rng, 1.0);
        std::vector<double> garbled = a;
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < i; ++j) garbled[i * n + j] = (j % 2) ? std::nan("") : g(rng);
        const Eigen e1 = Solve(n, a), e2 = Solve(n, garbled);
        EXPECT_EQ(e2.status, FITLIB_OK);
        EXPECT_EQ(e1.values, e2.values);
        EXPECT_EQ(e1.vectors, e2.vectors);
    }
}

TEST(EigenSymmetric, OptionalOutputsGiveTheSameResults) {
    std::mt19937 rng(5);
    const int n = 6;
    const std::vector<double> a = RandomSymmetric(n, rng, 1.0);
    const Eigen both = Solve(n, a);
    std::vector<double> values(n), vectors(n * n);
    EXPECT_EQ(EigenSymmetric(n, a.data(), nullptr, vectors.data()), FITLIB_OK);
    EXPECT_EQ(vectors, both.vectors);
    EXPECT_EQ(EigenSymmetric(n, a.data(), values.data(), nullptr), FITLIB_OK);
    EXPECT_EQ(values, both.values);

    AllocWatchBegin(0);
    EXPECT_EQ(EigenSymmetric(n, nullptr, nullptr, nullptr), FITLIB_OK);
    EXPECT_EQ(AllocWatchEnd(), 0) << "with no outputs nothing is read or allocated";
}

TEST(EigenSymmetric, EveryAllocationFailureIsReportedWithoutLeak) {
    const std::vector<double> a = {4, 1, 0, 1, 3, 1, 0, 1, 2};
    std::vector<double> values(3), vectors(9);
    struct Case {
        const char *name;
        bool wantValues, wantVectors;
        long allocations;
    };
    // Working matrix (table and block), the stand-in eigenvalue array, the sort permutation.
    const Case cases[] = {{"values and vectors", true, true, 3},
                          {"vectors only", false, true, 4},
                          {"values only", true, false, 2}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const long allocations = SweepAllocationFailures(
            [&] {
                return EigenSymmetric(3, a.data(), c.wantValues ? values.data() : nullptr,
                                      c.wantVectors ? vectors.data() : nullptr);
            },
            FITLIB_NO_MEMORY);
        EXPECT_EQ(allocations, c.allocations);
    }
}

// A NaN never lets the off-diagonal mass fall below the tolerance: the solver must stop at the
// sweep limit (not loop for ever), leave the eigenvalues unwritten and release its memory.
TEST(EigenSymmetric, NaNInputEndsAtTheSweepLimit) {
    const double nan = std::nan("");
    struct Case {
        const char *name;
        std::vector<double> matrix;
    };
    const Case cases[] = {
        {"NaN off the diagonal", {1, nan, 0, nan, 2, 3, 0, 3, 4}},
        {"NaN on the diagonal", {nan, 1, 2, 1, 2, 3, 2, 3, 4}},
        {"all NaN", std::vector<double>(9, nan)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<double> values(3, -5.0), vectors(9);
        AllocWatchBegin(0);
        const int status = EigenSymmetric(3, c.matrix.data(), values.data(), vectors.data());
        AllocWatchEnd();
        EXPECT_EQ(AllocWatchLive(), 0);
        EXPECT_EQ(status, FITLIB_NO_CONVERGENCE);
        EXPECT_EQ(values, std::vector<double>(3, -5.0));
    }
}

// An infinite element is rotated out at once (its rotation angle is 0), leaving infinite
// eigenvalues; whatever the status, the call ends and releases its memory.
TEST(EigenSymmetric, InfiniteInputEndsWithoutLeak) {
    const std::vector<double> matrix = {1, HUGE_VAL, 0, HUGE_VAL, 2, 3, 0, 3, 4};
    std::vector<double> values(3), vectors(9);
    AllocWatchBegin(0);
    const int status = EigenSymmetric(3, matrix.data(), values.data(), vectors.data());
    AllocWatchEnd();
    EXPECT_EQ(AllocWatchLive(), 0);
    EXPECT_TRUE(status == FITLIB_OK || status == FITLIB_NO_CONVERGENCE) << status;
}

TEST(EigenSymmetric, OrderBelowOneAllocatesNothing) {
    double value = 1, vector = 1;
    AllocWatchBegin(0);
    EXPECT_EQ(EigenSymmetric(0, &value, &value, &vector), FITLIB_NO_MEMORY);
    EXPECT_EQ(AllocWatchLive(), 0);
    AllocWatchEnd();
    EXPECT_EQ(value, 1);
}

}  // namespace
