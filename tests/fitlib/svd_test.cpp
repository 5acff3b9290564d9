// fitlib_svd_test.cpp - the singular value decomposition A = U diag(w) Vt: rebuilt products,
// orthonormal factors and descending values on random matrices of several shapes, the values
// against OpenCV's SVD and Eigen's JacobiSVD, the order of equal values, badly scaled and
// non-finite input, the outputs that may be left out, the size error and allocation failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include <eigen3/Eigen/Dense>
#include <opencv2/core.hpp>

#include "fitlib/fitlib.h"
#include "fitlib_test_helpers.h"
#include "support/alloc_sweep.h"

namespace {

using Matrix = Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;

std::vector<double> RandomMatrix(int rows, int cols, unsigned seed, double scale = 1.0) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    std::vector<double> m((size_t)rows * cols);
    for (double &v : m) v = scale * uniform(rng);
    return m;
}

Eigen::Map<const Matrix> View(const std::vector<double> &m, int rows, int cols) {
    return Eigen::Map<const Matrix>(m.data(), rows, cols);
}

struct Svd {
    int status;
    std::vector<double> u, w, vt;
};
Svd Decompose(int rows, int cols, const std::vector<double> &a) {
    Svd s{0, std::vector<double>((size_t)rows * cols), std::vector<double>(cols),
          std::vector<double>((size_t)cols * cols)};
    s.status = SvdDecompose(rows, cols, a.data(), s.u.data(), s.w.data(), s.vt.data());
    return s;
}

// The defining properties: U diag(w) Vt = A, U^T U = I, Vt Vt^T = I, w descending and >= 0.
void ExpectValidSvd(int rows, int cols, const std::vector<double> &a, const Svd &s, double tol) {
    ASSERT_EQ(s.status, FITLIB_OK);
    const Matrix A = View(a, rows, cols), U = View(s.u, rows, cols), Vt = View(s.vt, cols, cols);
    const Eigen::VectorXd w = Eigen::Map<const Eigen::VectorXd>(s.w.data(), cols);
    const double norm = std::max(A.stableNorm(), std::numeric_limits<double>::min());
    EXPECT_LE((U * w.asDiagonal() * Vt - A).stableNorm(), tol * norm);
    EXPECT_LE((U.transpose() * U - Matrix::Identity(cols, cols)).norm(), tol);
    EXPECT_LE((Vt * Vt.transpose() - Matrix::Identity(cols, cols)).norm(), tol);
    for (int k = 0; k < cols; ++k) {
        EXPECT_GE(s.w[k], 0.0);
        if (k > 0) {
            EXPECT_LE(s.w[k], s.w[k - 1]);
        }
    }
}

TEST(SvdDecompose, RandomMatricesOfSeveralShapes) {
    struct Shape {
        int rows, cols;
    };
    const Shape shapes[] = {{1, 1},  {2, 2}, {3, 3},   {4, 1},  {5, 3},
                            {10, 4}, {7, 7}, {20, 20}, {50, 7}, {12, 11}};
    unsigned seed = 100;
    for (const Shape &shape : shapes) {
        for (int trial = 0; trial < 5; ++trial) {
            SCOPED_TRACE(::testing::Message() << shape.rows << " x " << shape.cols << ", seed " << seed);
            const std::vector<double> a = RandomMatrix(shape.rows, shape.cols, seed++);
            const Svd s = Decompose(shape.rows, shape.cols, a);
            ExpectValidSvd(shape.rows, shape.cols, a, s, 1e-13);

            // The values against OpenCV and Eigen.
            cv::Mat cvW;
            cv::SVD::compute(cv::Mat(shape.rows, shape.cols, CV_64F, const_cast<double *>(a.data())), cvW,
                             cv::SVD::NO_UV);
            Eigen::JacobiSVD<Matrix> jacobi(View(a, shape.rows, shape.cols),
                                            Eigen::ComputeThinU | Eigen::ComputeThinV);
            for (int k = 0; k < shape.cols; ++k) {
                EXPECT_NEAR(s.w[k], cvW.at<double>(k), 1e-13 * s.w[0]);
                EXPECT_NEAR(s.w[k], jacobi.singularValues()(k), 1e-13 * s.w[0]);
            }
            // With distinct values the singular vectors agree with Eigen's up to sign.
            for (int k = 0; k < shape.cols; ++k) {
                const double gapBelow = k + 1 < shape.cols ? s.w[k] - s.w[k + 1] : s.w[k];
                const double gapAbove = k > 0 ? s.w[k - 1] - s.w[k] : s.w[k];
                if (std::min(gapBelow, gapAbove) < 1e-3 * s.w[0]) continue;
                const Eigen::VectorXd v = View(s.vt, shape.cols, shape.cols).row(k).transpose();
                EXPECT_NEAR(std::fabs(v.dot(jacobi.matrixV().col(k))), 1.0, 1e-9) << "right vector " << k;
                const Eigen::VectorXd uk = View(s.u, shape.rows, shape.cols).col(k);
                EXPECT_NEAR(std::fabs(uk.dot(jacobi.matrixU().col(k))), 1.0, 1e-9) << "left vector " << k;
            }
        }
    }
}

