// fitlib_circle_constructions_test.cpp - constructions with circle records: the circle through three
// points or on a diameter, the nearest circle point, the meeting points of a line and a circle and
// the tangents from a point. Worked examples, random circles whose answers are known by
// construction, the degenerate cases and the failures of the small solves (nothing written).
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "fitlib/fitlib.h"
#include "support/alloc_sweep.h"

namespace {

const double kPi = 3.14159265358979323846;
const double kSentinel = -777.0;

const PointXY kUnsetPoint{kSentinel, kSentinel};
const LineCoef kUnsetLine{kSentinel, kSentinel, kSentinel};
const CircleParam kUnsetCircle{kSentinel, kSentinel, kSentinel};

bool Untouched(const PointXY &p) {
    return p.x == kSentinel && p.y == kSentinel;
}
bool Untouched(const LineCoef &l) {
    return l.a == kSentinel && l.b == kSentinel && l.c == kSentinel;
}
bool Untouched(const CircleParam &c) {
    return c.cx == kSentinel && c.cy == kSentinel && c.r == kSentinel;
}

PointXY OnCircle(const CircleParam &c, double angle) {
    return PointXY{c.cx + c.r * std::cos(angle), c.cy + c.r * std::sin(angle)};
}
double Residual(const LineCoef &l, const PointXY &p) {
    return (l.a * p.x + l.b * p.y + l.c) / std::hypot(l.a, l.b);
}
double FromCentre(const CircleParam &c, const PointXY &p) {
    return std::hypot(p.x - c.cx, p.y - c.cy);
}

TEST(CircleFrom3Points2D, WorkedAndDegenerateCases) {
    const PointXY a{0, 0}, b{2, 0}, c{0, 2};
    CircleParam circle = kUnsetCircle;
    ASSERT_EQ(CircleFrom3Points2D(&a, &b, &c, &circle), FITLIB_OK);
    EXPECT_NEAR(circle.cx, 1.0, 1e-15);
    EXPECT_NEAR(circle.cy, 1.0, 1e-15);
    EXPECT_NEAR(circle.r, std::sqrt(2.0), 1e-15);

    const PointXY d{1, 0}, far{5, 0};
    struct Case {
        const char *name;
        PointXY p1, p2, p3;
    };
    const Case degenerate[] = {
        {"three collinear points", a, d, far},
        {"two equal points", a, a, c},
        {"three equal points", c, c, c},
    };
    for (const Case &k : degenerate) {
        SCOPED_TRACE(k.name);
        circle = kUnsetCircle;
        EXPECT_EQ(CircleFrom3Points2D(&k.p1, &k.p2, &k.p3, &circle), FITLIB_DEGENERATE);
        EXPECT_TRUE(Untouched(circle));
    }
}

TEST(CircleFrom3Points2D, RecoversCirclesThroughSampledPoints) {
    struct Case {
        const char *name;
        CircleParam circle;
        double tol;
    };
    const Case cases[] = {
        {"unit circle", {0, 0, 1}, 1e-13},
        {"far off centre", {1e3, -2e3, 5}, 1e-8},
        {"large circle", {-3, 4, 1e3}, 1e-9},
        {"small circle off the origin", {0.5, 0.25, 1e-3}, 1e-11},
    };
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> angle(-kPi, kPi);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (int trial = 0; trial < 50; ++trial) {
            // Three angles at least 0.3 rad apart keep the points well spread.
            double t[3];
            do {
                for (double &v : t) v = angle(rng);
            } while (std::fabs(std::remainder(t[0] - t[1], 2 * kPi)) < 0.3 ||
                     std::fabs(std::remainder(t[1] - t[2], 2 * kPi)) < 0.3 ||
                     std::fabs(std::remainder(t[0] - t[2], 2 * kPi)) < 0.3);
            const PointXY p1 = OnCircle(c.circle, t[0]), p2 = OnCircle(c.circle, t[1]),
                          p3 = OnCircle(c.circle, t[2]);
            CircleParam got;
            ASSERT_EQ(CircleFrom3Points2D(&p1, &p2, &p3, &got), FITLIB_OK);
            EXPECT_NEAR(got.cx, c.circle.cx, c.tol);
            EXPECT_NEAR(got.cy, c.circle.cy, c.tol);
            EXPECT_NEAR(got.r, c.circle.r, c.tol);
        }
    }
}

