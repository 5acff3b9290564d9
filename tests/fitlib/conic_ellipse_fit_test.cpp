// fitlib_conic_ellipse_fit_test.cpp - the conic and ellipse fits on points sampled from known
// ellipses (rotated, off-centre, elongated, a circle), exact, with seeded noise and with
// outliers; OpenCV's direct ellipse fit as a second method; hyperbolas, argument checks, the
// weighted solvers, and allocation failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include <eigen3/Eigen/Dense>
#include <opencv2/imgproc.hpp>

#include "fitlib/fitlib.h"
#include "support/alloc_sweep.h"

namespace {

struct Ellipse {
    double cx, cy, a, b, theta;
};

// count points of the ellipse over the arc [start, start + span), with Gaussian noise of the
// given standard deviation on each coordinate.
std::vector<double> SampleEllipse(const Ellipse &e, int count, double noise, unsigned seed,
                                  double start = 0.0, double span = 2 * M_PI) {
    std::mt19937 rng(seed);
    std::normal_distribution<double> gauss(0.0, noise > 0 ? noise : 1.0);
    std::vector<double> pts;
    for (int i = 0; i < count; ++i) {
        const double t = start + span * i / count;
        const double u = e.a * std::cos(t), v = e.b * std::sin(t);
        double x = e.cx + u * std::cos(e.theta) - v * std::sin(e.theta);
        double y = e.cy + u * std::sin(e.theta) + v * std::cos(e.theta);
        if (noise > 0) {
            x += gauss(rng);
            y += gauss(rng);
        }
        pts.push_back(x);
        pts.push_back(y);
    }
    return pts;
}

// The ellipse's conic, scaled to unit norm with a > 0.
std::vector<double> EllipseConic(const Ellipse &e) {
    const double c = std::cos(e.theta), s = std::sin(e.theta);
    const double ia = 1 / (e.a * e.a), ib = 1 / (e.b * e.b);
    const double A = c * c * ia + s * s * ib, B = 2 * c * s * (ia - ib), C = s * s * ia + c * c * ib;
    std::vector<double> q = {A,
                             B,
                             C,
                             -2 * A * e.cx - B * e.cy,
                             -B * e.cx - 2 * C * e.cy,
                             A * e.cx * e.cx + B * e.cx * e.cy + C * e.cy * e.cy - 1};
    double n = 0;
    for (double v : q) n += v * v;
    for (double &v : q) v /= std::sqrt(n);
    return q;
}

std::vector<double> AsVector(const ConicCoef &q) {
    return {q.a, q.b, q.c, q.d, q.e, q.f};
}

// Largest coefficient difference after matching the sign of the fitted conic to the reference.
double ConicDistance(const ConicCoef &fitted, const std::vector<double> &reference) {
    std::vector<double> f = AsVector(fitted);
    double dot = 0;
    for (int k = 0; k < 6; ++k) dot += f[k] * reference[k];
    const double sign = dot < 0 ? -1 : 1;
    double worst = 0;
    for (int k = 0; k < 6; ++k) worst = std::max(worst, std::fabs(sign * f[k] - reference[k]));
    return worst;
}

double Norm(const ConicCoef &q) {
    double n = 0;
    for (double v : AsVector(q)) n += v * v;
    return std::sqrt(n);
}

// Difference of two axis angles, which are defined modulo pi.
double AngleGap(double a, double b) {
    double d = std::fmod(std::fabs(a - b), M_PI);
    return std::min(d, M_PI - d);
}

struct Case {
    const char *name;
    Ellipse e;
    int count;
    double noise;
    double span;
    double tol;  // on centre and semi-axes, relative to the major semi-axis
};

const Case kCases[] = {
    {"rotated 30 degrees, 3 by 1", {0, 0, 3, 1, M_PI / 6}, 40, 0, 2 * M_PI, 1e-9},
    {"off centre", {1000, -500, 20, 10, -0.4}, 60, 0, 2 * M_PI, 1e-8},
    {"elongated", {5, 5, 50, 1, 1.2}, 200, 0, 2 * M_PI, 1e-7},
    {"circle of radius 2 about (1, 1)", {1, 1, 2, 2, 0}, 30, 0, 2 * M_PI, 1e-9},
    {"five points", {2, -3, 4, 2.5, 0.7}, 5, 0, 2 * M_PI, 1e-8},
    {"half arc", {0, 0, 6, 2, 0.3}, 50, 0, M_PI, 1e-8},
    {"noisy", {10, 20, 8, 5, 0.9}, 400, 0.01, 2 * M_PI, 5e-3},
    {"noisy circle", {-3, 4, 5, 5, 0}, 400, 0.02, 2 * M_PI, 5e-3},
};

TEST(EllipseFits, RecoverSampledEllipses) {
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.name);
        const std::vector<double> pts = SampleEllipse(c.e, c.count, c.noise, 11, 0.1, c.span);
        const std::vector<double> truth = EllipseConic(c.e);
        const bool exact = c.noise == 0;
        const double conicTol = exact ? 1e-7 : 2e-2;

