// fitlib_distances_centroids_test.cpp - the public residual and centroid routines: distances to
// lines, planes and points against constructions with known answers (models of any non-zero
// scale), points on a 3-D line giving 0 rather than NaN, and weighted means with zero weights.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "fitlib/fitlib.h"

namespace {

TEST(LineDistances2D, DistancesDoNotDependOnTheScaleOfTheCoefficients) {
    // The line x + y = 2 written with coefficients scaled by 1, -3 and 1e-9; the points lie at
    // known signed offsets along the unit normal (1, 1) / sqrt 2 from the foot (1, 1).
    const double offsets[] = {0.0, 1.5, -2.0, 1e3};
    std::vector<double> pts;
    for (double t : offsets) {
        // Sliding by (3, -3) along the line does not change the distance.
        pts.push_back(1.0 + t / std::sqrt(2.0) + 3.0);
        pts.push_back(1.0 + t / std::sqrt(2.0) - 3.0);
    }
    for (double k : {1.0, -3.0, 1e-9}) {
        SCOPED_TRACE(k);
        const LineCoef line = {k, k, -2.0 * k};
        std::vector<double> out(4, -1.0);
        LineDistances2D(4, pts.data(), &line, out.data());
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(out[i], std::fabs(offsets[i]), 1e-12 * (1 + std::fabs(offsets[i])));
    }
}

TEST(LineDistances3D, PointsAtKnownDistancesFromLinesOfAnyDirectionLength) {
    // p0 + t d + h e, with e a unit vector perpendicular to d, lies h from the line.
    const double p0[3] = {1, -2, 3};
    const double d[3] = {2, 1, -2};  // length 3
    const double e[3] = {1.0 / 3, 2.0 / 3, 2.0 / 3};
    const double h[] = {0.0, 1.0, 2.5, 100.0};
    const double t[] = {-4.0, 0.0, 0.3, 7.0};
    std::vector<double> pts;
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 3; ++k) pts.push_back(p0[k] + t[i] * d[k] + h[i] * e[k]);
    for (double scale : {1.0, 1.0 / 3, -1e4}) {
        SCOPED_TRACE(scale);
        const Line3DParam line = {p0[0], p0[1], p0[2], scale * d[0], scale * d[1], scale * d[2]};
        std::vector<double> out(4, -1.0);
        LineDistances3D(4, pts.data(), &line, out.data());
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(out[i], h[i], 1e-10 * (1 + h[i])) << "point " << i;
    }
}

TEST(LineDistances3D, PointsOnTheLineNeverGiveNaN) {
    // |v|^2 - (v . u)^2 cancels to rounding for points on the line and is often slightly
    // negative; the distance must then be 0, not the square root of a negative number.
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> uniform(-1e3, 1e3);
    const Line3DParam line = {0.1, 0.2, 0.3, 0.7, -1.1, 0.3};
    const int count = 2000;
    std::vector<double> pts;
    for (int i = 0; i < count; ++i) {
        const double s = uniform(rng);
        pts.push_back(line.px + s * line.dx);
        pts.push_back(line.py + s * line.dy);
        pts.push_back(line.pz + s * line.dz);
    }
    std::vector<double> out(count);
    LineDistances3D(count, pts.data(), &line, out.data());
    int exactZeros = 0;
    for (int i = 0; i < count; ++i) {
        ASSERT_FALSE(std::isnan(out[i])) << "point " << i;
        EXPECT_GE(out[i], 0.0);
        EXPECT_LT(out[i], 1e-4) << "point " << i;  // sqrt of a rounding error of |v|^2 ~ 1e6
        exactZeros += out[i] == 0.0;
    }
    EXPECT_GT(exactZeros, 0) << "no point reached the guarded case; the test lost its point";
}

TEST(PlaneDistances3D, DistancesDoNotDependOnTheScaleOfTheNormal) {
    // The plane 2x - y + 2z = 6 (unit normal (2, -1, 2) / 3, through (1, 0, 2)); points at known
    // offsets along the normal from feet spread over the plane.
    const double foot[3] = {1, 0, 2}, along[3] = {1, 2, 0}, normal[3] = {2.0 / 3, -1.0 / 3, 2.0 / 3};
    const double offsets[] = {0.0, -1.0, 4.0, 250.0};
    std::vector<double> pts;
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 3; ++k) pts.push_back(foot[k] + (i - 1.5) * along[k] + offsets[i] * normal[k]);
    for (double scale : {1.0, -0.5, 1e6}) {
        SCOPED_TRACE(scale);
        const PlaneCoef plane = {2 * scale, -scale, 2 * scale, -6 * scale};
        std::vector<double> out(4, -1.0);
        PlaneDistances3D(4, pts.data(), &plane, out.data());
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(out[i], std::fabs(offsets[i]), 1e-12 * (1 + std::fabs(offsets[i])));
    }
}

