// fitlib_line_plane_fit_test.cpp - the orthogonal 3-D line and plane fits and their weighted
// solvers: exact and noisy samples (checked against OpenCV's principal component analysis), a
// gross outlier, the minimum count with method 1, argument errors and allocation failures.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include <opencv2/core.hpp>

#include "fitlib/fitlib.h"
#include "fitlib_test_helpers.h"
#include "support/alloc_sweep.h"

namespace {

// Draws seeded point sets from known lines and planes, fits them, and compares the result with the
// generating model, with OpenCV, or with values worked by hand. The small vector helpers turn the
// fitted coefficients into angles and distances. A line direction or plane normal is as valid as
// its negative, so directions are compared through the absolute value of a dot product. The public
// fits are run as method 0 (least squares) and method 1 (robust), while the weighted solvers are
// also called directly. Argument and allocation checks run the same scenarios on the line and the
// plane.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

struct Vec3 {
    double x, y, z;
};
Vec3 Sub(Vec3 a, Vec3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
double Dot(Vec3 a, Vec3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
Vec3 Cross(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double Length(Vec3 a) {
    return std::sqrt(Dot(a, a));
}
// A zero vector gives 0 / 0, so every component becomes NaN and any EXPECT_NEAR built on it fails
// instead of passing by accident.
Vec3 Unit(Vec3 a) {
    const double l = Length(a);
    return {a.x / l, a.y / l, a.z / l};
}

// Points p0 + t d for t spread over [-spread, spread], with Gaussian noise on every coordinate.
std::vector<double> SampleLine(Vec3 p0, Vec3 d, double spread, int count, double noise, unsigned seed) {
    // A fixed seed makes the sample repeatable with a given standard library. The draw order (t,
    // then the x, y and z noise) is part of that: reordering the draws changes every later point,
    // and the tolerances of the noisy cases are judged on these samples.
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> uniform(-spread, spread);
    std::normal_distribution<double> normal(0.0, 1.0);
    std::vector<double> pts;
    for (int i = 0; i < count; ++i) {
        // t counts in lengths of d, which is not normalised: d = (2, 1, 2) has length 3, so a
        // spread of 10 reaches up to 30 units either side of p0.
        const double t = uniform(rng);
        pts.push_back(p0.x + t * d.x + noise * normal(rng));
        pts.push_back(p0.y + t * d.y + noise * normal(rng));
        pts.push_back(p0.z + t * d.z + noise * normal(rng));
    }
    return pts;
}

// Points p0 + s u + t v (u, v spanning the plane) with Gaussian noise on every coordinate.
std::vector<double> SamplePlane(Vec3 p0, Vec3 u, Vec3 v, double spread, int count, double noise,
                                unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> uniform(-spread, spread);
    std::normal_distribution<double> normal(0.0, 1.0);
    std::vector<double> pts;
    for (int i = 0; i < count; ++i) {
        // The two declarators are evaluated left to right, so s takes the first draw and t the
        // second. As function arguments their order would be unspecified.
        const double s = uniform(rng), t = uniform(rng);
        pts.push_back(p0.x + s * u.x + t * v.x + noise * normal(rng));
        pts.push_back(p0.y + s * u.y + t * v.y + noise * normal(rng));
        pts.push_back(p0.z + s * u.z + t * v.z + noise * normal(rng));
    }
    return pts;
}

// OpenCV's principal components of the points (rows): mean and eigenvectors, largest first.
cv::PCA PrincipalComponents(const std::vector<double> &pts) {
    // The matrix header wraps the vector's memory without copying it, one point per row, so pts
    // has to outlive it. The const_cast is there because this constructor takes a non-const
    // pointer; the analysis just reads the data.
    cv::Mat data((int)pts.size() / 3, 3, CV_64F, const_cast<double *>(pts.data()));
    return cv::PCA(data, cv::noArray(), cv::PCA::DATA_AS_ROW);
}

// For a unit direction the length of the cross product is the perpendicular distance, so only
// direction is normalised. Where along the line the reference point sits does not matter.
double DistanceFromLine(Vec3 p, Vec3 point, Vec3 direction) {
    return Length(Cross(Sub(p, point), Unit(direction)));
}

TEST(FitLine3D, RecoversSampledLines) {
    struct Case {
        const char *name;
        Vec3 p0, d;
        double spread, noise;
        int count;
        // tolAngle bounds 1 - |cos|, which grows with the square of the angle: 1e-3 admits about
        // sqrt(2e-3) = 0.045 rad, or 2.6 degrees, and 1e-12 about 1.4e-6 rad. tolOffset is a plain
        // distance.
        double tolAngle, tolOffset;
    };
    // The far-away case has a looser offset because doubles near 1e4 are about 2e-12 apart, so the
    // samples themselves are already rounded at that level.
    const Case cases[] = {
        {"exact, oblique", {1, 2, 3}, {1, -2, 0.5}, 5, 0, 20, 1e-12, 1e-11},
        {"exact, along z, far away", {1e4, -2e4, 5e3}, {0, 0, 3}, 10, 0, 15, 1e-12, 1e-8},
        {"noisy", {-3, 0, 7}, {2, 1, 2}, 10, 0.01, 300, 1e-3, 5e-3},
    };
    for (const Case &c : cases) {
        for (unsigned method : {0u, 1u}) {
            SCOPED_TRACE(std::string(c.name) + (method ? ", robust" : ", least squares"));
            const std::vector<double> pts = SampleLine(c.p0, c.d, c.spread, c.count, c.noise, 17);
            Line3DParam out;
            ASSERT_EQ(FitLine3D(c.count, pts.data(), method, 2.5, &out), FITLIB_OK);
            const Vec3 direction = {out.dx, out.dy, out.dz}, point = {out.px, out.py, out.pz};
            EXPECT_NEAR(Length(direction), 1.0, 1e-12);
            EXPECT_NEAR(std::fabs(Dot(direction, Unit(c.d))), 1.0, c.tolAngle);
            // The fitted point may lie anywhere along the line, so it is measured against the true
            // line and not against p0.
            EXPECT_NEAR(DistanceFromLine(point, c.p0, c.d), 0.0, c.tolOffset);
        }
    }
}

TEST(FitLine3D, PlainFitAgreesWithPrincipalComponents) {
    const std::vector<double> pts = SampleLine({4, -1, 2}, {1, 1, -3}, 3, 80, 0.2, 23);
    const cv::PCA pca = PrincipalComponents(pts);
    Line3DParam out;
    // A tuning of 0 is accepted here because method 0 does not use it; with method 1 the same
    // value is an argument error (see kArgumentCases).
    ASSERT_EQ(FitLine3D(80, pts.data(), 0, 0.0, &out), FITLIB_OK);
    // This is stricter than lying on the line: the reported point has to be the centroid of the
    // samples.
    EXPECT_NEAR(out.px, pca.mean.at<double>(0), 1e-12);
    EXPECT_NEAR(out.py, pca.mean.at<double>(1), 1e-12);
    EXPECT_NEAR(out.pz, pca.mean.at<double>(2), 1e-12);
    // Row 0 belongs to the largest eigenvalue, the axis of greatest scatter. Maximising the
    // scatter along an axis minimises the squared distances from it, so it is the orthogonal fit's
    // direction.
    const Vec3 reference = {pca.eigenvectors.at<double>(0, 0), pca.eigenvectors.at<double>(0, 1),
                            pca.eigenvectors.at<double>(0, 2)};
    EXPECT_NEAR(std::fabs(Dot({out.dx, out.dy, out.dz}, reference)), 1.0, 1e-12);
}

// The reweighting starts from the plain fit, so an outlier far enough to become the main axis of
// the scatter would capture the start and the passes would settle on it; these outliers lie 30
// (line) and 9.5 (plane) units off the model, gross against the exact samples but below that limit.
TEST(FitLine3D, GrossOutlierIsIgnoredOnlyByTheRobustMethod) {
    // d has length 3, so t in [-4, 4] gives the 30 samples an expected scatter along the line of
    // about 30 * 9 * 16 / 3 = 1440. The outlier adds about 900 * 30 / 31 = 871 across it, so the
    // true axis still dominates the starting fit. Changing the spread, the count or the outlier
    // shifts this balance.
    const Vec3 p0 = {1, 1, 1}, d = {1, 2, 2};
    std::vector<double> pts = SampleLine(p0, d, 4, 30, 0.0, 29);
    pts.insert(pts.end(), {22, 13, -17});  // p0 + d + 10 (2, 1, -2), 30 off the line
    // Guards the hand-worked outlier: (2, 1, -2) is perpendicular to d and has length 3, so ten
    // times it is 30 off the line.
    ASSERT_NEAR(DistanceFromLine({22, 13, -17}, p0, d), 30.0, 1e-12);
    Line3DParam plain, robust;
    ASSERT_EQ(FitLine3D(31, pts.data(), 0, 0.0, &plain), FITLIB_OK);
    ASSERT_EQ(FitLine3D(31, pts.data(), 1, 2.5, &robust), FITLIB_OK);
    // 0.99 corresponds to a tilt of about 8 degrees. Without this check the robust result would
    // prove little, since the outlier might have been harmless.
    EXPECT_LT(std::fabs(Dot({plain.dx, plain.dy, plain.dz}, Unit(d))), 0.99)
        << "the outlier should tilt the plain fit";
    EXPECT_NEAR(std::fabs(Dot({robust.dx, robust.dy, robust.dz}, Unit(d))), 1.0, 1e-12);
    EXPECT_NEAR(DistanceFromLine({robust.px, robust.py, robust.pz}, p0, d), 0.0, 1e-10);
}

// NaN is neither positive nor negative, and the two-point call shows that it gets past the
// argument check that rejects 0 and -1. It therefore reveals whether the tuning was used at all.
TEST(FitLine3D, MinimumCountSkipsTheRobustPass) {
    // Two points: the line through them, whatever the (NaN) tuning; a third point starts the
    // robust pass, where the NaN cut-off rejects every point.
    const std::vector<double> two = {1, 2, 3, 3, 2, 1};
    Line3DParam out;
    ASSERT_EQ(FitLine3D(2, two.data(), 1, kNaN, &out), FITLIB_OK);
    // The centroid of (1, 2, 3) and (3, 2, 1) is (2, 2, 2), and their difference (2, 0, -2)
    // normalises to (0.707, 0, -0.707) or its negative. Hence the absolute value on dx and the
    // sign-free relation between dx and dz.
    EXPECT_NEAR(out.px, 2.0, 1e-12);
    EXPECT_NEAR(out.py, 2.0, 1e-12);
    EXPECT_NEAR(out.pz, 2.0, 1e-12);
    EXPECT_NEAR(std::fabs(out.dx), std::sqrt(0.5), 1e-12);
    EXPECT_NEAR(out.dy, 0.0, 1e-12);
    EXPECT_NEAR(out.dx, -out.dz, 1e-12);
    const std::vector<double> three = {1, 2, 3, 3, 2, 1, 2, 2.5, 2};
    EXPECT_EQ(FitLine3D(3, three.data(), 1, kNaN, &out), FITLIB_WEIGHTS_FAILED);
}

TEST(FitPlane3D, RecoversSampledPlanes) {
    struct Case {
        const char *name;
        Vec3 p0, u, v;
        double spread, noise;
        int count;
        // tolNormal bounds 1 - |cos| between the normals, like tolAngle in the line test;
        // tolOffset is the distance of p0 from the fitted plane.
        double tolNormal, tolOffset;
    };
    const Case cases[] = {
        {"exact, oblique", {1, 2, 3}, {1, 0, 1}, {0, 1, -2}, 5, 0, 25, 1e-12, 1e-11},
        {"exact, horizontal, far away", {5e3, 5e3, -1e4}, {1, 0, 0}, {0, 1, 0}, 20, 0, 12, 1e-12, 1e-8},
        {"noisy", {0, -4, 2}, {2, 1, 0}, {-1, 2, 1}, 5, 0.01, 300, 1e-3, 5e-3},
    };
    for (const Case &c : cases) {
        for (unsigned method : {0u, 1u}) {
            SCOPED_TRACE(std::string(c.name) + (method ? ", robust" : ", least squares"));
            const std::vector<double> pts = SamplePlane(c.p0, c.u, c.v, c.spread, c.count, c.noise, 37);
            PlaneCoef out;
            ASSERT_EQ(FitPlane3D(c.count, pts.data(), method, 2.5, &out), FITLIB_OK);
            const Vec3 normal = {out.a, out.b, out.c};
            EXPECT_NEAR(Length(normal), 1.0, 1e-12);
            EXPECT_NEAR(std::fabs(Dot(normal, Unit(Cross(c.u, c.v)))), 1.0, c.tolNormal);
            // With a unit normal this expression is the signed distance of p0 from the plane, so
            // the tolerance is in the units of the points.
            EXPECT_NEAR(Dot(normal, c.p0) + out.d, 0.0, c.tolOffset) << "p0 must lie on the plane";
        }
    }
}

TEST(FitPlane3D, PlainFitAgreesWithPrincipalComponents) {
    const std::vector<double> pts = SamplePlane({3, 3, -1}, {1, 2, 0}, {0, 1, 1}, 2, 90, 0.1, 41);
    const cv::PCA pca = PrincipalComponents(pts);
    const Vec3 mean = {pca.mean.at<double>(0), pca.mean.at<double>(1), pca.mean.at<double>(2)};
    // The last row has the smallest eigenvalue: the direction in which the points scatter least is
    // the normal of the best plane, whereas the line test takes row 0.
    const Vec3 reference = {pca.eigenvectors.at<double>(2, 0), pca.eigenvectors.at<double>(2, 1),
                            pca.eigenvectors.at<double>(2, 2)};
    PlaneCoef out;
    ASSERT_EQ(FitPlane3D(90, pts.data(), 0, 0.0, &out), FITLIB_OK);
    EXPECT_NEAR(std::fabs(Dot({out.a, out.b, out.c}, reference)), 1.0, 1e-12);
    EXPECT_NEAR(Dot({out.a, out.b, out.c}, mean) + out.d, 0.0, 1e-12)
        << "the plane passes through the centroid";
}

TEST(FitPlane3D, GrossOutlierIsIgnoredOnlyByTheRobustMethod) {
    const Vec3 p0 = {0, 0, 2}, u = {1, 0, 0.5}, v = {0, 1, -0.25};
    std::vector<double> pts = SamplePlane(p0, u, v, 3, 40, 0.0, 43);
    // At (2, 2) the plane has z = 2 + 1 - 0.5 = 2.5, and 12 - 2.5 = 9.5 is measured along z.
    // Across the plane that is 9.5 / sqrt(1.3125) = 8.3, a scatter of about 67 against an expected
    // 120 or so in the weaker in-plane direction, so the true normal remains the axis of least
    // scatter.
    pts.insert(pts.end(), {2, 2, 12});  // 9.5 above the plane z = 2 + x / 2 - y / 4
    PlaneCoef plain, robust;
    ASSERT_EQ(FitPlane3D(41, pts.data(), 0, 0.0, &plain), FITLIB_OK);
    ASSERT_EQ(FitPlane3D(41, pts.data(), 1, 2.5, &robust), FITLIB_OK);
    const Vec3 normal = Unit(Cross(u, v));
    EXPECT_LT(std::fabs(Dot({plain.a, plain.b, plain.c}, normal)), 0.99)
        << "the outlier should tilt the plain fit";
    EXPECT_NEAR(std::fabs(Dot({robust.a, robust.b, robust.c}, normal)), 1.0, 1e-12);
    EXPECT_NEAR(Dot({robust.a, robust.b, robust.c}, p0) + robust.d, 0.0, 1e-10);
}

TEST(FitPlane3D, MinimumCountSkipsTheRobustPass) {
    // The plane z = 1 through three points, whatever the (NaN) tuning; a fourth point starts the
    // robust pass, where the NaN cut-off rejects every point.
    const std::vector<double> three = {0, 0, 1, 4, 0, 1, 0, 3, 1};
    PlaneCoef out;
    ASSERT_EQ(FitPlane3D(3, three.data(), 1, kNaN, &out), FITLIB_OK);
    EXPECT_NEAR(out.a, 0.0, 1e-12);
    EXPECT_NEAR(out.b, 0.0, 1e-12);
    EXPECT_NEAR(std::fabs(out.c), 1.0, 1e-12);
    // On z = 1 the equation reads c + d = 0, which holds for either sign of the normal.
    EXPECT_NEAR(out.d, -out.c, 1e-12);
    const std::vector<double> four = {0, 0, 1, 4, 0, 1, 0, 3, 1, 2, 2, 1.5};
    EXPECT_EQ(FitPlane3D(4, four.data(), 1, kNaN, &out), FITLIB_WEIGHTS_FAILED);
}

// Argument cases relative to the fit's minimum count.
struct ArgumentCase {
    const char *name;
    int countBelowMinimum;  // 0: the minimum itself
    bool nullPoints, nullOut;
    unsigned method;
    double tuning;
};
// Apart from the count and null rows, each case uses the minimum count with valid pointers, so its
// one bad value is the sole reason for rejection. The cast of -1 gives the largest unsigned value,
// checking that methods are not merely compared with 2.
const ArgumentCase kArgumentCases[] = {
    {"null points", 0, true, false, 0, 1.0},       {"null output", 0, false, true, 1, 1.0},
    {"one point short", 1, false, false, 0, 1.0},  {"no points", 99, false, false, 0, 1.0},
    {"method 2", 0, false, false, 2, 1.0},         {"method -1", 0, false, false, (unsigned)-1, 1.0},
    {"robust, tuning 0", 0, false, false, 1, 0.0}, {"robust, tuning -1", 0, false, false, 1, -1.0},
};

template <typename Out>
void ExpectArgumentChecks(int minimum, int (*fit)(int, const double *, unsigned, double, Out *),
                          Out sentinel) {
    // Ten points are more than either minimum needs, so the array is long enough for every count
    // passed. Their values are irrelevant because the calls are rejected first.
    const std::vector<double> pts(3 * 10, 1.0);
    for (const ArgumentCase &c : kArgumentCases) {
        SCOPED_TRACE(c.name);
        // 99 is a marker for a count of exactly 0, not a number to subtract. The other rows give
        // the minimum or one less: 2 or 1 for the line, 3 or 2 for the plane.
        const int count = c.countBelowMinimum == 99 ? 0 : minimum - c.countBelowMinimum;
        Out out = sentinel;
        EXPECT_EQ(CountAllocations([&] {
                      EXPECT_EQ(fit(count, c.nullPoints ? nullptr : pts.data(), c.method, c.tuning,
                                    c.nullOut ? nullptr : &out),
                                FITLIB_BAD_ARGUMENT);
                  }),
                  0);
        // Comparing bytes covers every field without naming it. In the null-output case nothing
        // points at out, so this holds trivially there.
        EXPECT_EQ(0, std::memcmp(&out, &sentinel, sizeof(Out))) << "output written";
    }
}

TEST(FitLine3D, RejectsBadArgumentsWithoutWork) {
    ExpectArgumentChecks<Line3DParam>(2, FitLine3D, {7, 7, 7, 7, 7, 7});
}

TEST(FitPlane3D, RejectsBadArgumentsWithoutWork) {
    ExpectArgumentChecks<PlaneCoef>(3, FitPlane3D, {7, 7, 7, 7});
}

TEST(SolveLine3DWeighted, ZeroWeightsRemovePoints) {
    // The last two points are off the line x = y = z but carry no weight.
    const std::vector<double> pts = {0, 0, 0, 1, 1, 1, 2, 2, 2, 5, -3, 0, 9, 9, -9};
    // The centroid is (0 + 2 * 1 + 2) / 4 = 1 in each coordinate. The same weights serve the plane
    // below, where they keep three points of z = 0 and drop (3, 3, 3), which is off it.
    const std::vector<double> weights = {1, 2, 1, 0, 0};
    Line3DParam line;
    ASSERT_EQ(SolveLine3DWeighted(5, weights.data(), pts.data(), &line), FITLIB_OK);
    EXPECT_NEAR(line.px, 1.0, 1e-12);
    EXPECT_NEAR(line.py, 1.0, 1e-12);
    EXPECT_NEAR(line.pz, 1.0, 1e-12);
    // For a unit direction, sqrt(3) is the largest possible sum of components, reached only when
    // all three are equal, so one check covers the whole direction.
    EXPECT_NEAR(std::fabs(line.dx + line.dy + line.dz), std::sqrt(3.0), 1e-12);
    PlaneCoef plane;
    const std::vector<double> planar = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0, 3, 3, 3};
    ASSERT_EQ(SolvePlaneWeighted(5, weights.data(), planar.data(), &plane), FITLIB_OK);
    EXPECT_NEAR(std::fabs(plane.c), 1.0, 1e-12);
    EXPECT_NEAR(plane.d, 0.0, 1e-12);
}

TEST(SolveLine3DWeighted, WeightedSolversAgreeWithOpenCvEigenvectors) {
    // The reference: OpenCV's symmetric eigen solver on the weighted scatter matrix about the
    // weighted centroid, both built here from their definitions.
    std::mt19937 rng(59);
    std::uniform_real_distribution<double> weight(0.0, 2.0);
    const std::vector<double> pts = SamplePlane({2, -1, 4}, {1, 0.5, 0}, {0, 1, 2}, 3, 50, 0.3, 61);
    std::vector<double> weights(50);
    for (double &w : weights) w = weight(rng);
    double total = 0, mean[3] = {0, 0, 0};
    for (int i = 0; i < 50; ++i) {
        total += weights[i];
        for (int k = 0; k < 3; ++k) mean[k] += weights[i] * pts[3 * i + k];
    }
    // The mean has to be complete before the scatter loop, which takes every difference from it.
    for (double &m : mean) m /= total;
    cv::Mat scatter = cv::Mat::zeros(3, 3, CV_64F), values, vectors;
    for (int i = 0; i < 50; ++i)
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                scatter.at<double>(r, c) +=
                    weights[i] * (pts[3 * i + r] - mean[r]) * (pts[3 * i + c] - mean[c]);
    ASSERT_TRUE(cv::eigen(scatter, values, vectors));  // rows, largest eigenvalue first
    // One scatter matrix serves both solvers: its largest axis is the line direction and its
    // smallest the plane normal, so the same points and weights test both.
    const Vec3 largest = {vectors.at<double>(0, 0), vectors.at<double>(0, 1), vectors.at<double>(0, 2)};
    const Vec3 smallest = {vectors.at<double>(2, 0), vectors.at<double>(2, 1), vectors.at<double>(2, 2)};

    Line3DParam line;
    ASSERT_EQ(SolveLine3DWeighted(50, weights.data(), pts.data(), &line), FITLIB_OK);
    EXPECT_NEAR(line.px, mean[0], 1e-12);
    EXPECT_NEAR(line.py, mean[1], 1e-12);
    EXPECT_NEAR(line.pz, mean[2], 1e-12);
    EXPECT_NEAR(Length({line.dx, line.dy, line.dz}), 1.0, 1e-12);
    EXPECT_NEAR(std::fabs(Dot({line.dx, line.dy, line.dz}, largest)), 1.0, 1e-12);

    PlaneCoef plane;
    ASSERT_EQ(SolvePlaneWeighted(50, weights.data(), pts.data(), &plane), FITLIB_OK);
    const Vec3 normal = {plane.a, plane.b, plane.c};
    EXPECT_NEAR(Length(normal), 1.0, 1e-12);
    EXPECT_NEAR(std::fabs(Dot(normal, smallest)), 1.0, 1e-12);
    EXPECT_NEAR(Dot(normal, {mean[0], mean[1], mean[2]}) + plane.d, 0.0, 1e-12);
}

TEST(FitLine3DAndPlane, FirstWeightingThatSettlesReturnsThePlainFit) {
    // With a huge cut-off every weight stays within 2 % of 1: the first weighting reports
    // convergence and no second solve takes place, so both methods give the same bits.
    const std::vector<double> linePts = SampleLine({1, 2, 3}, {1, -1, 2}, 3, 40, 0.2, 67);
    const std::vector<double> planePts = SamplePlane({1, 2, 3}, {1, 0, 0}, {0, 1, 1}, 3, 40, 0.2, 71);
    Line3DParam plainLine, robustLine;
    ASSERT_EQ(FitLine3D(40, linePts.data(), 0, 0.0, &plainLine), FITLIB_OK);
    ASSERT_EQ(FitLine3D(40, linePts.data(), 1, 1e4, &robustLine), FITLIB_OK);
    // Comparing bytes also requires the same sign of the direction, which the other tests leave
    // open. A second solve with slightly different weights would be expected to show up in the
    // last bits.
    EXPECT_EQ(0, std::memcmp(&plainLine, &robustLine, sizeof(Line3DParam)));
    PlaneCoef plainPlane, robustPlane;
    ASSERT_EQ(FitPlane3D(40, planePts.data(), 0, 0.0, &plainPlane), FITLIB_OK);
    ASSERT_EQ(FitPlane3D(40, planePts.data(), 1, 1e4, &robustPlane), FITLIB_OK);
    EXPECT_EQ(0, std::memcmp(&plainPlane, &robustPlane, sizeof(PlaneCoef)));
    // A realistic cut-off moves the weights of noisy points and with them the fit.
    ASSERT_EQ(FitPlane3D(40, planePts.data(), 1, 2.5, &robustPlane), FITLIB_OK);
    // Shows that the equality above comes from the huge cut-off and not from method 1 being
    // ignored.
    EXPECT_NE(0, std::memcmp(&plainPlane, &robustPlane, sizeof(PlaneCoef)));
}

TEST(FitLine3DAndPlane, AllocationFailures) {
    std::vector<double> linePts = SampleLine({1, 2, 3}, {1, 1, 0}, 3, 12, 0.0, 47);
    // Index 4 is the y coordinate of the second point. The shift takes it 3 / sqrt(2) = 2.1 off an
    // otherwise exact line, so the robust run has a real residual to weigh; the plane's shift has
    // the same perpendicular size.
    linePts[4] += 3.0;
    std::vector<double> planePts = SamplePlane({1, 2, 3}, {1, 0, 0}, {0, 1, 1}, 3, 12, 0.0, 53);
    planePts[4] += 3.0;
    for (unsigned method : {0u, 1u}) {
        SCOPED_TRACE(method ? "robust" : "least squares");
        Line3DParam line;
        PlaneCoef plane;
        // The exact number of allocations is not fixed here. Requiring more than 0 ensures that
        // the sweep really had an allocation to fail.
        EXPECT_GT(SweepAllocationFailures([&] { return FitLine3D(12, linePts.data(), method, 2.5, &line); },
                                          FITLIB_NO_MEMORY),
                  0);
        EXPECT_GT(SweepAllocationFailures(
                      [&] { return FitPlane3D(12, planePts.data(), method, 2.5, &plane); }, FITLIB_NO_MEMORY),
                  0);
    }
    // Unit weights let the solvers be swept on their own, so their handling of a failed allocation
    // is checked apart from the fits.
    const std::vector<double> weights(12, 1.0);
    Line3DParam line;
    PlaneCoef plane;
    EXPECT_GT(
        SweepAllocationFailures(
            [&] { return SolveLine3DWeighted(12, weights.data(), linePts.data(), &line); }, FITLIB_NO_MEMORY),
        0);
    EXPECT_GT(SweepAllocationFailures(
                  [&] { return SolvePlaneWeighted(12, weights.data(), planePts.data(), &plane); },
                  FITLIB_NO_MEMORY),
              0);
}

}  // namespace