        ConicCoef conic, ellipseConic;
        ASSERT_EQ(FitConic2D(c.count, pts.data(), 0, 0.0, &conic), FITLIB_OK);
        EXPECT_NEAR(Norm(conic), 1.0, 1e-12);
        if (exact) {
            EXPECT_LT(ConicDistance(conic, truth), conicTol);
        }
        ASSERT_EQ(FitEllipseConic2D(c.count, pts.data(), 0, 0.0, &ellipseConic), FITLIB_OK);
        EXPECT_NEAR(Norm(ellipseConic), 1.0, 1e-12);
        EXPECT_LT(ConicDistance(ellipseConic, truth), conicTol);
        EXPECT_GT(4 * ellipseConic.a * ellipseConic.c - ellipseConic.b * ellipseConic.b, 0);

        EllipseParam p;
        ASSERT_EQ(FitEllipse2D(c.count, pts.data(), 0, 0.0, &p), FITLIB_OK);
        const double tol = c.tol * c.e.a;
        EXPECT_NEAR(p.cx, c.e.cx, tol);
        EXPECT_NEAR(p.cy, c.e.cy, tol);
        EXPECT_NEAR(p.semiMajor, c.e.a, tol);
        EXPECT_NEAR(p.semiMinor, c.e.b, tol);
        EXPECT_GE(p.semiMajor, p.semiMinor);
        EXPECT_GE(p.angle, -M_PI / 2);
        EXPECT_LE(p.angle, M_PI / 2);
        if (c.e.a != c.e.b) {
            EXPECT_LT(AngleGap(p.angle, c.e.theta), exact ? 1e-7 : 1e-2);
        }
    }
}

// The worked example: rotated by 30 degrees with semi-axes 3 and 1 gives exactly that angle.
TEST(EllipseFits, ThirtyDegreeAngle) {
    const std::vector<double> pts = SampleEllipse({0, 0, 3, 1, M_PI / 6}, 12, 0, 1);
    EllipseParam p;
    ASSERT_EQ(FitEllipse2D(12, pts.data(), 0, 0.0, &p), FITLIB_OK);
    EXPECT_NEAR(p.angle, M_PI / 6, 1e-10);
    EXPECT_NEAR(p.semiMajor, 3.0, 1e-10);
    EXPECT_NEAR(p.semiMinor, 1.0, 1e-10);
}

