// fitlib_angles_test.cpp - angle wrapping into half and full ranges in radians and degrees (which
// end of each range is closed), the sum of two wrapped angles, and the tolerance test on the
// shorter arc between two directions.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "fitlib/fitlib.h"

namespace {

// Standard C++ does not promise M_PI, so pi is spelled out here to double precision.
const double kPi = 3.14159265358979323846;

// Limit L of a range: half range (0) L = 90 degrees or pi/2, full range L = 180 or pi.
double Limit(int range, int unit) {
    // Any non-zero unit selects degrees. Twice the returned limit is the period of the wrapping,
    // so a half range repeats every 180 degrees and treats opposite directions as the same line.
    return range == 0 ? (unit ? 90.0 : kPi / 2) : (unit ? 180.0 : kPi);
}

// Each expected value lies in (-L, L] and is reached by removing whole periods of 2L: 190 - 360 =
// -170 in the full range, 100 - 180 = -80 in the half range, 725 - 2 * 360 = 5.
TEST(WrapAngle, EndsOfTheRanges) {
    struct Case {
        const char *name;
        int range, unit;
        double x, expected;
    };
    const Case cases[] = {
        {"-180 degrees goes to the closed upper end", 1, 1, -180, 180},
        {"540 degrees", 1, 1, 540, 180},
        {"180 degrees stays", 1, 1, 180, 180},
        {"-540 degrees", 1, 1, -540, 180},
        {"190 degrees", 1, 1, 190, -170},
        {"-190 degrees", 1, 1, -190, 170},
        {"725 degrees", 1, 1, 725, 5},
        {"half range: -90 degrees goes to 90", 0, 1, -90, 90},
        {"half range: 100 degrees is the line at -80", 0, 1, 100, -80},
        {"half range: 270 degrees", 0, 1, 270, 90},
        {"radians: -pi goes to pi", 1, 0, -kPi, kPi},
        {"radians: 3 pi goes to pi", 1, 0, 3 * kPi, kPi},
        {"radians, half range: -pi/2 goes to pi/2", 0, 0, -kPi / 2, kPi / 2},
        {"any non-zero flag means full range and degrees", 7, -3, -180, 180},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The two ends of a range are a whole period apart, so this tolerance absorbs rounding in
        // the radian rows but still catches a result on the wrong end.
        EXPECT_NEAR(WrapAngle(c.range, c.unit, c.x), c.expected, 1e-12);
    }
}

// The two operands are treated differently: a is wrapped into (-L, L], while b is only brought
// into [-L, L] and keeps either end. Hence a = -180, b = 0 gives 180, but a = 0, b = -180 gives
// -180. The sum is then folded back once it leaves [-L, L]: in the radian half range 1 + 1 = 2
// exceeds pi/2 and becomes 2 - pi.
TEST(AddAngles, WrappedSumsAndTheirClosedEnds) {
    struct Case {
        const char *name;
        int range, unit;
        double a, b, expected;
    };
    const Case cases[] = {
        {"170 + 20 degrees", 1, 1, 170, 20, -170},
        {"half range 80 + 20 degrees", 0, 1, 80, 20, -80},
        {"the sum may end on -180 (closed lower end)", 1, 1, -90, -90, -180},
        {"and on +180", 1, 1, 90, 90, 180},
        {"b = -180 is kept as it is", 1, 1, 0, -180, -180},
        {"a = -180 is first turned to 180", 1, 1, -180, 0, 180},
        {"b = 540 comes down only to 180", 1, 1, 0, 540, 180},
        {"b = -540 comes up only to -180", 1, 1, 0, -540, -180},
        {"a = -540 is wrapped into (-180, 180]", 1, 1, -540, 0, 180},
        {"half range -45 - 45 degrees ends on -90", 0, 1, -45, -45, -90},
        {"radians pi/2 + pi", 1, 0, kPi / 2, kPi, -kPi / 2},
        {"radians, half range", 0, 0, 1.0, 1.0, 2.0 - kPi},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(AddAngles(c.range, c.unit, c.a, c.b), c.expected, 1e-12);
    }
}

// Random angles over several periods: the wrapped value lies in its range and differs from the
// input by a whole number of periods; degrees and radians agree.
TEST(WrapAngle, RandomAnglesStayInRangeAndKeepTheirDirection) {
    // The fixed seed makes a failing trial repeatable.
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> turns(-5.0, 5.0);
    for (int range : {0, 1}) {
        for (int unit : {0, 1}) {
            const double limit = Limit(range, unit), period = 2 * limit;
            for (int trial = 0; trial < 500; ++trial) {
                // Scaling by the period covers up to five periods either way in each mode, such as
                // +-900 degrees for the half range.
                const double x = turns(rng) * period;
                const double w = WrapAngle(range, unit, x);
                EXPECT_GT(w, -limit);
                EXPECT_LE(w, limit);
                // The range checks alone would accept a constant; this one ties w to x. For x =
                // 725 and w = 5 it gives k = 720 / 360 = 2.
                const double k = (x - w) / period;
                EXPECT_NEAR(k, std::round(k), 1e-12) << x;
                const double b = turns(rng) * period;
                const double s = AddAngles(range, unit, x, b);
                // Unlike the wrapped value above, a sum may also sit on the lower end.
                EXPECT_GE(s, -limit);
                EXPECT_LE(s, limit);
                const double ks = (x + b - s) / period;
                EXPECT_NEAR(ks, std::round(ks), 1e-12);
            }
        }
    }
    for (int trial = 0; trial < 200; ++trial) {
        const double degrees = turns(rng) * 360;
        EXPECT_NEAR(WrapAngle(1, 1, degrees), WrapAngle(1, 0, degrees * kPi / 180) * 180 / kPi, 1e-9);
    }
}

// Far and non-finite angles: the wrapping ends (no endless loop) with an in-range value for finite
// input and NaN for an infinite or NaN one.
TEST(WrapAngle, FarAndNonFiniteAngles) {
    // From 1e17 on, neighbouring doubles are at least 16 apart, so subtracting 2 pi leaves the
    // value unchanged and a loop that removes one turn at a time would never finish.
    for (double x : {1e6, -1e9, 1e17, -1e300, 3.0e20}) {
        SCOPED_TRACE(x);
        const double w = WrapAngle(1, 0, x);
        EXPECT_GT(w, -kPi);
        EXPECT_LE(w, kPi);
        const double s = AddAngles(1, 1, x, -x / 3);
        EXPECT_GE(s, -180.0);
        EXPECT_LE(s, 180.0);
    }
    // 360000010 is held exactly by a double, so here the direction itself can be checked, not just
    // the range.
    EXPECT_NEAR(WrapAngle(1, 1, 360.0 * 1e6 + 10), 10.0, 1e-6);
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_TRUE(std::isnan(WrapAngle(1, 0, inf)));
    EXPECT_TRUE(std::isnan(WrapAngle(0, 1, -inf)));
    // Only b is infinite here, so the NaN has to come through the second operand.
    EXPECT_TRUE(std::isnan(AddAngles(1, 0, 0.5, inf)));
    EXPECT_TRUE(std::isnan(WrapAngle(1, 0, std::nan(""))));
}

TEST(AngleWithinTolerance, ShorterArcBetweenDirections) {
    struct Case {
        const char *name;
        double a, b, tol;
        int expected;
    };
    // Angles and tolerances are in radians. For 3.1 and -3.1 the plain difference is 6.2, but the
    // short arc is 2 pi - 6.2, about 0.083, which lies between the tolerances 0.08 and 0.1.
    const Case cases[] = {
        {"across the cut at pi: the short arc is 2 pi - 6.2", 3.1, -3.1, 0.1, 1},
        {"the same pair with a tolerance below the short arc", 3.1, -3.1, 0.08, 0},
        {"the tolerance is inclusive", 0.0, 0.5, 0.5, 1},
        {"equal directions with zero tolerance", 1.0, 1.0, 0.0, 1},
        {"a whole turn apart", 1.0, 1.0 + 2 * kPi, 1e-12, 1},
        {"several turns apart", -2.0, -2.0 - 6 * kPi + 0.05, 0.06, 1},
        {"opposite directions", 0.0, kPi, 3.0, 0},
        {"order does not matter", -0.3, 0.2, 0.5, 1},
        {"a negative tolerance never holds", 0.0, 0.0, -1e-9, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AngleWithinTolerance(c.a, c.b, c.tol), c.expected);
        EXPECT_EQ(AngleWithinTolerance(c.b, c.a, c.tol), c.expected);
    }
}

}  // namespace
