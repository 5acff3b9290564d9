/* cholesky.c - the Cholesky factor U (upper triangular, A = U^T U) of a symmetric positive
 * definite matrix, computed row by row from A's upper triangle. */
#include <math.h>
#include <stddef.h>

#include "fitlib/fitlib.h"

/* A pivot (remaining diagonal element) below this means A is not positive definite. */
static const double CHOLESKY_MIN_PIVOT = 1e-11;

int FactorCholesky(int n, const double *a, double *u) {
    const size_t stride = (n > 0) ? (size_t)n : 0;
    for (int i = 1; i < n; ++i)
        for (int j = 0; j < i; ++j) u[(size_t)i * stride + (size_t)j] = 0.0;

    for (int i = 0; i < n; ++i) {
        const double *ai = a + (size_t)i * stride;
        double *ui = u + (size_t)i * stride;
        /* The sums over the rows already done are formed first, then taken from A's element. */
        double squares = 0.0;
        for (int k = 0; k < i; ++k) {
            const double uki = u[(size_t)k * stride + (size_t)i];
            squares += uki * uki;
        }
        const double s = ai[i] - squares;
        if (s < CHOLESKY_MIN_PIVOT) return FITLIB_NOT_POSITIVE_DEFINITE;
        const double pivot = sqrt(s);
        ui[i] = pivot;
        for (int j = i + 1; j < n; ++j) {
            double products = 0.0;
            for (int k = 0; k < i; ++k)
                products += u[(size_t)k * stride + (size_t)i] * u[(size_t)k * stride + (size_t)j];
            ui[j] = (ai[j] - products) / pivot;
        }
    }
    return FITLIB_OK;
}