TEST(CircleFromDiameter2D, EndsLieOnTheCircle) {
    const PointXY p1{-1, 3}, p2{5, -5};
    CircleParam c;
    CircleFromDiameter2D(&p1, &p2, &c);
    EXPECT_EQ(c.cx, 2.0);
    EXPECT_EQ(c.cy, -1.0);
    EXPECT_EQ(c.r, 5.0);
    CircleFromDiameter2D(&p1, &p1, &c);
    EXPECT_EQ(c.r, 0.0);
}

TEST(NearestPointOnCircle2D, PointsOnRaysFromTheCentre) {
    std::mt19937 rng(17);
    std::uniform_real_distribution<double> angle(-kPi, kPi), factor(0.0, 3.0), coord(-50.0, 50.0);
    for (int trial = 0; trial < 300; ++trial) {
        const CircleParam circle{coord(rng), coord(rng), 0.1 + factor(rng) * 4};
        const double t = angle(rng), f = factor(rng) * circle.r;
        const PointXY point{circle.cx + f * std::cos(t), circle.cy + f * std::sin(t)};
        if (f < 1e-9) continue;
        PointXY nearest = kUnsetPoint;
        double distance = kSentinel;
        ASSERT_EQ(NearestPointOnCircle2D(&point, &circle, &nearest, &distance), FITLIB_OK);
        const PointXY expected = OnCircle(circle, t);
        EXPECT_NEAR(nearest.x, expected.x, 1e-12);
        EXPECT_NEAR(nearest.y, expected.y, 1e-12);
        EXPECT_NEAR(distance, std::fabs(f - circle.r), 1e-12);
        // The scalar routine reaches the same point by its angle.
        double x, y;
        const double d2 = CirclePointDistance2D(circle.cx, circle.cy, circle.r, point.x, point.y, &x, &y);
        EXPECT_NEAR(x, nearest.x, 1e-12);
        EXPECT_NEAR(y, nearest.y, 1e-12);
        EXPECT_NEAR(d2, distance, 1e-12);
    }
}

// At the centre every circle point is nearest: the one at angle 0 is given, never a NaN, in
// agreement with CirclePointDistance2D.
TEST(NearestPointOnCircle2D, CentreAndDegenerateRadius) {
    const CircleParam circle{2, -3, 4};
    const PointXY centre{2, -3};
    PointXY nearest = kUnsetPoint;
    double distance = kSentinel;
    ASSERT_EQ(NearestPointOnCircle2D(&centre, &circle, &nearest, &distance), FITLIB_OK);
    EXPECT_EQ(nearest.x, 6.0);
    EXPECT_EQ(nearest.y, -3.0);
    EXPECT_EQ(distance, 4.0);
    double x, y;
    EXPECT_EQ(CirclePointDistance2D(2, -3, 4, 2, -3, &x, &y), 4.0);
    EXPECT_EQ(x, 6.0);
    EXPECT_EQ(y, -3.0);

    for (double r : {0.0, 5e-15, -1.0}) {
        const CircleParam tiny{0, 0, r};
        const PointXY p{1, 1};
        nearest = kUnsetPoint;
        distance = kSentinel;
        EXPECT_EQ(NearestPointOnCircle2D(&p, &tiny, &nearest, &distance), FITLIB_DEGENERATE) << r;
        EXPECT_TRUE(Untouched(nearest));
        EXPECT_EQ(distance, kSentinel);
    }
}

TEST(IntersectLineCircle2D, WorkedCases) {
    const CircleParam circle{0, 0, 2};
    const LineCoef x1{2, 0, -2};  // x = 1
    PointXY p1 = kUnsetPoint, p2 = kUnsetPoint;
    ASSERT_EQ(IntersectLineCircle2D(&x1, &circle, &p1, &p2), FITLIB_OK);
    EXPECT_NEAR(p1.x, 1.0, 1e-15);
    EXPECT_NEAR(p1.y, std::sqrt(3.0), 1e-15);  // foot + h (-b, a) / n comes first
    EXPECT_NEAR(p2.x, 1.0, 1e-15);
    EXPECT_NEAR(p2.y, -std::sqrt(3.0), 1e-15);

    // Tangent lines, exactly and within 1e-14, give two equal points.
    for (double offset : {0.0, 5e-15, -5e-15}) {
        SCOPED_TRACE(offset);
        const LineCoef tangent{0, 1, -(2 + offset)};
        ASSERT_EQ(IntersectLineCircle2D(&tangent, &circle, &p1, &p2), FITLIB_OK);
        EXPECT_EQ(p1.x, p2.x);
        EXPECT_EQ(p1.y, p2.y);
        EXPECT_NEAR(p1.x, 0.0, 1e-15);
        EXPECT_NEAR(p1.y, 2.0, 1e-14);
    }

    struct Case {
        const char *name;
        LineCoef line;
        CircleParam circle;
    };
    const Case misses[] = {
        {"circle of radius 0.5 missed by x = 1", x1, {0, 0, 0.5}},
        {"a line 2e-14 beyond tangency", {0, 1, -(2 + 2e-14)}, circle},
        {"a normal below 1e-14", {5e-15, 0, 0}, circle},
        {"a radius below 1e-14", {1, 0, 0}, {0, 0, 5e-15}},
    };
    for (const Case &c : misses) {
        SCOPED_TRACE(c.name);
        p1 = kUnsetPoint;
        p2 = kUnsetPoint;
        EXPECT_EQ(IntersectLineCircle2D(&c.line, &c.circle, &p1, &p2), FITLIB_DEGENERATE);
        EXPECT_TRUE(Untouched(p1));
        EXPECT_TRUE(Untouched(p2));
    }
}

