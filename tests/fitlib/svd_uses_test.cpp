// fitlib_svd_uses_test.cpp - the tools built on the singular value decomposition: minimum-norm
// least squares that drops relatively small singular values (against Eigen's complete orthogonal
// decomposition and closed forms), wide systems (exact constructions, rank-deficient ones and one
// equation in 20,000 unknowns), the cut-off's dependence on the caller's row count, and the proper
// rotation nearest to a 3 x 3 matrix (against a rotation known by construction and Eigen's SVD);
// errors and allocation failures.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include <eigen3/Eigen/Dense>

#include "fitlib/fitlib.h"
#include "support/alloc_sweep.h"

namespace {

using Matrix = Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;
using Matrix3 = Eigen::Matrix<double, 3, 3, Eigen::RowMajor>;

std::vector<double> RandomVector(int n, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    std::vector<double> v(n);
    for (double &x : v) x = uniform(rng);
    return v;
}

std::vector<double> Solve(int rows, int cols, const std::vector<double> &a, const std::vector<double> &b,
                          int *status) {
    std::vector<double> x(cols, -777.0);
    *status = SolveLeastSquaresSVD(rows, cols, a.data(), b.data(), x.data());
    return x;
}

// The minimum-norm least-squares solution by Eigen's complete orthogonal decomposition.
Eigen::VectorXd Reference(int rows, int cols, const std::vector<double> &a, const std::vector<double> &b) {
    const Matrix A = Eigen::Map<const Matrix>(a.data(), rows, cols);
    Eigen::CompleteOrthogonalDecomposition<Matrix> cod(A);
    return cod.solve(Eigen::Map<const Eigen::VectorXd>(b.data(), rows));
}

void ExpectClose(const std::vector<double> &x, const Eigen::VectorXd &expected, double tol) {
    ASSERT_EQ((long)x.size(), expected.size());
    for (size_t i = 0; i < x.size(); ++i) EXPECT_NEAR(x[i], expected(i), tol * (1 + expected.norm())) << i;
}

TEST(SolveLeastSquaresSVD, AgreesWithEigenOnFullAndDeficientRank) {
    struct Case {
        const char *name;
        int rows, cols, rank;
    };
    const Case cases[] = {
        {"square", 4, 4, 4},      {"tall", 12, 5, 5},       {"one column", 6, 1, 1},
        {"rank 3 of 5", 9, 5, 3}, {"rank 1 of 4", 7, 4, 1}, {"rank 2 square", 3, 3, 2},
    };
    unsigned seed = 200;
    for (const Case &c : cases) {
        for (int trial = 0; trial < 5; ++trial) {
            SCOPED_TRACE(::testing::Message() << c.name << ", seed " << seed);
            // A = B C with B rows x rank and C rank x cols has rank c.rank.
            const std::vector<double> bf = RandomVector(c.rows * c.rank, seed++),
                                      cf = RandomVector(c.rank * c.cols, seed++);
            const Matrix A = Eigen::Map<const Matrix>(bf.data(), c.rows, c.rank) *
                             Eigen::Map<const Matrix>(cf.data(), c.rank, c.cols);
            const std::vector<double> a(A.data(), A.data() + A.size()), b = RandomVector(c.rows, seed++);
            int status;
            const std::vector<double> x = Solve(c.rows, c.cols, a, b, &status);
            ASSERT_EQ(status, FITLIB_OK);
            ExpectClose(x, Reference(c.rows, c.cols, a, b), 1e-9);
            // The residual is orthogonal to the columns.
            const Eigen::VectorXd r = A * Eigen::Map<const Eigen::VectorXd>(x.data(), c.cols) -
                                      Eigen::Map<const Eigen::VectorXd>(b.data(), c.rows);
            EXPECT_LE((A.transpose() * r).norm(), 1e-10);
        }
    }
}

// A consistent square system is solved exactly; a rank-deficient one gets the solution with the
// dropped directions set to zero.
TEST(SolveLeastSquaresSVD, ClosedForms) {
    int status;
    const std::vector<double> a{2, 1, 1, 3}, b{3, 5};  // x = (0.8, 1.4)
    std::vector<double> x = Solve(2, 2, a, b, &status);
    ASSERT_EQ(status, FITLIB_OK);
    EXPECT_NEAR(x[0], 0.8, 1e-15);
    EXPECT_NEAR(x[1], 1.4, 1e-15);

    // x + y = 2 twice, and a zero column: the minimum-norm answer (1, 1, 0).
    const std::vector<double> d{1, 1, 0, 1, 1, 0, 0, 0, 0}, e{2, 2, 0};
    x = Solve(3, 3, d, e, &status);
    ASSERT_EQ(status, FITLIB_OK);
    EXPECT_NEAR(x[0], 1.0, 1e-15);
    EXPECT_NEAR(x[1], 1.0, 1e-15);
    EXPECT_EQ(x[2], 0.0);
}

// Wide random systems of full row rank: the minimum-norm solution A^T (A A^T)^-1 b of the
// equations, formed by Eigen.
TEST(SolveLeastSquaresSVD, WideSystemsGetTheMinimumNormSolution) {
    for (unsigned seed = 300; seed < 320; ++seed) {
        const int rows = 1 + seed % 4, cols = rows + 1 + seed % 5;
        SCOPED_TRACE(::testing::Message() << rows << " x " << cols);
        const std::vector<double> a = RandomVector(rows * cols, seed), b = RandomVector(rows, seed + 50);
        int status;
        const std::vector<double> x = Solve(rows, cols, a, b, &status);
        ASSERT_EQ(status, FITLIB_OK);
        const Matrix A = Eigen::Map<const Matrix>(a.data(), rows, cols);
        const Eigen::VectorXd expected =
            A.transpose() * (A * A.transpose()).inverse() * Eigen::Map<const Eigen::VectorXd>(b.data(), rows);
        ExpectClose(x, expected, 1e-12);
    }
    std::vector<double> u(6), w(3), vt(9);
    const std::vector<double> a = RandomVector(6, 1);
    EXPECT_EQ(SvdDecompose(2, 3, a.data(), u.data(), w.data(), vt.data()), FITLIB_SVD_FAILED);
}

// Rows of a Sylvester-Hadamard matrix H (entries +-1, orthogonal rows of squared length n), scaled
// by powers of two: A A^T = n D^2 is diagonal, so x = A^T (A A^T)^-1 b = H^T D^-1 b / n, with every
// number a short binary fraction: the solution is known exactly.
TEST(SolveLeastSquaresSVD, ScaledHadamardRowsGiveTheExactMinimumNormSolution) {
    const int n = 16;
    auto hadamard = [](int i, int j) {
        return __builtin_popcount(static_cast<unsigned>(i & j)) % 2 ? -1.0 : 1.0;
    };
    for (int rows : {1, 3, 7, 15}) {
        SCOPED_TRACE(::testing::Message() << rows << " x " << n);
        std::vector<double> a(rows * n), b(rows), expected(n, 0.0);
        for (int i = 0; i < rows; ++i) {
            const double d = std::ldexp(1.0, i % 3 - 1);  // 1/2, 1, 2
            b[i] = 0.25 * (i + 1) * (i % 2 ? -1 : 1);
            for (int j = 0; j < n; ++j) {
                a[i * n + j] = d * hadamard(i + 1, j);
                expected[j] += hadamard(i + 1, j) * b[i] / d / n;
            }
        }
        int status;
        const std::vector<double> x = Solve(rows, n, a, b, &status);
        ASSERT_EQ(status, FITLIB_OK);
        // Exact up to the rounding of the decomposition.
        for (int j = 0; j < n; ++j) EXPECT_NEAR(x[j], expected[j], 1e-14) << j;
    }
}

// Wide systems of lower rank: repeated and zero equations, and a rank-one matrix u v^T, whose
// minimum-norm least-squares solution is v (u . b) / (|u|^2 |v|^2).
TEST(SolveLeastSquaresSVD, RankDeficientWideSystems) {
    int status;
    // x + y + z = 3 twice and an empty equation 0 = 5: the nearest consistent answer (1, 1, 1, 0, 0).
    const std::vector<double> repeated{1, 1, 1, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0}, r{3, 3, 5};
    std::vector<double> x = Solve(3, 5, repeated, r, &status);
    ASSERT_EQ(status, FITLIB_OK);
    const double want[] = {1, 1, 1, 0, 0};
    for (int j = 0; j < 5; ++j) EXPECT_NEAR(x[j], want[j], 1e-15) << j;

    const double u[] = {1, 2, -1, 0.5}, v[] = {1, 1, 1, 1, 0, 2, -3};
    std::vector<double> rankOne(4 * 7);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 7; ++j) rankOne[i * 7 + j] = u[i] * v[j];
    const std::vector<double> b{0.3, -1.0, 2.0, 0.7};
    const double ub = 0.3 - 2.0 - 2.0 + 0.35, uu = 1 + 4 + 1 + 0.25, vv = 1 + 1 + 1 + 1 + 0 + 4 + 9;
    x = Solve(4, 7, rankOne, b, &status);
    ASSERT_EQ(status, FITLIB_OK);
    for (int j = 0; j < 7; ++j) EXPECT_NEAR(x[j], v[j] * ub / (uu * vv), 1e-15) << j;
}

