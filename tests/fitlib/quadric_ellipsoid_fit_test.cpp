// fitlib_quadric_ellipsoid_fit_test.cpp - the quadric and ellipsoid fits on points sampled from
// known spheres and rotated ellipsoids (exact, noisy, with outliers), the orientation angles of
// ellipsoids built from known rotations, an Eigen generalised-eigen reference for the direct fit,
// surfaces of other types, coplanar points, argument checks, the weighted solvers and allocation
// failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <vector>

#include <eigen3/Eigen/Dense>

#include "fitlib/fitlib.h"
#include "support/alloc_sweep.h"

namespace {

using Mat3 = Eigen::Matrix3d;
using Vec3 = Eigen::Vector3d;

// A point is on the surface when centre + rotation * (axes times a unit vector). The reported
// angles of a fit can be compared with the arguments of Orientation only if axes run from largest
// to smallest, since the fit calls its longest semi-axis the major one.
struct Ellipsoid {
    Vec3 centre;
    Vec3 axes;  // semi-axes along the columns of rotation
    Mat3 rotation;
};

// The rotation that carries x, y, z to the major axis at the given azimuth and elevation, with
// the minor axis turned by roll about it: Rz(azimuth) Ry(-elevation) Rx(roll).
Mat3 Orientation(double azimuth, double elevation, double roll) {
    // The elevation is negated because a positive turn about y tips x towards -z. With azimuth 0
    // and elevation 0.3, x goes to (cos 0.3, 0, sin 0.3), so a positive elevation raises the major
    // axis. The roll is applied first and leaves x alone, which is why it turns just the other two
    // axes.
    return (Eigen::AngleAxisd(azimuth, Vec3::UnitZ()) * Eigen::AngleAxisd(-elevation, Vec3::UnitY()) *
            Eigen::AngleAxisd(roll, Vec3::UnitX()))
        .toRotationMatrix();
}

// count points spread evenly over the ellipsoid (a Fibonacci lattice on the unit sphere, mapped),
// with Gaussian noise of the given deviation per coordinate.
std::vector<double> SampleEllipsoid(const Ellipsoid &e, int count, double noise, unsigned seed) {
    // The fixed seed makes the noise repeatable from run to run. With noise 0 nothing is drawn, so
    // the seed then has no effect on the points.
    std::mt19937 rng(seed);
    std::normal_distribution<double> gauss(0.0, 1.0);
    std::vector<double> pts;
    const double golden = M_PI * (3.0 - std::sqrt(5.0));
    for (int i = 0; i < count; ++i) {
        // The half step keeps z strictly inside (-1, 1) and gives each point a slab of equal area
        // on the sphere. For count 9, z runs from 8/9 down to -8/9, so no point sits on a pole,
        // where r would be 0.
        const double z = 1.0 - 2.0 * (i + 0.5) / count;
        const double r = std::sqrt(1.0 - z * z);
        const Vec3 u(r * std::cos(golden * i), r * std::sin(golden * i), z);
        // Scaling comes before rotation because the semi-axes are measured along the columns of
        // rotation. The spacing is even on the unit sphere, so on a long ellipsoid the points are
        // not equally dense everywhere.
        Vec3 p = e.centre + e.rotation * e.axes.cwiseProduct(u);
        if (noise > 0) p += noise * Vec3(gauss(rng), gauss(rng), gauss(rng));
        pts.insert(pts.end(), {p.x(), p.y(), p.z()});
    }
    return pts;
}

// The ellipsoid's quadric (p - c)^T M (p - c) = 1 with M = R diag(1/a^2) R^T, unit norm.
std::vector<double> EllipsoidQuadric(const Ellipsoid &e) {
    const Mat3 M =
        e.rotation * e.axes.cwiseProduct(e.axes).cwiseInverse().asDiagonal() * e.rotation.transpose();
    // Expanding (p - c)^T M (p - c) gives p^T M p - 2 (M c)^T p + c^T M c, from which the linear
    // terms and the constant follow.
    const Vec3 g = -2.0 * M * e.centre;
    // The order is x^2, y^2, z^2, xy, xz, yz, x, y, z, 1, the same as A to J in AsVector.
    // Off-diagonal entries are doubled because p^T M p meets each of them twice. A sphere of
    // radius 5 about (1, 2, 3) has M = I / 25 and the constant 14/25 - 1 = -11/25 before scaling.
    std::vector<double> q = {M(0, 0),     M(1, 1), M(2, 2), 2 * M(0, 1), 2 * M(0, 2),
                             2 * M(1, 2), g.x(),   g.y(),   g.z(),       e.centre.dot(M * e.centre) - 1};
    double n = 0;
    for (double v : q) n += v * v;
    // n keeps the squared norm from before the loop, so every coefficient is divided by the same
    // value.
    for (double &v : q) v /= std::sqrt(n);
    return q;
}

std::vector<double> AsVector(const QuadricCoef &q) {
    return {q.A, q.B, q.C, q.D, q.E, q.F, q.G, q.H, q.I, q.J};
}

// Largest coefficient difference between two quadrics, each of which must already have unit norm.
// q and -q describe the same surface, so the sign of the dot product turns the fitted one to face
// the reference first; without that, a perfect fit of opposite sign would look far off.
double QuadricDistance(const std::vector<double> &fitted, const std::vector<double> &reference) {
    double dot = 0;
    for (int k = 0; k < 10; ++k) dot += fitted[k] * reference[k];
    const double sign = dot < 0 ? -1 : 1;
    double worst = 0;
    for (int k = 0; k < 10; ++k) worst = std::max(worst, std::fabs(sign * fitted[k] - reference[k]));
    return worst;
}

double Norm(const std::vector<double> &v) {
    double n = 0;
    for (double x : v) n += x * x;
    return std::sqrt(n);
}

struct Case {
    const char *name;
    Ellipsoid e;
    int count;
    double noise;
    double tol;  // on centre and semi-axes, relative to the largest semi-axis
};

// Nine points are the fewest the fits accept, since ten coefficients are fixed up to a common
// scale. The tolerances grow with the difficulty: the elongated shape has a semi-axis ratio of 30
// to 1 and is allowed 1e-7 * 30 = 3e-6, the noisy one 3e-3 * 8 = 0.024.
std::vector<Case> Cases() {
    return {
        {"sphere of radius 5 about (1, 2, 3)", {Vec3(1, 2, 3), Vec3(5, 5, 5), Mat3::Identity()}, 50, 0, 1e-9},
        {"nine points of a sphere", {Vec3(-1, 0, 2), Vec3(2, 2, 2), Mat3::Identity()}, 9, 0, 1e-9},
        {"axis-aligned 4, 2, 1", {Vec3(0, 0, 0), Vec3(4, 2, 1), Mat3::Identity()}, 80, 0, 1e-9},
        {"rotated, off centre",
         {Vec3(100, -50, 20), Vec3(6, 3, 2), Orientation(0.7, 0.4, -0.3)},
         120,
         0,
         1e-8},
        {"elongated", {Vec3(5, 5, 5), Vec3(30, 3, 1), Orientation(2.0, -0.9, 1.1)}, 300, 0, 1e-7},
        {"noisy", {Vec3(1, -2, 3), Vec3(8, 5, 3), Orientation(1.2, 0.3, 0.5)}, 2000, 0.01, 3e-3},
    };
}

// Each sample goes through both fits, and the parameters and the raw coefficients are checked
// separately. The angles are left out here because the axes of a sphere have no defined direction.
TEST(EllipsoidFits, RecoverSampledEllipsoids) {
    for (const Case &c : Cases()) {
        SCOPED_TRACE(c.name);
        const std::vector<double> pts = SampleEllipsoid(c.e, c.count, c.noise, 7);
        const double tol = c.tol * c.e.axes.maxCoeff();

        EllipsoidParam p;
        ASSERT_EQ(FitEllipsoid3D(c.count, pts.data(), 0, 0.0, &p), FITLIB_OK);
        EXPECT_NEAR(p.cx, c.e.centre.x(), tol);
        EXPECT_NEAR(p.cy, c.e.centre.y(), tol);
        EXPECT_NEAR(p.cz, c.e.centre.z(), tol);
        std::vector<double> axes = {c.e.axes.x(), c.e.axes.y(), c.e.axes.z()};
        // Sorting through reverse iterators gives descending order, which matches major, middle,
        // minor, so a case may list its axes in any order.
        std::sort(axes.rbegin(), axes.rend());
        EXPECT_NEAR(p.semiMajor, axes[0], tol);
        EXPECT_NEAR(p.semiMiddle, axes[1], tol);
        EXPECT_NEAR(p.semiMinor, axes[2], tol);

        QuadricCoef q;
        ASSERT_EQ(FitQuadric3D(c.count, pts.data(), 0, 0.0, &q), FITLIB_OK);
        EXPECT_NEAR(Norm(AsVector(q)), 1.0, 1e-12);
        // The general fit has no ellipsoid constraint, so its coefficients are compared directly
        // with the unit-norm quadric of the true shape.
        EXPECT_LT(QuadricDistance(AsVector(q), EllipsoidQuadric(c.e)), c.noise > 0 ? 1e-3 : 1e-8);
    }
}

// Ellipsoids built as Rz(azimuth) Ry(-elevation) Rx(roll) applied to semi-axes 4, 2, 1 along
// x, y, z: the fit returns those three angles (azimuth in (0, pi) keeps the major axis at y > 0).
TEST(EllipsoidFits, OrientationAnglesOfKnownRotations) {
    struct Angles {
        double azimuth, elevation, roll;
    };
    // An axis and its opposite are the same line, so angles are recoverable only within a half
    // turn. The elevations and rolls here stay inside (-pi/2, pi/2), the largest being 1.4, and
    // the semi-axes 4, 2, 1 are distinct, without which the roll would be undefined.
    const Angles cases[] = {
        {0.5, 0.3, 0.2}, {2.5, -0.7, -1.0}, {1.0, 1.2, 0.6}, {M_PI / 2, 0.0, -0.4}, {0.3, -0.2, 1.4}};
    for (const Angles &a : cases) {
        SCOPED_TRACE(::testing::Message() << a.azimuth << ", " << a.elevation << ", " << a.roll);
        const Ellipsoid e = {Vec3(3, -1, 2), Vec3(4, 2, 1), Orientation(a.azimuth, a.elevation, a.roll)};
        const std::vector<double> pts = SampleEllipsoid(e, 100, 0, 1);
        EllipsoidParam p;
        ASSERT_EQ(FitEllipsoid3D(100, pts.data(), 0, 0.0, &p), FITLIB_OK);
        EXPECT_NEAR(p.azimuth, a.azimuth, 1e-8);
        EXPECT_NEAR(p.elevation, a.elevation, 1e-8);
        EXPECT_NEAR(p.roll, a.roll, 1e-8);
    }

    // Axis-aligned: the major axis is x, so the elevation and the roll are 0.
    const Ellipsoid aligned = {Vec3(0, 0, 0), Vec3(4, 2, 1), Mat3::Identity()};
    const std::vector<double> pts = SampleEllipsoid(aligned, 60, 0, 1);
    EllipsoidParam p;
    ASSERT_EQ(FitEllipsoid3D(60, pts.data(), 0, 0.0, &p), FITLIB_OK);
    EXPECT_NEAR(p.elevation, 0.0, 1e-9);
    // The sine is tested instead of the angle because the major axis may be reported along +x or
    // -x, giving an azimuth of 0 or pi.
    EXPECT_NEAR(std::fabs(std::sin(p.azimuth)), 0.0, 1e-9);
    EXPECT_NEAR(p.roll, 0.0, 1e-9);
}

// The direct ellipsoid fit by a second method: S q = lambda K q through Eigen's general eigen
// solver on S^-1 K, on points centred and scaled here, carried back to the caller's frame.
std::vector<double> ReferenceDirectFit(const std::vector<double> &pts) {
    const int n = (int)pts.size() / 3;
    Vec3 mean = Vec3::Zero();
    for (int i = 0; i < n; ++i) mean += Vec3(pts[3 * i], pts[3 * i + 1], pts[3 * i + 2]);
    mean /= n;
    double spread = 0;
    for (int i = 0; i < n; ++i) spread += (Vec3(pts[3 * i], pts[3 * i + 1], pts[3 * i + 2]) - mean).norm();
    // The scale makes the mean distance from the centroid 1. Without centring and scaling, the
    // squares of large coordinates would swamp the constant 1 in phi and make S badly conditioned
    // for the inverse below.
    const double s = n / spread;
    using Mat10 = Eigen::Matrix<double, 10, 10>;
    Mat10 S = Mat10::Zero(), K = Mat10::Zero();
    for (int i = 0; i < n; ++i) {
        const Vec3 p = (Vec3(pts[3 * i], pts[3 * i + 1], pts[3 * i + 2]) - mean) * s;
        Eigen::Matrix<double, 10, 1> phi;
        phi << p.x() * p.x(), p.y() * p.y(), p.z() * p.z(), p.x() * p.y(), p.x() * p.z(), p.y() * p.z(),
            p.x(), p.y(), p.z(), 1;
        // S sums the outer products of the monomials, so q^T S q is the sum of squared algebraic
        // residuals of the quadric q.
        S += phi * phi.transpose();
    }
    // With these entries q^T K q = AB + AC + BC - (D^2 + E^2 + F^2) / 4, the sum of the 2 by 2
    // principal minors of the quadratic part. For A = B = C = 1 it is 3. It is positive for every
    // ellipsoid, but also for some hyperboloids: 1, 1, -0.1 gives 0.8.
    K(0, 1) = K(1, 0) = K(0, 2) = K(2, 0) = K(1, 2) = K(2, 1) = 0.5;
    K(3, 3) = K(4, 4) = K(5, 5) = -0.25;
    // S q = lambda K q becomes S^-1 K q = (1 / lambda) q, which avoids inverting K, a singular
    // matrix with four zero rows. S must be invertible, so this reference needs noisy points;
    // exact ones leave S with a null vector.
    Eigen::EigenSolver<Mat10> solver(S.inverse() * K);
    // K has a single positive eigenvalue, and S^-1 K keeps that count when S is positive definite,
    // so the largest eigenvalue is the one positive one. Its vector has the least residual for a
    // positive constraint value. The eigenvalues are real in theory, so dropping the imaginary
    // parts loses just rounding.
    int best = 0;
    for (int k = 1; k < 10; ++k)
        if (solver.eigenvalues()(k).real() > solver.eigenvalues()(best).real()) best = k;
    const Eigen::Matrix<double, 10, 1> q = solver.eigenvectors().col(best).real();
    // Q holds the quadric as a symmetric 4 by 4 form on (x, y, z, 1), with the mixed and linear
    // coefficients halved because each appears twice.
    Eigen::Matrix4d Q, T;
    Q << q(0), q(3) / 2, q(4) / 2, q(6) / 2, q(3) / 2, q(1), q(5) / 2, q(7) / 2, q(4) / 2, q(5) / 2, q(2),
        q(8) / 2, q(6) / 2, q(7) / 2, q(8) / 2, q(9);
    // T takes a caller's point to the scaled frame, s (p - mean), so substituting it gives T^T Q T
    // as the form in the caller's coordinates. No inverse of T is needed.
    T << s, 0, 0, -s * mean.x(), 0, s, 0, -s * mean.y(), 0, 0, s, -s * mean.z(), 0, 0, 0, 1;
    const Eigen::Matrix4d R = T.transpose() * Q * T;
    std::vector<double> out = {R(0, 0),     R(1, 1),     R(2, 2),     2 * R(0, 1), 2 * R(0, 2),
                               2 * R(1, 2), 2 * R(0, 3), 2 * R(1, 3), 2 * R(2, 3), R(3, 3)};
    // The eigenvector has arbitrary length and the change of frame alters it again, so unit norm
    // is restored for QuadricDistance. The sign stays arbitrary, which that function allows for.
    const double norm = Norm(out);
    for (double &v : out) v /= norm;
    return out;
}

// The semi-axes and centre follow from the quadric; those of the reference quadric are compared
// through the quadric itself, rebuilt from the fitted parameters.
TEST(EllipsoidFits, DirectFitMatchesGeneralisedEigenReference) {
    // The second shape is nearly a sphere (3, 2.9, 2.8), where small changes in the data can turn
    // the axes a long way. Comparing whole quadrics checks centre, axes and angles together
    // without asking for each angle to be well determined.
    const Ellipsoid shapes[] = {{Vec3(1, 2, 3), Vec3(6, 4, 2), Orientation(0.4, 0.2, 0.9)},
                                {Vec3(-20, 5, 0), Vec3(3, 2.9, 2.8), Orientation(2.2, -0.5, 0.1)}};
    for (const Ellipsoid &e : shapes) {
        for (double noise : {0.05, 0.3}) {
            SCOPED_TRACE(noise);
            const std::vector<double> pts = SampleEllipsoid(e, 500, noise, 13);
            EllipsoidParam p;
            ASSERT_EQ(FitEllipsoid3D(500, pts.data(), 0, 0.0, &p), FITLIB_OK);
            const Ellipsoid fitted = {Vec3(p.cx, p.cy, p.cz), Vec3(p.semiMajor, p.semiMiddle, p.semiMinor),
                                      Orientation(p.azimuth, p.elevation, p.roll)};
            // Rebuilding with Orientation also ties the fit's angle convention to the one used
            // here: a wrong sign in any angle would give a different quadric.
            EXPECT_LT(QuadricDistance(EllipsoidQuadric(fitted), ReferenceDirectFit(pts)), 1e-8);
        }
    }
}

// The same contaminated points go through both methods, so the robust result is judged against a
// plain fit that visibly fails.
TEST(EllipsoidFits, RobustMethodRejectsOutliers) {
    const Ellipsoid e = {Vec3(2, 1, -1), Vec3(5, 3, 2), Orientation(0.9, 0.4, 0.2)};
    std::vector<double> pts = SampleEllipsoid(e, 400, 0.005, 3);
    std::mt19937 rng(4);
    std::uniform_real_distribution<double> push(1.3, 1.6);
    for (int i = 0; i < 400; i += 10) {
        const double f = push(rng);
        // One factor per point moves it straight out from the centre. Every tenth point, 40 of
        // 400, is moved; one at the end of the major axis goes from 5 to between 6.5 and 8.
        for (int k = 0; k < 3; ++k) pts[3 * i + k] = e.centre[k] + f * (pts[3 * i + k] - e.centre[k]);
    }
    EllipsoidParam plain, robust;
    ASSERT_EQ(FitEllipsoid3D(400, pts.data(), 0, 0.0, &plain), FITLIB_OK);
    ASSERT_EQ(FitEllipsoid3D(400, pts.data(), 1, 2.5, &robust), FITLIB_OK);
    // The plain fit has to be off by more than 0.2 in total. If it were not, the outliers would be
    // too weak for the checks on the robust fit to prove anything.
    EXPECT_GT(
        std::fabs(plain.semiMajor - 5) + std::fabs(plain.semiMiddle - 3) + std::fabs(plain.semiMinor - 2),
        0.2);
    EXPECT_NEAR(robust.cx, 2, 0.01);
    EXPECT_NEAR(robust.cy, 1, 0.01);
    EXPECT_NEAR(robust.cz, -1, 0.01);
    EXPECT_NEAR(robust.semiMajor, 5, 0.01);
    EXPECT_NEAR(robust.semiMiddle, 3, 0.01);
    EXPECT_NEAR(robust.semiMinor, 2, 0.01);

    QuadricCoef q;
    ASSERT_EQ(FitQuadric3D(400, pts.data(), 1, 2.5, &q), FITLIB_OK);
    EXPECT_LT(QuadricDistance(AsVector(q), EllipsoidQuadric(e)), 1e-3);
}

// Points of surfaces that are not ellipsoids: the general fit reports the class failure, the
// ellipsoid fit finds no ellipsoid or returns a proper one.
TEST(QuadricFits, OtherSurfaceTypes) {
    struct Surface {
        const char *name;
        std::function<Vec3(double, double)> at;
    };
    const Surface surfaces[] = {
        {"hyperboloid of one sheet x^2 + y^2 - z^2 = 1",
         [](double u, double v) {
             // cosh^2 v - sinh^2 v = 1 puts each point on the surface for every u and v.
             return Vec3(std::cosh(v) * std::cos(u), std::cosh(v) * std::sin(u), std::sinh(v));
         }},
        {"cylinder x^2 + y^2 = 4",
         [](double u, double v) { return Vec3(2 * std::cos(u), 2 * std::sin(u), v); }},
        {"tilted plane", [](double u, double v) { return Vec3(u, v, 0.3 * u - 0.7 * v + 2); }},
    };
    for (const Surface &s : surfaces) {
        SCOPED_TRACE(s.name);
        std::vector<double> pts;
        for (int i = 0; i < 12; ++i)
            for (int j = 0; j < 7; ++j) {
                // A grid of 12 by 7 gives 84 points. The first parameter goes round a full turn,
                // shifted by 0.1 per row so that the rows do not line up, and the second runs from
                // -1 at j = 0 to 1 at j = 6.
                const Vec3 p = s.at(2 * M_PI * i / 12 + 0.1 * j, -1.0 + 2.0 * j / 6);
                pts.insert(pts.end(), {p.x(), p.y(), p.z()});
            }
        const int count = (int)pts.size() / 3;
        QuadricCoef q;
        EXPECT_EQ(FitQuadric3D(count, pts.data(), 0, 0.0, &q), FITLIB_QUADRIC_CLASS);
        // The value 7 marks fields that have not been written, so a refused fit can be shown to
        // leave its output alone.
        EllipsoidParam sentinel = {7, 7, 7, 7, 7, 7, 7, 7, 7}, p = sentinel;
        const int status = FitEllipsoid3D(count, pts.data(), 0, 0.0, &p);
        // Both results are accepted because the constraint of the direct fit can still be met by
        // an ellipsoid that passes near the points; on success the major semi-axis must at least
        // be finite.
        EXPECT_TRUE(status == FITLIB_ELLIPSOID_CONSTRAINT || status == FITLIB_OK) << status;
        if (status == FITLIB_OK) {
            EXPECT_TRUE(std::isfinite(p.semiMajor));
        } else {
            EXPECT_EQ(p.cx, 7.0);
            EXPECT_EQ(p.roll, 7.0);
        }
    }
}

// Points of one plane: every quadric through them contains the plane, so none is an ellipsoid.
TEST(QuadricFits, CoplanarPointsAreRefused) {
    std::mt19937 rng(8);
    std::uniform_real_distribution<double> uniform(-3, 3);
    std::vector<double> pts;
    for (int i = 0; i < 40; ++i) {
        const double u = uniform(rng), v = uniform(rng);
        pts.insert(pts.end(), {u, v, 0.5 * u + 0.25 * v - 1});
    }
    QuadricCoef q;
    EXPECT_EQ(FitQuadric3D(40, pts.data(), 0, 0.0, &q), FITLIB_QUADRIC_CLASS);
    EllipsoidParam p = {7, 7, 7, 7, 7, 7, 7, 7, 7};
    // Unlike the surfaces above, a success is not accepted here, and the output must keep its
    // sentinel.
    EXPECT_EQ(FitEllipsoid3D(40, pts.data(), 0, 0.0, &p), FITLIB_ELLIPSOID_CONSTRAINT);
    EXPECT_EQ(p.semiMajor, 7.0);
}

TEST(QuadricFits, ArgumentChecksWriteNothing) {
    const std::vector<double> pts =
        SampleEllipsoid({Vec3(0, 0, 0), Vec3(3, 2, 1), Mat3::Identity()}, 20, 0, 1);
    struct Bad {
        const char *name;
        int count;
        const double *points;
        unsigned method;
        double tuning;
        bool nullOut;
    };
    // Each row spoils one argument of an otherwise valid call. Method 2 is given the tuning 1.0 so
    // that the tuning cannot be the reason for its refusal, and tuning 0 is paired with method 1
    // because method 0 accepts it.
    const Bad bad[] = {
        {"eight points", 8, pts.data(), 0, 0.0, false}, {"null points", 20, nullptr, 0, 0.0, false},
        {"null out", 20, pts.data(), 0, 0.0, true},     {"method 2", 20, pts.data(), 2, 1.0, false},
        {"tuning 0", 20, pts.data(), 1, 0.0, false},    {"tuning -1", 20, pts.data(), 1, -1.0, false},
    };
    for (const Bad &b : bad) {
        SCOPED_TRACE(b.name);
        QuadricCoef q = {7, 7, 7, 7, 7, 7, 7, 7, 7, 7};
        EllipsoidParam e = {7, 7, 7, 7, 7, 7, 7, 7, 7};
        // The watch encloses just the two calls. AsVector builds a std::vector, which allocates,
        // so it is used after the watch has ended.
        AllocWatchBegin(0);
        EXPECT_EQ(FitQuadric3D(b.count, b.points, b.method, b.tuning, b.nullOut ? nullptr : &q),
                  FITLIB_BAD_ARGUMENT);
        EXPECT_EQ(FitEllipsoid3D(b.count, b.points, b.method, b.tuning, b.nullOut ? nullptr : &e),
                  FITLIB_BAD_ARGUMENT);
        EXPECT_EQ(AllocWatchEnd(), 0);
        EXPECT_EQ(AsVector(q), std::vector<double>(10, 7.0));
        EXPECT_EQ(e.cx, 7.0);
    }
    // Exactly nine points with method 1: no robust pass, the exact fit.
    const std::vector<double> nine =
        SampleEllipsoid({Vec3(1, 1, 1), Vec3(3, 2, 1), Orientation(0.3, 0.2, 0.1)}, 9, 0, 1);
    EllipsoidParam e;
    // The tuning 1e-9 is tiny but positive, so it passes the check that refuses 0 and -1.
    ASSERT_EQ(FitEllipsoid3D(9, nine.data(), 1, 1e-9, &e), FITLIB_OK);
    EXPECT_NEAR(e.semiMajor, 3.0, 1e-8);
}

TEST(QuadricSolvers, WeightsAndScaling) {
    const Ellipsoid e = {Vec3(0.1, -0.2, 0.05), Vec3(1.5, 1.0, 0.6), Orientation(0.5, 0.1, -0.2)};
    std::vector<double> pts = SampleEllipsoid(e, 12, 0, 2);
    // The point (3, 3, 3) lies far outside a shape whose longest semi-axis is 1.5, so any
    // influence from it would break the 1e-9 comparisons.
    pts.insert(pts.end(), {3.0, 3.0, 3.0});  // an outlier with weight 0
    std::vector<double> weights(13, 1.0);
    weights[12] = 0.0;
    // Points that satisfy a quadric exactly give residual 0 under any positive weights, so this
    // uneven weight must not change the solution.
    weights[3] = 0.25;

    QuadricCoef q, d;
    ASSERT_EQ(SolveQuadricWeighted(13, weights.data(), pts.data(), &q), FITLIB_OK);
    EXPECT_NEAR(Norm(AsVector(q)), 1.0, 1e-12);
    EXPECT_LT(QuadricDistance(AsVector(q), EllipsoidQuadric(e)), 1e-9);
    ASSERT_EQ(SolveEllipsoidQuadricWeighted(13, weights.data(), pts.data(), &d), FITLIB_OK);
    // The exact fit comes from the null space, scaled so that the sum of the minors is 1.
    EXPECT_NEAR(d.A * d.B + d.A * d.C + d.B * d.C - (d.D * d.D + d.E * d.E + d.F * d.F) / 4, 1.0, 1e-9);
    // d carries the scale of its constraint, not unit norm; for a unit sphere at the origin that
    // scale gives A = B = C = 1/sqrt(3). It is therefore normalised before QuadricDistance, which
    // compares unit vectors.
    std::vector<double> dn = AsVector(d);
    const double n = Norm(dn);
    for (double &v : dn) v /= n;
    EXPECT_LT(QuadricDistance(dn, EllipsoidQuadric(e)), 1e-9);

    std::vector<double> few(13, 0.0);
    // Eight positive weights leave one point fewer than a quadric needs, although the count of 13
    // is large enough. The four refusals share one output, so a single comparison at the end
    // covers them.
    for (int i = 0; i < 8; ++i) few[i] = 1.0;
    QuadricCoef untouched = {7, 7, 7, 7, 7, 7, 7, 7, 7, 7};
    EXPECT_EQ(SolveQuadricWeighted(13, few.data(), pts.data(), &untouched), FITLIB_WEIGHTS_FAILED);
    EXPECT_EQ(SolveEllipsoidQuadricWeighted(13, few.data(), pts.data(), &untouched), FITLIB_WEIGHTS_FAILED);
    EXPECT_EQ(SolveEllipsoidQuadricWeighted(0, few.data(), pts.data(), &untouched), FITLIB_WEIGHTS_FAILED);
    EXPECT_EQ(SolveEllipsoidQuadricWeighted(-3, few.data(), pts.data(), &untouched), FITLIB_WEIGHTS_FAILED);
    EXPECT_EQ(AsVector(untouched), std::vector<double>(10, 7.0));
}

// The residual is the value of the polynomial, not a distance: the origin gives -6 although the
// surface is sqrt(2) away. Negative is inside and positive outside for this quadric; (1, 2, 0)
// gives 1 + 8 - 6 = 3.
TEST(QuadricResiduals, SignedAlgebraicValue) {
    const QuadricCoef q = {1, 2, 3, 0, 0, 0, 0, 0, 0, -6};  // x^2 + 2 y^2 + 3 z^2 = 6
    const double pts[] = {1, 1, 1, 0, 0, 0, 1, 2, 0, 0, 0, std::sqrt(2.0)};
    double r[4];
    QuadricResiduals(4, pts, &q, r);
    EXPECT_EQ(r[0], 0.0);
    EXPECT_EQ(r[1], -6.0);
    EXPECT_EQ(r[2], 3.0);
    EXPECT_NEAR(r[3], 0.0, 1e-15);
    // Distinct coefficients on a point with distinct coordinates expose a swapped term. The xy, xz
    // and yz terms give 2, 6 and 18, the linear ones 4, 10 and 18, and with the constant 7 the sum
    // is 65.
    const QuadricCoef mixed = {0, 0, 0, 1, 2, 3, 4, 5, 6, 7};
    const double p[] = {1, 2, 3};
    QuadricResiduals(1, p, &mixed, r);
    EXPECT_EQ(r[0], 2.0 + 6.0 + 18.0 + 4.0 + 10.0 + 18.0 + 7.0);
}

TEST(QuadricFits, AllocationFailureReleasesEverything) {
    const Ellipsoid e = {Vec3(1, 2, 3), Vec3(4, 3, 2), Orientation(0.3, 0.2, 0.1)};
    const std::vector<double> exact = SampleEllipsoid(e, 20, 0, 5);
    const std::vector<double> noisy = SampleEllipsoid(e, 40, 0.01, 5);
    // Exact points are solved through a null space while noisy ones have none, so sweeping both
    // samples covers the allocations of both ways of solving.
    for (const std::vector<double> *pts : {&exact, &noisy}) {
        const int count = (int)pts->size() / 3;
        for (unsigned method : {0u, 1u}) {
            SCOPED_TRACE(::testing::Message() << count << " points, method " << method);
            QuadricCoef q;
            EXPECT_GT(
                SweepAllocationFailures([&] { return FitQuadric3D(count, pts->data(), method, 3.0, &q); },
                                        FITLIB_NO_MEMORY),
                0);
            EllipsoidParam p;
            EXPECT_GT(SweepAllocationFailures(
                          [&] {
                              // The marker is set again before every attempt, because an attempt
                              // that succeeds overwrites it with the fitted centre and would spoil
                              // a later check.
                              p.cx = 7;
                              return FitEllipsoid3D(count, pts->data(), method, 3.0, &p);
                          },
                          FITLIB_NO_MEMORY, [&] { EXPECT_EQ(p.cx, 7.0); }),
                      0);
        }
    }
}

TEST(QuadricSolvers, AllocationFailureReleasesEverything) {
    const Ellipsoid e = {Vec3(0.1, 0.2, -0.1), Vec3(1.4, 1.0, 0.7), Orientation(0.3, 0.2, 0.1)};
    // The solvers are called directly here with equal weights, again on exact and on noisy points,
    // so their own allocations are swept without the surrounding fit.
    for (double noise : {0.0, 0.01}) {
        SCOPED_TRACE(noise);
        const std::vector<double> pts = SampleEllipsoid(e, 30, noise, 9);
        const std::vector<double> weights(30, 1.0);
        QuadricCoef q;
        EXPECT_GT(
            SweepAllocationFailures([&] { return SolveQuadricWeighted(30, weights.data(), pts.data(), &q); },
                                    FITLIB_NO_MEMORY),
            0);
        EXPECT_GT(SweepAllocationFailures(
                      [&] { return SolveEllipsoidQuadricWeighted(30, weights.data(), pts.data(), &q); },
                      FITLIB_NO_MEMORY),
                  0);
    }
}

}  // namespace