TEST(SvdDecompose, WorkedMatrices) {
    // The identity: w = (1, 1, 1) and U Vt = I.
    const std::vector<double> id{1, 0, 0, 0, 1, 0, 0, 0, 1};
    Svd s = Decompose(3, 3, id);
    ExpectValidSvd(3, 3, id, s, 1e-15);
    for (double v : s.w) EXPECT_EQ(v, 1.0);
    EXPECT_LE((View(s.u, 3, 3) * View(s.vt, 3, 3) - Matrix::Identity(3, 3)).norm(), 1e-15);

    // diag(3, 1, 2): w = (3, 2, 1), with the factors' columns and rows following the values.
    const std::vector<double> d{3, 0, 0, 0, 1, 0, 0, 0, 2};
    s = Decompose(3, 3, d);
    ExpectValidSvd(3, 3, d, s, 1e-15);
    EXPECT_EQ(s.w, (std::vector<double>{3, 2, 1}));
    const int unitAt[3] = {0, 2, 1};  // row k of Vt and column k of U are +-e(unitAt[k])
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(std::fabs(s.vt[k * 3 + unitAt[k]]), 1.0);
        EXPECT_EQ(std::fabs(s.u[unitAt[k] * 3 + k]), 1.0);
    }

    // Rank 2 in a 5 x 4 matrix: two values vanish to rounding.
    std::vector<double> r = RandomMatrix(5, 4, 7);
    for (int i = 0; i < 5; ++i) {
        r[i * 4 + 2] = r[i * 4 + 0] - 2 * r[i * 4 + 1];
        r[i * 4 + 3] = 0.5 * r[i * 4 + 1];
    }
    s = Decompose(5, 4, r);
    ExpectValidSvd(5, 4, r, s, 1e-13);
    EXPECT_GT(s.w[1], 1e-3);
    EXPECT_LT(s.w[2], 1e-14 * s.w[0]);
    EXPECT_LT(s.w[3], 1e-14 * s.w[0]);

    // The zero matrix: all values 0, the factors still orthonormal.
    const std::vector<double> zero(12, 0.0);
    s = Decompose(4, 3, zero);
    ExpectValidSvd(4, 3, zero, s, 1e-15);
    for (double v : s.w) EXPECT_EQ(v, 0.0);
}

