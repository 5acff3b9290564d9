// fitlib_eigen_ql_test.cpp - the symmetric eigen solver by Householder tridiagonalisation and
// implicit QL: worked matrices, agreement with the Jacobi solver EigenSymmetric and with Eigen's
// SelfAdjointEigenSolver on random matrices up to 10 x 10, A v = lambda v, repeated eigenvalues,
// the order of equal values, negative couplings in the split test, badly scaled and non-finite
// input, the outputs that may be left out, and allocation failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include <eigen3/Eigen/Dense>

#include "fitlib/fitlib.h"
#include "fitlib_test_helpers.h"
#include "support/alloc_sweep.h"

namespace {

using Matrix = Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;

Matrix RandomSymmetric(int n, std::mt19937 &rng, double scale = 1.0) {
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    Matrix m(n, n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j <= i; ++j) m(i, j) = m(j, i) = scale * uniform(rng);
    return m;
}

// Q diag(values) Q^T with a random orthogonal Q: a symmetric matrix with chosen eigenvalues.
Matrix WithEigenvalues(const std::vector<double> &values, std::mt19937 &rng) {
    const int n = (int)values.size();
    std::normal_distribution<double> normal;
    Matrix g(n, n);
    for (int i = 0; i < n * n; ++i) g.data()[i] = normal(rng);
    const Matrix q = Eigen::HouseholderQR<Matrix>(g).householderQ();
    const Eigen::VectorXd d = Eigen::Map<const Eigen::VectorXd>(values.data(), n);
    Matrix a = q * d.asDiagonal() * q.transpose();
    return 0.5 * (a + a.transpose()).eval();
}

struct Eig {
    int status;
    std::vector<double> values, vectors;
};
Eig SolveQL(const Matrix &a) {
    const int n = (int)a.rows();
    Eig e{0, std::vector<double>(n, -777.0), std::vector<double>((size_t)n * n, -777.0)};
    e.status = EigenSymmetricQL(n, a.data(), e.values.data(), e.vectors.data());
    return e;
}

// Values descending, rows orthonormal, A v = lambda v for every row.
void ExpectValidEigen(const Matrix &a, const Eig &e, double tol) {
    ASSERT_EQ(e.status, FITLIB_OK);
    const int n = (int)a.rows();
    const Matrix v = Eigen::Map<const Matrix>(e.vectors.data(), n, n);
    const double norm = std::max(a.norm(), std::numeric_limits<double>::min());
    EXPECT_LE((v * v.transpose() - Matrix::Identity(n, n)).norm(), tol);
    for (int k = 0; k < n; ++k) {
        if (k > 0) {
            EXPECT_LE(e.values[k], e.values[k - 1]);
        }
        const Eigen::VectorXd x = v.row(k).transpose();
        EXPECT_LE((a * x - e.values[k] * x).norm(), tol * norm) << "vector " << k;
    }
}

TEST(EigenSymmetricQL, WorkedMatrices) {
    // diag(1, 3, 2): values (3, 2, 1), vectors the matching unit rows.
    Matrix d = Eigen::Vector3d(1, 3, 2).asDiagonal();
    Eig e = SolveQL(d);
    ExpectValidEigen(d, e, 1e-15);
    EXPECT_EQ(e.values, (std::vector<double>{3, 2, 1}));
    const int unitAt[3] = {1, 2, 0};
    for (int k = 0; k < 3; ++k) EXPECT_EQ(std::fabs(e.vectors[k * 3 + unitAt[k]]), 1.0);

    // [[2, 1], [1, 2]]: (3, 1) with (1, 1)/sqrt(2) and (1, -1)/sqrt(2) up to sign.
    Matrix p(2, 2);
    p << 2, 1, 1, 2;
    e = SolveQL(p);
    ExpectValidEigen(p, e, 1e-15);
    EXPECT_NEAR(e.values[0], 3.0, 1e-15);
    EXPECT_NEAR(e.values[1], 1.0, 1e-15);
    EXPECT_NEAR(std::fabs(e.vectors[0] + e.vectors[1]), std::sqrt(2.0), 1e-15);
    EXPECT_NEAR(std::fabs(e.vectors[2] - e.vectors[3]), std::sqrt(2.0), 1e-15);

    // [[4, 1, 0], [1, 3, 1], [0, 1, 2]]: 3 + sqrt(3), 3, 3 - sqrt(3).
    Matrix t(3, 3);
    t << 4, 1, 0, 1, 3, 1, 0, 1, 2;
    e = SolveQL(t);
    ExpectValidEigen(t, e, 1e-14);
    EXPECT_NEAR(e.values[0], 3 + std::sqrt(3.0), 1e-14);
    EXPECT_NEAR(e.values[1], 3.0, 1e-14);
    EXPECT_NEAR(e.values[2], 3 - std::sqrt(3.0), 1e-14);

    // n = 1.
    Matrix one(1, 1);
    one << -7.5;
    e = SolveQL(one);
    ASSERT_EQ(e.status, FITLIB_OK);
    EXPECT_EQ(e.values[0], -7.5);
    EXPECT_EQ(e.vectors[0], 1.0);
}

// A negative coupling of twice the diagonal's size must not pass for negligible: the classical
// split test compares |e| + dd with dd, while |dd + e| == dd would split [[1, -2], [-2, 0]].
TEST(EigenSymmetricQL, NegativeCouplingsAreNotNegligible) {
    Matrix a(2, 2);
    a << 1, -2, -2, 0;
    Eig e = SolveQL(a);
    ExpectValidEigen(a, e, 1e-15);
    EXPECT_NEAR(e.values[0], (1 + std::sqrt(17.0)) / 2, 1e-15);
    EXPECT_NEAR(e.values[1], (1 - std::sqrt(17.0)) / 2, 1e-15);
    Matrix b(3, 3);  // tridiagonal already, couplings -2 d
    b << 1, -2, 0, -2, 0, -1, 0, -1, 0.5;
    ExpectValidEigen(b, SolveQL(b), 1e-14);
}

// The same random matrices through the Jacobi solver and Eigen: values to rounding, vectors up to
// sign where the values are apart.
TEST(EigenSymmetricQL, AgreesWithJacobiAndEigen) {
    std::mt19937 rng(61);
    for (int n = 1; n <= 10; ++n) {
        for (int trial = 0; trial < 20; ++trial) {
            SCOPED_TRACE(::testing::Message() << "n " << n << ", trial " << trial);
            const Matrix a = RandomSymmetric(n, rng, trial % 2 ? 1.0 : 40.0);
            const Eig ql = SolveQL(a);
            ExpectValidEigen(a, ql, 1e-13);
            std::vector<double> values(n), vectors((size_t)n * n);
            ASSERT_EQ(EigenSymmetric(n, a.data(), values.data(), vectors.data()), FITLIB_OK);
            Eigen::SelfAdjointEigenSolver<Matrix> reference(a);
            const double scale = std::max(1.0, a.norm());
            for (int k = 0; k < n; ++k) {
                EXPECT_NEAR(ql.values[k], values[k], 1e-13 * scale);
                EXPECT_NEAR(ql.values[k], reference.eigenvalues()(n - 1 - k), 1e-13 * scale);
                const double gap = std::min(k > 0 ? values[k - 1] - values[k] : scale,
                                            k + 1 < n ? values[k] - values[k + 1] : scale);
                if (gap < 1e-4 * scale) continue;
                double dot = 0;
                for (int j = 0; j < n; ++j) dot += ql.vectors[k * n + j] * vectors[k * n + j];
                EXPECT_NEAR(std::fabs(dot), 1.0, 1e-9) << "vector " << k;
            }
        }
    }
}

// Repeated eigenvalues used to end with -111 when the QL step tested r < 1e-15 instead of r = 0;
// with the exact test every such matrix converges.
TEST(EigenSymmetricQL, RepeatedEigenvaluesConverge) {
    std::mt19937 rng(67);
    const std::vector<std::vector<double>> spectra = {{0, 0, 1, 1},
                                                      {2, 2, 2, -1},
                                                      {5, 5, 5, 5, 5},
                                                      {1, 1, 0, 0, -1, -1},
                                                      {3, 3, 3, 1, 1, 1, 0, 0, 0, 0},
                                                      {1e-3, 1e-3, 2e-3}};
    for (const std::vector<double> &spectrum : spectra) {
        for (int trial = 0; trial < 40; ++trial) {
            SCOPED_TRACE(::testing::Message()
                         << "spectrum of size " << spectrum.size() << ", trial " << trial);
            const Matrix a = WithEigenvalues(spectrum, rng);
            const Eig e = SolveQL(a);
            ExpectValidEigen(a, e, 1e-13);
            std::vector<double> sorted = spectrum;
            std::sort(sorted.rbegin(), sorted.rend());
            for (size_t k = 0; k < sorted.size(); ++k) EXPECT_NEAR(e.values[k], sorted[k], 1e-13);
        }
    }
}

// Matrices of tiny and huge norm: scale plays no part in the convergence tests. (Below about
// 1e-270 the couplings of a repeated eigenvalue decay into subnormal numbers before they count
// as negligible, and rotations built from them lose orthogonality.)
TEST(EigenSymmetricQL, AnyScale) {
    std::mt19937 rng(71);
    for (double scale : {1e-250, 1e-200, 1e-20, 1e-16, 1e20, 1e200, 1e300}) {
        SCOPED_TRACE(scale);
        const Matrix a = RandomSymmetric(6, rng, scale);
        ExpectValidEigen(a, SolveQL(a), 1e-13);
        const Matrix r = WithEigenvalues({1, 1, 2, 2}, rng) * scale;
        ExpectValidEigen(r, SolveQL(r), 1e-13);
    }
}

// Equal values come out in SortWithIndex's order, as from EigenSymmetric: for the identity of
// order 4 the unit rows 1, 3, 0, 2.
TEST(EigenSymmetricQL, EqualValuesInTheHeapSortOrder) {
    const Matrix id = Matrix::Identity(4, 4);
    const Eig e = SolveQL(id);
    ASSERT_EQ(e.status, FITLIB_OK);
    std::vector<double> jacobi(16);
    ASSERT_EQ(EigenSymmetric(4, id.data(), nullptr, jacobi.data()), FITLIB_OK);
    const int unitAt[4] = {1, 3, 0, 2};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(e.vectors[k * 4 + unitAt[k]], 1.0) << k;
        EXPECT_EQ(jacobi[k * 4 + unitAt[k]], 1.0) << k;
    }
}