// OpenCV's direct ellipse fit (float points) as a second method on noise-free samples, part arcs
// included.
TEST(EllipseFits, AgreeWithOpenCvFitEllipseDirect) {
    const Ellipse ellipses[] = {{320, 240, 120, 60, 0.5}, {50, 80, 30, 29, -1.1}, {-40, 10, 70, 15, 2.8}};
    for (const Ellipse &e : ellipses) {
        SCOPED_TRACE(::testing::Message() << "ellipse " << e.a << " x " << e.b);
        const std::vector<double> pts = SampleEllipse(e, 300, 0, 3, 0.2, 1.6 * M_PI);
        std::vector<cv::Point2f> cvPts;
        for (size_t i = 0; i < pts.size(); i += 2) cvPts.emplace_back((float)pts[i], (float)pts[i + 1]);
        const cv::RotatedRect ref = cv::fitEllipseDirect(cvPts);
        const double refMajor = std::max(ref.size.width, ref.size.height) / 2.0;
        const double refMinor = std::min(ref.size.width, ref.size.height) / 2.0;

        EllipseParam p;
        ASSERT_EQ(FitEllipse2D(300, pts.data(), 0, 0.0, &p), FITLIB_OK);
        const double tol = 1e-4 * e.a;  // OpenCV works on float coordinates
        EXPECT_NEAR(p.cx, ref.center.x, tol);
        EXPECT_NEAR(p.cy, ref.center.y, tol);
        EXPECT_NEAR(p.semiMajor, refMajor, tol);
        EXPECT_NEAR(p.semiMinor, refMinor, tol);
    }
}

// Reference direct fit by a second method: the generalised eigenproblem S a = lambda C a solved
// with Eigen's general eigen solver on S^-1 C, on points centred and scaled here (the direct fit
// is invariant under similarities), then carried back to the caller's frame.
std::vector<double> ReferenceDirectFit(const std::vector<double> &pts) {
    const int n = (int)pts.size() / 2;
    double mx = 0, my = 0;
    for (int i = 0; i < n; ++i) {
        mx += pts[2 * i];
        my += pts[2 * i + 1];
    }
    mx /= n;
    my /= n;
    double spread = 0;
    for (int i = 0; i < n; ++i) spread += std::hypot(pts[2 * i] - mx, pts[2 * i + 1] - my);
    const double s = n / spread;
    Eigen::Matrix<double, 6, 6> S = Eigen::Matrix<double, 6, 6>::Zero(),
                                C = Eigen::Matrix<double, 6, 6>::Zero();
    for (int i = 0; i < n; ++i) {
        const double x = (pts[2 * i] - mx) * s, y = (pts[2 * i + 1] - my) * s;
        Eigen::Matrix<double, 6, 1> phi;
        phi << x * x, x * y, y * y, x, y, 1;
        S += phi * phi.transpose();
    }
    C(0, 2) = C(2, 0) = 2;
    C(1, 1) = -1;
    // S^-1 C a = (a^T C a / a^T S a) a: the ellipse has the one clearly positive eigenvalue.
    Eigen::EigenSolver<Eigen::Matrix<double, 6, 6>> solver(S.inverse() * C);
    int best = 0;
    for (int k = 1; k < 6; ++k)
        if (solver.eigenvalues()(k).real() > solver.eigenvalues()(best).real()) best = k;
    const Eigen::Matrix<double, 6, 1> a = solver.eigenvectors().col(best).real();
    Eigen::Matrix3d Q, T;
    Q << a(0), a(1) / 2, a(3) / 2, a(1) / 2, a(2), a(4) / 2, a(3) / 2, a(4) / 2, a(5);
    T << s, 0, -s * mx, 0, s, -s * my, 0, 0, 1;
    const Eigen::Matrix3d R = T.transpose() * Q * T;
    std::vector<double> q = {R(0, 0), 2 * R(0, 1), R(1, 1), 2 * R(0, 2), 2 * R(1, 2), R(2, 2)};
    double norm = 0;
    for (double v : q) norm += v * v;
    for (double &v : q) v /= std::sqrt(norm);
    return q;
}