TEST(PointDistances, PythagoreanTriplesAndQuadruplesAreExact) {
    const double pts2[] = {4, 6, -2, -2, 1, 2};  // from (1, 2): (3, 4), (-3, -4), (0, 0)
    const PointXY p2 = {1, 2};
    double out2[3];
    PointDistances2D(3, pts2, &p2, out2);
    EXPECT_EQ(out2[0], 5.0);
    EXPECT_EQ(out2[1], 5.0);
    EXPECT_EQ(out2[2], 0.0);

    const double pts3[] = {3, 4, 7, -1, -1, 1, 1, 1, 1};  // from (1, 1, 1): (2, 3, 6), (-2, -2, 0)
    const PointXYZ p3 = {1, 1, 1};
    double out3[3];
    PointDistances3D(3, pts3, &p3, out3);
    EXPECT_EQ(out3[0], 7.0);
    EXPECT_EQ(out3[1], std::sqrt(8.0));
    EXPECT_EQ(out3[2], 0.0);

    const double values[] = {-3, 2.5, 10};
    const double m = 2.5;
    double out1[3];
    AbsDeviations1D(3, values, &m, out1);
    EXPECT_EQ(out1[0], 5.5);
    EXPECT_EQ(out1[1], 0.0);
    EXPECT_EQ(out1[2], 7.5);
}

TEST(WeightedCentroids, WeightedMeansWithZeroWeightsRemovingPoints) {
    // Weights 1, 3, 0, 0.5 (sum 4.5); the third point is far away and must not count.
    const double weights[] = {1, 3, 0, 0.5};
    const double values[] = {2, -1, 1e9, 8};  // (2 - 3 + 4) / 4.5
    double mean = 0;
    EXPECT_EQ(WeightedMean1D(4, weights, values, &mean), FITLIB_OK);
    EXPECT_DOUBLE_EQ(mean, 3.0 / 4.5);

    const double pts2[] = {0, 9, 3, 0, 1e9, -1e9, -9, 18};
    PointXY c2;
    EXPECT_EQ(WeightedCentroid2D(4, weights, pts2, &c2), FITLIB_OK);
    EXPECT_DOUBLE_EQ(c2.x, (0 + 9 - 4.5) / 4.5);
    EXPECT_DOUBLE_EQ(c2.y, (9 + 0 + 9) / 4.5);

    const double pts3[] = {0, 9, 1, 3, 0, 2, 1e9, -1e9, 1e9, -9, 18, 9};
    PointXYZ c3;
    EXPECT_EQ(WeightedCentroid3D(4, weights, pts3, &c3), FITLIB_OK);
    EXPECT_DOUBLE_EQ(c3.x, (0 + 9 - 4.5) / 4.5);
    EXPECT_DOUBLE_EQ(c3.y, (9 + 0 + 9) / 4.5);
    EXPECT_DOUBLE_EQ(c3.z, (1 + 6 + 4.5) / 4.5);
}

TEST(WeightedCentroids, AZeroWeightSumIsNotGuarded) {
    // The documented choice: no check, status 0, and a result that is not a finite number.
    const double weights[] = {0, 0};
    const double values[] = {1, 2, 3, 4, 5, 6};
    double mean = 0;
    PointXY c2 = {0, 0};
    PointXYZ c3 = {0, 0, 0};
    EXPECT_EQ(WeightedMean1D(2, weights, values, &mean), FITLIB_OK);
    EXPECT_EQ(WeightedCentroid2D(2, weights, values, &c2), FITLIB_OK);
    EXPECT_EQ(WeightedCentroid3D(2, weights, values, &c3), FITLIB_OK);
    EXPECT_FALSE(std::isfinite(mean));
    EXPECT_FALSE(std::isfinite(c2.x));
    EXPECT_FALSE(std::isfinite(c3.z));
}

}  // namespace
