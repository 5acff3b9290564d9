// fitlib_plane_primitives_test.cpp - constructions on point and line records: the angle between
// two lines and their bisector, triangle areas, distances and feet of perpendiculars, and the lines
// through points, along directions and across segments. Checked on worked examples and on random
// lines and points built so that the answer is known; failures must leave the outputs untouched.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "fitlib/fitlib.h"
#include "support/alloc_sweep.h"

namespace {

const double kPi = 3.14159265358979323846;
const double kSentinel = -777.0;

// Value of the line's equation at p divided by its normal length: the signed distance.
double SignedDistance(const LineCoef &line, const PointXY &p) {
    return (line.a * p.x + line.b * p.y + line.c) / std::hypot(line.a, line.b);
}

// The line through p along direction angle theta, with its three coefficients scaled by k (which
// may be negative): the same line, a normal of length |k|.
LineCoef ScaledLine(const PointXY &p, double theta, double k) {
    const double a = -std::sin(theta), b = std::cos(theta);
    return LineCoef{k * a, k * b, -k * (a * p.x + b * p.y)};
}

bool Untouched(const LineCoef &l) {
    return l.a == kSentinel && l.b == kSentinel && l.c == kSentinel;
}
bool Untouched(const PointXY &p) {
    return p.x == kSentinel && p.y == kSentinel;
}

TEST(AngleBetweenLines2D, WorkedCasesAndDegenerateLines) {
    struct Case {
        const char *name;
        LineCoef l1, l2;
        int status;
        double angle;
    };
    const Case cases[] = {
        {"x = 0 and y = 0", {1, 0, 0}, {0, 1, 0}, FITLIB_OK, kPi / 2},
        {"distinct parallels x = 1 and x = 2", {1, 0, -1}, {1, 0, -2}, FITLIB_DEGENERATE, 0},
        {"the same line with opposite normals", {1, 0, -1}, {-1, 0, 1}, FITLIB_OK, 0},
        {"the same line with normals of different length", {2, 0, -2}, {-0.5, 0, 0.5}, FITLIB_OK, 0},
        {"parallels with opposite normals", {1, 0, -1}, {-1, 0, -1}, FITLIB_DEGENERATE, 0},
        {"45 degrees, unnormalised", {3, 3, 7}, {0, -5, 1}, FITLIB_OK, kPi / 4},
        {"obtuse normals still give the acute angle", {1, 0, 0}, {-1, std::sqrt(3.0), 0}, FITLIB_OK, kPi / 3},
        {"first normal below 1e-14", {5e-15, 0, 1}, {0, 1, 0}, FITLIB_DEGENERATE, 0},
        {"second normal below 1e-14", {1, 0, 0}, {0, -5e-15, 1}, FITLIB_DEGENERATE, 0},
        {"a small normal just above 1e-14 still counts", {0, 2e-14, 0}, {1, 0, 0}, FITLIB_OK, kPi / 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        double angle = kSentinel;
        ASSERT_EQ(AngleBetweenLines2D(&c.l1, &c.l2, &angle), c.status);
        if (c.status == FITLIB_OK)
            EXPECT_NEAR(angle, c.angle, 1e-15);
        else
            EXPECT_EQ(angle, kSentinel);
    }
}

// Lines in random directions, scaled by random factors of either sign: the angle is the acute
// angle between the directions, whatever the normals' lengths and orientations.
TEST(AngleBetweenLines2D, RandomDirectionsGiveTheAcuteAngle) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> angle(-kPi, kPi), scale(0.1, 50.0), coord(-100.0, 100.0);
    for (int trial = 0; trial < 500; ++trial) {
        const double t1 = angle(rng), t2 = angle(rng);
        const PointXY p{coord(rng), coord(rng)};
        const LineCoef l1 = ScaledLine(p, t1, scale(rng) * (trial % 2 ? -1 : 1));
        const LineCoef l2 = ScaledLine(p, t2, scale(rng) * (trial % 3 ? 1 : -1));
        double expected = std::fmod(std::fabs(t1 - t2), kPi);
        if (expected > kPi / 2) expected = kPi - expected;
        if (expected < 1e-6) continue;  // leave the parallel band to the worked cases
        double got = kSentinel;
        ASSERT_EQ(AngleBetweenLines2D(&l1, &l2, &got), FITLIB_OK);
        EXPECT_NEAR(got, expected, 1e-7) << "directions " << t1 << ", " << t2;
        EXPECT_GE(got, 0.0);
        EXPECT_LE(got, kPi / 2);
    }
}

TEST(TriangleArea2D, AreasAndOrientation) {
    struct Case {
        const char *name;
        PointXY p1, p2, p3;
        double signedArea;
    };
    const Case cases[] = {
        {"counter-clockwise right triangle", {0, 0}, {4, 0}, {0, 3}, 6},
        {"clockwise right triangle", {0, 0}, {0, 3}, {4, 0}, -6},
        {"far from the origin", {1000, 1000}, {1002, 1000}, {1000, 1005}, 5},
        {"collinear", {0, 0}, {1, 1}, {3, 3}, 0},
        {"two equal corners", {2, 5}, {2, 5}, {7, -1}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        double area = kSentinel, signedArea = kSentinel;
        TriangleArea2D(&c.p1, &c.p2, &c.p3, &area);
        SignedTriangleArea2D(&c.p1, &c.p2, &c.p3, &signedArea);
        EXPECT_DOUBLE_EQ(signedArea, c.signedArea);
        EXPECT_DOUBLE_EQ(area, std::fabs(c.signedArea));
    }
    // A triangle of base b and height h, turned and moved anywhere, keeps the area b h / 2.
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> len(0.5, 20.0), ang(-kPi, kPi), coord(-50.0, 50.0);
    for (int trial = 0; trial < 100; ++trial) {
        const double base = len(rng), height = len(rng), along = coord(rng) / 10, t = ang(rng);
        const double c = std::cos(t), s = std::sin(t), ox = coord(rng), oy = coord(rng);
        auto place = [&](double x, double y) { return PointXY{ox + c * x - s * y, oy + s * x + c * y}; };
        const PointXY p1 = place(0, 0), p2 = place(base, 0), p3 = place(along, height);
        double area, signedArea;
        SignedTriangleArea2D(&p1, &p2, &p3, &signedArea);
        TriangleArea2D(&p3, &p2, &p1, &area);
        EXPECT_NEAR(signedArea, base * height / 2, 1e-11);
        EXPECT_NEAR(area, base * height / 2, 1e-11);
    }
}

TEST(BisectLines2D, WorkedBisectors) {
    struct Case {
        const char *name;
        LineCoef l1, l2, bisector;
    };
    const double h = std::sqrt(0.5);
    const Case cases[] = {
        {"x = 0 and y = 0: normals (1, 0) and (0, 1) enclose x + y = 0", {1, 0, 0}, {0, 1, 0}, {h, h, 0}},
        {"x = 0 and -y = 0: the second normal is not turned (dot 0)", {1, 0, 0}, {0, -1, 0}, {h, -h, 0}},
        {"parallels y = 0 and y = 2 give the midline", {0, 1, 0}, {0, 3, -6}, {0, 1, -1}},
        {"opposite normals are turned to agree first", {0, 1, 0}, {0, -1, 2}, {0, 1, -1}},
        {"unnormalised lines through (1, 1)", {2, 0, -2}, {0, 5, -5}, {h, h, -2 * h}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LineCoef out{kSentinel, kSentinel, kSentinel};
        ASSERT_EQ(BisectLines2D(&c.l1, &c.l2, &out), FITLIB_OK);
        EXPECT_NEAR(out.a, c.bisector.a, 1e-15);
        EXPECT_NEAR(out.b, c.bisector.b, 1e-15);
        EXPECT_NEAR(out.c, c.bisector.c, 1e-15);
    }
    const LineCoef good{1, 0, 0}, tiny{0, 5e-15, 3};
    LineCoef out{kSentinel, kSentinel, kSentinel};
    EXPECT_EQ(BisectLines2D(&tiny, &good, &out), FITLIB_DEGENERATE);
    EXPECT_EQ(BisectLines2D(&good, &tiny, &out), FITLIB_DEGENERATE);
    EXPECT_TRUE(Untouched(out));
}

// Two random lines through a known point: the bisector passes through it, has a unit normal, and
// every point on it is equally far from both lines; its normal lies between the two normals once
// they agree in orientation.
TEST(BisectLines2D, RandomPairsThroughAKnownPoint) {
    std::mt19937 rng(21);
    std::uniform_real_distribution<double> angle(-kPi, kPi), scale(0.2, 30.0), coord(-20.0, 20.0);
    for (int trial = 0; trial < 300; ++trial) {
        const PointXY p{coord(rng), coord(rng)};
        const double t1 = angle(rng), t2 = angle(rng);
        const LineCoef l1 = ScaledLine(p, t1, scale(rng)), l2 = ScaledLine(p, t2, -scale(rng));
        LineCoef b;
        ASSERT_EQ(BisectLines2D(&l1, &l2, &b), FITLIB_OK);
        const double n1 = std::hypot(l1.a, l1.b), n2 = std::hypot(l2.a, l2.b);
        const double sigma = (l1.a * l2.a + l1.b * l2.b) < 0 ? -1 : 1;
        EXPECT_NEAR(std::hypot(b.a, b.b), 1.0, 1e-14);
        EXPECT_NEAR(SignedDistance(b, p), 0.0, 1e-12);
        // On the bisector the signed distances to the agreeing lines are opposite.
        const PointXY q{p.x - 7 * b.b, p.y + 7 * b.a};
        EXPECT_NEAR(SignedDistance(l1, q), -sigma * SignedDistance(l2, q), 1e-10);
        // The bisector's normal halves the angle between the agreeing normals.
        const double c1 = (b.a * l1.a + b.b * l1.b) / n1, c2 = sigma * (b.a * l2.a + b.b * l2.b) / n2;
        EXPECT_NEAR(c1, c2, 1e-12);
        EXPECT_GT(c1, 0.0);
    }
}

TEST(PointLineDistanceAndFoot, PointsBuiltAtAKnownOffset) {
    // A point at signed offset d from a known foot F on a random (unnormalised) line.
    std::mt19937 rng(31);
    std::uniform_real_distribution<double> angle(-kPi, kPi), scale(0.01, 100.0), coord(-1e3, 1e3);
    for (int trial = 0; trial < 300; ++trial) {
        const PointXY foot{coord(rng), coord(rng)};
        const double t = angle(rng), k = scale(rng) * (trial % 2 ? 1 : -1), d = coord(rng) / 10;
        const LineCoef line = ScaledLine(foot, t, k);
        const PointXY point{foot.x - std::sin(t) * d, foot.y + std::cos(t) * d};
        double distance = kSentinel;
        ASSERT_EQ(PointLineDistance2D(&point, &line, &distance), FITLIB_OK);
        EXPECT_NEAR(distance, std::fabs(d), 1e-10);
        PointXY got{kSentinel, kSentinel};
        ASSERT_EQ(FootOfPerpendicular2D(&point, &line, &got), FITLIB_OK);
        EXPECT_NEAR(got.x, foot.x, 1e-9);
        EXPECT_NEAR(got.y, foot.y, 1e-9);
        // The foot may be written over the point itself.
        PointXY inPlace = point;
        ASSERT_EQ(FootOfPerpendicular2D(&inPlace, &line, &inPlace), FITLIB_OK);
        EXPECT_EQ(inPlace.x, got.x);
        EXPECT_EQ(inPlace.y, got.y);
    }
    const PointXY p{3, 4};
    const LineCoef xAxis{0, 2, 0}, tiny{5e-15, 0, 1};
    double distance = kSentinel;
    EXPECT_EQ(PointLineDistance2D(&p, &xAxis, &distance), FITLIB_OK);
    EXPECT_EQ(distance, 4.0);
    distance = kSentinel;
    EXPECT_EQ(PointLineDistance2D(&p, &tiny, &distance), FITLIB_DEGENERATE);
    EXPECT_EQ(distance, kSentinel);
    PointXY foot{kSentinel, kSentinel};
    EXPECT_EQ(FootOfPerpendicular2D(&p, &tiny, &foot), FITLIB_DEGENERATE);
    EXPECT_TRUE(Untouched(foot));
    EXPECT_EQ(FootOfPerpendicular2D(&p, &xAxis, &foot), FITLIB_OK);
    EXPECT_EQ(foot.x, 3.0);
    EXPECT_EQ(foot.y, 0.0);
}

// The foot's 2 x 2 solve allocates; when it cannot, there is no foot, the status is the
// degenerate one, nothing is written and nothing leaks.
TEST(FootOfPerpendicular2D, AllocationFailureWritesNothing) {
    const PointXY p{1, 2};
    const LineCoef line{1, -1, 0.5};
    PointXY foot{kSentinel, kSentinel};
    const long allocations = SweepAllocationFailures(
        [&] {
            foot = PointXY{kSentinel, kSentinel};
            return FootOfPerpendicular2D(&p, &line, &foot);
        },
        FITLIB_DEGENERATE, [&] { EXPECT_TRUE(Untouched(foot)); });
    EXPECT_GT(allocations, 0);
}

TEST(MidpointAndDistance, SimpleCases) {
    const PointXY p1{-1, 2}, p2{5, -6};
    PointXY mid;
    Midpoint2D(&p1, &p2, &mid);
    EXPECT_EQ(mid.x, 2.0);
    EXPECT_EQ(mid.y, -2.0);
    double d = kSentinel;
    PointDistance2D(&p1, &p2, &d);
    EXPECT_EQ(d, 10.0);
    PointDistance2D(&p2, &p2, &d);
    EXPECT_EQ(d, 0.0);
    PointXY alias = p1;
    Midpoint2D(&alias, &p2, &alias);
    EXPECT_EQ(alias.x, 2.0);
    EXPECT_EQ(alias.y, -2.0);
}

TEST(LinesThroughPoints, WorkedCases) {
    const PointXY origin{0, 0}, ex{1, 0};
    LineCoef line{kSentinel, kSentinel, kSentinel};
    ASSERT_EQ(LineThroughPoints2D(&origin, &ex, &line), FITLIB_OK);
    EXPECT_EQ(line.a, 0.0);
    EXPECT_EQ(line.b, 1.0);
    EXPECT_EQ(line.c, 0.0);

    ASSERT_EQ(PerpendicularBisector2D(&origin, &ex, &line), FITLIB_OK);
    EXPECT_EQ(line.a, 1.0);
    EXPECT_EQ(line.b, 0.0);
    EXPECT_EQ(line.c, -0.5);

    const PointXY dir{0, -2};
    ASSERT_EQ(LineThroughPointDirection2D(&ex, &dir, &line), FITLIB_OK);  // x = 1, normal (-1, 0)
    EXPECT_EQ(line.a, -1.0);
    EXPECT_EQ(line.b, 0.0);
    EXPECT_EQ(line.c, 1.0);

    LineFromPointAngle2D(&ex, kPi / 2, &line);  // vertical through (1, 0), normal (-1, 0)
    EXPECT_EQ(line.a, -1.0);
    EXPECT_NEAR(line.b, 0.0, 1e-16);
    EXPECT_EQ(line.c, 1.0);

    // Equal points, points closer than 1e-14 and a direction shorter than 1e-14 give no line.
    const PointXY near{5e-15, 0}, tinyDir{0, 9e-15};
    line = LineCoef{kSentinel, kSentinel, kSentinel};
    EXPECT_EQ(LineThroughPoints2D(&ex, &ex, &line), FITLIB_DEGENERATE);
    EXPECT_EQ(LineThroughPoints2D(&origin, &near, &line), FITLIB_DEGENERATE);
    EXPECT_EQ(PerpendicularBisector2D(&ex, &ex, &line), FITLIB_DEGENERATE);
    EXPECT_EQ(PerpendicularBisector2D(&near, &origin, &line), FITLIB_DEGENERATE);
    EXPECT_EQ(LineThroughPointDirection2D(&ex, &tinyDir, &line), FITLIB_DEGENERATE);
    EXPECT_TRUE(Untouched(line));
}

// Random points and directions: every constructed line contains the points it was built from,
// has a unit normal pointing the stated way, and the bisector is equidistant from both ends.
TEST(LinesThroughPoints, RandomConstructions) {
    std::mt19937 rng(41);
    std::uniform_real_distribution<double> coord(-500.0, 500.0), angle(-3 * kPi, 3 * kPi);
    for (int trial = 0; trial < 300; ++trial) {
        const PointXY p1{coord(rng), coord(rng)}, p2{coord(rng), coord(rng)};
        const double dx = p2.x - p1.x, dy = p2.y - p1.y, len = std::hypot(dx, dy);
        LineCoef line;
        ASSERT_EQ(LineThroughPoints2D(&p1, &p2, &line), FITLIB_OK);
        EXPECT_NEAR(std::hypot(line.a, line.b), 1.0, 1e-15);
        EXPECT_NEAR(SignedDistance(line, p1), 0.0, 1e-11);
        EXPECT_NEAR(SignedDistance(line, p2), 0.0, 1e-11);
        EXPECT_NEAR(line.a, -dy / len, 1e-15);  // normal (-dy, dx) / |d|
        EXPECT_NEAR(line.b, dx / len, 1e-15);

        ASSERT_EQ(PerpendicularBisector2D(&p1, &p2, &line), FITLIB_OK);
        EXPECT_NEAR(SignedDistance(line, p1), -len / 2, 1e-10);
        EXPECT_NEAR(SignedDistance(line, p2), len / 2, 1e-10);

        const PointXY direction{dx * 3, dy * 3};
        ASSERT_EQ(LineThroughPointDirection2D(&p1, &direction, &line), FITLIB_OK);
        EXPECT_NEAR(SignedDistance(line, p1), 0.0, 1e-11);
        EXPECT_NEAR(SignedDistance(line, p2), 0.0, 1e-10);
        EXPECT_NEAR(line.a, dy / len, 1e-15);  // the opposite of LineThroughPoints2D's normal

        const double t = angle(rng);
        LineFromPointAngle2D(&p1, t, &line);
        const PointXY along{p1.x + 10 * std::cos(t), p1.y + 10 * std::sin(t)};
        EXPECT_NEAR(std::hypot(line.a, line.b), 1.0, 1e-15);
        EXPECT_NEAR(SignedDistance(line, p1), 0.0, 1e-11);
        EXPECT_NEAR(SignedDistance(line, along), 0.0, 1e-11);
    }
}

TEST(TranslateLine2D, MovesEveryPointByTheShift) {
    std::mt19937 rng(51);
    std::uniform_real_distribution<double> coord(-100.0, 100.0), angle(-kPi, kPi), scale(0.1, 10.0);
    for (int trial = 0; trial < 200; ++trial) {
        const PointXY p{coord(rng), coord(rng)}, shift{coord(rng), coord(rng)};
        const LineCoef line = ScaledLine(p, angle(rng), scale(rng));
        LineCoef moved;
        ASSERT_EQ(TranslateLine2D(&line, &shift, &moved), FITLIB_OK);
        EXPECT_EQ(moved.a, line.a);  // the normal is not rescaled
        EXPECT_EQ(moved.b, line.b);
        const PointXY q{p.x + shift.x, p.y + shift.y};
        EXPECT_NEAR(SignedDistance(moved, q), 0.0, 1e-10);
        LineCoef inPlace = line;
        ASSERT_EQ(TranslateLine2D(&inPlace, &shift, &inPlace), FITLIB_OK);
        EXPECT_EQ(inPlace.c, moved.c);
    }
    const LineCoef tiny{0, 0, 1};
    const PointXY shift{1, 1};
    LineCoef out{kSentinel, kSentinel, kSentinel};
    EXPECT_EQ(TranslateLine2D(&tiny, &shift, &out), FITLIB_DEGENERATE);
    EXPECT_TRUE(Untouched(out));
}

}  // namespace
