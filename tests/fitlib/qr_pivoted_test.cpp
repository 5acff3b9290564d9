// fitlib_qr_pivoted_test.cpp - least squares by pivoted QR: the rank cases, consistent systems,
// the inputs left as they were, agreement with OpenCV's SVD solver on overdetermined systems, the
// factorisation itself, the row-major entry and its checks, and allocation failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include <opencv2/core.hpp>

#include "fitlib/fitlib.h"
#include "fitlib_test_helpers.h"
#include "support/alloc_sweep.h"

namespace {

// Checks least squares on column-stored matrices from the one-call solvers down to their stages.
// The stages run in a fixed order: FactorQRPivoted fills a Factorisation, then SolveQRFactored and
// RefineLeastSquares use it. Expected values come from solutions chosen beforehand, from
// hand-worked matrices or from OpenCV. Allocation counts show which calls take no memory, and
// failure sweeps show what a failed allocation returns. Outputs are often prefilled with
// kSentinel, so an entry that was not written can be told from a computed 0.
const double kSentinel = 12345.0;

// The work state of one factorisation, built from a copy of the columns.
struct Factorisation {
    // A deep copy, because the factorisation overwrites its columns with Q; the matrix passed in
    // stays available to compare against or to refine with.
    std::vector<std::vector<double>> work;
    // One pointer per column of work. After factoring, the tests read Q through this table by
    // position, so table[k] is the k-th orthonormal column, not the k-th column of A.
    std::vector<double *> table;
    // Upper triangle of R packed row by row without the zeros below the diagonal: 4 columns need 4
    // * 5 / 2 = 10 entries.
    std::vector<double> R;
    // perm[k] is the original index of the column that ended at position k; it starts as the
    // identity.
    std::vector<int> perm;
    // Holds raw pointers into the vectors above and owns nothing. A copied Factorisation would
    // still point into the source's buffers, so pass it by reference.
    QRFactor qr;

