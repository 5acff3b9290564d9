/* polynomial_roots.c - real roots of quadratics (the cancellation-free form), cubics (the
 * trigonometric method for three real roots, Cardano's formula for one) and quartics (Ferrari's
 * reduction to a resolvent cubic), and Horner evaluation. Coefficients come highest power first. */
#include <math.h>

#include "fitlib/fitlib.h"

static const double PI = 3.14159265358979323846;
/* A cubic or quartic whose leading coefficient is at most this is not solved. */
static const double LEADING_TINY = 1e-9;

static double SignOf(double x) {
    return x < 0.0 ? -1.0 : 1.0;
}

int SolveQuadratic(const double *coef, double *roots) {
    const double A = coef[0];
    const double B = coef[1];
    const double C = coef[2];
    if (!(fabs(A) > 0.0)) {
        if (B == 0.0) return 0;
        roots[0] = -C / B;
        return 1;
    }
    if (C == 0.0) {
        roots[0] = 0.0;
        if (B == 0.0) return 1;
        roots[1] = -B / A;
        return 2;
    }
    const double disc = B * B - 4.0 * A * C;
    if (disc > 0.0) {
        /* q carries the larger root's magnitude without cancellation; the other root follows from
         * the product of the roots, C / A. */
        const double q = -0.5 * (B + SignOf(B) * sqrt(disc));
        roots[0] = q / A;
        roots[1] = C / q;
        return 2;
    }
    if (disc < 0.0) return 0;
    roots[0] = -0.5 * B / A;
    return 1;
}

int SolveCubic(const double *coef, double *roots) {
    if (fabs(coef[0]) <= LEADING_TINY) return 0;
    const double B = coef[1] / coef[0];
    const double C = coef[2] / coef[0];
    const double D = coef[3] / coef[0];
    const double Q = (B * B - 3.0 * C) / 9.0;
    const double R = ((2.0 * B * B - 9.0 * C) * B + 27.0 * D) / 54.0;
    const double Q3 = Q * Q * Q;
    if (R * R - Q3 <= 0.0) {
        if (Q3 == 0.0) {
            /* Q = R = 0: a triple root, where the angle below would be 0 / 0. */
            roots[0] = roots[1] = roots[2] = -B / 3.0;
            return 3;
        }
        /* At a repeated root R / sqrt(Q^3) is +-1 and rounding may carry it just outside. */
        double ratio = R / sqrt(Q3);
        if (ratio > 1.0) ratio = 1.0;
        if (ratio < -1.0) ratio = -1.0;
        const double theta = acos(ratio);
        const double m = -2.0 * sqrt(Q);
        roots[0] = m * cos(theta / 3.0) - B / 3.0;
        roots[1] = m * cos((theta + 2.0 * PI) / 3.0) - B / 3.0;
        roots[2] = m * cos((theta + 4.0 * PI) / 3.0) - B / 3.0;
        return 3;
    }
    const double Ap = cbrt(sqrt(R * R - Q3) + fabs(R));
    roots[0] = -(SignOf(R) * (Ap + Q / Ap)) - B / 3.0;
    roots[1] = 0.0;
    roots[2] = 0.0;
    return 1;
}

int SolveQuartic(const double *coef, double *roots) {
    if (fabs(coef[0]) <= LEADING_TINY) return 0;
    const double B = coef[1] / coef[0];
    const double C = coef[2] / coef[0];
    const double D = coef[3] / coef[0];
    const double E = coef[4] / coef[0];
    /* x = y - B/4 removes the cubic term: y^4 + p y^2 + q y + r = 0. */
    const double p = C - 3.0 * B * B / 8.0;
    const double q = D + B * B * B / 8.0 - B * C / 2.0;
    const double r = E - 3.0 * B * B * B * B / 256.0 + B * B * C / 16.0 - B * D / 4.0;
    int count = 0;
    if (q == 0.0) {
        /* Without the odd term the quartic is a quadratic in y^2; Ferrari's split would divide
         * 0 by 0 here. */
        const double inSquare[3] = {1.0, p, r};
        double squares[2];
        const int squareCount = SolveQuadratic(inSquare, squares);
        for (int k = 0; k < squareCount; ++k) {
            if (!(squares[k] >= 0.0)) continue;
            const double y = sqrt(squares[k]);
            roots[count++] = y;
            roots[count++] = -y;
        }
    } else {
        /* Ferrari: y^4 + p y^2 + q y + r = (y^2 - s y + z/2 + q/(2s)) (y^2 + s y + z/2 - q/(2s))
         * with s^2 = z - p, which holds when z is a root of the resolvent cubic below. */
        const double resolvent[4] = {1.0, -p, -4.0 * r, 4.0 * p * r - q * q};
        double zRoots[3];
        const int zCount = SolveCubic(resolvent, zRoots);
        if (zCount == 0) return 0;
        double z = zRoots[0];
        if (zCount == 3) {
            if (zRoots[1] > z) z = zRoots[1];
            if (zRoots[2] > z) z = zRoots[2];
        }
        if (!(z > p)) return 0;
        const double s = sqrt(z - p);
        const double first[3] = {1.0, -s, z / 2.0 + q / (2.0 * s)};
        const double second[3] = {1.0, s, z / 2.0 - q / (2.0 * s)};
        count = SolveQuadratic(first, roots);
        count += SolveQuadratic(second, roots + count);
    }
    for (int k = 0; k < count; ++k) roots[k] -= B / 4.0;
    return count;
}

double EvaluatePolynomial(int degree, const double *coef, double x) {
    if (degree < 0) return 0.0;
    double value = coef[0];
    for (int k = 1; k <= degree; ++k) value = value * x + coef[k];
    return value;
}