// Equal values come out in the order that SortWithIndex gives equal entries: for four of them
// the unsorted positions 1, 3, 0, 2.
TEST(SvdDecompose, EqualValuesFollowTheHeapSortOrder) {
    const std::vector<double> id4{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const Svd s = Decompose(4, 4, id4);
    ExpectValidSvd(4, 4, id4, s, 1e-15);
    const int unitAt[4] = {1, 3, 0, 2};
    for (int k = 0; k < 4; ++k) EXPECT_EQ(std::fabs(s.vt[k * 4 + unitAt[k]]), 1.0) << k;
}

// Entries of any finite size: the hypotenuses avoid overflow, and the shift of the QR sweeps,
// which squares differences of values, must neither overflow (from about 1e154, where it once
// returned status 0 with non-finite values) nor underflow (below about 1e-160).
TEST(SvdDecompose, HugeAndTinyEntries) {
    for (double scale : {1e150, 1e-150, 1e154, 1e200, 1e300, 1e-162, 1e-300}) {
        SCOPED_TRACE(scale);
        const std::vector<double> a = RandomMatrix(6, 4, 11, scale);
        const Svd s = Decompose(6, 4, a);
        ExpectValidSvd(6, 4, a, s, 1e-13);
        const Svd unit = Decompose(6, 4, RandomMatrix(6, 4, 11));
        for (int k = 0; k < 4; ++k) EXPECT_NEAR(s.w[k] / scale, unit.w[k], 1e-13);
    }
    // Rows of very different size.
    std::vector<double> a = RandomMatrix(5, 3, 13);
    for (int j = 0; j < 3; ++j) {
        a[j] *= 1e200;
        a[3 * 3 + j] *= 1e-200;
    }
    ExpectValidSvd(5, 3, a, Decompose(5, 3, a), 1e-13);
}

// Non-finite entries must not make the decomposition read or write outside its arrays (the split
// scan stops at the first column); the result is -112 or non-finite values.
TEST(SvdDecompose, NonFiniteEntriesStayInBounds) {
    const double nan = std::nan(""), inf = std::numeric_limits<double>::infinity();
    for (double bad : {nan, inf, -inf}) {
        for (int at = 0; at < 12; at += 5) {
            std::vector<double> a = RandomMatrix(4, 3, 17);
            a[at] = bad;
            const Svd s = Decompose(4, 3, a);
            EXPECT_TRUE(s.status == FITLIB_OK || s.status == FITLIB_SVD_FAILED) << s.status;
        }
    }
    std::vector<double> a = RandomMatrix(3, 3, 19);
    a[4] = nan;
    EXPECT_EQ(Decompose(3, 3, a).status, FITLIB_SVD_FAILED);
}

TEST(SvdDecompose, OutputsMayBeLeftOut) {
    const int rows = 6, cols = 4;
    const std::vector<double> a = RandomMatrix(rows, cols, 23);
    const Svd full = Decompose(rows, cols, a);
    ASSERT_EQ(full.status, FITLIB_OK);
    std::vector<double> u(rows * cols), w(cols), vt(cols * cols);
    auto same = [](const std::vector<double> &x, const std::vector<double> &y) {
        for (size_t i = 0; i < x.size(); ++i) EXPECT_EQ(x[i], y[i]) << i;
    };
    ASSERT_EQ(SvdDecompose(rows, cols, a.data(), nullptr, w.data(), nullptr), FITLIB_OK);
    same(w, full.w);
    ASSERT_EQ(SvdDecompose(rows, cols, a.data(), u.data(), nullptr, nullptr), FITLIB_OK);
    same(u, full.u);
    ASSERT_EQ(SvdDecompose(rows, cols, a.data(), nullptr, nullptr, vt.data()), FITLIB_OK);
    same(vt, full.vt);
    // Without Vt the right-hand side is skipped, and U and w are unchanged by that.
    ASSERT_EQ(SvdDecompose(rows, cols, a.data(), u.data(), w.data(), nullptr), FITLIB_OK);
    same(u, full.u);
    same(w, full.w);
    // Nothing wanted: status 0 at once, nothing allocated, even for impossible sizes.
    EXPECT_EQ(CountAllocations([&] {
                  EXPECT_EQ(SvdDecompose(rows, cols, a.data(), nullptr, nullptr, nullptr), FITLIB_OK);
              }),
              0);
    EXPECT_EQ(SvdDecompose(2, 3, a.data(), nullptr, nullptr, nullptr), FITLIB_OK);
}

TEST(SvdDecompose, MoreColumnsThanRows) {
    const std::vector<double> a = RandomMatrix(2, 3, 29);
    std::vector<double> u(6, -1), w(3, -1), vt(9, -1);
    EXPECT_EQ(CountAllocations([&] {
                  EXPECT_EQ(SvdDecompose(2, 3, a.data(), u.data(), w.data(), vt.data()), FITLIB_SVD_FAILED);
              }),
              0);
    EXPECT_EQ(SvdDecompose(3, 0, a.data(), u.data(), w.data(), vt.data()), FITLIB_SVD_FAILED);
}

TEST(SvdDecompose, AllocationFailure) {
    const std::vector<double> a = RandomMatrix(5, 3, 31);
    std::vector<double> u(15), w(3), vt(9);
    for (int mask = 0; mask < 7; ++mask) {  // every choice of outputs left out (not all three)
        SCOPED_TRACE(mask);
        double *pu = mask & 1 ? nullptr : u.data(), *pw = mask & 2 ? nullptr : w.data(),
               *pv = mask & 4 ? nullptr : vt.data();
        EXPECT_GT(SweepAllocationFailures([&] { return SvdDecompose(5, 3, a.data(), pu, pw, pv); },
                                          FITLIB_NO_MEMORY),
                  0);
    }
}

}  // namespace
