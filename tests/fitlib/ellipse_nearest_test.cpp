// fitlib_ellipse_nearest_test.cpp - the point of a rotated ellipse nearest to a given point, checked
// against a dense brute-force search over the ellipse: random ellipses and points inside, outside,
// near the evolute and its cusps, on and near the axes, far away; circles and near-circles (where
// the quartic has no usable root); closed forms on the axes; and the rejected inputs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

#include "fitlib/fitlib.h"

namespace {

const double kPi = 3.14159265358979323846;
const double kSentinel = -777.0;

struct Ellipse {
    double cx, cy, sa, sb, t;
};

// World point of the ellipse at parameter phi.
void At(const Ellipse &e, double phi, double *x, double *y) {
    const double ex = e.sa * std::cos(phi), ey = e.sb * std::sin(phi);
    *x = e.cx + std::cos(e.t) * ex - std::sin(e.t) * ey;
    *y = e.cy + std::sin(e.t) * ex + std::cos(e.t) * ey;
}
double DistanceAt(const Ellipse &e, double phi, double px, double py) {
    double x, y;
    At(e, phi, &x, &y);
    return std::hypot(x - px, y - py);
}

// The smallest distance from (px, py) to the ellipse by a dense scan of the parameter followed by
// golden-section refinement around the best sample.
double BruteForceDistance(const Ellipse &e, double px, double py) {
    const int samples = 20000;
    const double step = 2 * kPi / samples;
    int best = 0;
    double bestD = std::numeric_limits<double>::infinity();
    for (int k = 0; k < samples; ++k) {
        const double d = DistanceAt(e, k * step, px, py);
        if (d < bestD) {
            bestD = d;
            best = k;
        }
    }
    double lo = (best - 1.5) * step, hi = (best + 1.5) * step;
    const double g = (std::sqrt(5.0) - 1) / 2;
    for (int it = 0; it < 200 && hi - lo > 1e-15; ++it) {
        const double m1 = hi - g * (hi - lo), m2 = lo + g * (hi - lo);
        if (DistanceAt(e, m1, px, py) < DistanceAt(e, m2, px, py))
            hi = m2;
        else
            lo = m1;
    }
    return std::min(bestD, DistanceAt(e, 0.5 * (lo + hi), px, py));
}

// Runs the routine and checks its answer: status 0, a point on the ellipse, the distance of that
// point, and a distance that no point of the ellipse beats (to the brute force's precision).
void ExpectNearest(const Ellipse &e, double px, double py, double *outX = nullptr, double *outY = nullptr) {
    double x = kSentinel, y = kSentinel, d = kSentinel;
    ASSERT_EQ(NearestPointOnEllipse2D(e.cx, e.cy, e.sa, e.sb, e.t, px, py, &x, &y, &d), FITLIB_OK)
        << "point " << px << ", " << py;
    ASSERT_TRUE(std::isfinite(x) && std::isfinite(y) && std::isfinite(d));
    const double scale = std::max({e.sa, e.sb, std::hypot(px - e.cx, py - e.cy)});
    // On the ellipse: back in its own frame (u/sa)^2 + (v/sb)^2 = 1.
    const double dx = x - e.cx, dy = y - e.cy;
    const double u = std::cos(e.t) * dx + std::sin(e.t) * dy, v = -std::sin(e.t) * dx + std::cos(e.t) * dy;
    EXPECT_NEAR((u / e.sa) * (u / e.sa) + (v / e.sb) * (v / e.sb), 1.0, 1e-12 * scale / std::min(e.sa, e.sb));
    EXPECT_NEAR(d, std::hypot(x - px, y - py), 1e-13 * scale);
    EXPECT_NEAR(d, BruteForceDistance(e, px, py), 1e-10 * scale) << "point " << px << ", " << py;
    if (outX) *outX = x;
    if (outY) *outY = y;
}

TEST(NearestPointOnEllipse2D, ClosedFormsOnTheAxes) {
    const Ellipse e{0, 0, 4, 2, 0};
    struct Case {
        const char *name;
        double px, py, x, y, distance;
    };
    const double cuspX = 4.0 / 3.0,
                 cuspY = 2 * std::sqrt(1 - 1.0 / 9.0);  // foot of (1, 0): x = a^2 u / (a^2 - b^2)
    const Case cases[] = {
        {"above the minor vertex", 0, 5, 0, 2, 3},
        {"below the minor vertex", 0, -7, 0, -2, 5},
        {"beyond the major vertex (the quartic's foot on the axis)", 10, 0, 4, 0, 6},
        {"beyond the other major vertex", -10, 0, -4, 0, 6},
        {"on the major axis beyond the cusp at 3", 3.5, 0, 4, 0, 0.5},
        {"on the major axis inside the cusp: the foot leaves the axis", 1, 0, cuspX, cuspY,
         std::hypot(cuspX - 1, cuspY)},
        {"on the ellipse", 0, 2, 0, 2, 0},
        {"inside on the minor axis", 0, 0.5, 0, 2, 1.5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        double x, y, d;
        ASSERT_EQ(NearestPointOnEllipse2D(e.cx, e.cy, e.sa, e.sb, e.t, c.px, c.py, &x, &y, &d), FITLIB_OK);
        EXPECT_NEAR(std::fabs(x), std::fabs(c.x), 1e-12);
        EXPECT_NEAR(std::fabs(y), std::fabs(c.y), 1e-12);
        EXPECT_NEAR(d, c.distance, 1e-12);
        ExpectNearest(e, c.px, c.py);
    }
    // The centre: the two minor vertices are nearest, at the distance of the minor semi-axis.
    double x, y, d;
    ASSERT_EQ(NearestPointOnEllipse2D(0, 0, 4, 2, 0, 0, 0, &x, &y, &d), FITLIB_OK);
    EXPECT_NEAR(d, 2.0, 1e-12);
    EXPECT_NEAR(x, 0.0, 1e-12);
}

// Circles (sa = sb) and near-circles, where the quartic's leading coefficient vanishes or is too
// small for the quartic solver: the nearest point still comes out.
TEST(NearestPointOnEllipse2D, CirclesAndNearCircles) {
    std::mt19937 rng(91);
    std::uniform_real_distribution<double> coord(-10.0, 10.0), angle(-kPi, kPi);
    for (double flattening : {0.0, 1e-14, 1e-10, 1e-6, 1e-3}) {
        SCOPED_TRACE(flattening);
        for (int trial = 0; trial < 100; ++trial) {
            const double r = 0.5 + std::fabs(coord(rng));
            const Ellipse e{coord(rng), coord(rng), r, r * (1 + flattening), angle(rng)};
            ExpectNearest(e, coord(rng), coord(rng));
        }
        const Ellipse unit{0, 0, 1, 1 + flattening, 0};
        double x, y;
        ExpectNearest(unit, 3, 0, &x, &y);
        EXPECT_NEAR(x, 1.0, 1e-12);
        EXPECT_NEAR(y, 0.0, 1e-12);
    }
    double x = kSentinel, y = kSentinel, d = kSentinel;
    ASSERT_EQ(NearestPointOnEllipse2D(1, 1, 2, 2, 0.3, 1, 1, &x, &y, &d), FITLIB_OK);  // circle centre
    EXPECT_NEAR(d, 2.0, 1e-14);
}

// Random rotated ellipses with points of every kind, all against the brute force.
TEST(NearestPointOnEllipse2D, RandomEllipsesAgainstBruteForce) {
    std::mt19937 rng(97);
    std::uniform_real_distribution<double> unit(0.0, 1.0), angle(-kPi, kPi), coord(-20.0, 20.0);
    for (int trial = 0; trial < 400; ++trial) {
        const double sa = 0.2 + 10 * unit(rng), sb = 0.2 + 10 * unit(rng);
        const Ellipse e{coord(rng), coord(rng), sa, sb, angle(rng)};
        // A point in the ellipse's own frame, then placed in the world.
        double u, v;
        const double big = std::max(sa, sb), small = std::min(sa, sb),
                     cusp = (big * big - small * small) / big;
        switch (trial % 8) {
            case 0:  // anywhere near
                u = 3 * big * (2 * unit(rng) - 1);
                v = 3 * big * (2 * unit(rng) - 1);
                break;
            case 1: {  // inside
                const double phi = angle(rng), k = unit(rng);
                u = k * sa * std::cos(phi);
                v = k * sb * std::sin(phi);
                break;
            }
            case 2:    // exactly on an axis
            case 3: {  // or within rounding of one
                const double along = 3 * (2 * unit(rng) - 1),
                             off = trial % 8 == 2 ? 0.0 : (unit(rng) - 0.5) * 1e-13;
                u = trial % 16 < 8 ? along * sa : off;
                v = trial % 16 < 8 ? off : along * sb;
                break;
            }
            case 4: {  // near the cusp of the evolute on the major axis
                const double k = 0.9 + 0.2 * unit(rng), off = (unit(rng) - 0.5) * 1e-3 * small;
                u = sa >= sb ? k * cusp : off;
                v = sa >= sb ? off : k * cusp;
                break;
            }
            case 5: {  // on the evolute: the centre of curvature of a random ellipse point
                const double phi = angle(rng), k = 1 + (unit(rng) - 0.5) * 1e-6;
                u = k * (sa * sa - sb * sb) / sa * std::pow(std::cos(phi), 3);
                v = k * (sb * sb - sa * sa) / sb * std::pow(std::sin(phi), 3);
                break;
            }
            case 6: {  // on the ellipse
                const double phi = angle(rng);
                u = sa * std::cos(phi);
                v = sb * std::sin(phi);
                break;
            }
            default:  // far away
                u = 1e5 * (2 * unit(rng) - 1);
                v = 1e5 * (2 * unit(rng) - 1);
                break;
        }
        SCOPED_TRACE(::testing::Message()
                     << "trial " << trial << ": sa " << sa << ", sb " << sb << ", u " << u << ", v " << v);
        const double px = e.cx + std::cos(e.t) * u - std::sin(e.t) * v,
                     py = e.cy + std::sin(e.t) * u + std::cos(e.t) * v;
        ExpectNearest(e, px, py);
        // The same point in the ellipse's own frame, with the axes exact.
        const Ellipse own{0, 0, sa, sb, 0};
        ExpectNearest(own, u, v);
    }
}

// Points a hair off the major axis inside the evolute's cusp: the foot is well off the axis, the
// quartic's roots for it are lost to rounding, and a bisection in the usual unknown cannot resolve
// it either (its denominator falls below the spacing of doubles near -1).
TEST(NearestPointOnEllipse2D, NearTheMajorAxisInsideTheCusp) {
    for (double offset : {0.0, 1e-300, 4.6e-17, -3e-16, 1e-13, 1e-10, 1e-7, -1e-4}) {
        SCOPED_TRACE(offset);
        for (double along : {0.1, 0.5, 0.75, 0.99}) {
            // Tall (major axis y) and wide ellipses, axis-aligned and turned.
            const double cuspTall =
                (4.785590317532936 * 4.785590317532936 - 0.95288566257048279 * 0.95288566257048279) /
                4.785590317532936;
            ExpectNearest(Ellipse{0, 0, 0.95288566257048279, 4.785590317532936, 0}, offset, along * cuspTall);
            ExpectNearest(Ellipse{0, 0, 9, 3, 0}, along * 8, offset);
            ExpectNearest(Ellipse{1, -2, 9, 3, 0.7}, 1 + std::cos(0.7) * along * 8 - std::sin(0.7) * offset,
                          -2 + std::sin(0.7) * along * 8 + std::cos(0.7) * offset);
        }
    }
}

// Turned ellipses with points within rounding of an axis, near the cusp of the evolute, taken from
// a long random search: here the quartic keeps only the roots of the far vertex or of maxima (its
// root for the foot lost to rounding), and a bisection near -1 in the usual unknown misses the foot.
TEST(NearestPointOnEllipse2D, HardCasesFromARandomSearch) {
    struct Case {
        Ellipse e;
        double px, py;
    };
    const Case cases[] = {
        {{-3.880792730225914, 3.3233575116532954, 8.6590037989418196, 9.9298601180402457, 1.6382321489391569},
         -6.3809826530877958,
         3.1544991047791053},
        {{-3.20117581193362, -6.2581730428052911, 0.15957289832569865, 5.2683682383516324,
          1.3119306511643707},
         -8.9022529091767595,
         -4.7484862154910257},
        {{-9.6137850676218317, -8.8766489471449539, 0.66650982000526782, 3.5627297636511996,
          2.4437932086745704},
         -11.883687315119568,
         -11.583639173059328},
        {{-5.7593125353674681, -4.3616151789419497, 3.5131067248439019, 8.5697754124743586,
          0.82531940265701753},
         -6.1780252033681462,
         -3.9750666253453146},
        {{4.3779828592450443, 5.0041908803778199, 3.2455319420342845, 3.2862690971838822,
          -0.5294994370390006},
         4.4251705450048089,
         5.0848198514813134},
        {{-1.7405969779311512, -2.8732082330695743, 9.5450283677974159, 8.5287684330703772,
          1.1562752467908128},
         -2.4419227013246969,
         -4.467068911203401},
    };
    for (const Case &c : cases) ExpectNearest(c.e, c.px, c.py);
}

// A point very far away still gets its nearest point (the best distance starts at infinity).
TEST(NearestPointOnEllipse2D, FarPoints) {
    for (double far : {1e7, 1e9}) {
        SCOPED_TRACE(far);
        ExpectNearest(Ellipse{0, 0, 4, 2, 0}, far, 0.5 * far);
        ExpectNearest(Ellipse{3, -2, 1, 5, 1.0}, -far, far);
        double x, y, d;
        ASSERT_EQ(NearestPointOnEllipse2D(0, 0, 4, 2, 0, 0, far, &x, &y, &d), FITLIB_OK);
        EXPECT_NEAR(x, 0.0, 1e-9);
        EXPECT_NEAR(y, 2.0, 1e-9);
        EXPECT_NEAR(d, far - 2, 1e-9 * far);
    }
}

TEST(NearestPointOnEllipse2D, RejectedInputsWriteNothing) {
    const double nan = std::nan(""), inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char *name;
        double cx, cy, sa, sb, t, px, py;
    };
    const Case cases[] = {
        {"zero semi-axis", 0, 0, 0, 2, 0, 1, 1},  {"negative semi-axis", 0, 0, 4, -2, 0, 1, 1},
        {"NaN point", 0, 0, 4, 2, 0, nan, 1},     {"infinite point", 0, 0, 4, 2, 0, 1, inf},
        {"NaN angle", 0, 0, 4, 2, nan, 1, 1},     {"infinite centre", -inf, 0, 4, 2, 0, 1, 1},
        {"NaN semi-axis", 0, 0, nan, 2, 0, 1, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        double x = kSentinel, y = kSentinel, d = kSentinel;
        EXPECT_EQ(NearestPointOnEllipse2D(c.cx, c.cy, c.sa, c.sb, c.t, c.px, c.py, &x, &y, &d),
                  FITLIB_DEGENERATE);
        EXPECT_EQ(x, kSentinel);
        EXPECT_EQ(y, kSentinel);
        EXPECT_EQ(d, kSentinel);
    }
}

}  // namespace