TEST(EigenSymmetricQL, OutputsMayBeLeftOut) {
    std::mt19937 rng(73);
    const Matrix a = RandomSymmetric(7, rng);
    const Eig full = SolveQL(a);
    ASSERT_EQ(full.status, FITLIB_OK);
    std::vector<double> values(7), vectors(49);
    ASSERT_EQ(EigenSymmetricQL(7, a.data(), values.data(), nullptr), FITLIB_OK);
    for (int k = 0; k < 7; ++k) EXPECT_NEAR(values[k], full.values[k], 1e-14 * a.norm());
    ASSERT_EQ(EigenSymmetricQL(7, a.data(), nullptr, vectors.data()), FITLIB_OK);
    EXPECT_EQ(vectors, full.vectors);
    EXPECT_EQ(
        CountAllocations([&] { EXPECT_EQ(EigenSymmetricQL(7, a.data(), nullptr, nullptr), FITLIB_OK); }), 0);
    EXPECT_EQ(EigenSymmetricQL(0, a.data(), values.data(), vectors.data()), FITLIB_NO_MEMORY);
}

// A non-finite entry never makes the solver run past its arrays; it gives -111 or non-finite
// values.
TEST(EigenSymmetricQL, NonFiniteEntries) {
    std::mt19937 rng(79);
    for (double bad : {std::nan(""), std::numeric_limits<double>::infinity()}) {
        for (int at = 0; at < 25; at += 6) {
            Matrix a = RandomSymmetric(5, rng);
            a.data()[at] = bad;
            a(at % 5, at / 5) = bad;
            const Eig e = SolveQL(a);
            EXPECT_TRUE(e.status == FITLIB_OK || e.status == FITLIB_NO_CONVERGENCE) << e.status;
        }
    }
    Matrix a = RandomSymmetric(3, rng);
    a(1, 1) = std::nan("");
    EXPECT_EQ(SolveQL(a).status, FITLIB_NO_CONVERGENCE);
}

TEST(EigenSymmetricQL, AllocationFailure) {
    std::mt19937 rng(83);
    const Matrix a = RandomSymmetric(5, rng);
    std::vector<double> values(5), vectors(25);
    EXPECT_GT(
        SweepAllocationFailures([&] { return EigenSymmetricQL(5, a.data(), values.data(), vectors.data()); },
                                FITLIB_NO_MEMORY),
        0);
    EXPECT_GT(SweepAllocationFailures([&] { return EigenSymmetricQL(5, a.data(), values.data(), nullptr); },
                                      FITLIB_NO_MEMORY),
              0);
    EXPECT_GT(SweepAllocationFailures([&] { return EigenSymmetricQL(5, a.data(), nullptr, vectors.data()); },
                                      FITLIB_NO_MEMORY),
              0);
}

}  // namespace