TEST(EllipseFits, DirectFitMatchesGeneralisedEigenReference) {
    const Ellipse ellipses[] = {{320, 240, 120, 60, 0.5}, {50, 80, 30, 29, -1.1}, {-40, 10, 70, 15, 2.8}};
    for (const Ellipse &e : ellipses) {
        for (double noise : {0.5, 3.0}) {
            SCOPED_TRACE(::testing::Message() << "ellipse " << e.a << " x " << e.b << ", noise " << noise);
            const std::vector<double> pts = SampleEllipse(e, 300, noise, 3, 0.2, 1.6 * M_PI);
            ConicCoef q;
            ASSERT_EQ(FitEllipseConic2D(300, pts.data(), 0, 0.0, &q), FITLIB_OK);
            EXPECT_LT(ConicDistance(q, ReferenceDirectFit(pts)), 1e-9);
        }
    }
}

// Gross errors near the curve (points pushed 30 to 60 percent outwards): the plain fits are
// pulled away, the robust fits recover the ellipse.
TEST(EllipseFits, RobustMethodRejectsOutliers) {
    const Ellipse e = {4, -2, 10, 6, 0.6};
    std::vector<double> pts = SampleEllipse(e, 200, 0.01, 21);
    std::mt19937 rng(22);
    std::uniform_real_distribution<double> push(1.3, 1.6);
    for (int i = 0; i < 200; i += 8) {
        const double f = push(rng);
        pts[2 * i] = e.cx + f * (pts[2 * i] - e.cx);
        pts[2 * i + 1] = e.cy + f * (pts[2 * i + 1] - e.cy);
    }
    const int count = (int)pts.size() / 2;

    EllipseParam plain, robust;
    ASSERT_EQ(FitEllipse2D(count, pts.data(), 0, 0.0, &plain), FITLIB_OK);
    ASSERT_EQ(FitEllipse2D(count, pts.data(), 1, 2.5, &robust), FITLIB_OK);
    EXPECT_GT(std::fabs(plain.semiMajor - e.a) + std::fabs(plain.semiMinor - e.b), 0.3);
    EXPECT_NEAR(robust.cx, e.cx, 0.02);
    EXPECT_NEAR(robust.cy, e.cy, 0.02);
    EXPECT_NEAR(robust.semiMajor, e.a, 0.02);
    EXPECT_NEAR(robust.semiMinor, e.b, 0.02);
    EXPECT_LT(AngleGap(robust.angle, e.theta), 0.01);

    ConicCoef conic, ellipseConic;
    ASSERT_EQ(FitConic2D(count, pts.data(), 0, 0.0, &conic), FITLIB_OK);
    EXPECT_GT(ConicDistance(conic, EllipseConic(e)), 1e-2) << "plain";
    ASSERT_EQ(FitConic2D(count, pts.data(), 1, 2.5, &conic), FITLIB_OK);
    ASSERT_EQ(FitEllipseConic2D(count, pts.data(), 1, 2.5, &ellipseConic), FITLIB_OK);
    EXPECT_LT(ConicDistance(conic, EllipseConic(e)), 1e-3) << "robust";
    EXPECT_LT(ConicDistance(ellipseConic, EllipseConic(e)), 1e-3);
}

