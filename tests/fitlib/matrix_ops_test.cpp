// fitlib_matrix_ops_test.cpp - dense matrix routines: element-wise arithmetic, products with and
// without transposition and Gram matrices against OpenCV's gemm, the 3 x 3 and general inverses
// and the determinant against OpenCV, the Cholesky factor rebuilt as U^T U, the size mismatches
// and allocation failures.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include <opencv2/core.hpp>

#include "fitlib/fitlib.h"
#include "support/alloc_sweep.h"

namespace {

const double kSentinel = -777.0;

std::vector<double> RandomMatrix(int rows, int cols, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> uniform(-2.0, 2.0);
    std::vector<double> m((size_t)rows * cols);
    for (double &v : m) v = uniform(rng);
    return m;
}

cv::Mat View(int rows, int cols, std::vector<double> &m) {
    return cv::Mat(rows, cols, CV_64F, m.data());
}

// Largest |a - b| over the elements of a flat array and a CV_64F matrix of the same size.
double MaxDiff(const std::vector<double> &a, const cv::Mat &b) {
    EXPECT_EQ(a.size(), b.total());
    double worst = 0.0;
    for (size_t i = 0; i < a.size() && i < b.total(); ++i)
        worst = std::max(worst, std::fabs(a[i] - b.at<double>((int)i)));
    return worst;
}

TEST(MatrixElementwise, AddSubtractScaleZeroIdentityTrace) {
    std::vector<double> a = RandomMatrix(3, 4, 1), b = RandomMatrix(3, 4, 2), c(12);
    AddMatrix(3, 4, a.data(), b.data(), c.data());
    for (int i = 0; i < 12; ++i) EXPECT_EQ(c[i], a[i] + b[i]);
    SubtractMatrix(3, 4, a.data(), b.data(), c.data());
    for (int i = 0; i < 12; ++i) EXPECT_EQ(c[i], a[i] - b[i]);
    std::vector<double> scaled = a;
    ScaleMatrix(-2.5, 3, 4, scaled.data(), scaled.data());  // in place
    for (int i = 0; i < 12; ++i) EXPECT_EQ(scaled[i], -2.5 * a[i]);
    ZeroMatrix(3, 4, c.data());
    for (double v : c) EXPECT_EQ(v, 0.0);

    std::vector<double> id(16, kSentinel);
    SetScaledIdentity(3.0, 4, id.data());
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_EQ(id[i * 4 + j], i == j ? 3.0 : 0.0);
    EXPECT_EQ(MatrixTrace(4, id.data()), 12.0);
    EXPECT_EQ(MatrixTrace(0, id.data()), 0.0);

    // Sizes of zero or below touch nothing.
    std::vector<double> untouched(4, kSentinel);
    ZeroMatrix(0, 4, untouched.data());
    ZeroMatrix(-1, -1, untouched.data());
    SetScaledIdentity(1.0, 0, untouched.data());
    for (double v : untouched) EXPECT_EQ(v, kSentinel);
}

// Every product form against cv::gemm on random matrices of several shapes.
TEST(MatrixProducts, AgreeWithOpenCvGemm) {
    struct Shape {
        int m, k, n;
    };
    const Shape shapes[] = {{1, 1, 1}, {2, 3, 4}, {5, 1, 3}, {6, 6, 6}, {3, 7, 2}};
    unsigned seed = 10;
    for (const Shape &s : shapes) {
        SCOPED_TRACE(::testing::Message() << s.m << "x" << s.k << " times " << s.k << "x" << s.n);
        std::vector<double> p = RandomMatrix(s.m, s.k, seed++), q = RandomMatrix(s.k, s.n, seed++);
        std::vector<double> add = RandomMatrix(s.m, s.n, seed++);
        cv::Mat P = View(s.m, s.k, p), Q = View(s.k, s.n, q), R = View(s.m, s.n, add);

        std::vector<double> r((size_t)s.m * s.n, kSentinel);
        ASSERT_EQ(MultiplyMatrix(s.m, s.k, p.data(), s.k, s.n, q.data(), r.data()), FITLIB_OK);
        cv::Mat ref;
        cv::gemm(P, Q, 1.0, cv::noArray(), 0.0, ref);
        EXPECT_LT(MaxDiff(r, ref), 1e-13);

        ASSERT_EQ(
            MultiplyMatrixScaledAdd(0.5, s.m, s.k, p.data(), s.k, s.n, q.data(), -3.0, add.data(), r.data()),
            FITLIB_OK);
        cv::gemm(P, Q, 0.5, R, -3.0, ref);
        EXPECT_LT(MaxDiff(r, ref), 1e-13);

        // P^T Q with P stored k x m (shares rows with Q), and P Q^T with Q stored n x k.
        std::vector<double> pt = RandomMatrix(s.k, s.m, seed++);
        ASSERT_EQ(MultiplyTransposed(1, s.k, s.m, pt.data(), s.k, s.n, q.data(), r.data()), FITLIB_OK);
        cv::gemm(View(s.k, s.m, pt), Q, 1.0, cv::noArray(), 0.0, ref, cv::GEMM_1_T);
        EXPECT_LT(MaxDiff(r, ref), 1e-13);
        std::vector<double> qt = RandomMatrix(s.n, s.k, seed++);
        ASSERT_EQ(MultiplyTransposed(0, s.m, s.k, p.data(), s.n, s.k, qt.data(), r.data()), FITLIB_OK);
        cv::gemm(P, View(s.n, s.k, qt), 1.0, cv::noArray(), 0.0, ref, cv::GEMM_2_T);
        EXPECT_LT(MaxDiff(r, ref), 1e-13);

        std::vector<double> g((size_t)s.k * s.k);
        GramMatrix(1, s.m, s.k, p.data(), g.data());
        cv::gemm(P, P, 1.0, cv::noArray(), 0.0, ref, cv::GEMM_1_T);
        EXPECT_LT(MaxDiff(g, ref), 1e-13);
        g.assign((size_t)s.m * s.m, 0.0);
        GramMatrix(0, s.m, s.k, p.data(), g.data());
        cv::gemm(P, P, 1.0, cv::noArray(), 0.0, ref, cv::GEMM_2_T);
        EXPECT_LT(MaxDiff(g, ref), 1e-13);
    }
}

// The sum runs over k in increasing order: with terms 1e16, 1, -1e16 the left-to-right sum is 0
// in doubles (1e16 + 1 rounds back to 1e16), a reordered sum would give 1.
TEST(MatrixProducts, SumInIncreasingInnerIndex) {
    const double p[3] = {1e16, 1.0, -1e16};
    const double q[3] = {1.0, 1.0, 1.0};
    double r = kSentinel;
    ASSERT_EQ(MultiplyMatrix(1, 3, p, 3, 1, q, &r), FITLIB_OK);
    EXPECT_EQ(r, 0.0);
    ASSERT_EQ(MultiplyTransposed(1, 3, 1, p, 3, 1, q, &r), FITLIB_OK);
    EXPECT_EQ(r, 0.0);
    ASSERT_EQ(MultiplyTransposed(0, 1, 3, p, 1, 3, q, &r), FITLIB_OK);
    EXPECT_EQ(r, 0.0);
    GramMatrix(0, 1, 3, q, &r);
    EXPECT_EQ(r, 3.0);
}

TEST(MatrixProducts, SizeMismatchWritesNothing) {
    std::vector<double> p = RandomMatrix(3, 4, 3), q = RandomMatrix(3, 4, 4), add(64, 1.0);
    std::vector<double> out(64, kSentinel);
    EXPECT_EQ(MultiplyMatrix(2, 3, p.data(), 2, 3, q.data(), out.data()), FITLIB_DEGENERATE);
    EXPECT_EQ(MultiplyMatrixScaledAdd(1.0, 2, 3, p.data(), 2, 3, q.data(), 1.0, add.data(), out.data()),
              FITLIB_DEGENERATE);
    // flag 1 needs equal row counts, flag 0 equal column counts.
    EXPECT_EQ(MultiplyTransposed(1, 3, 2, p.data(), 4, 3, q.data(), out.data()), FITLIB_DEGENERATE);
    EXPECT_EQ(MultiplyTransposed(0, 3, 2, p.data(), 3, 4, q.data(), out.data()), FITLIB_DEGENERATE);
    for (double v : out) EXPECT_EQ(v, kSentinel);

    // A 3 x 2 P and a 3 x 4 Q: P^T Q is 2 x 4, and exactly those 8 elements are written.
    ASSERT_EQ(MultiplyTransposed(1, 3, 2, p.data(), 3, 4, q.data(), out.data()), FITLIB_OK);
    for (int i = 0; i < 8; ++i) EXPECT_NE(out[i], kSentinel);
    for (int i = 8; i < 64; ++i) EXPECT_EQ(out[i], kSentinel);
}

TEST(Invert3x3, IdentityRandomAndSingular) {
    const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    double b[9];
    EXPECT_EQ(Invert3x3(identity, b), 1.0);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(b[i], identity[i]);

    for (unsigned seed = 20; seed < 30; ++seed) {
        std::vector<double> a = RandomMatrix(3, 3, seed);
        cv::Mat A = View(3, 3, a);
        const double det = Invert3x3(a.data(), b);
        EXPECT_NEAR(det, cv::determinant(A), 1e-12);
        cv::Mat ref;
        cv::invert(A, ref, cv::DECOMP_LU);
        std::vector<double> inv(b, b + 9);
        EXPECT_LT(MaxDiff(inv, ref), 1e-9 * cv::norm(ref, cv::NORM_INF));
    }

    // Two equal rows: determinant 0 to rounding, output untouched; likewise a tiny determinant.
    const double twoEqualRows[9] = {1, 2, 3, 4, 5, 6, 1, 2, 3};
    const double tiny[9] = {1e-4, 0, 0, 0, 1e-3, 0, 0, 0, 1e-3};  // det 1e-10
    for (const double *a : {twoEqualRows, tiny}) {
        double out[9];
        for (double &v : out) v = kSentinel;
        const double det = Invert3x3(a, out);
        EXPECT_LE(std::fabs(det), 1e-9);
        for (double v : out) EXPECT_EQ(v, kSentinel);
    }
    EXPECT_NEAR(Invert3x3(tiny, b), 1e-10, 1e-24);
}

TEST(DeterminantAndInverse, AgreeWithOpenCv) {
    for (int n = 1; n <= 7; ++n) {
        SCOPED_TRACE(n);
        std::vector<double> a = RandomMatrix(n, n, 100 + n);
        cv::Mat A = View(n, n, a);
        double det = kSentinel;
        ASSERT_EQ(Determinant(n, a.data(), &det), FITLIB_OK);
        EXPECT_NEAR(det, cv::determinant(A), 1e-12 * std::max(1.0, std::fabs(det)));

        std::vector<double> inv((size_t)n * n, kSentinel);
        ASSERT_EQ(InvertMatrix(n, a.data(), inv.data()), FITLIB_OK);
        cv::Mat ref;
        cv::invert(A, ref, cv::DECOMP_LU);
        EXPECT_LT(MaxDiff(inv, ref), 1e-10 * cv::norm(ref, cv::NORM_INF));
    }
}

// Each column of the inverse is the solution of A x = e_d by the square solver.
TEST(DeterminantAndInverse, ColumnsMatchTheSquareSolver) {
    const int n = 5;
    std::vector<double> a = RandomMatrix(n, n, 7), inv(n * n);
    ASSERT_EQ(InvertMatrix(n, a.data(), inv.data()), FITLIB_OK);
    for (int d = 0; d < n; ++d) {
        std::vector<double> e(n, 0.0), x(n);
        e[d] = 1.0;
        ASSERT_EQ(SolveLinear(n, a.data(), e.data(), x.data()), FITLIB_OK);
        for (int i = 0; i < n; ++i) EXPECT_EQ(inv[i * n + d], x[i]);
    }
}

TEST(DeterminantAndInverse, SingularMatrix) {
    const double singular[9] = {1, 2, 3, 2, 4, 6, 0, 1, 5};
    const double zeroRow[9] = {1, 2, 3, 0, 0, 0, 7, 8, 9};
    for (const double *a : {singular, zeroRow}) {
        double det = kSentinel;
        EXPECT_EQ(Determinant(3, a, &det), FITLIB_OK);
        EXPECT_EQ(det, 0.0);
        std::vector<double> inv(9, kSentinel);
        EXPECT_EQ(InvertMatrix(3, a, inv.data()), FITLIB_SINGULAR);
        for (double v : inv) EXPECT_EQ(v, kSentinel);
    }
}

TEST(FactorCholesky, WorkedExamples) {
    const double a[4] = {4, 2, 2, 3};
    double u[4] = {kSentinel, kSentinel, kSentinel, kSentinel};
    ASSERT_EQ(FactorCholesky(2, a, u), FITLIB_OK);
    EXPECT_EQ(u[0], 2.0);
    EXPECT_EQ(u[1], 1.0);
    EXPECT_EQ(u[2], 0.0);
    EXPECT_EQ(u[3], std::sqrt(2.0));

    const double indefinite[4] = {1, 2, 2, 1};
    EXPECT_EQ(FactorCholesky(2, indefinite, u), FITLIB_NOT_POSITIVE_DEFINITE);
    EXPECT_EQ(u[0], 1.0);  // the first row was completed
    EXPECT_EQ(u[1], 2.0);
    EXPECT_EQ(u[2], 0.0);

    // A pivot just below the threshold fails, one just above passes.
    const double small[4] = {9e-12, 0, 0, 1};
    EXPECT_EQ(FactorCholesky(2, small, u), FITLIB_NOT_POSITIVE_DEFINITE);
    const double enough[4] = {1.1e-11, 0, 0, 1};
    EXPECT_EQ(FactorCholesky(2, enough, u), FITLIB_OK);
}

// Random positive definite matrices: U is upper triangular, U^T U rebuilds A, and the lower
// triangle of A is never read.
TEST(FactorCholesky, RebuildsRandomPositiveDefinite) {
    for (int n = 1; n <= 8; ++n) {
        SCOPED_TRACE(n);
        std::vector<double> m = RandomMatrix(n + 2, n, 200 + n), a(n * n);
        GramMatrix(1, n + 2, n, m.data(), a.data());
        std::vector<double> upperOnly = a;
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < i; ++j) upperOnly[i * n + j] = NAN;
        std::vector<double> u(n * n, kSentinel), rebuilt(n * n);
        ASSERT_EQ(FactorCholesky(n, upperOnly.data(), u.data()), FITLIB_OK);
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < i; ++j) EXPECT_EQ(u[i * n + j], 0.0);
        GramMatrix(1, n, n, u.data(), rebuilt.data());
        for (int i = 0; i < n * n; ++i) EXPECT_NEAR(rebuilt[i], a[i], 1e-12 * (1 + std::fabs(a[i])));
    }
}

TEST(DeterminantAndInverse, AllocationFailure) {
    std::vector<double> a = RandomMatrix(4, 4, 5);
    double det = kSentinel;
    const long detAllocations = SweepAllocationFailures(
        [&] {
            det = kSentinel;
            return Determinant(4, a.data(), &det);
        },
        FITLIB_NO_MEMORY, [&] { EXPECT_EQ(det, kSentinel); });
    EXPECT_GE(detAllocations, 3);  // table, block, permutation, and the factorisation's own
    std::vector<double> inv(16, kSentinel);
    const long invAllocations = SweepAllocationFailures(
        [&] {
            inv.assign(16, kSentinel);
            return InvertMatrix(4, a.data(), inv.data());
        },
        FITLIB_NO_MEMORY,
        [&] {
            for (double v : inv) EXPECT_EQ(v, kSentinel);
        });
    EXPECT_GE(invAllocations, 4);
}

}  // namespace