// One equation in 20,000 unknowns: x = a b / |a|^2. Padded to a square system this would need
// gigabytes of working memory; through the transpose it needs a few copies of a.
TEST(SolveLeastSquaresSVD, OneEquationInTwentyThousandUnknowns) {
    const int cols = 20000;
    std::vector<double> a(cols);
    for (int j = 0; j < cols; ++j) a[j] = (j % 3 == 0) ? -1.0 : 1.0;  // |a|^2 = 20,000
    const std::vector<double> b{5000.0};
    int status;
    const std::vector<double> x = Solve(1, cols, a, b, &status);
    ASSERT_EQ(status, FITLIB_OK);
    // The decomposition sums 20,000 squares: cols x 2^-52 bounds their rounding.
    for (int j = 0; j < cols; ++j) ASSERT_NEAR(x[j], 0.25 * a[j], 0.25 * cols * 2.2e-16) << j;
}

// A singular value is dropped when w[i] / w[0] is below (the caller's rows) x 2^-52: the same
// value is kept in a 2 x 2 system and dropped once eight zero rows are added.
TEST(SolveLeastSquaresSVD, CutOffFollowsTheCallersRowCount) {
    int status;
    std::vector<double> a2{1, 0, 0, 8e-16}, b2{1, 1};  // 8e-16 is above 2 x 2^-52 = 4.4e-16
    std::vector<double> x = Solve(2, 2, a2, b2, &status);
    ASSERT_EQ(status, FITLIB_OK);
    EXPECT_NEAR(x[1], 1.25e15, 1e3);
    std::vector<double> a10(20, 0.0), b10(10, 0.0);  // and below 10 x 2^-52 = 2.2e-15
    a10[0] = 1;
    a10[3] = 8e-16;
    b10[0] = b10[1] = 1;
    x = Solve(10, 2, a10, b10, &status);
    ASSERT_EQ(status, FITLIB_OK);
    EXPECT_NEAR(x[0], 1.0, 1e-15);
    EXPECT_EQ(x[1], 0.0);
    // A wide system keeps the caller's row count: 2 x 3 gives 2 x 2^-52 = 4.4e-16, under which
    // 5e-16 is kept (it would be dropped with the column count, 6.7e-16).
    const std::vector<double> aw{1, 0, 0, 0, 5e-16, 0}, bw{1, 1};
    x = Solve(2, 3, aw, bw, &status);
    ASSERT_EQ(status, FITLIB_OK);
    EXPECT_NEAR(x[0], 1.0, 1e-15);
    EXPECT_NEAR(x[1], 2e15, 1e3);
    EXPECT_EQ(x[2], 0.0);
}

