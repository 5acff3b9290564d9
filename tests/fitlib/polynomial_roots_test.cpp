// fitlib_polynomial_roots_test.cpp - real roots of quadratics, cubics and quartics in closed form
// and Horner evaluation. Polynomials are built from chosen real roots (distinct, repeated, widely
// scaled) and the roots compared as multisets; OpenCV's solvePoly gives a second opinion on random
// quartics; the worked examples fix the order and count of the roots.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include <opencv2/core.hpp>

#include "fitlib/fitlib.h"

namespace {

const double kSentinel = -777.0;

// Coefficients, highest power first, of lead * prod (x - r) over the roots, times the extra
// factor (x^2 + p x + q) when withQuadratic is set.
std::vector<double> FromRoots(const std::vector<double> &roots, double lead = 1.0) {
    std::vector<double> c{lead};
    for (double r : roots) {
        c.push_back(0.0);
        for (size_t k = c.size() - 1; k > 0; --k) c[k] -= r * c[k - 1];
    }
    return c;
}
std::vector<double> TimesQuadratic(std::vector<double> c, double p, double q) {
    std::vector<double> out(c.size() + 2, 0.0);
    for (size_t k = 0; k < c.size(); ++k) {
        out[k] += c[k];
        out[k + 1] += p * c[k];
        out[k + 2] += q * c[k];
    }
    return out;
}

// Expects the found roots to match the expected ones as multisets, each to tol times (1 + |root|).
void ExpectSameRoots(std::vector<double> found, std::vector<double> expected, double tol) {
    ASSERT_EQ(found.size(), expected.size());
    std::sort(found.begin(), found.end());
    std::sort(expected.begin(), expected.end());
    for (size_t k = 0; k < found.size(); ++k) {
        EXPECT_TRUE(std::isfinite(found[k]));
        EXPECT_NEAR(found[k], expected[k], tol * (1 + std::fabs(expected[k]))) << "root " << k;
    }
}

// For repeated roots, which may come out once or twice: every root found is near an expected
// one and every expected value is found.
void ExpectSameRootValues(const std::vector<double> &found, const std::vector<double> &expected, double tol) {
    auto near = [tol](double x, double y) { return std::fabs(x - y) <= tol * (1 + std::fabs(y)); };
    for (double x : found)
        EXPECT_TRUE(std::any_of(expected.begin(), expected.end(), [&](double y) { return near(x, y); }))
            << "unexpected root " << x;
    for (double y : expected)
        EXPECT_TRUE(std::any_of(found.begin(), found.end(), [&](double x) { return near(x, y); }))
            << "missing root " << y;
}

std::vector<double> Quartic(const std::vector<double> &c) {
    double roots[4] = {kSentinel, kSentinel, kSentinel, kSentinel};
    const int n = SolveQuartic(c.data(), roots);
    EXPECT_GE(n, 0);
    EXPECT_LE(n, 4);
    return std::vector<double>(roots, roots + std::max(0, std::min(n, 4)));
}
std::vector<double> Cubic(const std::vector<double> &c) {
    double roots[3] = {kSentinel, kSentinel, kSentinel};
    const int n = SolveCubic(c.data(), roots);
    EXPECT_TRUE(n == 0 || n == 1 || n == 3) << n;
    if (n == 1) {
        EXPECT_EQ(roots[1], 0.0);
        EXPECT_EQ(roots[2], 0.0);
    }
    return std::vector<double>(roots, roots + std::max(0, std::min(n, 3)));
}

TEST(SolveQuadratic, WorkedCasesInOrder) {
    struct Case {
        const char *name;
        double coef[3];
        int count;
        double roots[2];
    };
    const Case cases[] = {
        {"(1, -3, 2): q / A first, then C / q", {1, -3, 2}, 2, {2, 1}},
        {"(1, 3, 2)", {1, 3, 2}, 2, {-2, -1}},
        {"(1, 2, 1): the double root once", {1, 2, 1}, 1, {-1, kSentinel}},
        {"(0, 0, 5): no root", {0, 0, 5}, 0, {kSentinel, kSentinel}},
        {"(0, 2, -4): the linear root", {0, 2, -4}, 1, {2, kSentinel}},
        {"(2, 4, 0): 0 and then -B / A", {2, 4, 0}, 2, {0, -2}},
        {"(3, 0, 0): the single root 0", {3, 0, 0}, 1, {0, kSentinel}},
        {"(1, 0, 1): no real root", {1, 0, 1}, 0, {kSentinel, kSentinel}},
        {"(1, 0, -4)", {1, 0, -4}, 2, {-2, 2}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        double roots[2] = {kSentinel, kSentinel};
        ASSERT_EQ(SolveQuadratic(c.coef, roots), c.count);
        EXPECT_DOUBLE_EQ(roots[0], c.roots[0]);
        EXPECT_DOUBLE_EQ(roots[1], c.roots[1]);
    }
}

// Roots of very different size come out to full relative precision: the small one is not lost
// to cancellation.
TEST(SolveQuadratic, WidelyScaledRootsKeepTheirPrecision) {
    const double pairs[][2] = {{1e-8, 1e8}, {-3e-12, 5e6}, {7.5, -7.5e-9}, {1e150, 1e-150}};
    for (const auto &r : pairs) {
        SCOPED_TRACE(::testing::Message() << r[0] << ", " << r[1]);
        const double coef[3] = {2.0, -2.0 * (r[0] + r[1]), 2.0 * r[0] * r[1]};
        double roots[2];
        ASSERT_EQ(SolveQuadratic(coef, roots), 2);
        std::vector<double> found{roots[0], roots[1]}, expected{r[0], r[1]};
        std::sort(found.begin(), found.end());
        std::sort(expected.begin(), expected.end());
        for (int k = 0; k < 2; ++k) EXPECT_NEAR(found[k], expected[k], 1e-14 * std::fabs(expected[k]));
    }
}

TEST(SolveCubic, WorkedCases) {
    ExpectSameRoots(Cubic({1, -6, 11, -6}), {1, 2, 3}, 1e-14);
    const std::vector<double> single = Cubic({1, 0, 0, -8});
    ASSERT_EQ(single.size(), 1u);
    EXPECT_NEAR(single[0], 2.0, 1e-15);
    double roots[3] = {kSentinel, kSentinel, kSentinel};
    const double tiny[4] = {1e-12, 1, 1, 1};
    EXPECT_EQ(SolveCubic(tiny, roots), 0);  // leading coefficient at most 1e-9: nothing written
    EXPECT_EQ(roots[0], kSentinel);
    // A triple root is Q = R = 0: three times -B / 3, never 0 / 0.
    ExpectSameRoots(Cubic({1, -3, 3, -1}), {1, 1, 1}, 1e-15);
    ExpectSameRoots(Cubic({2, 0, 0, 0}), {0, 0, 0}, 0);
}

TEST(SolveCubic, RootsOfCubicsBuiltFromThem) {
    std::mt19937 rng(71);
    std::uniform_real_distribution<double> root(-10.0, 10.0), lead(0.5, 4.0);
    for (int trial = 0; trial < 500; ++trial) {
        const std::vector<double> r{root(rng), root(rng), root(rng)};
        const double spread =
            std::min({std::fabs(r[0] - r[1]), std::fabs(r[1] - r[2]), std::fabs(r[0] - r[2])});
        if (spread < 0.05) continue;  // near-multiple roots are covered below
        ExpectSameRoots(Cubic(FromRoots(r, trial % 2 ? lead(rng) : -lead(rng))), r, 1e-9);
    }
    // One real root and a complex pair: (x - r)(x^2 + p x + q) with p^2 < 4 q.
    for (int trial = 0; trial < 300; ++trial) {
        const double r = root(rng), p = root(rng), q = p * p / 4 + 0.1 + std::fabs(root(rng));
        ExpectSameRoots(Cubic(TimesQuadratic(FromRoots({r}, lead(rng)), p, q)), {r}, 1e-9);
    }
    // Widely scaled roots: the error of the small ones follows the size of the largest.
    ExpectSameRoots(Cubic(FromRoots({1e-3, 1.0, 1e3})), {1e-3, 1.0, 1e3}, 1e-10);
    ExpectSameRoots(Cubic(FromRoots({-2e4, 3e4, 5e4})), {-2e4, 3e4, 5e4}, 1e-12);
}

// At a double root R^2 - Q^3 is zero in exact arithmetic: the trigonometric branch must not take
// acos of a ratio that rounding carried past 1 (NaN), and the triple root must not divide 0 by 0.
// Where rounding makes R^2 - Q^3 slightly positive, the one root given is the simple one.
TEST(SolveCubic, RepeatedRootsNeverGiveNaN) {
    std::mt19937 rng(73);
    std::uniform_real_distribution<double> root(-50.0, 50.0);
    int threeRoots = 0, oneRoot = 0;
    for (int trial = 0; trial < 2000; ++trial) {
        const double d = std::round(root(rng) * 8) / 8, s = std::round(root(rng) * 8) / 8;
        const std::vector<double> c = FromRoots({d, d, s});
        const std::vector<double> found = Cubic(c);
        for (double x : found) ASSERT_TRUE(std::isfinite(x)) << d << " " << s;
        if (found.size() == 3) {
            ++threeRoots;
            ExpectSameRoots(found, {d, d, s}, 1e-6);
        } else {
            ASSERT_EQ(found.size(), 1u);
            ++oneRoot;
            EXPECT_NEAR(found[0], s, 1e-6 * (1 + std::fabs(s)));
        }
    }
    EXPECT_GT(threeRoots, 0);
    for (int trial = 0; trial < 500; ++trial) {
        const double t = root(rng);
        const std::vector<double> found = Cubic(FromRoots({t, t, t}, 3.0));
        ASSERT_FALSE(found.empty());
        for (double x : found) {
            ASSERT_TRUE(std::isfinite(x)) << t;
            EXPECT_NEAR(x, t, 1e-4 * (1 + std::fabs(t)));  // a triple root is known to ~ eps^(1/3)
        }
    }
}

TEST(SolveQuartic, WorkedCases) {
    ExpectSameRoots(Quartic({1, 0, -5, 0, 4}), {-2, -1, 1, 2}, 1e-15);
    // No odd term in the depressed quartic (q = 0): solved as a quadratic in y^2.
    ExpectSameRoots(Quartic({1, 0, 0, 0, -1}), {-1, 1}, 1e-15);
    ExpectSameRoots(Quartic({1, 0, 3, 0, -4}), {-1, 1}, 1e-15);  // (x^2 - 1)(x^2 + 4)
    ExpectSameRoots(Quartic(FromRoots({-1, 3, 1, 5}, 2)), {-1, 1, 3, 5},
                    1e-14);                                // q = 0 after the shift x = y + 2
    ExpectSameRoots(Quartic({1, 0, 1, 0, 1}), {}, 0);      // no real root
    ExpectSameRoots(Quartic({1, 0, 0, 0, 0}), {0, 0}, 0);  // y^2 = 0 is a double root of the quadratic in y^2
    double roots[4] = {kSentinel, kSentinel, kSentinel, kSentinel};
    const double tiny[5] = {1e-10, 1, 2, 3, 4};
    EXPECT_EQ(SolveQuartic(tiny, roots), 0);
    EXPECT_EQ(roots[0], kSentinel);
}

TEST(SolveQuartic, RootsOfQuarticsBuiltFromThem) {
    std::mt19937 rng(79);
    std::uniform_real_distribution<double> root(-10.0, 10.0), lead(0.5, 4.0);
    int solved = 0;
    for (int trial = 0; trial < 500; ++trial) {
        std::vector<double> r{root(rng), root(rng), root(rng), root(rng)};
        std::vector<double> sorted = r;
        std::sort(sorted.begin(), sorted.end());
        if (std::min({sorted[1] - sorted[0], sorted[2] - sorted[1], sorted[3] - sorted[2]}) < 0.1) continue;
        ExpectSameRoots(Quartic(FromRoots(r, trial % 2 ? lead(rng) : -lead(rng))), r, 1e-8);
        ++solved;
    }
    EXPECT_GT(solved, 300);
    // Two real roots and a complex pair; and two complex pairs.
    for (int trial = 0; trial < 300; ++trial) {
        const double r1 = root(rng), r2 = r1 + 0.2 + std::fabs(root(rng));
        const double p = root(rng), q = p * p / 4 + 0.2 + std::fabs(root(rng));
        ExpectSameRoots(Quartic(TimesQuadratic(FromRoots({r1, r2}, lead(rng)), p, q)), {r1, r2}, 1e-8);
        const double p2 = root(rng), q2 = p2 * p2 / 4 + 0.2 + std::fabs(root(rng));
        ExpectSameRoots(Quartic(TimesQuadratic(TimesQuadratic({1.0}, p, q), p2, q2)), {}, 0);
    }
    // Widely scaled and double roots.
    ExpectSameRoots(Quartic(FromRoots({0.01, 1.0, 10.0, 100.0})), {0.01, 1.0, 10.0, 100.0}, 1e-9);
    ExpectSameRootValues(Quartic(FromRoots({2.0, 2.0, -3.0, 5.0})), {-3.0, 2.0, 5.0}, 1e-7);
    ExpectSameRootValues(Quartic(FromRoots({1.5, 1.5, -1.5, -1.5})), {-1.5, 1.5}, 1e-7);
    ExpectSameRootValues(Quartic(FromRoots({-0.5, -0.5, -0.5, 4.0})), {-0.5, 4.0}, 1e-4);
}

// A double root next to two simple ones: no NaN, every root found is one of the chosen, and the
// simple roots are always among them (the double root itself may come out once, twice, or, when
// rounding turns its factor's discriminant negative, not at all).
TEST(SolveQuartic, DoubleRootsNeverGiveStrayRoots) {
    std::mt19937 rng(89);
    std::uniform_real_distribution<double> root(-10.0, 10.0);
    int doubleFound = 0;
    for (int trial = 0; trial < 500; ++trial) {
        const double d = root(rng), s1 = root(rng), s2 = root(rng);
        if (std::min({std::fabs(d - s1), std::fabs(d - s2), std::fabs(s1 - s2)}) < 0.5) continue;
        const std::vector<double> found = Quartic(FromRoots({d, d, s1, s2}));
        for (double x : found) ASSERT_TRUE(std::isfinite(x));
        auto has = [&](double y) {
            return std::any_of(found.begin(), found.end(),
                               [&](double x) { return std::fabs(x - y) < 1e-6 * (1 + std::fabs(y)); });
        };
        for (double x : found)
            EXPECT_TRUE(std::fabs(x - d) < 1e-6 * (1 + std::fabs(d)) ||
                        std::fabs(x - s1) < 1e-6 * (1 + std::fabs(s1)) ||
                        std::fabs(x - s2) < 1e-6 * (1 + std::fabs(s2)))
                << "stray root " << x;
        EXPECT_TRUE(has(s1) && has(s2)) << "simple roots " << s1 << ", " << s2 << " next to the double " << d;
        doubleFound += has(d);
    }
    EXPECT_GT(doubleFound, 0);
}

// OpenCV's solvePoly (an iterative complex root finder) as a second opinion on quartics with
// random coefficients: our real roots are its roots with a vanishing imaginary part.
TEST(SolveQuartic, AgreesWithOpenCvSolvePoly) {
    std::mt19937 rng(83);
    std::uniform_real_distribution<double> coef(-10.0, 10.0);
    int compared = 0;
    for (int trial = 0; trial < 1000; ++trial) {
        const std::vector<double> c{coef(rng), coef(rng), coef(rng), coef(rng), coef(rng)};
        if (std::fabs(c[0]) < 0.1) continue;
        cv::Mat increasing(1, 5, CV_64F), complexRoots;
        for (int k = 0; k < 5; ++k) increasing.at<double>(0, k) = c[4 - k];
        cv::solvePoly(increasing, complexRoots, 1000);
        std::vector<double> real;
        bool ambiguous = false;
        for (int k = 0; k < complexRoots.rows * complexRoots.cols; ++k) {
            const cv::Vec2d z = complexRoots.at<cv::Vec2d>(k);
            if (std::fabs(z[1]) < 1e-9 * (1 + std::fabs(z[0])))
                real.push_back(z[0]);
            else if (std::fabs(z[1]) < 1e-3)
                ambiguous = true;  // a near-double root: real or not is a matter of rounding
        }
        std::sort(real.begin(), real.end());
        for (size_t k = 1; k < real.size(); ++k)
            if (real[k] - real[k - 1] < 1e-3) ambiguous = true;
        if (ambiguous) continue;
        SCOPED_TRACE(trial);
        ExpectSameRoots(Quartic(c), real, 1e-7);
        ++compared;
    }
    EXPECT_GT(compared, 800);
}

TEST(EvaluatePolynomial, HornerValues) {
    const double c[] = {1, 2, 3};
    EXPECT_EQ(EvaluatePolynomial(2, c, 2.0), 11.0);
    EXPECT_EQ(EvaluatePolynomial(-1, c, 2.0), 0.0);
    EXPECT_EQ(EvaluatePolynomial(0, c, 5.0), 1.0);
    EXPECT_EQ(EvaluatePolynomial(1, c, -0.5), 1.5);
    // The roots found make the polynomial vanish to rounding.
    const std::vector<double> q = FromRoots({-4, -0.5, 1.25, 3}, 1.5);
    for (double x : Quartic(q)) EXPECT_NEAR(EvaluatePolynomial(4, q.data(), x), 0.0, 1e-12);
}

}  // namespace
