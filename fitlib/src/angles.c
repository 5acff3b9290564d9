/* angles.c - angle arithmetic with wrapping into a half range (orientations of undirected lines,
 * period pi or 180) or a full range (directions, period 2 pi or 360), and the tolerance test on
 * the shorter arc between two directions. */
#include <math.h>

#include "fitlib/fitlib.h"

static const double PI = 3.14159265358979323846;

/* Beyond this many periods from the range the wrapping loops would take long (or never end once
 * subtracting a period no longer changes the value), so the value is first reduced exactly. */
static const double WRAP_LOOP_PERIODS = 64.0;

/* Brings a value that lies far outside the range to within one period of zero by an exact
 * remainder; values near the range are left to the loops so that they keep their rounding. */
static double ReduceFar(double x, double period) {
    if (fabs(x) > WRAP_LOOP_PERIODS * period) return fmod(x, period);
    return x;
}

/* Wraps into (-limit, limit]. An infinite value has no direction and gives NaN. */
static double WrapOpenBelow(double x, double limit) {
    const double period = 2.0 * limit;
    if (isinf(x)) return x - x;
    x = ReduceFar(x, period);
    while (x <= -limit) x += period;
    while (x > limit) x -= period;
    return x;
}

/* Wraps into [-limit, limit]; both ends are kept as they come. */
static double WrapClosed(double x, double limit) {
    const double period = 2.0 * limit;
    if (isinf(x)) return x - x;
    x = ReduceFar(x, period);
    while (x < -limit) x += period;
    while (x > limit) x -= period;
    return x;
}

static double RangeLimit(int range, int unit) {
    if (range == 0) return unit == 0 ? PI / 2.0 : 90.0;
    return unit == 0 ? PI : 180.0;
}

double AddAngles(int range, int unit, double a, double b) {
    const double limit = RangeLimit(range, unit);
    const double wrappedA = WrapOpenBelow(a, limit);
    const double wrappedB = WrapClosed(b, limit);
    return WrapClosed(wrappedA + wrappedB, limit);
}

double WrapAngle(int range, int unit, double x) {
    return WrapOpenBelow(x, RangeLimit(range, unit));
}

int AngleWithinTolerance(double a, double b, double tol) {
    const double wrappedA = WrapOpenBelow(a, PI);
    const double wrappedB = WrapOpenBelow(b, PI);
    double difference = wrappedB >= wrappedA ? wrappedB - wrappedA : wrappedA - wrappedB;
    /* The two directions are also joined by the arc the other way round the circle. */
    if (difference > PI) difference = 2.0 * PI - difference;
    return tol >= difference ? 1 : 0;
}