// The all-zero matrix (w[0] = 0) has the minimum-norm solution 0, not non-finite values, and so
// has a system without equations.
TEST(SolveLeastSquaresSVD, ZeroMatrixGivesZero) {
    for (int rows : {0, 1, 3, 5}) {
        const std::vector<double> a(rows * 3, 0.0), b = RandomVector(rows, 9);
        int status;
        const std::vector<double> x = Solve(rows, 3, a, b, &status);
        ASSERT_EQ(status, FITLIB_OK);
        for (double v : x) EXPECT_EQ(v, 0.0);
    }
}

TEST(SolveLeastSquaresSVD, BadSizesAndAllocationFailure) {
    const std::vector<double> a = RandomVector(12, 3), b = RandomVector(4, 4);
    std::vector<double> x(3, -777.0);
    EXPECT_EQ(SolveLeastSquaresSVD(4, 0, a.data(), b.data(), x.data()), FITLIB_SVD_FAILED);
    EXPECT_EQ(SolveLeastSquaresSVD(-1, 3, a.data(), b.data(), x.data()), FITLIB_SVD_FAILED);
    EXPECT_EQ(x[0], -777.0);
    EXPECT_GT(SweepAllocationFailures(
                  [&] { return SolveLeastSquaresSVD(4, 3, a.data(), b.data(), x.data()); }, FITLIB_NO_MEMORY),
              0);
    EXPECT_GT(SweepAllocationFailures(
                  [&] { return SolveLeastSquaresSVD(2, 3, a.data(), b.data(), x.data()); }, FITLIB_NO_MEMORY),
              0);
}

