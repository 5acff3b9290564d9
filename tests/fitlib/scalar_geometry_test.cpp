// fitlib_scalar_geometry_test.cpp - plane constructions on plain numbers: segment points and angles,
// line angles, meeting points, feet and distances, lines through points and along directions, line
// intercepts, circle points, the parabola's vertex, the conic's centre and triangle areas. Worked
// examples, random constructions with known answers, and the record routines as a second opinion.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "fitlib/fitlib.h"

namespace {

const double kPi = 3.14159265358979323846;
// A value outside the results expected here, so an output that still holds it was not written.
const double kSentinel = -777.0;

// The segment from (1, 2) to (3, 6) has its midpoint at (2, 4). Mode 0 selects the midpoint and
// the modes 1 and -5 the start, while the angle is that of the direction from the first point to
// the second.
TEST(SegmentPointAngle2D, StartOrMidpointAndDirection) {
    double x, y, angle;
    SegmentPointAngle2D(1, 1, 2, 3, 6, &x, &y, &angle);
    EXPECT_EQ(x, 1.0);
    EXPECT_EQ(y, 2.0);
    EXPECT_DOUBLE_EQ(angle, std::atan2(4.0, 2.0));
    SegmentPointAngle2D(-5, 1, 2, 3, 6, &x, &y, &angle);  // any non-zero mode gives the start
    EXPECT_EQ(x, 1.0);
    SegmentPointAngle2D(0, 1, 2, 3, 6, &x, &y, &angle);
    EXPECT_EQ(x, 2.0);
    EXPECT_EQ(y, 4.0);
    SegmentPointAngle2D(0, 0, 0, -1, 0, &x, &y, &angle);
    EXPECT_DOUBLE_EQ(angle, kPi);
}

TEST(VectorAngle2D, Quadrants) {
    // Each row holds x, y and the expected angle. The whole row is passed as the vector, of which
    // the first two entries are the components.
    const double cases[][3] = {
        {1, 0, 0}, {0, 1, kPi / 2}, {-1, 0, kPi}, {0, -2, -kPi / 2}, {-1, -1, -3 * kPi / 4}};
    for (const auto &c : cases) EXPECT_DOUBLE_EQ(VectorAngle2D(c), c[2]) << c[0] << ", " << c[1];
}

TEST(AcuteLineAngle2D, WorkedAndRandomLines) {
    EXPECT_NEAR(AcuteLineAngle2D(1, -1, 0, 1, 1, 0), kPi / 2, 1e-15);  // y = x and y = -x
    EXPECT_NEAR(AcuteLineAngle2D(1, 0, -5, 1, 0, 7), 0.0, 1e-7);       // parallels: offsets do not enter
    EXPECT_NEAR(AcuteLineAngle2D(0, 1, 0, 1, -std::sqrt(3.0), 2), kPi / 6, 1e-15);  // slope 1/sqrt(3)
    // The normals (-2, 0) and (1, 1) are 135 degrees apart; the acute angle between the lines is
    // 45, so the sign of a normal must not matter.
    EXPECT_NEAR(AcuteLineAngle2D(-2, 0, 0, 1, 1, 0), kPi / 4, 1e-15);  // opposite-looking normals
    // Against the record routine on random crossing lines of any scale and orientation.
    std::mt19937 rng(13);
    std::uniform_real_distribution<double> coef(-10.0, 10.0);
    for (int trial = 0; trial < 500; ++trial) {
        const LineCoef l1{coef(rng), coef(rng), coef(rng)}, l2{coef(rng), coef(rng), coef(rng)};
        double expected;
        // Pairs that the record routine refuses have no reference angle, and nearly parallel ones
        // below 1e-6 are skipped because rounding dominates there.
        if (AngleBetweenLines2D(&l1, &l2, &expected) != FITLIB_OK) continue;
        if (expected < 1e-6) continue;
        const double got = AcuteLineAngle2D(l1.a, l1.b, l1.c, l2.a, l2.b, l2.c);
        // Both routines take an inverse sine or cosine near the end of its domain somewhere, where
        // rounding of 1e-16 in the argument moves the angle by about 1e-8.
        EXPECT_NEAR(got, expected, 1e-7);
        EXPECT_GE(got, 0.0);
        EXPECT_LE(got, kPi / 2);
    }
}

TEST(LineIntersectionPoint2D, KnownCrossingsAndParallels) {
    std::mt19937 rng(23);
    std::uniform_real_distribution<double> coord(-100.0, 100.0), angle(-kPi, kPi), scale(0.5, 5.0);
    for (int trial = 0; trial < 300; ++trial) {
        // The second direction is between 0.2 and 2.9 radians ahead of the first, so it stays
        // clear of both 0 and pi and the lines always cross at a usable angle.
        const double px = coord(rng), py = coord(rng), t1 = angle(rng),
                     t2 = t1 + 0.2 + 2.7 * (angle(rng) + kPi) / (2 * kPi);
        // Scales of opposite sign turn one normal round and give the equations different lengths,
        // neither of which may move the crossing.
        const double k1 = scale(rng), k2 = -scale(rng);
        const double a1 = -k1 * std::sin(t1), b1 = k1 * std::cos(t1), a2 = -k2 * std::sin(t2),
                     b2 = k2 * std::cos(t2);
        double x = kSentinel, y = kSentinel;
        // Setting c to -(a px + b py) forces each line through (px, py), so the answer is known
        // without solving anything.
        ASSERT_EQ(LineIntersectionPoint2D(a1, b1, -(a1 * px + b1 * py), a2, b2, -(a2 * px + b2 * py), &x, &y),
                  FITLIB_OK);
        EXPECT_NEAR(x, px, 1e-10);
        EXPECT_NEAR(y, py, 1e-10);
    }
    struct Case {
        const char *name;
        double a1, b1, c1, a2, b2, c2;
        int status;
    };
    // The determinant is a1 b2 - a2 b1. With 1e-9 and 1 it is exactly the threshold and is
    // refused; 2e-9 is accepted although the crossing is then as far away as x = -5e8.
    const Case cases[] = {
        {"parallel lines", 1, 2, 3, 2, 4, -1, FITLIB_DEGENERATE},
        {"the same line", 1, 2, 3, 1, 2, 3, FITLIB_DEGENERATE},
        {"|det| exactly 1e-9 counts as parallel", 1e-9, 0, 1, 0, 1, 1, FITLIB_DEGENERATE},
        {"|det| 2e-9 does not", 2e-9, 0, 1, 0, 1, 1, FITLIB_OK},
        {"the zero line", 0, 0, 1, 0, 1, 1, FITLIB_DEGENERATE},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        double x = kSentinel, y = kSentinel;
        EXPECT_EQ(LineIntersectionPoint2D(c.a1, c.b1, c.c1, c.a2, c.b2, c.c2, &x, &y), c.status);
        if (c.status != FITLIB_OK) {
            EXPECT_EQ(x, kSentinel);
            EXPECT_EQ(y, kSentinel);
        }
    }
}

TEST(PointToLineFoot2D, FootsDistancesAndTheUnwrittenCase) {
    std::mt19937 rng(33);
    std::uniform_real_distribution<double> coord(-100.0, 100.0), angle(-kPi, kPi), scale(0.1, 10.0);
    for (int trial = 0; trial < 300; ++trial) {
        // A point at signed offset d from the foot F along the unit normal (cos t, sin t).
        const double fx = coord(rng), fy = coord(rng), t = angle(rng), k = scale(rng), d = coord(rng) / 5;
        // k scales the whole equation without moving the line, so the distance comes out right
        // only if it is divided by the length of (a, b). With k at least 0.1, a^2 + b^2 is at
        // least about 0.01, well above the limit for writing the foot.
        const double a = k * std::cos(t), b = k * std::sin(t), c = -(a * fx + b * fy);
        const double px = fx + d * std::cos(t), py = fy + d * std::sin(t);
        double x = kSentinel, y = kSentinel;
        EXPECT_NEAR(PointToLineFoot2D(a, b, c, px, py, &x, &y), std::fabs(d), 1e-10);
        EXPECT_NEAR(x, fx, 1e-10);
        EXPECT_NEAR(y, fy, 1e-10);
        EXPECT_NEAR(LinePointDistance2D(a, b, c, px, py), std::fabs(d), 1e-10);
    }
    double x = kSentinel, y = kSentinel;
    EXPECT_EQ(PointToLineFoot2D(0, 2, -4, 3, 5, &x, &y), 3.0);  // y = 2
    EXPECT_EQ(x, 3.0);
    EXPECT_EQ(y, 2.0);
    // a^2 + b^2 not above 1e-9: the foot is not written; the distance is still returned.
    x = y = kSentinel;
    // a^2 = 4e-10 is below 1e-9, yet the line is still x = 1 and the distance from (3, 5) is 4e-5
    // / 2e-5 = 2. A caller must therefore not take a finite distance as a sign that the foot was
    // written.
    EXPECT_NEAR(PointToLineFoot2D(2e-5, 0, -2e-5, 3, 5, &x, &y), 2.0, 1e-12);
    EXPECT_EQ(x, kSentinel);
    EXPECT_EQ(y, kSentinel);
    // With a zero normal the distance is a division by 0, and the foot stays unwritten as before.
    EXPECT_FALSE(std::isfinite(PointToLineFoot2D(0, 0, 1, 3, 5, &x, &y)));
    EXPECT_EQ(x, kSentinel);
}

// The distance is the absolute gap to the circle, and the point returned is the nearest one on it.
// For (0.5, 1) the distance to the centre is 0.5, giving |0.5 - 2| = 1.5 and the point (-1, 1).
TEST(CirclePointDistance2D, InsideOutsideAndCentre) {
    double x, y;
    EXPECT_DOUBLE_EQ(CirclePointDistance2D(1, 1, 2, 1, 5, &x, &y), 2.0);  // outside, above
    EXPECT_DOUBLE_EQ(x, 1.0);
    EXPECT_DOUBLE_EQ(y, 3.0);
    EXPECT_DOUBLE_EQ(CirclePointDistance2D(1, 1, 2, 0.5, 1, &x, &y), 1.5);  // inside, to the left
    EXPECT_DOUBLE_EQ(x, -1.0);
    EXPECT_NEAR(y, 1.0, 1e-15);
    // Every point of the circle is equally near to the centre. The angle 0 picks (1 + 2, 1), so
    // the result is still defined.
    EXPECT_DOUBLE_EQ(CirclePointDistance2D(1, 1, 2, 1, 1, &x, &y), 2.0);  // the centre: angle 0
    EXPECT_DOUBLE_EQ(x, 3.0);
    EXPECT_DOUBLE_EQ(y, 1.0);
}

TEST(TwoPointDistance2D, Pythagoras) {
    EXPECT_EQ(TwoPointDistance2D(1, 1, 4, 5), 5.0);
    EXPECT_EQ(TwoPointDistance2D(-2, 3, -2, 3), 0.0);
}

TEST(LineFromTwoPoints2D, NormalOppositeToTheRecordRoutine) {
    double a = kSentinel, b = kSentinel, c = kSentinel;
    // Going from (0, 0) to (1, 0) gives the normal (0, -1), a unit vector turned clockwise from
    // the direction of travel. Swapping the points would therefore flip the signs.
    ASSERT_EQ(LineFromTwoPoints2D(0, 0, 1, 0, &a, &b, &c), FITLIB_OK);
    EXPECT_EQ(a, 0.0);
    EXPECT_EQ(b, -1.0);
    EXPECT_EQ(c, 0.0);
    std::mt19937 rng(43);
    std::uniform_real_distribution<double> coord(-100.0, 100.0);
    for (int trial = 0; trial < 300; ++trial) {
        const PointXY p1{coord(rng), coord(rng)}, p2{coord(rng), coord(rng)};
        LineCoef record;
        ASSERT_EQ(LineThroughPoints2D(&p1, &p2, &record), FITLIB_OK);
        ASSERT_EQ(LineFromTwoPoints2D(p1.x, p1.y, p2.x, p2.y, &a, &b, &c), FITLIB_OK);
        // The differences of 1e-15 require both routines to normalise. The constant is allowed
        // 1e-12 because it is built from coordinates of up to 100.
        EXPECT_NEAR(a, -record.a, 1e-15);
        EXPECT_NEAR(b, -record.b, 1e-15);
        EXPECT_NEAR(c, -record.c, 1e-12);
        EXPECT_NEAR(a * p2.x + b * p2.y + c, 0.0, 1e-11);
    }
    // Points not more than 1e-9 apart give no line and write nothing.
    a = b = c = kSentinel;
    EXPECT_EQ(LineFromTwoPoints2D(1, 1, 1, 1, &a, &b, &c), FITLIB_DEGENERATE);
    // A distance of exactly 1e-9 is still refused, and 2e-9 below is accepted.
    EXPECT_EQ(LineFromTwoPoints2D(0, 0, 1e-9, 0, &a, &b, &c), FITLIB_DEGENERATE);
    EXPECT_EQ(a, kSentinel);
    EXPECT_EQ(b, kSentinel);
    EXPECT_EQ(c, kSentinel);
    EXPECT_EQ(LineFromTwoPoints2D(0, 0, 2e-9, 0, &a, &b, &c), FITLIB_OK);
}

TEST(LineFromDirection2D, ThroughThePointUnnormalised) {
    double a, b, c;
    LineFromDirection2D(2, 0, 0, 3, &a, &b, &c);  // y = 3 along (2, 0)
    EXPECT_EQ(a, 0.0);
    EXPECT_EQ(b, -2.0);
    EXPECT_EQ(c, 6.0);
    // For direction (3, -4) through (1, 2) the line is -4x - 3y + 10 = 0. The coefficients keep
    // the length of the direction, and with small integers the two sums are exactly 0.
    LineFromDirection2D(3, -4, 1, 2, &a, &b, &c);
    EXPECT_EQ(a * 1 + b * 2 + c, 0.0);
    EXPECT_EQ(a * 4 + b * -2 + c, 0.0);  // (1, 2) + (3, -4)
}

TEST(LineInterceptAngle2D, DominantCoefficientDecides) {
    struct Case {
        const char *name;
        double a, b, c, intercept, angle;
    };
    // When |a| is at least |b| the intercept is -c / a on the x axis and the normal is turned to
    // positive x; otherwise it is -c / b on the y axis with the normal turned to positive y. For
    // 4, -1, 8 that gives -8 / 4 = -2 and the angle of (4, -1).
    const Case cases[] = {
        {"x = 2", 1, 0, -2, 2, 0},
        {"-x + 2 = 0: the normal is turned to +x", -1, 0, 2, 2, 0},
        {"2 y - 4 = 0: the y intercept", 0, 2, -4, 2, kPi / 2},
        {"-y + 1 = 0", 0, -1, 1, 1, kPi / 2},
        {"|a| = |b| takes a", -1, 1, 3, 3, -kPi / 4},
        {"steep line, x dominant", 4, -1, 8, -2, std::atan2(-0.25, 1.0)},
        {"flat line, y dominant", 1, -4, 8, 2, std::atan2(1.0, -0.25)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        double intercept = kSentinel, angle = kSentinel;
        LineInterceptAngle2D(c.a, c.b, c.c, &intercept, &angle);
        EXPECT_DOUBLE_EQ(intercept, c.intercept);
        EXPECT_NEAR(angle, c.angle, 1e-15);
    }
}

TEST(ParabolaVertexAndConicCentre, KnownCurves) {
    double x = kSentinel;
    // The vertex is at x = 8 / (2 * 2) = 2, where 8 - 16 + 3 = -5 is the value returned.
    EXPECT_DOUBLE_EQ(ParabolaVertex(2, -8, 3, &x), -5.0);  // 2 (x - 2)^2 - 5
    EXPECT_DOUBLE_EQ(x, 2.0);
    EXPECT_FALSE(std::isfinite(ParabolaVertex(0, 1, 1, &x)));  // unguarded: a = 0

    // A rotated ellipse (q R^T diag(1/p^2, 1/s^2) R q = 1 about a known centre) as a conic.
    std::mt19937 rng(53);
    std::uniform_real_distribution<double> coord(-20.0, 20.0), axis(0.5, 5.0), angle(-kPi, kPi);
    for (int trial = 0; trial < 200; ++trial) {
        const double cx = coord(rng), cy = coord(rng), p = axis(rng), s = axis(rng), t = angle(rng);
        const double ct = std::cos(t), st = std::sin(t), ip = 1 / (p * p), is = 1 / (s * s);
        // B is the full coefficient of xy, so it holds twice the off-diagonal entry of the rotated
        // matrix.
        const double A = ct * ct * ip + st * st * is, B = 2 * ct * st * (ip - is),
                     C = st * st * ip + ct * ct * is;
        // D and E make both partial derivatives vanish at (cx, cy), which is what defines the
        // centre: 2 A cx + B cy + D = 0, and likewise for y.
        const double D = -(2 * A * cx + B * cy), E = -(B * cx + 2 * C * cy);
        const double F = A * cx * cx + B * cx * cy + C * cy * cy - 1;
        double ox, oy;
        const double value = ConicCenter2D(A, B, C, D, E, F, &ox, &oy);
        EXPECT_NEAR(ox, cx, 1e-9);
        EXPECT_NEAR(oy, cy, 1e-9);
        // The returned value is the conic evaluated at its centre. The quadratic part vanishes
        // there, leaving the -1 from F whatever the axes and angle.
        EXPECT_NEAR(value, -1.0, 1e-9);
    }
    double ox, oy;
    EXPECT_DOUBLE_EQ(ConicCenter2D(1, 0, 1, -2, 4, 1, &ox, &oy), -4.0);  // (x - 1)^2 + (y + 2)^2 = 4
    EXPECT_DOUBLE_EQ(ox, 1.0);
    EXPECT_DOUBLE_EQ(oy, -2.0);
    ConicCenter2D(1, 2, 1, 1, 1, 0, &ox, &oy);  // (x + y)^2 + ...: b^2 = 4ac, no unique centre
    // One unusable coordinate is enough: the division by 4ac - b^2 = 0 is not guarded, so callers
    // have to test for this case themselves.
    EXPECT_FALSE(std::isfinite(ox) && std::isfinite(oy));
}

TEST(TriangleAreaXY, AgreesWithTheRecordRoutines) {
    std::mt19937 rng(63);
    std::uniform_real_distribution<double> coord(-100.0, 100.0);
    for (int trial = 0; trial < 200; ++trial) {
        const PointXY p1{coord(rng), coord(rng)}, p2{coord(rng), coord(rng)}, p3{coord(rng), coord(rng)};
        double area, signedArea;
        TriangleArea2D(&p1, &p2, &p3, &area);
        SignedTriangleArea2D(&p1, &p2, &p3, &signedArea);
        EXPECT_NEAR(TriangleAreaXY(p1.x, p1.y, p2.x, p2.y, p3.x, p3.y), area, 1e-9);
        EXPECT_NEAR(SignedTriangleAreaXY(p1.x, p1.y, p2.x, p2.y, p3.x, p3.y), signedArea, 1e-9);
    }
    // Half of 4 * 3 is 6. Anticlockwise order is positive, the same corners taken clockwise give
    // -6, and the unsigned routine returns 6 for that order too.
    EXPECT_EQ(SignedTriangleAreaXY(0, 0, 4, 0, 0, 3), 6.0);
    EXPECT_EQ(SignedTriangleAreaXY(0, 0, 0, 3, 4, 0), -6.0);
    EXPECT_EQ(TriangleAreaXY(0, 0, 0, 3, 4, 0), 6.0);
}

}  // namespace
