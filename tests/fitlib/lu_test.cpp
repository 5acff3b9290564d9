// fitlib_lu_test.cpp - LU factorisation with scaled partial pivoting (pivot choices, stored
// factors, determinants, singular matrices, non-finite columns) and the square solver, checked by
// its residual and against OpenCV on random systems; allocation failures of both.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include <opencv2/core.hpp>

#include "fitlib/fitlib.h"
#include "support/alloc_sweep.h"

namespace {

struct Factor {
    int status;
    std::vector<double> a;
    std::vector<int> perm;
    double det;
};

Factor FactorCopy(int n, const std::vector<double> &matrix) {
    Factor f{0, matrix, std::vector<int>(n, -1), -77.0};
    f.status = FactorLU(n, f.a.data(), f.perm.data(), &f.det);
    return f;
}

TEST(FactorLU, PivotChoicesFactorsAndDeterminants) {
    struct Case {
        const char *name;
        int n;
        std::vector<double> matrix;
        std::vector<int> perm;
        double det;
        std::vector<double> factors;  // the matrix after factorisation, rows in memory order
    };
    const Case cases[] = {
        // Scaled candidates 2/1000 and 1: row 1 pivots although 2 > 1.
        {"scaling decides", 2, {2, 1000, 1, 1}, {1, 0}, -998, {2, 998, 1, 1}},
        // Scaled candidates 4/4 and 6/6 are equal: the earlier row keeps the pivot.
        {"equal scaled candidates keep the first", 2, {4, 3, 6, 3}, {0, 1}, -6, {4, 3, 1.5, -1.5}},
        {"exchange", 2, {0, 1, 1, 0}, {1, 0}, -1, {0, 1, 1, 0}},
        {"identity", 3, {1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 1, 2}, 1, {1, 0, 0, 0, 1, 0, 0, 0, 1}},
        // Column 0 scaled: 1/3, 2/2 and 1/1; row 1 pivots and row 2, only equal to it, does not.
        // Column 1 then compares row 0 (2.5 / 3) with row 2 (0.5 / 1). Pivots 2, 2.5 and -0.4 with
        // one exchange: det = 2.
        {"three rows",
         3,
         {1, 3, 0, 2, 1, 1, 1, 1, 0},
         {1, 0, 2},
         2,
         {0.5, 2.5, -0.5, 2, 1, 1, 0.5, 0.2, -0.4}},
        {"order 1", 1, {-4}, {0}, -4, {-4}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Factor f = FactorCopy(c.n, c.matrix);
        ASSERT_EQ(f.status, FITLIB_OK);
        EXPECT_EQ(f.perm, c.perm);
        EXPECT_NEAR(f.det, c.det, 1e-13 * std::abs(c.det));
        for (size_t k = 0; k < f.a.size(); ++k) EXPECT_NEAR(f.a[k], c.factors[k], 1e-15) << "element " << k;
    }
}

TEST(FactorLU, SingularMatricesGiveZeroDeterminant) {
    const double nan = std::nan("");
    struct Case {
        const char *name;
        int n;
        std::vector<double> matrix;
    };
    const Case cases[] = {
        {"dependent rows", 2, {1, 2, 2, 4}},
        {"row of zeros", 3, {1, 2, 3, 0, 0, 0, 4, 5, 6}},
        {"zero matrix", 2, {0, 0, 0, 0}},
        {"third row the sum of the others", 3, {1, 2, 3, 4, 5, 6, 5, 7, 9}},
        // A row whose elements are all NaN has no largest magnitude, just like a row of zeros.
        {"row of NaNs", 2, {1, 2, nan, nan}},
        // Non-zero pivots whose product underflows: the determinant cannot be represented.
        {"determinant underflows", 2, {1e-200, 0, 0, 1e-200}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Factor f = FactorCopy(c.n, c.matrix);
        EXPECT_EQ(f.status, FITLIB_SINGULAR);
        EXPECT_EQ(f.det, 0.0) << "the determinant is set to 0 before anything can fail";
    }
}

// When every candidate of a column is NaN, no comparison can prefer one: the first candidate is
// taken, a row is always chosen and the permutation stays a permutation. A later finite candidate
// does not displace a NaN first one either (a NaN is never "smaller").
TEST(FactorLU, NaNPivotColumnsStillChooseARow) {
    const double nan = std::nan("");
    struct Case {
        const char *name;
        int n;
        std::vector<double> matrix;
        std::vector<int> perm;
    };
    const Case cases[] = {
        {"all-NaN first column", 2, {nan, 1, nan, 2}, {0, 1}},
        {"all-NaN column below the first pivot", 3, {4, 1, 1, 1, nan, 2, 2, nan, 3}, {0, 1, 2}},
        {"NaN first candidate, finite second", 2, {nan, 1, 5, 2}, {0, 1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        AllocWatchBegin(0);
        const Factor f = FactorCopy(c.n, c.matrix);
        AllocWatchEnd();
        EXPECT_EQ(AllocWatchLive(), 0);
        EXPECT_TRUE(f.status == FITLIB_OK || f.status == FITLIB_SINGULAR) << f.status;
        EXPECT_EQ(f.perm, c.perm);
        if (f.status == FITLIB_OK) {
            EXPECT_TRUE(std::isnan(f.det));
        }
    }
}

std::vector<double> RandomMatrix(int n, std::mt19937 &rng) {
    std::normal_distribution<double> g(0.0, 1.0);
    std::vector<double> a(static_cast<size_t>(n) * n);
    for (double &x : a) x = g(rng);
    return a;
}

// Rows taken in the order perm equal L U, and the determinant agrees with OpenCV's.
TEST(FactorLU, RandomMatricesRebuildFromTheirFactors) {
    std::mt19937 rng(2718);
    for (int n = 1; n <= 10; ++n) {
        for (int trial = 0; trial < 10; ++trial) {
            SCOPED_TRACE(testing::Message() << "n " << n << " trial " << trial);
            std::vector<double> a = RandomMatrix(n, rng);
            // Rows in wildly different units: the scaling must keep the pivots sound.
            for (int i = 0; i < n; ++i)
                for (int j = 0; j < n; ++j) a[i * n + j] *= std::pow(10.0, (i * 7) % 9 - 4);
            const Factor f = FactorCopy(n, a);
            ASSERT_EQ(f.status, FITLIB_OK);
            std::vector<int> sorted = f.perm;
            std::sort(sorted.begin(), sorted.end());
            for (int i = 0; i < n; ++i) ASSERT_EQ(sorted[i], i);
            for (int j = 0; j < n; ++j) {
                const int row = f.perm[j];
                double rowScale = 0;
                for (int c = 0; c < n; ++c) rowScale = std::max(rowScale, std::abs(a[row * n + c]));
                for (int c = 0; c < n; ++c) {
                    // (L U)[j][c] = sum over k <= min(j, c) of L[j][k] U[k][c], with L[j][j] = 1.
                    double lu = 0;
                    for (int k = 0; k <= std::min(j, c); ++k) {
                        const double l = (k == j) ? 1.0 : f.a[row * n + k];
                        lu += l * f.a[f.perm[k] * n + c];
                    }
                    EXPECT_NEAR(lu, a[row * n + c], 1e-12 * rowScale) << "position " << j << " column " << c;
                }
            }
            const double reference = cv::determinant(cv::Mat(n, n, CV_64F, a.data()));
            EXPECT_NEAR(f.det, reference, 1e-11 * std::abs(reference));
        }
    }
}

TEST(FactorLU, AllocationFailureLeavesTheDeterminantUnwritten) {
    std::vector<double> a;
    std::vector<int> perm(3);
    double det = 0;
    const long allocations = SweepAllocationFailures(
        [&] {
            a = {2, 1, 0, 1, 3, 1, 0, 1, 4};
            det = -77.0;
            return FactorLU(3, a.data(), perm.data(), &det);
        },
        FITLIB_NO_MEMORY, [&] { EXPECT_EQ(det, -77.0); });
    EXPECT_EQ(allocations, 1);
}

TEST(FactorLU, OrderBelowOneAllocatesNothing) {
    double a = 1, det = -77.0;
    int perm = -1;
    AllocWatchBegin(0);
    EXPECT_EQ(FactorLU(0, &a, &perm, &det), FITLIB_NO_MEMORY);
    EXPECT_EQ(AllocWatchEnd(), 0);
    EXPECT_EQ(det, -77.0);
}

TEST(SolveLinear, WorkedSystems) {
    struct Case {
        const char *name;
        int n;
        std::vector<double> matrix, rhs, x;
    };
    const Case cases[] = {
        {"small pivot avoided", 2, {0.001, 1, 1, 1}, {1, 2}, {1000.0 / 999, 998.0 / 999}},
        {"diagonal", 3, {2, 0, 0, 0, 4, 0, 0, 0, -8}, {1, 1, 1}, {0.5, 0.25, -0.125}},
        {"exchange", 2, {0, 1, 1, 0}, {3, 4}, {4, 3}},
        {"order 1", 1, {4}, {2}, {0.5}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<double> matrix = c.matrix, rhs = c.rhs;
        std::vector<double> x(c.n, -77.0);
        ASSERT_EQ(SolveLinear(c.n, matrix.data(), rhs.data(), x.data()), FITLIB_OK);
        for (int i = 0; i < c.n; ++i) EXPECT_NEAR(x[i], c.x[i], 1e-15) << "unknown " << i;
        EXPECT_EQ(matrix, c.matrix) << "the matrix is read only";
        EXPECT_EQ(rhs, c.rhs) << "the right-hand side is read only";
    }
}

// The residual |A x - b| is at the level of the rounding of A x, and x agrees with OpenCV's LU
// solution to within the conditioning of the random system.
TEST(SolveLinear, RandomSystemsHaveSmallResiduals) {
    std::mt19937 rng(314);
    std::normal_distribution<double> g(0.0, 1.0);
    for (int n = 1; n <= 10; ++n) {
        for (int trial = 0; trial < 10; ++trial) {
            SCOPED_TRACE(testing::Message() << "n " << n << " trial " << trial);
            const std::vector<double> a = RandomMatrix(n, rng);
            std::vector<double> b(n), x(n);
            for (double &v : b) v = g(rng);
            ASSERT_EQ(SolveLinear(n, a.data(), b.data(), x.data()), FITLIB_OK);
            double xNorm = 0;
            for (double v : x) xNorm = std::max(xNorm, std::abs(v));
            for (int i = 0; i < n; ++i) {
                double ax = 0, rowNorm = 0;
                for (int j = 0; j < n; ++j) {
                    ax += a[i * n + j] * x[j];
                    rowNorm += std::abs(a[i * n + j]);
                }
                EXPECT_NEAR(ax, b[i], 1e-13 * (rowNorm * xNorm + std::abs(b[i]))) << "row " << i;
            }
            cv::Mat reference;
            ASSERT_TRUE(cv::solve(cv::Mat(n, n, CV_64F, const_cast<double *>(a.data())),
                                  cv::Mat(n, 1, CV_64F, b.data()), reference, cv::DECOMP_LU));
            const double condition =
                cv::norm(cv::Mat(n, n, CV_64F, const_cast<double *>(a.data())).inv(), cv::NORM_INF) *
                cv::norm(cv::Mat(n, n, CV_64F, const_cast<double *>(a.data())), cv::NORM_INF);
            for (int i = 0; i < n; ++i)
                EXPECT_NEAR(x[i], reference.at<double>(i), 1e-14 * condition * xNorm) << "unknown " << i;
        }
    }
}

TEST(SolveLinear, SingularSystemLeavesXUntouched) {
    const double matrix[] = {1, 2, 2, 4};
    const double rhs[] = {1, 2};
    double x[] = {-77.0, -77.0};
    EXPECT_EQ(SolveLinear(2, matrix, rhs, x), FITLIB_SINGULAR);
    EXPECT_EQ(x[0], -77.0);
    EXPECT_EQ(x[1], -77.0);
}

// The working matrix (table and block), the permutation and the factorisation's scale array.
TEST(SolveLinear, EveryAllocationFailureGivesNoMemoryWithoutLeak) {
    const double matrix[] = {2, 1, 0, 1, 3, 1, 0, 1, 4};
    const double rhs[] = {1, 2, 3};
    double x[3];
    const long allocations = SweepAllocationFailures(
        [&] {
            x[0] = x[1] = x[2] = -77.0;
            return SolveLinear(3, matrix, rhs, x);
        },
        FITLIB_NO_MEMORY, [&] { EXPECT_EQ(x[0], -77.0); });
    EXPECT_EQ(allocations, 4);
}

}  // namespace