Matrix3 RandomRotation(std::mt19937 &rng) {
    std::normal_distribution<double> normal;
    Eigen::Quaterniond q(normal(rng), normal(rng), normal(rng), normal(rng));
    q.normalize();
    return q.toRotationMatrix();
}

Matrix3 Nearest(const Matrix3 &a, int *status) {
    Matrix3 r;
    r.setConstant(-777.0);
    *status = NearestRotation3x3(a.data(), r.data());
    return r;
}

void ExpectRotation(const Matrix3 &r) {
    EXPECT_LE((r.transpose() * r - Matrix3::Identity()).norm(), 1e-14);
    EXPECT_NEAR(r.determinant(), 1.0, 1e-14);
}

// The nearest rotation by Eigen's SVD with the sign fix (the Kabsch construction).
Matrix3 KabschReference(const Matrix3 &a) {
    Eigen::JacobiSVD<Eigen::Matrix3d> svd(Eigen::Matrix3d(a), Eigen::ComputeFullU | Eigen::ComputeFullV);
    Eigen::Matrix3d d = Eigen::Matrix3d::Identity();
    d(2, 2) = (svd.matrixU() * svd.matrixV().transpose()).determinant() < 0 ? -1 : 1;
    return svd.matrixU() * d * svd.matrixV().transpose();
}

TEST(NearestRotation3x3, RotationsReflectionsAndNoise) {
    std::mt19937 rng(41);
    std::normal_distribution<double> noise(0.0, 1e-3);
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    for (int trial = 0; trial < 200; ++trial) {
        const Matrix3 r0 = RandomRotation(rng);
        int status;
        // An exact rotation is its own nearest rotation.
        Matrix3 r = Nearest(r0, &status);
        ASSERT_EQ(status, FITLIB_OK);
        EXPECT_LE((r - r0).norm(), 1e-14);
        // A noisy, scaled rotation comes back to a rotation near the original.
        Matrix3 noisy = 2.5 * r0;
        for (int i = 0; i < 9; ++i) noisy.data()[i] += noise(rng);
        r = Nearest(noisy, &status);
        ASSERT_EQ(status, FITLIB_OK);
        ExpectRotation(r);
        EXPECT_LE((r - r0).norm(), 1e-2);
        EXPECT_LE((r - KabschReference(noisy)).norm(), 1e-12);
        // A reflected rotation gives a rotation, not the reflection.
        const Matrix3 reflected =
            r0 * Eigen::Vector3d(1, 1, -1).asDiagonal() * Eigen::Vector3d(3, 2, 1).asDiagonal();
        r = Nearest(reflected, &status);
        ASSERT_EQ(status, FITLIB_OK);
        ExpectRotation(r);
        EXPECT_LE((r - KabschReference(reflected)).norm(), 1e-12);
        // Any matrix.
        Matrix3 any;
        for (int i = 0; i < 9; ++i) any.data()[i] = uniform(rng);
        r = Nearest(any, &status);
        ASSERT_EQ(status, FITLIB_OK);
        ExpectRotation(r);
        EXPECT_LE((r - KabschReference(any)).norm(), 1e-9);
    }
}

TEST(NearestRotation3x3, WorkedMatrices) {
    int status;
    // diag(1, 1, -1) is a reflection: the answer is a rotation.
    Matrix3 r = Nearest(Eigen::Vector3d(1, 1, -1).asDiagonal().toDenseMatrix(), &status);
    ASSERT_EQ(status, FITLIB_OK);
    ExpectRotation(r);
    // diag(2, 3, -1): the flip falls on the smallest value, leaving the identity.
    r = Nearest(Eigen::Vector3d(2, 3, -1).asDiagonal().toDenseMatrix(), &status);
    ASSERT_EQ(status, FITLIB_OK);
    EXPECT_LE((r - Matrix3::Identity()).norm(), 1e-15);
    // The zero matrix still gives a rotation.
    r = Nearest(Matrix3::Zero(), &status);
    ASSERT_EQ(status, FITLIB_OK);
    ExpectRotation(r);
}

TEST(NearestRotation3x3, AllocationFailure) {
    const Matrix3 a = Eigen::Vector3d(1, 2, -3).asDiagonal().toDenseMatrix();
    Matrix3 r;
    EXPECT_GT(
        SweepAllocationFailures([&] { return NearestRotation3x3(a.data(), r.data()); }, FITLIB_NO_MEMORY), 0);
}

}  // namespace