// x^2 / 4 - y^2 = 1: the general fit finds the hyperbola, the ellipse fits never return one.
TEST(EllipseFits, HyperbolaGivesEllipseOrConstraintFailure) {
    for (double noise : {0.0, 0.01, 0.1}) {
        SCOPED_TRACE(noise);
        std::mt19937 rng(9);
        std::normal_distribution<double> gauss(0.0, 1.0);
        std::vector<double> pts;
        for (int i = 0; i < 60; ++i) {
            const double t = -1.5 + 3.0 * i / 59;
            const double branch = (i % 2 == 0) ? 1 : -1;
            pts.push_back(branch * 2 * std::cosh(t) + noise * gauss(rng));
            pts.push_back(std::sinh(t) + noise * gauss(rng));
        }
        ConicCoef conic;
        ASSERT_EQ(FitConic2D(60, pts.data(), 0, 0.0, &conic), FITLIB_OK);
        EXPECT_LT(4 * conic.a * conic.c - conic.b * conic.b, 0);
        if (noise == 0) {
            const double norm = std::sqrt(1 / 16.0 + 1 + 1);
            EXPECT_LT(ConicDistance(conic, {0.25 / norm, 0, -1 / norm, 0, 0, -1 / norm}), 1e-9);
        }

        ConicCoef sentinel = {7, 7, 7, 7, 7, 7}, ellipse = sentinel;
        const int status = FitEllipseConic2D(60, pts.data(), 0, 0.0, &ellipse);
        ASSERT_TRUE(status == FITLIB_OK || status == FITLIB_ELLIPSE_CONSTRAINT) << status;
        if (status == FITLIB_OK)
            EXPECT_GT(4 * ellipse.a * ellipse.c - ellipse.b * ellipse.b, 0);
        else
            EXPECT_EQ(AsVector(ellipse), AsVector(sentinel));
        // Exact hyperbola points make the scatter singular; its null space holds no ellipse.
        if (noise == 0) {
            EXPECT_EQ(status, FITLIB_ELLIPSE_CONSTRAINT);
        }
    }
}

// Exact points of the parabola y = x^2 (symmetric in x) make a null space whose conic has
// 4 a c - b^2 of zero or rounding size: the ellipse fits refuse it or give a finite ellipse,
// never an infinite or NaN conic.
TEST(EllipseFits, ParabolaIsNotScaledByAZeroDiscriminant) {
    std::vector<double> pts;
    for (int i = -5; i <= 5; ++i) {
        pts.push_back(0.5 * i);
        pts.push_back(0.25 * i * i);
    }
    ConicCoef q = {7, 7, 7, 7, 7, 7};
    const int status = FitEllipseConic2D(11, pts.data(), 0, 0.0, &q);
    ASSERT_TRUE(status == FITLIB_OK || status == FITLIB_ELLIPSE_CONSTRAINT) << status;
    if (status == FITLIB_OK) {
        for (double v : AsVector(q)) EXPECT_TRUE(std::isfinite(v));
        EXPECT_GT(4 * q.a * q.c - q.b * q.b, 0);
    }
    std::vector<double> weights(11, 1.0), normalised(22);
    double centre[2], scale;
    NormalizePoints(2, 11, pts.data(), normalised.data(), centre, &scale);
    ConicCoef raw = {7, 7, 7, 7, 7, 7};
    const int rawStatus = SolveEllipseConicWeighted(11, weights.data(), normalised.data(), &raw);
    ASSERT_TRUE(rawStatus == FITLIB_OK || rawStatus == FITLIB_ELLIPSE_CONSTRAINT) << rawStatus;
    for (double v : AsVector(raw)) EXPECT_TRUE(std::isfinite(v));
}

// Collinear points: the null space of the scatter holds only line pairs and the like. On the line
// x = 3 the normalised x is exactly 0, so candidates such as x^2 = 0 have 4 a c - b^2 exactly 0;
// they are refused rather than divided by that zero.
TEST(EllipseFits, CollinearPointsHaveNoEllipse) {
    std::vector<double> vertical, slanted;
    for (int i = 0; i < 7; ++i) {
        vertical.insert(vertical.end(), {3.0, 0.5 * i - 1});
        slanted.insert(slanted.end(), {0.3 * i, 0.6 * i + 1});
    }
    for (const std::vector<double> *pts : {&vertical, &slanted}) {
        ConicCoef q = {7, 7, 7, 7, 7, 7};
        EllipseParam e = {7, 7, 7, 7, 7};
        EXPECT_EQ(FitEllipseConic2D(7, pts->data(), 0, 0.0, &q), FITLIB_ELLIPSE_CONSTRAINT);
        EXPECT_EQ(FitEllipse2D(7, pts->data(), 0, 0.0, &e), FITLIB_ELLIPSE_CONSTRAINT);
        EXPECT_EQ(AsVector(q), std::vector<double>(6, 7.0));
        EXPECT_EQ(e.semiMajor, 7.0);
    }
    std::vector<double> onAxis;  // already normalised: x exactly 0
    for (int i = 0; i < 6; ++i) onAxis.insert(onAxis.end(), {0.0, 0.4 * i - 1});
    const std::vector<double> weights(6, 1.0);
    ConicCoef q = {7, 7, 7, 7, 7, 7};
    EXPECT_EQ(SolveEllipseConicWeighted(6, weights.data(), onAxis.data(), &q), FITLIB_ELLIPSE_CONSTRAINT);
    EXPECT_EQ(AsVector(q), std::vector<double>(6, 7.0));
}