// A random chord: both points lie on the line and on the circle, and they come in the order of
// the line's direction (-b, a).
TEST(IntersectLineCircle2D, RandomChords) {
    std::mt19937 rng(27);
    std::uniform_real_distribution<double> angle(-kPi, kPi), unit(0.0, 1.0), coord(-30.0, 30.0);
    for (int trial = 0; trial < 300; ++trial) {
        const CircleParam circle{coord(rng), coord(rng), 0.5 + 10 * unit(rng)};
        const double t = angle(rng), offset = 0.99 * circle.r * (2 * unit(rng) - 1), k = 0.1 + 5 * unit(rng);
        // Unit normal (cos t, sin t) at signed offset from the centre, scaled by k.
        const double a = std::cos(t), b = std::sin(t);
        const LineCoef line{k * a, k * b, -k * (a * circle.cx + b * circle.cy + offset)};
        PointXY p1, p2;
        ASSERT_EQ(IntersectLineCircle2D(&line, &circle, &p1, &p2), FITLIB_OK);
        for (const PointXY &p : {p1, p2}) {
            EXPECT_NEAR(Residual(line, p), 0.0, 1e-11);
            EXPECT_NEAR(FromCentre(circle, p), circle.r, 1e-11);
        }
        const double along = (p1.x - p2.x) * -b + (p1.y - p2.y) * a;
        EXPECT_NEAR(along, 2 * std::sqrt(circle.r * circle.r - offset * offset), 1e-9);
    }
}

TEST(TangentsFromPoint2D, KnownTouchingPoints) {
    // From (d, 0) to the circle of radius r about the origin the tangents touch at
    // (r^2 / d, +-r sqrt(d^2 - r^2) / d); the normal solving u x w = +g comes first.
    const double r = 3, d = 5;
    const CircleParam circle{0, 0, r};
    const PointXY point{d, 0};
    LineCoef l1 = kUnsetLine, l2 = kUnsetLine;
    PointXY t1 = kUnsetPoint, t2 = kUnsetPoint;
    ASSERT_EQ(TangentsFromPoint2D(&point, &circle, &l1, &t1, &l2, &t2), FITLIB_OK);
    EXPECT_NEAR(t1.x, 9.0 / 5.0, 1e-15);
    EXPECT_NEAR(t1.y, 12.0 / 5.0, 1e-15);
    EXPECT_NEAR(t2.x, 9.0 / 5.0, 1e-15);
    EXPECT_NEAR(t2.y, -12.0 / 5.0, 1e-15);
    EXPECT_NEAR(l1.a, 3.0 / 5.0, 1e-15);
    EXPECT_NEAR(l1.b, 4.0 / 5.0, 1e-15);
    EXPECT_NEAR(l1.c, -3.0, 1e-15);

    // A point on the circle (exactly or within 1e-14) gives two equal tangents through it.
    for (double offset : {0.0, 4e-15, -4e-15}) {
        SCOPED_TRACE(offset);
        const PointXY on{r + offset, 0};
        ASSERT_EQ(TangentsFromPoint2D(&on, &circle, &l1, &t1, &l2, &t2), FITLIB_OK);
        EXPECT_EQ(l1.a, l2.a);
        EXPECT_EQ(l1.b, l2.b);
        EXPECT_EQ(l1.c, l2.c);
        EXPECT_NEAR(t1.x, r, 1e-14);
        EXPECT_NEAR(t1.y, 0.0, 1e-14);
        EXPECT_NEAR(std::fabs(l1.a), 1.0, 1e-14);  // the vertical x = r
    }

    struct Case {
        const char *name;
        PointXY point;
        CircleParam circle;
    };
    const Case inside[] = {
        {"the centre", {0, 0}, circle},
        {"inside", {1, 2}, circle},
        {"2e-14 inside the circle", {r - 2e-14, 0}, circle},
        {"a radius below 1e-14", {1, 1}, {0, 0, 5e-15}},
    };
    for (const Case &c : inside) {
        SCOPED_TRACE(c.name);
        l1 = l2 = kUnsetLine;
        t1 = t2 = kUnsetPoint;
        EXPECT_EQ(TangentsFromPoint2D(&c.point, &c.circle, &l1, &t1, &l2, &t2), FITLIB_DEGENERATE);
        EXPECT_TRUE(Untouched(l1) && Untouched(l2) && Untouched(t1) && Untouched(t2));
    }
}

