// fitlib_circle_parabola_fit_test.cpp - the algebraic circle fit and the parabola fit: exact and
// noisy samples, a gross outlier (ignored by method 1, pulling method 0), the minimum count with
// method 1, argument errors, degenerate point sets, agreement with OpenCV's least squares, and
// allocation failures.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include <opencv2/core.hpp>

#include "fitlib/fitlib.h"
#include "fitlib_test_helpers.h"

namespace {

const double kPi = 3.141592653589793;
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const CircleParam kCircleSentinel = {-7.0, -7.0, -7.0};
const ParabolaCoef kParabolaSentinel = {-7.0, -7.0, -7.0};

// count points on an arc of the circle from angle 0 to arc, with Gaussian noise on each coordinate.
std::vector<double> SampleCircle(double cx, double cy, double r, double arc, int count, double noise,
                                 unsigned seed) {
    std::mt19937 rng(seed);
    std::normal_distribution<double> normal(0.0, 1.0);
    std::vector<double> pts;
    for (int i = 0; i < count; ++i) {
        const double t = arc * i / count;
        pts.push_back(cx + r * std::cos(t) + noise * normal(rng));
        pts.push_back(cy + r * std::sin(t) + noise * normal(rng));
    }
    return pts;
}

std::vector<double> SampleParabola(double a, double b, double c, double x0, double dx, int count,
                                   double noise, unsigned seed) {
    std::mt19937 rng(seed);
    std::normal_distribution<double> normal(0.0, 1.0);
    std::vector<double> pts;
    for (int i = 0; i < count; ++i) {
        const double x = x0 + dx * i;
        pts.push_back(x);
        pts.push_back(a * x * x + b * x + c + noise * normal(rng));
    }
    return pts;
}

void ExpectCircleUntouched(const CircleParam &out) {
    EXPECT_EQ(out.cx, kCircleSentinel.cx);
    EXPECT_EQ(out.cy, kCircleSentinel.cy);
    EXPECT_EQ(out.r, kCircleSentinel.r);
}

void ExpectParabolaUntouched(const ParabolaCoef &out) {
    EXPECT_EQ(out.a, kParabolaSentinel.a);
    EXPECT_EQ(out.b, kParabolaSentinel.b);
    EXPECT_EQ(out.c, kParabolaSentinel.c);
}

TEST(FitCircle2D, RecoversSampledCircles) {
    struct Case {
        const char *name;
        double cx, cy, r, arc, noise;
        int count;
        double tol;
    };
    const Case cases[] = {
        {"unit circle, exact", 0, 0, 1, 2 * kPi, 0, 8, 1e-12},
        {"far off centre, exact", 1e4, -3e3, 2, 2 * kPi, 0, 50, 1e-8},
        {"quarter arc, exact", 5, -2, 30, kPi / 2, 0, 12, 1e-10},
        {"noisy full circle", 5, 5, 10, 2 * kPi, 0.01, 400, 5e-3},
        {"noisy half arc", -3, 8, 4, kPi, 0.005, 200, 5e-3},
    };
    for (const Case &c : cases) {
        for (unsigned method : {0u, 1u}) {
            SCOPED_TRACE(std::string(c.name) + (method ? ", robust" : ", least squares"));
            const std::vector<double> pts = SampleCircle(c.cx, c.cy, c.r, c.arc, c.count, c.noise, 42);
            CircleParam out;
            ASSERT_EQ(FitCircle2D(c.count, pts.data(), method, 2.5, &out), FITLIB_OK);
            EXPECT_NEAR(out.cx, c.cx, c.tol);
            EXPECT_NEAR(out.cy, c.cy, c.tol);
            EXPECT_NEAR(out.r, c.r, c.tol);
        }
    }
}

// The reweighting starts from the plain fit; an outlier so far out that the plain circle runs
// through it would capture that start, and the passes would settle on it. This one lies 6.7
// outside the circle: gross against the exact samples, yet below that limit.
TEST(FitCircle2D, GrossOutlierIsIgnoredOnlyByTheRobustMethod) {
    std::vector<double> pts = SampleCircle(2, 3, 5, 2 * kPi, 24, 0.0, 1);
    pts.push_back(12.0);
    pts.push_back(-3.0);
    const int count = (int)pts.size() / 2;
    CircleParam plain, robust;
    ASSERT_EQ(FitCircle2D(count, pts.data(), 0, 0.0, &plain), FITLIB_OK);
    ASSERT_EQ(FitCircle2D(count, pts.data(), 1, 2.5, &robust), FITLIB_OK);
    EXPECT_GT(std::hypot(plain.cx - 2, plain.cy - 3), 0.5) << "the outlier should pull the plain fit";
    EXPECT_NEAR(robust.cx, 2.0, 1e-8);
    EXPECT_NEAR(robust.cy, 3.0, 1e-8);
    EXPECT_NEAR(robust.r, 5.0, 1e-8);
}

TEST(FitCircle2D, PlainFitAgreesWithOpenCvOnTheAlgebraicSystem) {
    // Method 0 minimises the algebraic residuals x^2 + y^2 - A x - B y - C. A shift of the
    // points leaves those residuals as they are and a scaling multiplies them all by one factor,
    // so the fit in the normalised frame is the SVD solve of the same system in the caller's
    // coordinates.
    const int count = 80;
    const std::vector<double> pts = SampleCircle(30, -12, 7, 1.5 * kPi, count, 0.3, 13);
    cv::Mat A(count, 3, CV_64F), B(count, 1, CV_64F), X;
    for (int i = 0; i < count; ++i) {
        const double x = pts[2 * i], y = pts[2 * i + 1];
        A.at<double>(i, 0) = x;
        A.at<double>(i, 1) = y;
        A.at<double>(i, 2) = 1.0;
        B.at<double>(i) = x * x + y * y;
    }
    ASSERT_TRUE(cv::solve(A, B, X, cv::DECOMP_SVD));
    const double cx = X.at<double>(0) / 2, cy = X.at<double>(1) / 2;
    CircleParam out;
    ASSERT_EQ(FitCircle2D(count, pts.data(), 0, 0.0, &out), FITLIB_OK);
    EXPECT_NEAR(out.cx, cx, 1e-9);
    EXPECT_NEAR(out.cy, cy, 1e-9);
    EXPECT_NEAR(out.r, std::sqrt(X.at<double>(2) + cx * cx + cy * cy), 1e-9);
}

TEST(FitCircleAndParabola, FirstWeightingThatSettlesReturnsThePlainFit) {
    // With a huge cut-off every weight stays within 2 % of 1: the reweighting solver stops at its
    // first pass without a correction, and both methods give the same bits.
    const std::vector<double> circle = SampleCircle(1, -1, 4, 2 * kPi, 30, 0.1, 17);
    CircleParam plainCircle, robustCircle;
    ASSERT_EQ(FitCircle2D(30, circle.data(), 0, 0.0, &plainCircle), FITLIB_OK);
    ASSERT_EQ(FitCircle2D(30, circle.data(), 1, 1e4, &robustCircle), FITLIB_OK);
    EXPECT_EQ(plainCircle.cx, robustCircle.cx);
    EXPECT_EQ(plainCircle.cy, robustCircle.cy);
    EXPECT_EQ(plainCircle.r, robustCircle.r);
    const std::vector<double> parabola = SampleParabola(0.5, 1, -2, -3, 0.2, 30, 0.1, 19);
    ParabolaCoef plainParabola, robustParabola;
    ASSERT_EQ(FitParabola2D(30, parabola.data(), 0, 0.0, &plainParabola), FITLIB_OK);
    ASSERT_EQ(FitParabola2D(30, parabola.data(), 1, 1e4, &robustParabola), FITLIB_OK);
    EXPECT_EQ(plainParabola.a, robustParabola.a);
    EXPECT_EQ(plainParabola.b, robustParabola.b);
    EXPECT_EQ(plainParabola.c, robustParabola.c);
    // A realistic cut-off does move the noisy fit.
    ASSERT_EQ(FitCircle2D(30, circle.data(), 1, 2.5, &robustCircle), FITLIB_OK);
    EXPECT_NE(plainCircle.r, robustCircle.r);
}

TEST(FitCircle2D, MinimumCountSkipsTheRobustPass) {
    // Three points determine the circle (centre (1, 1), radius 5). With the minimum count a NaN
    // tuning (which passes the check) is never used; one point more and the robust pass runs,
    // where a NaN cut-off rejects every point.
    const std::vector<double> three = {4, 5, -4, 1, 1, -4};
    CircleParam plain, robust;
    ASSERT_EQ(FitCircle2D(3, three.data(), 0, 0.0, &plain), FITLIB_OK);
    ASSERT_EQ(FitCircle2D(3, three.data(), 1, kNaN, &robust), FITLIB_OK);
    EXPECT_NEAR(plain.cx, 1.0, 1e-12);
    EXPECT_NEAR(plain.cy, 1.0, 1e-12);
    EXPECT_NEAR(plain.r, 5.0, 1e-12);
    EXPECT_EQ(robust.cx, plain.cx);
    EXPECT_EQ(robust.cy, plain.cy);
    EXPECT_EQ(robust.r, plain.r);

    std::vector<double> four = three;
    four.insert(four.end(), {6, 1});
    CircleParam out = kCircleSentinel;
    EXPECT_EQ(FitCircle2D(4, four.data(), 1, kNaN, &out), FITLIB_WEIGHTS_FAILED);
    ExpectCircleUntouched(out);
}

// The argument checks common to the two fits: each call must return -2, allocate nothing and
// leave the output alone.
struct ArgumentCase {
    const char *name;
    int count;
    bool nullPoints, nullOut;
    unsigned method;
    double tuning;
};
const ArgumentCase kArgumentCases[] = {
    {"null points", 5, true, false, 0, 1.0},           {"null output", 5, false, true, 0, 1.0},
    {"two points", 2, false, false, 0, 1.0},           {"no points", 0, false, false, 1, 1.0},
    {"negative count", -4, false, false, 0, 1.0},      {"method 2", 5, false, false, 2, 1.0},
    {"method -1", 5, false, false, (unsigned)-1, 1.0}, {"robust, tuning 0", 5, false, false, 1, 0.0},
    {"robust, tuning -1", 5, false, false, 1, -1.0},
};

TEST(FitCircle2D, RejectsBadArgumentsWithoutWork) {
    const std::vector<double> pts = SampleCircle(0, 0, 1, 2 * kPi, 5, 0, 1);
    for (const ArgumentCase &c : kArgumentCases) {
        SCOPED_TRACE(c.name);
        CircleParam out = kCircleSentinel;
        EXPECT_EQ(CountAllocations([&] {
                      EXPECT_EQ(FitCircle2D(c.count, c.nullPoints ? nullptr : pts.data(), c.method, c.tuning,
                                            c.nullOut ? nullptr : &out),
                                FITLIB_BAD_ARGUMENT);
                  }),
                  0);
        ExpectCircleUntouched(out);
    }
    CircleParam out;
    EXPECT_EQ(FitCircle2D(5, pts.data(), 0, -1.0, &out), FITLIB_OK) << "method 0 ignores the tuning";
}

TEST(FitCircle2D, DegeneratePointSetsAreRejected) {
    struct Case {
        const char *name;
        std::vector<double> pts;
    };
    const Case cases[] = {
        {"three collinear points", {0, 0, 1, 1, 2, 2}},
        {"five collinear points far out", {1000, 7, 1001, 9, 1002, 11, 1003, 13, 1004, 15}},
        {"all points equal", {3, 4, 3, 4, 3, 4, 3, 4}},
    };
    for (const Case &c : cases) {
        for (unsigned method : {0u, 1u}) {
            SCOPED_TRACE(std::string(c.name) + (method ? ", robust" : ", least squares"));
            CircleParam out = kCircleSentinel;
            EXPECT_EQ(FitCircle2D((int)c.pts.size() / 2, c.pts.data(), method, 2.5, &out),
                      FITLIB_BAD_ARGUMENT);
            ExpectCircleUntouched(out);
        }
    }
}

TEST(FitParabola2D, RecoversSampledParabolas) {
    struct Case {
        const char *name;
        double a, b, c, x0, dx, noise;
        int count;
        double tolA, tolB, tolC;
    };
    const Case cases[] = {
        {"exact, centred", 2, -3, 1, -2, 0.5, 0, 9, 1e-11, 1e-11, 1e-11},
        {"exact, far from the origin", 1e-3, 0.5, -20, 1000, 1, 0, 30, 1e-12, 1e-8, 1e-5},
        {"exact, steep", -50, 10, 3, -0.1, 0.01, 0, 21, 1e-8, 1e-9, 1e-10},
        {"noisy", 0.5, -1, 2, -5, 0.1, 0.01, 101, 1e-3, 1e-3, 3e-3},
    };
    for (const Case &c : cases) {
        for (unsigned method : {0u, 1u}) {
            SCOPED_TRACE(std::string(c.name) + (method ? ", robust" : ", least squares"));
            const std::vector<double> pts = SampleParabola(c.a, c.b, c.c, c.x0, c.dx, c.count, c.noise, 7);
            ParabolaCoef out;
            ASSERT_EQ(FitParabola2D(c.count, pts.data(), method, 2.5, &out), FITLIB_OK);
            EXPECT_NEAR(out.a, c.a, c.tolA);
            EXPECT_NEAR(out.b, c.b, c.tolB);
            EXPECT_NEAR(out.c, c.c, c.tolC);
        }
    }
}

TEST(FitParabola2D, PlainFitAgreesWithOpenCvLeastSquares) {
    // Method 0 minimises the vertical squared errors, the same problem as the SVD solve of the
    // design (x^2, x, 1) in the caller's coordinates.
    const int count = 60;
    const std::vector<double> pts = SampleParabola(0.3, -2, 5, 10, 0.25, count, 0.2, 11);
    cv::Mat A(count, 3, CV_64F), B(count, 1, CV_64F), X;
    for (int i = 0; i < count; ++i) {
        const double x = pts[2 * i];
        A.at<double>(i, 0) = x * x;
        A.at<double>(i, 1) = x;
        A.at<double>(i, 2) = 1.0;
        B.at<double>(i) = pts[2 * i + 1];
    }
    ASSERT_TRUE(cv::solve(A, B, X, cv::DECOMP_SVD));
    ParabolaCoef out;
    ASSERT_EQ(FitParabola2D(count, pts.data(), 0, 0.0, &out), FITLIB_OK);
    EXPECT_NEAR(out.a, X.at<double>(0), 1e-9);
    EXPECT_NEAR(out.b, X.at<double>(1), 1e-8);
    EXPECT_NEAR(out.c, X.at<double>(2), 1e-7);
}

TEST(FitParabola2D, GrossOutlierIsIgnoredOnlyByTheRobustMethod) {
    std::vector<double> pts = SampleParabola(1, -2, 3, -4, 0.4, 21, 0.0, 1);
    pts[2 * 10 + 1] += 80.0;
    ParabolaCoef plain, robust;
    ASSERT_EQ(FitParabola2D(21, pts.data(), 0, 0.0, &plain), FITLIB_OK);
    ASSERT_EQ(FitParabola2D(21, pts.data(), 1, 2.5, &robust), FITLIB_OK);
    EXPECT_GT(std::fabs(plain.c - 3.0), 1.0) << "the outlier should pull the plain fit";
    EXPECT_NEAR(robust.a, 1.0, 1e-9);
    EXPECT_NEAR(robust.b, -2.0, 1e-9);
    EXPECT_NEAR(robust.c, 3.0, 1e-9);
}

TEST(FitParabola2D, MinimumCountSkipsTheRobustPass) {
    // y = x^2 - 1 through (-1, 0), (0, -1), (2, 3).
    const std::vector<double> three = {-1, 0, 0, -1, 2, 3};
    ParabolaCoef plain, robust;
    ASSERT_EQ(FitParabola2D(3, three.data(), 0, 0.0, &plain), FITLIB_OK);
    ASSERT_EQ(FitParabola2D(3, three.data(), 1, kNaN, &robust), FITLIB_OK);
    EXPECT_NEAR(plain.a, 1.0, 1e-12);
    EXPECT_NEAR(plain.b, 0.0, 1e-12);
    EXPECT_NEAR(plain.c, -1.0, 1e-12);
    EXPECT_EQ(robust.a, plain.a);
    EXPECT_EQ(robust.b, plain.b);
    EXPECT_EQ(robust.c, plain.c);

    std::vector<double> four = three;
    four.insert(four.end(), {1, 0});
    ParabolaCoef out = kParabolaSentinel;
    EXPECT_EQ(FitParabola2D(4, four.data(), 1, kNaN, &out), FITLIB_WEIGHTS_FAILED);
    ExpectParabolaUntouched(out);
}

TEST(FitParabola2D, RejectsBadArgumentsWithoutWork) {
    const std::vector<double> pts = SampleParabola(1, 0, 0, -2, 1, 5, 0, 1);
    for (const ArgumentCase &c : kArgumentCases) {
        SCOPED_TRACE(c.name);
        ParabolaCoef out = kParabolaSentinel;
        EXPECT_EQ(CountAllocations([&] {
                      EXPECT_EQ(FitParabola2D(c.count, c.nullPoints ? nullptr : pts.data(), c.method,
                                              c.tuning, c.nullOut ? nullptr : &out),
                                FITLIB_BAD_ARGUMENT);
                  }),
                  0);
        ExpectParabolaUntouched(out);
    }
}

TEST(FitParabola2D, TooFewDistinctAbscissaeAreRejected) {
    struct Case {
        const char *name;
        std::vector<double> pts;
    };
    const Case cases[] = {
        {"one abscissa", {2, 0, 2, 1, 2, 5, 2, 7}},
        {"two abscissae", {0, 0, 1, 1, 0, 2, 1, 3, 0, 4}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ParabolaCoef out = kParabolaSentinel;
        EXPECT_EQ(FitParabola2D((int)c.pts.size() / 2, c.pts.data(), 0, 0.0, &out), FITLIB_BAD_ARGUMENT);
        ExpectParabolaUntouched(out);
    }
}

// The fits' own allocations and those of the plain QR solve fail with FITLIB_NO_MEMORY; in the
// robust step the reweighting solver reports its own allocations as FITLIB_NO_MEMORY and those of
// its weighting and inner solve as FITLIB_WEIGHTS_FAILED, which the fit passes on. The output is
// never written on failure.
void SweepFit(const std::function<int(unsigned)> &fit, const std::function<void()> &untouched) {
    const long plainAllocations = CountAllocations([&] { EXPECT_EQ(fit(0), FITLIB_OK); });
    {
        SCOPED_TRACE("least squares");
        EXPECT_EQ(SweepAllocationFailuresExpecting([&] { return fit(0); },
                                                   [](long) { return FITLIB_NO_MEMORY; }, untouched),
                  plainAllocations);
    }
    {
        SCOPED_TRACE("robust");
        const long robustOwn = 5;
        const long allocations = SweepAllocationFailuresExpecting(
            [&] { return fit(1); },
            [&](long k) {
                return k <= plainAllocations + robustOwn ? FITLIB_NO_MEMORY : FITLIB_WEIGHTS_FAILED;
            },
            untouched);
        EXPECT_GT(allocations, plainAllocations + robustOwn);
    }
}

TEST(FitCircle2D, AllocationFailures) {
    std::vector<double> pts = SampleCircle(1, 2, 3, 2 * kPi, 16, 0.0, 3);
    pts[5] += 2.0;
    CircleParam out;
    SweepFit(
        [&](unsigned method) {
            out = kCircleSentinel;
            return FitCircle2D(16, pts.data(), method, 2.5, &out);
        },
        [&] { ExpectCircleUntouched(out); });
}

TEST(FitParabola2D, AllocationFailures) {
    std::vector<double> pts = SampleParabola(1, 2, 3, -3, 0.5, 13, 0.0, 3);
    pts[7] += 4.0;
    ParabolaCoef out;
    SweepFit(
        [&](unsigned method) {
            out = kParabolaSentinel;
            return FitParabola2D(13, pts.data(), method, 2.5, &out);
        },
        [&] { ExpectParabolaUntouched(out); });
}

}  // namespace