TEST(EllipseFits, ArgumentChecksWriteNothing) {
    const std::vector<double> pts = SampleEllipse({0, 0, 2, 1, 0}, 10, 0, 1);
    struct Bad {
        const char *name;
        int count;
        const double *points;
        unsigned method;
        double tuning;
        bool nullOut;
    };
    const Bad bad[] = {
        {"four points", 4, pts.data(), 0, 0.0, false},
        {"null points", 10, nullptr, 0, 0.0, false},
        {"null out", 10, pts.data(), 0, 0.0, true},
        {"method 2", 10, pts.data(), 2, 1.0, false},
        {"method -1", 10, pts.data(), (unsigned)-1, 1.0, false},
        {"tuning 0", 10, pts.data(), 1, 0.0, false},
        {"tuning -1", 10, pts.data(), 1, -1.0, false},
    };
    for (const Bad &b : bad) {
        SCOPED_TRACE(b.name);
        ConicCoef c = {7, 7, 7, 7, 7, 7};
        EllipseParam e = {7, 7, 7, 7, 7};
        AllocWatchBegin(0);
        EXPECT_EQ(FitConic2D(b.count, b.points, b.method, b.tuning, b.nullOut ? nullptr : &c),
                  FITLIB_BAD_ARGUMENT);
        EXPECT_EQ(FitEllipseConic2D(b.count, b.points, b.method, b.tuning, b.nullOut ? nullptr : &c),
                  FITLIB_BAD_ARGUMENT);
        EXPECT_EQ(FitEllipse2D(b.count, b.points, b.method, b.tuning, b.nullOut ? nullptr : &e),
                  FITLIB_BAD_ARGUMENT);
        EXPECT_EQ(AllocWatchEnd(), 0);
        EXPECT_EQ(AsVector(c), std::vector<double>(6, 7.0));
        EXPECT_EQ(e.cx, 7.0);
        EXPECT_EQ(e.angle, 7.0);
    }
    // With method 0 the tuning is ignored; exactly five points with method 1 skip the robust pass.
    ConicCoef c;
    EXPECT_EQ(FitConic2D(10, pts.data(), 0, -5.0, &c), FITLIB_OK);
    EXPECT_EQ(FitEllipseConic2D(5, pts.data(), 1, 1e-9, &c), FITLIB_OK);
}

// A tiny tuning cuts off most points in the first robust pass: the fit ends with the weighting
// failure and leaves its output alone.
TEST(EllipseFits, TooFewWeightedPointsFail) {
    const std::vector<double> pts = SampleEllipse({0, 0, 5, 3, 0.2}, 12, 0.05, 4);
    ConicCoef c = {7, 7, 7, 7, 7, 7};
    EllipseParam e = {7, 7, 7, 7, 7};
    EXPECT_EQ(FitConic2D(12, pts.data(), 1, 0.05, &c), FITLIB_WEIGHTS_FAILED);
    EXPECT_EQ(FitEllipseConic2D(12, pts.data(), 1, 0.05, &c), FITLIB_WEIGHTS_FAILED);
    EXPECT_EQ(FitEllipse2D(12, pts.data(), 1, 0.05, &e), FITLIB_WEIGHTS_FAILED);
    EXPECT_EQ(AsVector(c), std::vector<double>(6, 7.0));
    EXPECT_EQ(e.semiMajor, 7.0);
}

