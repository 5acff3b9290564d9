/* matrix_inverse.c - the closed-form 3 x 3 inverse, and the general determinant and inverse by
 * LU factorisation of a work copy. */
#include <limits.h>
#include <math.h>
#include <stddef.h>
#include <stdlib.h>

#include "fitlib/fitlib.h"
#include "lu_work.h"

/* A 3 x 3 matrix whose determinant is no larger than this in magnitude is not inverted. */
static const double INVERT3X3_MIN_DET = 1e-9;

double Invert3x3(const double *a, double *b) {
    const double a00 = a[0], a01 = a[1], a02 = a[2];
    const double a10 = a[3], a11 = a[4], a12 = a[5];
    const double a20 = a[6], a21 = a[7], a22 = a[8];
    const double det = a11 * a00 * a22 + a12 * a01 * a20 + a21 * a02 * a10 -
                       (a12 * a00 * a21 + a10 * a01 * a22 + a11 * a02 * a20);
    /* Written as a negated test so that a NaN determinant also leaves b alone. */
    if (!(fabs(det) > INVERT3X3_MIN_DET)) return det;
    /* The adjugate (transposed cofactors) divided by the determinant. */
    b[0] = (a22 * a11 - a21 * a12) / det;
    b[1] = (a21 * a02 - a22 * a01) / det;
    b[2] = (a12 * a01 - a11 * a02) / det;
    b[3] = (a20 * a12 - a22 * a10) / det;
    b[4] = (a22 * a00 - a20 * a02) / det;
    b[5] = (a10 * a02 - a12 * a00) / det;
    b[6] = (a21 * a10 - a20 * a11) / det;
    b[7] = (a20 * a01 - a21 * a00) / det;
    b[8] = (a11 * a00 - a10 * a01) / det;
    return det;
}

int Determinant(int n, const double *a, double *det) {
    double **work;
    double value = 0.0;
    int *perm;
    const int status = FactorLUCopy(n, a, &work, &perm, &value);
    /* A singular matrix is an answer here (determinant 0), not a failure. */
    if (status != FITLIB_OK && status != FITLIB_SINGULAR) return status;
    if (status == FITLIB_OK) {
        FreeMatrix(work);
        free(perm);
    }
    *det = (status == FITLIB_SINGULAR) ? 0.0 : value;
    return FITLIB_OK;
}

int InvertMatrix(int n, const double *a, double *b) {
    double **work;
    double det = 0.0;
    int *perm;
    const int status = FactorLUCopy(n, a, &work, &perm, &det);
    if (status < 0) return status;
    /* One block for a unit column e (first n) and the solution x of L U x = P e (next n). */
    double *unit = (n <= INT_MAX / 2) ? AllocVector(2 * n) : NULL;
    if (unit == NULL) {
        FreeMatrix(work);
        free(perm);
        return FITLIB_NO_MEMORY;
    }
    double *x = unit + n;
    /* Column d of the inverse solves L U x = P e_d. */
    for (int i = 0; i < n; ++i) unit[i] = 0.0;
    for (int d = 0; d < n; ++d) {
        unit[d] = 1.0;
        SubstituteLU(n, work[0], perm, unit, x);
        unit[d] = 0.0;
        for (int i = 0; i < n; ++i) b[(size_t)i * (size_t)n + (size_t)d] = x[i];
    }
    FreeMatrix(work);
    free(perm);
    FreeVector(unit);
    return FITLIB_OK;
}