    explicit Factorisation(const Columns &a)
        : work(a.data), R((size_t)a.cols * (a.cols + 1) / 2, 0.0), perm(a.cols) {
        // The table must be complete before qr takes table.data() below, since a later push_back
        // could move its buffer.
        for (auto &column : work) table.push_back(column.data());
        for (int k = 0; k < a.cols; ++k) perm[k] = k;
        qr = {a.rows, a.cols, 0, table.data(), R.data(), perm.data()};
    }
    // Reads R at row <= col. Row r starts after rows of cols, cols - 1, ... entries, that is at r
    // * cols - r * (r - 1) / 2. With 4 columns, r(2, 3) is entry 8 - 1 + 1 = 8 and r(3, 3) the
    // last one, 9. Below the diagonal the formula hits a different entry: r(1, 0) would read entry
    // 3, which is r(0, 3).
    double r(int row, int col) const { return R[row * qr.cols - row * (row - 1) / 2 + (col - row)]; }
};

// The reference: OpenCV's least-squares solve through the SVD (minimum-norm for full rank).
std::vector<double> SolveWithOpenCv(const Columns &a, const std::vector<double> &b) {
    cv::Mat A(a.rows, a.cols, CV_64F), B(a.rows, 1, CV_64F), X;
    for (int i = 0; i < a.rows; ++i) {
        for (int j = 0; j < a.cols; ++j) A.at<double>(i, j) = a.at(i, j);
        B.at<double>(i) = b[i];
    }
    // A failed expectation here marks the test as failed but does not stop it, because ASSERT
    // macros cannot be used in a function that returns a value.
    EXPECT_TRUE(cv::solve(A, B, X, cv::DECOMP_SVD));
    return std::vector<double>(X.begin<double>(), X.end<double>());
}

// Gives the tests the scale for their relative tolerances; an empty vector gives 0, so a caller
// that may meet an all-zero vector needs a floor of its own.
double MaxAbs(const std::vector<double> &v) {
    double m = 0.0;
    for (double e : v) m = std::max(m, std::fabs(e));
    return m;
}

TEST(SolveLeastSquaresQR, RankCases) {
    // b = A x0 lies in the span of the columns in every case, so whatever the rank the fitted
    // A x must reproduce b, and the unknowns of rejected columns must be exactly 0.
    struct Case {
        const char *name;
        // A builder rather than a finished matrix, so each matrix is made inside the loop under
        // its case's trace.
        std::function<Columns()> build;
        std::vector<double> x0;
        int rank;
        // Left empty where two columns are proportional: either may be the one dropped, so no
        // particular unknown can be named.
        std::vector<int> zeroUnknowns;  // unknowns known to be rejected
    };
    auto withZeroColumn = [](int zero) {
        // Captures by value, as the builder runs after this outer lambda has returned and its
        // parameter is gone.
        return [zero] {
            Columns a = RandomColumns(6, 3, 7);
            for (int i = 0; i < a.rows; ++i) a.at(i, zero) = 0.0;
            return a;
        };
    };
    auto withCopiedColumn = [](int from, int to, double factor) {
        return [=] {
            Columns a = RandomColumns(6, 3, 11);
            // Column to is replaced, not added to: (1, 0, 2.0) makes column 0 twice column 1 and
            // so takes the rank from 3 to 2.
            for (int i = 0; i < a.rows; ++i) a.at(i, to) = factor * a.at(i, from);
            return a;
        };
    };
    const Case cases[] = {
        {"zero first column", withZeroColumn(0), {1, 5, -2}, 2, {0}},
        {"zero middle column", withZeroColumn(1), {1, 5, -2}, 2, {1}},
        {"zero last column", withZeroColumn(2), {1, 5, -2}, 2, {2}},
        {"two equal columns", withCopiedColumn(0, 2, 1.0), {1, 2, 3}, 2, {}},
        {"a column twice another", withCopiedColumn(1, 0, 2.0), {1, 2, 3}, 2, {}},
        // The copy's remainder after projection is about 1e-10 in absolute terms, above the
        // threshold; only relative to its own norm does it fall below it.
        {"a column a million times another", withCopiedColumn(1, 0, 1e6), {1, 2, 3}, 2, {}},
        {"all columns zero", [] { return Columns(5, 3); }, {1, 2, 3}, 0, {0, 1, 2}},
        {"full rank, b all zero", [] { return RandomColumns(6, 3, 3); }, {0, 0, 0}, 3, {0, 1, 2}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Columns a = c.build();
        std::vector<double> b = a.Apply(c.x0);
        std::vector<double> x(a.cols, kSentinel);
        ASSERT_EQ(SolveLeastSquaresQR(a.cols, a.rows, a.table(), b.data(), x.data()), c.rank);
        // At least cols - rank unknowns must be exactly 0. It is a lower bound because an accepted
        // column can have a zero unknown too: with b all zero the rank is 3, none are required,
        // and all three are 0.
        int zeros = 0;
        for (double e : x) zeros += e == 0.0;
        EXPECT_GE(zeros, a.cols - c.rank);
        // For the full-rank case the listed unknowns are 0 because b is 0, not because their
        // columns were rejected.
        for (int j : c.zeroUnknowns) EXPECT_EQ(x[j], 0.0) << "unknown " << j;
        const std::vector<double> fitted = a.Apply(x);
        // The floor of 1 keeps a usable tolerance when b is all zero; for b of size 1e6 the
        // tolerance grows to 1e-6.
        const double size = std::max(1.0, MaxAbs(b));
        for (int i = 0; i < a.rows; ++i) EXPECT_NEAR(fitted[i], b[i], 1e-12 * size) << "row " << i;
    }
}

// With column 2 equal to column 0, b = 1 c0 + 2 c1 + 3 c0 = 4 c0 + 2 c1. Whichever copy is kept
// must carry the whole 4 and the other 0, while the independent column keeps its 2.
TEST(SolveLeastSquaresQR, EqualColumnsShareTheirUnknownsSum) {
    Columns a = RandomColumns(6, 3, 11);
    for (int i = 0; i < a.rows; ++i) a.at(i, 2) = a.at(i, 0);
    std::vector<double> b = a.Apply({1, 2, 3});
    std::vector<double> x(3);
    ASSERT_EQ(SolveLeastSquaresQR(3, 6, a.table(), b.data(), x.data()), 2);
    EXPECT_TRUE(x[0] == 0.0 || x[2] == 0.0);
    EXPECT_NEAR(x[0] + x[2], 4.0, 1e-12);
    EXPECT_NEAR(x[1], 2.0, 1e-12);
}

// The result 2 is the row count, not a computed rank. A caller can still detect it as a result
// below the column count, but must not read x afterwards.
TEST(SolveLeastSquaresQR, FewerRowsThanColumnsReturnsRowsUntouched) {
    const Columns a = RandomColumns(2, 3, 5);
    std::vector<double> b = {1, 2};
    std::vector<double> x(3, kSentinel);
    // The vectors are built before the counted lambda, so their own allocations do not enter the
    // count.
    EXPECT_EQ(
        CountAllocations([&] { EXPECT_EQ(SolveLeastSquaresQR(3, 2, a.table(), b.data(), x.data()), 2); }), 0);
    for (double e : x) EXPECT_EQ(e, kSentinel);
}

TEST(SolveLeastSquaresQR, NonPositiveSizesAcceptNoColumn) {
    // A size of zero or below is an empty system: rank 0, no allocation, x not written (and a
    // negative row count is not returned, where it would read as a status).
    const Columns a = RandomColumns(4, 3, 5);
    struct Case {
        const char *name;
        int cols, rows;
    };
    // The case of 3 columns and -2 rows also has fewer rows than columns, where the row count
    // would otherwise be the result; the test for non-positive sizes has to win.
    const Case cases[] = {
        {"no columns", 0, 4}, {"no rows", 3, 0}, {"negative rows", 3, -2}, {"negative columns", -1, 4}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<double> b = {1, 2, 3, 4};
        std::vector<double> x(3, kSentinel);
        EXPECT_EQ(CountAllocations([&] {
                      EXPECT_EQ(SolveLeastSquaresQR(c.cols, c.rows, a.table(), b.data(), x.data()), 0);
                  }),
                  0);
        for (double e : x) EXPECT_EQ(e, kSentinel);
    }
}

TEST(FactorQRPivoted, EmptySystemsNeverReachTheAllocator) {
    // No rows: no column can be accepted, and neither the factorisation nor the solve and the
    // refinement on it take memory or read the (empty) columns.
    const Columns a(0, 2);
    Factorisation f(a);
    // A stale rank, so that the 0 expected below proves the factorisation wrote it instead of
    // leaving it alone.
    f.qr.rank = 5;
    std::vector<double> x = {kSentinel, kSentinel};
    // With no rows there is no right-hand side to read; a single double merely supplies a valid
    // address.
    double b = 0.0;
    EXPECT_EQ(CountAllocations([&] {
                  EXPECT_EQ(FactorQRPivoted(&f.qr), FITLIB_OK);
                  EXPECT_EQ(f.qr.rank, 0);
                  EXPECT_EQ(SolveQRFactored(&f.qr, &b, x.data()), FITLIB_OK);
                  EXPECT_EQ(RefineLeastSquares(a.table(), &f.qr, x.data(), &b), FITLIB_OK);
              }),
              0);
    EXPECT_EQ(x, (std::vector<double>{0.0, 0.0})) << "the unknowns of rejected columns are 0";
}

TEST(SolveLeastSquaresQR, ConsistentSystemsGiveTheirSolutionAndLeaveInputsAlone) {
    struct Case {
        const char *name;
        int rows, cols;
        unsigned seed;
    };
    const Case cases[] = {
        {"square 4", 4, 4, 1}, {"8 x 4", 8, 4, 2}, {"30 x 6", 30, 6, 3}, {"3 x 1", 3, 1, 4}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Columns a = RandomColumns(c.rows, c.cols, c.seed);
        const Columns original(a);
        // Saved separately from the values: pivoting that swapped the caller's pointers would
        // leave a.data unchanged and show up here alone.
        const std::vector<const double *> table(a.pointers);
        std::vector<double> x0(c.cols);
        // Unknowns -1.5, -0.5, 0.5, ... are distinct and nonzero, so a solution returned in pivot
        // order instead of column order would not match.
        for (int j = 0; j < c.cols; ++j) x0[j] = j - 1.5;
        std::vector<double> b = a.Apply(x0);
        const std::vector<double> savedB = b;
        std::vector<double> x(c.cols);
        ASSERT_EQ(SolveLeastSquaresQR(c.cols, c.rows, a.table(), b.data(), x.data()), c.cols);
        for (int j = 0; j < c.cols; ++j) EXPECT_NEAR(x[j], x0[j], 1e-12) << "unknown " << j;
        // Compares bytes, which is stricter than ==: b has to come back bit for bit, and even 0.0
        // turned into -0.0 would fail.
        EXPECT_EQ(0, std::memcmp(b.data(), savedB.data(), b.size() * sizeof(double))) << "b not restored";
        EXPECT_EQ(a.data, original.data) << "the caller's columns changed";
        EXPECT_EQ(a.pointers, table) << "the caller's pointer table changed";
    }
}

TEST(SolveLeastSquaresQR, AgreesWithOpenCvSvdOnOverdeterminedSystems) {
    struct Case {
        const char *name;
        int rows, cols;
        unsigned seed;
        double columnSpread;  // columns scaled from 1 to this factor
    };
    const Case cases[] = {
        {"10 x 3", 10, 3, 21, 1.0},      {"50 x 5", 50, 5, 22, 1.0},
        {"200 x 8", 200, 8, 23, 1.0},    {"badly scaled columns", 40, 4, 24, 1e6},
        {"two unknowns", 5, 2, 25, 1.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Columns a = RandomColumns(c.rows, c.cols, c.seed);
        for (int j = 0; j < c.cols; ++j) {
            // Geometric steps from 1 to columnSpread: 4 columns and 1e6 give 1, 100, 1e4 and 1e6.
            // The max keeps a single column from dividing by 0.
            const double factor = std::pow(c.columnSpread, (double)j / std::max(1, c.cols - 1));
            for (int i = 0; i < c.rows; ++i) a.at(i, j) *= factor;
        }
        // Random values unrelated to the columns leave a real residual, so this tests the
        // least-squares solution and not just the solving of a consistent system.
        std::mt19937 rng(c.seed + 100);
        std::normal_distribution<double> normal(0.0, 1.0);
        std::vector<double> b(c.rows);
        for (double &e : b) e = normal(rng);
        const std::vector<double> reference = SolveWithOpenCv(a, b);
        std::vector<double> x(c.cols);
        ASSERT_EQ(SolveLeastSquaresQR(c.cols, c.rows, a.table(), b.data(), x.data()), c.cols);
        // The tolerance follows the largest unknown. In the badly scaled case, an unknown a
        // million times smaller than that is held to about four digits, not ten.
        const double size = MaxAbs(reference);
        for (int j = 0; j < c.cols; ++j) EXPECT_NEAR(x[j], reference[j], 1e-10 * size) << "unknown " << j;
    }
}

TEST(SolveLeastSquaresQR, PolynomialFitAgreesWithOpenCv) {
    // A degree-6 Vandermonde system on [0, 1] is ill-conditioned (about 1e5 to 1e6): the pivoted
    // factorisation with refinement must still match the SVD to well below the noise.
    const int rows = 40, cols = 7;
    Columns a(rows, cols);
    std::vector<double> b(rows);
    for (int i = 0; i < rows; ++i) {
        const double t = (double)i / (rows - 1);
        // pow(0, 0) is 1, so the first row, at t = 0, is 1, 0, 0, ... and the constant column is
        // all ones.
        for (int j = 0; j < cols; ++j) a.at(i, j) = std::pow(t, j);
        b[i] = std::sin(3.0 * t) + 0.01 * std::cos(40.0 * t);
    }
    const std::vector<double> reference = SolveWithOpenCv(a, b);
    std::vector<double> x(cols);
    ASSERT_EQ(SolveLeastSquaresQR(cols, rows, a.table(), b.data(), x.data()), cols);
    // The bound is a thousand times looser than in the random systems above, because the
    // conditioning magnifies rounding differences between the two solvers.
    for (int j = 0; j < cols; ++j)
        EXPECT_NEAR(x[j], reference[j], 1e-7 * MaxAbs(reference)) << "unknown " << j;
}

TEST(FactorQRPivoted, ReconstructsThePermutedColumns) {
    Columns a = RandomColumns(7, 4, 31);
    for (int i = 0; i < a.rows; ++i) a.at(i, 3) *= 10.0;  // the largest column comes first
    Factorisation f(a);
    ASSERT_EQ(FactorQRPivoted(&f.qr), FITLIB_OK);
    ASSERT_EQ(f.qr.rank, 4);
    EXPECT_EQ(f.perm[0], 3);
    // Sorting a copy shows that perm holds each index once, with none lost or repeated by the
    // swaps; f.perm keeps its order for the reconstruction below.
    std::vector<int> sorted(f.perm);
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<int>{0, 1, 2, 3}));
    for (int k = 0; k < 4; ++k) {
        for (int l = 0; l < 4; ++l) {
            double dot = 0.0;
            // The dot products of all pairs form Q'Q, which must be the identity: 1 on the
            // diagonal, 0 elsewhere.
            for (int i = 0; i < a.rows; ++i) dot += f.table[k][i] * f.table[l][i];
            EXPECT_NEAR(dot, k == l ? 1.0 : 0.0, 1e-12) << "Q columns " << k << ", " << l;
        }
        // Column perm[k] of A is Q times column k of R.
        for (int i = 0; i < a.rows; ++i) {
            double s = 0.0;
            // The sum stops at r = k because R is upper triangular, and the packed storage has no
            // entry for a row beyond the column.
            for (int r = 0; r <= k; ++r) s += f.table[r][i] * f.r(r, k);
            EXPECT_NEAR(s, a.at(i, f.perm[k]), 1e-12) << "position " << k << ", row " << i;
        }
    }
}

TEST(FactorQRPivoted, PivotsOnTheLargestRemainingShareOfAColumn) {
    // After the first step, column 1 keeps an absolute remainder of 2 (a tenth of its norm) and
    // column 2 all of its norm 1: the pivot is column 2.
    Columns a(4, 3);
    a.at(0, 0) = 30.0;
    a.at(0, 1) = 20.0;
    a.at(1, 1) = 2.0;
    a.at(2, 2) = 1.0;
    Factorisation f(a);
    ASSERT_EQ(FactorQRPivoted(&f.qr), FITLIB_OK);
    EXPECT_EQ(f.qr.rank, 3);
    EXPECT_EQ(f.perm, (std::vector<int>{0, 2, 1}));
    // R is indexed by position, not by original column. Position 1 holds column 2, untouched by
    // the first step, with norm 1. Position 2 holds column 1 = (20, 2, 0, 0): its part along the
    // first pivot is r(0, 2) = 20, and the remaining 2 is r(2, 2).
    EXPECT_DOUBLE_EQ(f.r(0, 0), 30.0);
    EXPECT_DOUBLE_EQ(f.r(1, 1), 1.0);
    EXPECT_DOUBLE_EQ(f.r(0, 2), 20.0);
    EXPECT_DOUBLE_EQ(f.r(2, 2), 2.0);
}

TEST(FactorQRPivoted, EqualCandidatesKeepTheLowestPosition) {
    // Three orthogonal columns of equal norm: no pick is strictly better, so nothing moves.
    Columns a(4, 3);
    // Each column has one nonzero entry in a row of its own, so projections take away exactly 0
    // and the ties are exact, not blurred by rounding. The negative entry shows that size counts,
    // not sign.
    a.at(1, 0) = 2.0;
    a.at(3, 1) = -2.0;
    a.at(0, 2) = 2.0;
    Factorisation f(a);
    ASSERT_EQ(FactorQRPivoted(&f.qr), FITLIB_OK);
    EXPECT_EQ(f.qr.rank, 3);
    EXPECT_EQ(f.perm, (std::vector<int>{0, 1, 2}));
}

TEST(FactorQRPivoted, TheFirstStepIsAbsoluteAndTheLaterOnesRelative) {
    // A column of norm about 1e-13 is below the threshold on its own, but once another column has
    // been taken it is judged by the share of its own norm that remains, which is all of it.
    struct Case {
        const char *name;
        std::vector<double> columnScales;
        int rank;
    };
    // In the last case neither column passes the absolute first step, so the relative test is
    // never reached and the rank is 0, although the same tiny column is accepted after a normal
    // one.
    const Case cases[] = {
        {"tiny column alone", {1e-13}, 0},
        {"tiny column after a normal one", {1.0, 1e-13}, 2},
        {"two tiny columns", {1e-13, 1e-13}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int cols = (int)c.columnScales.size();
        Columns a = RandomColumns(5, cols, 13);
        // Dividing by sqrt(5), the root of the row count, brings a column with entries of about 1
        // to a norm of about 1, so columnScales gives roughly the norms themselves.
        for (int j = 0; j < cols; ++j)
            for (int i = 0; i < a.rows; ++i) a.at(i, j) *= c.columnScales[j] / std::sqrt(5.0);
        Factorisation f(a);
        ASSERT_EQ(FactorQRPivoted(&f.qr), FITLIB_OK);
        EXPECT_EQ(f.qr.rank, c.rank);
    }
}

TEST(RefineLeastSquares, StopsAfterOnePassWhenNothingIsLeftToCorrect) {
    // Each refinement pass solves once, and each solve takes one scratch array: the allocations
    // of a refinement count its passes. A zero right-hand side gives x = 0 and a 0 / 0 ratio,
    // which must end the refinement as surely as an exact start does; a poor start needs more.
    const Columns a = RandomColumns(10, 3, 17);
    Factorisation f(a);
    ASSERT_EQ(FactorQRPivoted(&f.qr), FITLIB_OK);
    // Takes b and x by value, so each run starts from its own copies; the refined x is returned
    // beside the allocation count.
    auto allocations = [&](std::vector<double> b, std::vector<double> x) {
        long n = CountAllocations(
            [&] { EXPECT_EQ(RefineLeastSquares(a.table(), &f.qr, x.data(), b.data()), FITLIB_OK); });
        return std::make_pair(n, x);
    };
    const std::vector<double> x0 = {1.0, -2.0, 0.5};
    const auto zero = allocations(std::vector<double>(10, 0.0), {0.0, 0.0, 0.0});
    const auto exact = allocations(a.Apply(x0), x0);
    const auto poor = allocations(a.Apply(x0), {1e3, 1e3, -1e3});
    EXPECT_EQ(zero.second, (std::vector<double>{0.0, 0.0, 0.0}));
    // Counts are compared with one another, not with a fixed number, so the test does not depend
    // on how many allocations a pass makes.
    EXPECT_EQ(zero.first, exact.first);
    EXPECT_GT(poor.first, exact.first);
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(poor.second[j], x0[j], 1e-12);
}

TEST(RefineLeastSquares, CorrectsAPoorStartToTheLeastSquaresSolution) {
    const Columns a = RandomColumns(15, 3, 71);
    std::vector<double> b(15);
    for (int i = 0; i < 15; ++i) b[i] = std::sin(0.3 * i);
    const std::vector<double> reference = SolveWithOpenCv(a, b);
    // Refinement takes both the original columns of a and the factors. They must be separate
    // storage, which the copy in Factorisation provides.
    Factorisation f(a);
    ASSERT_EQ(FactorQRPivoted(&f.qr), FITLIB_OK);
    // Refinement receives b through a writable pointer; the exact comparison at the end requires
    // it to be unchanged on return.
    const std::vector<double> savedB = b;
    std::vector<double> x = {5.0, -7.0, 100.0};
    ASSERT_EQ(RefineLeastSquares(a.table(), &f.qr, x.data(), b.data()), FITLIB_OK);
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(x[j], reference[j], 1e-12) << "unknown " << j;
    EXPECT_EQ(b, savedB);
}

TEST(FactorQRPivoted, ZeroColumnIsNeverAPivotAndIsClearedBeyondTheRank) {
    Columns a = RandomColumns(5, 3, 41);
    for (int i = 0; i < a.rows; ++i) a.at(i, 0) = 0.0;
    Factorisation f(a);
    ASSERT_EQ(FactorQRPivoted(&f.qr), FITLIB_OK);
    ASSERT_EQ(f.qr.rank, 2);
    // The rank is 2, so positions 0 and 1 hold the accepted columns and the zero column must end
    // at position 2.
    EXPECT_NE(f.perm[0], 0);
    EXPECT_NE(f.perm[1], 0);
    EXPECT_EQ(f.perm[2], 0);
    // Exact zeros are expected, not small values: the whole of R's last column, and below it the
    // working column at that position, are cleared.
    for (int r = 0; r <= 2; ++r) EXPECT_EQ(f.r(r, 2), 0.0);
    for (int i = 0; i < a.rows; ++i) EXPECT_EQ(f.table[2][i], 0.0);
}

TEST(SolveLeastSquares, RejectsBadArgumentsWithoutWork) {
    const std::vector<double> a = {1, 2, 3, 4, 5, 6};  // 3 x 2 row-major
    struct Case {
        const char *name;
        int rows, cols;
        bool nullA, nullB, nullX;
    };
    const Case cases[] = {
        {"null matrix", 3, 2, true, false, false},
        {"null b", 3, 2, false, true, false},
        {"null x", 3, 2, false, false, true},
        {"no rows", 0, 2, false, false, false},
        {"no columns", 3, 0, false, false, false},
        {"negative rows", -3, 2, false, false, false},
        {"rows below columns", 1, 2, false, false, false},
    };
    // Every case must give the same status before any allocation. Fewer rows than columns is an
    // error here, whereas SolveLeastSquaresQR answers it with the row count.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<double> b = {1, 2, 3};
        std::vector<double> x(2, kSentinel);
        EXPECT_EQ(CountAllocations([&] {
                      EXPECT_EQ(SolveLeastSquares(c.rows, c.cols, c.nullA ? nullptr : a.data(),
                                                  c.nullB ? nullptr : b.data(), c.nullX ? nullptr : x.data()),
                                FITLIB_BAD_ARGUMENT);
                  }),
                  0);
        EXPECT_EQ(x[0], kSentinel);
        EXPECT_EQ(x[1], kSentinel);
    }
}

TEST(SolveLeastSquares, RowMajorSystemsAgreeWithOpenCvAndRankLossIsRejected) {
    const Columns columns = RandomColumns(12, 3, 51);
    std::vector<double> rowMajor(12 * 3);
    // Entry (i, j) lies at i * cols + j, the layout SolveLeastSquares expects, unlike the
    // pointer-per-column table of the QR entry.
    for (int i = 0; i < 12; ++i)
        for (int j = 0; j < 3; ++j) rowMajor[i * 3 + j] = columns.at(i, j);
    std::vector<double> b(12);
    for (int i = 0; i < 12; ++i) b[i] = std::cos(i * 0.7);
    const std::vector<double> reference = SolveWithOpenCv(columns, b);
    std::vector<double> x(3);
    ASSERT_EQ(SolveLeastSquares(12, 3, rowMajor.data(), b.data(), x.data()), FITLIB_OK);
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(x[j], reference[j], 1e-12);

    // Copying column 0 over column 2 lowers the rank to 2. This entry reports that as a bad
    // argument, while SolveLeastSquaresQR returns the reduced rank with a solution.
    for (int i = 0; i < 12; ++i) rowMajor[i * 3 + 2] = rowMajor[i * 3];
    EXPECT_EQ(SolveLeastSquares(12, 3, rowMajor.data(), b.data(), x.data()), FITLIB_BAD_ARGUMENT);
}

TEST(LinearResidual, MayOverwriteTheRightHandSide) {
    Columns a(3, 2);
    const double values[3][2] = {{1, 2}, {3, 4}, {5, 6}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 2; ++j) a.at(i, j) = values[i][j];
    const double x[2] = {1, -1};
    std::vector<double> b = {0, 10, 20};
    // b is both input and output. The residual is b - A x, and with x = (1, -1) every row of A x
    // is -1, so each entry of b rises by 1.
    LinearResidual(2, 3, a.table(), x, b.data(), b.data());
    EXPECT_EQ(b, (std::vector<double>{1, 11, 21}));
}

TEST(TransposeToColumns, LaysRowsOutAsColumns) {
    const double a[6] = {1, 2, 3, 4, 5, 6};  // 2 x 3
    double out[6];
    TransposeToColumns(2, 3, a, out);
    // Entry (i, j) moves from i * 3 + j to j * 2 + i: the 4 at row 1, column 0 goes from index 3
    // to index 1.
    const double expected[6] = {1, 4, 2, 5, 3, 6};
    for (int k = 0; k < 6; ++k) EXPECT_EQ(out[k], expected[k]) << k;
}

TEST(QRAllocationFailures, EveryAllocationFailureIsReportedAndReleased) {
    const Columns a = RandomColumns(9, 4, 61);
    std::vector<double> bStart(9);
    for (int i = 0; i < 9; ++i) bStart[i] = std::sin(i + 0.5);
    std::vector<double> b = bStart, x(4);
    // Passed to the sweeps of calls that may change b while working, to check that a failed call
    // has also put it back.
    auto bRestored = [&] { EXPECT_EQ(b, bStart) << "b not restored"; };

    {
        SCOPED_TRACE("SolveLeastSquaresQR");
        EXPECT_GT(
            SweepAllocationFailures([&] { return SolveLeastSquaresQR(4, 9, a.table(), b.data(), x.data()); },
                                    FITLIB_NO_MEMORY, bRestored),
            0);
    }
    {
        SCOPED_TRACE("SolveLeastSquares");
        std::vector<double> rowMajor(9 * 4);
        for (int i = 0; i < 9; ++i)
            for (int j = 0; j < 4; ++j) rowMajor[i * 4 + j] = a.at(i, j);
        EXPECT_GT(SweepAllocationFailures(
                      [&] { return SolveLeastSquares(9, 4, rowMajor.data(), b.data(), x.data()); },
                      FITLIB_NO_MEMORY, bRestored),
                  0);
    }
    {
        SCOPED_TRACE("FactorQRPivoted");
        EXPECT_GT(SweepAllocationFailures(
                      [&] {
                          // Built anew for each run, because factoring overwrites the columns and
                          // a second run on them would factor Q instead of A.
                          Factorisation f(a);
                          return FactorQRPivoted(&f.qr);
                      },
                      FITLIB_NO_MEMORY),
                  0);
    }
    // Factored once, outside the sweeps, so the two blocks below exercise the allocations of the
    // solve and the refinement alone.
    Factorisation factored(a);
    ASSERT_EQ(FactorQRPivoted(&factored.qr), FITLIB_OK);
    {
        SCOPED_TRACE("SolveQRFactored");
        EXPECT_GT(SweepAllocationFailures([&] { return SolveQRFactored(&factored.qr, b.data(), x.data()); },
                                          FITLIB_NO_MEMORY),
                  0);
    }
    {
        SCOPED_TRACE("RefineLeastSquares");
        // The sweep above used x as its output, so it is solved again here to give the refinement
        // a known good start.
        ASSERT_EQ(SolveQRFactored(&factored.qr, b.data(), x.data()), FITLIB_OK);
        const std::vector<double> start = x;
        EXPECT_GT(SweepAllocationFailures(
                      [&] {
                          // Resetting x gives each run the same start; otherwise it would continue
                          // from the previous run's result and might take a different number of
                          // passes.
                          x = start;
                          return RefineLeastSquares(a.table(), &factored.qr, x.data(), b.data());
                      },
                      FITLIB_NO_MEMORY, bRestored),
                  0);
    }
}

}  // namespace