// The weighted solvers on already normalised points: zero weights drop points entirely.
TEST(ConicSolvers, ZeroWeightsDropPoints) {
    const Ellipse e = {0.1, -0.2, 1.5, 0.8, 0.4};
    std::vector<double> pts = SampleEllipse(e, 8, 0, 2);
    pts.push_back(3.0);  // an outlier given weight 0
    pts.push_back(3.0);
    std::vector<double> weights(9, 1.0);
    weights[8] = 0.0;
    weights[2] = 0.5;  // a non-unit weight changes nothing for exact points

    ConicCoef conic, ellipse;
    ASSERT_EQ(SolveConicWeighted(9, weights.data(), pts.data(), &conic), FITLIB_OK);
    EXPECT_NEAR(Norm(conic), 1.0, 1e-12);
    EXPECT_LT(ConicDistance(conic, EllipseConic(e)), 1e-9);
    ASSERT_EQ(SolveEllipseConicWeighted(9, weights.data(), pts.data(), &ellipse), FITLIB_OK);
    // The null-space candidate is scaled to 4 a c - b^2 = 1.
    EXPECT_NEAR(4 * ellipse.a * ellipse.c - ellipse.b * ellipse.b, 1.0, 1e-9);
    EXPECT_LT(ConicDistance(
                  ConicCoef{ellipse.a / Norm(ellipse), ellipse.b / Norm(ellipse), ellipse.c / Norm(ellipse),
                            ellipse.d / Norm(ellipse), ellipse.e / Norm(ellipse), ellipse.f / Norm(ellipse)},
                  EllipseConic(e)),
              1e-9);

    // Four non-zero weights are too few.
    std::vector<double> few(9, 0.0);
    for (int i = 0; i < 4; ++i) few[i] = 1.0;
    ConicCoef untouched = {7, 7, 7, 7, 7, 7};
    EXPECT_EQ(SolveConicWeighted(9, few.data(), pts.data(), &untouched), FITLIB_WEIGHTS_FAILED);
    EXPECT_EQ(SolveEllipseConicWeighted(9, few.data(), pts.data(), &untouched), FITLIB_WEIGHTS_FAILED);
    EXPECT_EQ(SolveEllipseConicWeighted(0, few.data(), pts.data(), &untouched), FITLIB_WEIGHTS_FAILED);
    EXPECT_EQ(AsVector(untouched), std::vector<double>(6, 7.0));
}

// In the regular case (noisy points) the direct solution satisfies the generalised eigenproblem
// S a = (1 / mu) C a with a^T S a = 1, checked with the scatter built here.
TEST(ConicSolvers, RegularCaseSolvesTheGeneralisedEigenproblem) {
    const std::vector<double> pts = SampleEllipse({0.2, 0.1, 1.2, 0.7, -0.3}, 50, 0.02, 5);
    std::vector<double> weights(50, 1.0);
    ConicCoef q;
    ASSERT_EQ(SolveEllipseConicWeighted(50, weights.data(), pts.data(), &q), FITLIB_OK);
    const std::vector<double> a = AsVector(q);
    double S[6][6] = {};
    for (int i = 0; i < 50; ++i) {
        const double x = pts[2 * i], y = pts[2 * i + 1];
        const double phi[6] = {x * x, x * y, y * y, x, y, 1};
        for (int r = 0; r < 6; ++r)
            for (int c = 0; c < 6; ++c) S[r][c] += phi[r] * phi[c];
    }
    double Sa[6] = {}, aSa = 0;
    for (int r = 0; r < 6; ++r) {
        for (int c = 0; c < 6; ++c) Sa[r] += S[r][c] * a[c];
        aSa += a[r] * Sa[r];
    }
    EXPECT_NEAR(aSa, 1.0, 1e-9);
    const double mu = 4 * a[0] * a[2] - a[1] * a[1];  // a^T C a
    ASSERT_GT(mu, 0);
    const double Ca[6] = {2 * a[2], -a[1], 2 * a[0], 0, 0, 0};
    for (int r = 0; r < 6; ++r) EXPECT_NEAR(Sa[r], Ca[r] / mu, 1e-8 * (1 + std::fabs(Ca[r] / mu)));
}