// Random outside points: each tangent passes through the point, stays r from the centre, touches
// the circle at its touching point, and is perpendicular to the radius there.
TEST(TangentsFromPoint2D, RandomPointsOutside) {
    std::mt19937 rng(37);
    std::uniform_real_distribution<double> angle(-kPi, kPi), unit(0.0, 1.0), coord(-30.0, 30.0);
    for (int trial = 0; trial < 300; ++trial) {
        const CircleParam circle{coord(rng), coord(rng), 0.5 + 10 * unit(rng)};
        const double t = angle(rng), f = circle.r * (1.01 + 5 * unit(rng));
        const PointXY point{circle.cx + f * std::cos(t), circle.cy + f * std::sin(t)};
        LineCoef lines[2];
        PointXY touches[2];
        ASSERT_EQ(TangentsFromPoint2D(&point, &circle, &lines[0], &touches[0], &lines[1], &touches[1]),
                  FITLIB_OK);
        for (int k = 0; k < 2; ++k) {
            const LineCoef &l = lines[k];
            const PointXY &touch = touches[k];
            EXPECT_NEAR(std::hypot(l.a, l.b), 1.0, 1e-12);
            EXPECT_NEAR(Residual(l, point), 0.0, 1e-10);
            EXPECT_NEAR(std::fabs(Residual(l, PointXY{circle.cx, circle.cy})), circle.r, 1e-10);
            EXPECT_NEAR(Residual(l, touch), 0.0, 1e-10);
            EXPECT_NEAR(FromCentre(circle, touch), circle.r, 1e-10);
            // The tangent's direction (-b, a) is perpendicular to the radius to the touch.
            EXPECT_NEAR(-l.b * (touch.x - circle.cx) + l.a * (touch.y - circle.cy), 0.0, 1e-9);
        }
        // The two touches are mirror images across the line from the centre to the point.
        const double half = std::hypot(touches[0].x - touches[1].x, touches[0].y - touches[1].y) / 2;
        EXPECT_NEAR(half, circle.r * std::sqrt(f * f - circle.r * circle.r) / f, 1e-9);
    }
}

// The three solving constructions report a solver that cannot allocate as degenerate: status
// -100, nothing written, nothing leaked.
TEST(CircleConstructions, AllocationFailureWritesNothing) {
    const PointXY a{0, 0}, b{2, 0}, c{0, 2}, outside{5, 1};
    const CircleParam circle{0, 0, 2};
    const LineCoef line{2, 0, -2};
    CircleParam fitted;
    PointXY p1, p2, t1, t2;
    LineCoef l1, l2;
    EXPECT_GT(SweepAllocationFailures(
                  [&] {
                      fitted = kUnsetCircle;
                      return CircleFrom3Points2D(&a, &b, &c, &fitted);
                  },
                  FITLIB_DEGENERATE, [&] { EXPECT_TRUE(Untouched(fitted)); }),
              0);
    EXPECT_GT(SweepAllocationFailures(
                  [&] {
                      p1 = p2 = kUnsetPoint;
                      return IntersectLineCircle2D(&line, &circle, &p1, &p2);
                  },
                  FITLIB_DEGENERATE, [&] { EXPECT_TRUE(Untouched(p1) && Untouched(p2)); }),
              0);
    EXPECT_GT(SweepAllocationFailures(
                  [&] {
                      l1 = l2 = kUnsetLine;
                      t1 = t2 = kUnsetPoint;
                      return TangentsFromPoint2D(&outside, &circle, &l1, &t1, &l2, &t2);
                  },
                  FITLIB_DEGENERATE,
                  [&] { EXPECT_TRUE(Untouched(l1) && Untouched(l2) && Untouched(t1) && Untouched(t2)); }),
              0);
}

}  // namespace
