/* hypotenuse.h - sqrt(a^2 + b^2) without overflow or destructive underflow, shared by the
 * singular value and tridiagonal eigen solvers. Internal to fitlib. */
#ifndef FITLIB_HYPOTENUSE_H
#define FITLIB_HYPOTENUSE_H

#include <math.h>

/* The larger magnitude is factored out so that the square under the root stays near 1. */
static inline double SafeHypotenuse(double a, double b) {
    const double p = fabs(a);
    const double q = fabs(b);
    if (p > q) return p * sqrt(1.0 + (q / p) * (q / p));
    if (q == 0.0) return 0.0;
    return q * sqrt(1.0 + (p / q) * (p / q));
}

#endif