TEST(ConicResiduals, SignedAlgebraicValue) {
    const ConicCoef circle = {1, 0, 1, 0, 0, -4};  // x^2 + y^2 = 4
    const double pts[] = {2, 0, 0, -2, 0, 0, 3, 0, 1, 1};
    double r[5];
    ConicResiduals(5, pts, &circle, r);
    EXPECT_EQ(r[0], 0.0);
    EXPECT_EQ(r[1], 0.0);
    EXPECT_EQ(r[2], -4.0);
    EXPECT_EQ(r[3], 5.0);
    EXPECT_EQ(r[4], -2.0);
}

TEST(EllipseFits, AllocationFailureReleasesEverything) {
    const std::vector<double> exact = SampleEllipse({1, 2, 3, 2, 0.5}, 20, 0, 6);
    const std::vector<double> noisy = SampleEllipse({1, 2, 3, 2, 0.5}, 40, 0.02, 6);
    for (const std::vector<double> *pts : {&exact, &noisy}) {
        const int count = (int)pts->size() / 2;
        ConicCoef c;
        EllipseParam e;
        const ConicCoef cSentinel = {7, 7, 7, 7, 7, 7};
        for (unsigned method : {0u, 1u}) {
            SCOPED_TRACE(::testing::Message() << count << " points, method " << method);
            EXPECT_GT(SweepAllocationFailures(
                          [&] {
                              c = cSentinel;
                              return FitConic2D(count, pts->data(), method, 3.0, &c);
                          },
                          FITLIB_NO_MEMORY, [&] { EXPECT_EQ(AsVector(c), AsVector(cSentinel)); }),
                      0);
            EXPECT_GT(SweepAllocationFailures(
                          [&] {
                              c = cSentinel;
                              return FitEllipseConic2D(count, pts->data(), method, 3.0, &c);
                          },
                          FITLIB_NO_MEMORY, [&] { EXPECT_EQ(AsVector(c), AsVector(cSentinel)); }),
                      0);
            EXPECT_GT(SweepAllocationFailures(
                          [&] {
                              e.cx = 7;
                              return FitEllipse2D(count, pts->data(), method, 3.0, &e);
                          },
                          FITLIB_NO_MEMORY, [&] { EXPECT_EQ(e.cx, 7.0); }),
                      0);
        }
    }
}

// The weighted solvers on their own, in the null-space case (exact points) and the regular case
// (noisy points, through the Cholesky factor and the inverse).
TEST(ConicSolvers, AllocationFailureReleasesEverything) {
    for (double noise : {0.0, 0.02}) {
        SCOPED_TRACE(noise);
        const std::vector<double> pts = SampleEllipse({0.1, 0.2, 1.3, 0.8, 0.4}, 30, noise, 8);
        const std::vector<double> weights(30, 1.0);
        ConicCoef q;
        EXPECT_GT(
            SweepAllocationFailures([&] { return SolveConicWeighted(30, weights.data(), pts.data(), &q); },
                                    FITLIB_NO_MEMORY),
            0);
        EXPECT_GT(SweepAllocationFailures(
                      [&] { return SolveEllipseConicWeighted(30, weights.data(), pts.data(), &q); },
                      FITLIB_NO_MEMORY),
                  0);
    }
}

}  // namespace
