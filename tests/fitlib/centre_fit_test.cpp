// fitlib_centre_fit_test.cpp - the robust centres of 1-D values and of 2-D and 3-D points: exact
// and noisy samples, gross outliers, the reweighting checked against a brute-force rerun of the
// same passes in the caller's coordinates (including passes that run out without settling), the
// minimum count with method 1, argument errors and allocation failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "fitlib/fitlib.h"
#include "fitlib_test_helpers.h"
#include "support/alloc_sweep.h"

namespace {

const double kPi = 3.141592653589793;
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kMadToSigma = 1.4826;
const double kSentinel = -777.0;

// One interface over the three centres: the fit of dimension d writes d doubles into out.
int FitCenter(int dimension, int count, const double *points, unsigned method, double tuning, double *out) {
    switch (dimension) {
        case 1:
            return FitCenter1D(count, points, method, tuning, out);
        case 2: {
            PointXY p = {out[0], out[1]};
            const int status = FitCenter2D(count, points, method, tuning, &p);
            out[0] = p.x, out[1] = p.y;
            return status;
        }
        default: {
            PointXYZ p = {out[0], out[1], out[2]};
            const int status = FitCenter3D(count, points, method, tuning, &p);
            out[0] = p.x, out[1] = p.y, out[2] = p.z;
            return status;
        }
    }
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

// The reweighted mean worked out from its definition, in the caller's own coordinates (the
// weights depend only on distances relative to their median, which the library's normalisation
// leaves alone): start from the mean, then at most 20 passes of Tukey's biweight with cut-off
// tuning x 1.4826 x the median distance, stopping when the weights moved by less than 2 % of
// their sum or when the cut-off vanishes. Returns the status and the number of weightings.
struct Reference {
    int status;
    int passes;
    std::vector<double> centre;
};
Reference ReweightedMean(int dimension, const std::vector<double> &pts, double tuning) {
    const int count = (int)pts.size() / dimension;
    std::vector<double> weights(count, 1.0);
    auto mean = [&] {
        std::vector<double> m(dimension, 0.0);
        double total = 0.0;
        for (int i = 0; i < count; ++i) {
            total += weights[i];
            for (int k = 0; k < dimension; ++k) m[k] += weights[i] * pts[dimension * i + k];
        }
        for (double &e : m) e /= total;
        return m;
    };
    Reference ref = {FITLIB_OK, 0, mean()};
    for (int pass = 0; pass < 20; ++pass) {
        ref.passes = pass + 1;
        std::vector<double> distance(count);
        for (int i = 0; i < count; ++i) {
            double s = 0.0;
            for (int k = 0; k < dimension; ++k) s += std::pow(pts[dimension * i + k] - ref.centre[k], 2);
            distance[i] = std::sqrt(s);
        }
        const double cutoff = Median(distance) * tuning * kMadToSigma;
        if (cutoff < 1e-12) break;
        double total = 0.0, moved = 0.0;
        for (int i = 0; i < count; ++i) {
            const double u = distance[i] / cutoff;
            const double w = distance[i] < cutoff ? (1 - u * u) * (1 - u * u) : 0.0;
            moved += std::fabs(w - weights[i]);
            total += w;
            weights[i] = w;
        }
        if (total < 1e-12) return {FITLIB_WEIGHTS_FAILED, ref.passes, ref.centre};
        if (moved < 0.02 * total) break;
        ref.centre = mean();
    }
    return ref;
}

// Gaussian cloud of count points of the given dimension about centre.
std::vector<double> Cloud(const std::vector<double> &centre, int count, double noise, unsigned seed) {
    std::mt19937 rng(seed);
    std::normal_distribution<double> normal(0.0, 1.0);
    std::vector<double> pts;
    for (int i = 0; i < count; ++i)
        for (double c : centre) pts.push_back(c + noise * normal(rng));
    return pts;
}

std::vector<double> PlainMean(int dimension, const std::vector<double> &pts) {
    std::vector<double> m(dimension, 0.0);
    const int count = (int)pts.size() / dimension;
    for (int i = 0; i < count; ++i)
        for (int k = 0; k < dimension; ++k) m[k] += pts[dimension * i + k];
    for (double &e : m) e /= count;
    return m;
}

std::vector<double> Fit(int dimension, const std::vector<double> &pts, unsigned method, double tuning,
                        int expectedStatus = FITLIB_OK) {
    std::vector<double> out(dimension, kSentinel);
    EXPECT_EQ(FitCenter(dimension, (int)pts.size() / dimension, pts.data(), method, tuning, out.data()),
              expectedStatus);
    return out;
}

void ExpectNear(const std::vector<double> &a, const std::vector<double> &b, double tol) {
    ASSERT_EQ(a.size(), b.size());
    for (size_t k = 0; k < a.size(); ++k) EXPECT_NEAR(a[k], b[k], tol) << "coordinate " << k;
}

TEST(FitCenter, TheExampleOfFourValuesWithOneFarOff) {
    const std::vector<double> values = {1, 2, 3, 100};
    EXPECT_DOUBLE_EQ(Fit(1, values, 0, 0.0)[0], 26.5);
    const double robust = Fit(1, values, 1, 2.5)[0];
    EXPECT_NEAR(robust, 2.0, 0.1) << "the far value must lose its pull";
    EXPECT_NEAR(robust, ReweightedMean(1, values, 2.5).centre[0], 1e-12);
}

TEST(FitCenter, RecoversTheCentreOfSymmetricAndNoisySamples) {
    // Symmetric sets (the vertices of a regular polygon or an octahedron about the centre, a
    // value pair in 1-D) have their centre as the exact answer of both methods: every point is as
    // far from it as every other, so the weights stay equal.
    struct Case {
        const char *name;
        int dimension;
        std::vector<double> centre;
        std::vector<double> pts;  // empty: a Gaussian cloud of 400 points, sigma 0.5
        double tol;
    };
    std::vector<double> polygon, octahedron;
    for (int i = 0; i < 7; ++i) {
        polygon.push_back(-40.0 + 3.0 * std::cos(2 * kPi * i / 7));
        polygon.push_back(1e3 + 3.0 * std::sin(2 * kPi * i / 7));
    }
    for (int axis = 0; axis < 3; ++axis)
        for (double sign : {-1.0, 1.0}) {
            double p[3] = {5.0, -6.0, 7.0};
            p[axis] += sign * 2.0;
            octahedron.insert(octahedron.end(), p, p + 3);
        }
    const Case cases[] = {
        {"1-D, symmetric", 1, {2.5}, {-7.5, 12.5, 2.5, -2.5, 7.5}, 1e-12},
        {"2-D, regular heptagon far out", 2, {-40, 1e3}, polygon, 1e-12},
        {"3-D, octahedron", 3, {5, -6, 7}, octahedron, 1e-12},
        {"1-D, noisy", 1, {-3}, {}, 0.1},
        {"2-D, noisy", 2, {10, -20}, {}, 0.1},
        {"3-D, noisy", 3, {1, 2, 3}, {}, 0.1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<double> pts = c.pts.empty() ? Cloud(c.centre, 400, 0.5, 19) : c.pts;
        const std::vector<double> plain = Fit(c.dimension, pts, 0, 0.0);
        ExpectNear(plain, PlainMean(c.dimension, pts), 1e-12 * (1 + std::fabs(c.centre[0])));
        ExpectNear(plain, c.centre, c.tol);
        ExpectNear(Fit(c.dimension, pts, 1, 2.5), c.centre, c.tol);
    }
}

TEST(FitCenter, GrossOutliersAreIgnoredOnlyByTheRobustMethod) {
    struct Case {
        const char *name;
        int dimension;
        std::vector<double> centre, outlier;
    };
    const Case cases[] = {
        {"1-D", 1, {4}, {400}},
        {"2-D", 2, {-1, 8}, {300, -250}},
        {"3-D", 3, {0.5, 0, -2}, {100, 100, -300}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<double> pts = Cloud(c.centre, 40, 1.0, 31);
        const std::vector<double> clean = PlainMean(c.dimension, pts);
        for (int copy = 0; copy < 3; ++copy) pts.insert(pts.end(), c.outlier.begin(), c.outlier.end());
        const std::vector<double> plain = Fit(c.dimension, pts, 0, 0.0);
        EXPECT_GT(std::fabs(plain[0] - clean[0]), 5.0) << "the outliers should pull the plain mean";
        const std::vector<double> robust = Fit(c.dimension, pts, 1, 2.5);
        const Reference ref = ReweightedMean(c.dimension, pts, 2.5);
        ASSERT_EQ(ref.status, FITLIB_OK);
        ExpectNear(robust, ref.centre, 1e-10);
        ExpectNear(robust, clean, 0.5);
    }
}

TEST(FitCenter, ReweightingFollowsTheBruteForcePassesAndStopsAfterTwenty) {
    // Each pass is one weighting (two scratch arrays); the fit itself holds the normalised copy,
    // the unit weights, the robust weights and the residuals. The counted allocations therefore
    // give the number of passes: 4 + 2 x passes.
    struct Case {
        const char *name;
        std::vector<double> values;
        double tuning;
        int passes;  // of the brute-force rerun
    };
    const Case cases[] = {
        // A small cut-off makes the weights jump around: the passes run out, which is not an
        // error, and the result is that of the last pass.
        {"weights never settle", {19, 16, 18, 20, 6, 15, 1, 6, 11, 19}, 0.7, 20},
        {"settles after a few passes", {1, 2, 3, 100}, 2.5, 0},
        // With a huge cut-off all weights stay within 2 % of 1: the first weighting settles and
        // there is no second solve, so the plain mean comes back bit for bit.
        {"settles at once", {1, 2, 3, 100}, 1e4, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Reference ref = ReweightedMean(1, c.values, c.tuning);
        ASSERT_EQ(ref.status, FITLIB_OK);
        if (c.passes > 0) {
            ASSERT_EQ(ref.passes, c.passes) << "the case no longer shows what it is named for";
        }
        double out = kSentinel;
        const long allocations = CountAllocations([&] {
            EXPECT_EQ(FitCenter1D((int)c.values.size(), c.values.data(), 1, c.tuning, &out), FITLIB_OK);
        });
        EXPECT_EQ(allocations, 4 + 2 * ref.passes);
        EXPECT_NEAR(out, ref.centre[0], 1e-12 * std::fabs(ref.centre[0]));
        if (ref.passes == 1) {
            EXPECT_EQ(out, Fit(1, c.values, 0, 0.0)[0]);
        }
    }
}

TEST(FitCenter, MinimumCountSkipsTheRobustPass) {
    // Two points: the midpoint, whatever the (NaN) tuning, with no allocation beyond the plain
    // solve's two. A third point starts the robust pass, where the NaN cut-off rejects every point.
    for (int dimension = 1; dimension <= 3; ++dimension) {
        SCOPED_TRACE(dimension);
        const std::vector<double> two = {1, -2, 4, 9, 0, 3};
        const std::vector<double> pts(two.begin(), two.begin() + 2 * dimension);
        std::vector<double> midpoint(dimension);
        for (int k = 0; k < dimension; ++k) midpoint[k] = 0.5 * (pts[k] + pts[dimension + k]);
        std::vector<double> robust;
        EXPECT_EQ(CountAllocations([&] { robust = Fit(dimension, pts, 1, kNaN); }), 2);
        ExpectNear(robust, midpoint, 1e-12);

        std::vector<double> three = pts;
        three.insert(three.end(), pts.begin(), pts.begin() + dimension);
        Fit(dimension, three, 1, kNaN, FITLIB_WEIGHTS_FAILED);
    }
}

TEST(FitCenter, RejectsBadArgumentsWithoutWork) {
    struct Case {
        const char *name;
        int count;
        bool nullPoints, nullOut;
        unsigned method;
        double tuning;
    };
    const Case cases[] = {
        {"null points", 4, true, false, 0, 1.0},
        {"null output", 4, false, true, 1, 1.0},
        {"one point", 1, false, false, 0, 1.0},
        {"no points", 0, false, false, 1, 1.0},
        {"negative count", -3, false, false, 0, 1.0},
        {"method 2", 4, false, false, 2, 1.0},
        {"method -1", 4, false, false, (unsigned)-1, 1.0},
        {"robust, tuning 0", 4, false, false, 1, 0.0},
        {"robust, tuning -1", 4, false, false, 1, -1.0},
    };
    const std::vector<double> pts = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const double *points = c.nullPoints ? nullptr : pts.data();
        double value = kSentinel;
        PointXY p2 = {kSentinel, kSentinel};
        PointXYZ p3 = {kSentinel, kSentinel, kSentinel};
        EXPECT_EQ(CountAllocations([&] {
                      EXPECT_EQ(
                          FitCenter1D(c.count, points, c.method, c.tuning, c.nullOut ? nullptr : &value),
                          FITLIB_BAD_ARGUMENT);
                      EXPECT_EQ(FitCenter2D(c.count, points, c.method, c.tuning, c.nullOut ? nullptr : &p2),
                                FITLIB_BAD_ARGUMENT);
                      EXPECT_EQ(FitCenter3D(c.count, points, c.method, c.tuning, c.nullOut ? nullptr : &p3),
                                FITLIB_BAD_ARGUMENT);
                  }),
                  0);
        EXPECT_EQ(value, kSentinel);
        EXPECT_EQ(p2.x, kSentinel);
        EXPECT_EQ(p2.y, kSentinel);
        EXPECT_EQ(p3.x, kSentinel);
        EXPECT_EQ(p3.y, kSentinel);
        EXPECT_EQ(p3.z, kSentinel);
    }
    double value;
    EXPECT_EQ(FitCenter1D(4, pts.data(), 0, -1.0, &value), FITLIB_OK) << "method 0 ignores the tuning";
}

TEST(FitCenter, AllocationFailures) {
    // Every allocation of the fit and of its weighting passes fails with FITLIB_NO_MEMORY and
    // leaks nothing.
    for (int dimension = 1; dimension <= 3; ++dimension) {
        std::vector<double> pts = Cloud(std::vector<double>(dimension, 1.0), 15, 0.3, 5);
        pts.insert(pts.end(), dimension, 40.0);
        for (unsigned method : {0u, 1u}) {
            SCOPED_TRACE(std::to_string(dimension) + (method ? "-D, robust" : "-D, least squares"));
            std::vector<double> out(dimension);
            const long allocations = SweepAllocationFailures(
                [&] { return FitCenter(dimension, 16, pts.data(), method, 2.5, out.data()); },
                FITLIB_NO_MEMORY);
            EXPECT_GE(allocations, method ? 6 : 2);
        }
    }
}

}  // namespace
