/* lu.c - LU factorisation with scaled partial pivoting (rows kept in place, their order in a
 * permutation), and the square solver built on it. Both report a singular matrix as
 * FITLIB_SINGULAR. */
#include <math.h>
#include <stddef.h>
#include <stdlib.h>

#include "fitlib/fitlib.h"
#include "lu_work.h"

int FactorLU(int n, double *a, int *perm, double *det) {
    double *scale = AllocVector(n);
    if (scale == NULL) return FITLIB_NO_MEMORY;
    *det = 0.0;

    /* Implicit row scaling: pivots are compared as if every row had 1 as its largest element, so
     * that a row's units do not decide the pivot. */
    for (int i = 0; i < n; ++i) {
        perm[i] = i;
        const double *row = a + (size_t)i * (size_t)n;
        double big = 0.0;
        for (int c = 0; c < n; ++c)
            if (fabs(row[c]) > big) big = fabs(row[c]);
        if (big == 0.0) {
            FreeVector(scale);
            return FITLIB_SINGULAR;
        }
        scale[i] = 1.0 / big;
    }

    double d = 1.0;
    for (int k = 0; k < n; ++k) {
        /* The first candidate is always taken, a later one only when strictly greater: equal
         * values keep the earliest row, and a NaN candidate can never leave the pivot unset. */
        int p = k;
        double best = fabs(a[(size_t)perm[k] * (size_t)n + (size_t)k]) * scale[perm[k]];
        for (int r = k + 1; r < n; ++r) {
            const double candidate = fabs(a[(size_t)perm[r] * (size_t)n + (size_t)k]) * scale[perm[r]];
            if (candidate > best) {
                best = candidate;
                p = r;
            }
        }
        if (p != k) {
            const int held = perm[p];
            perm[p] = perm[k];
            perm[k] = held;
            d = -d;
        }
        const double *pivotRow = a + (size_t)perm[k] * (size_t)n;
        const double pivot = pivotRow[k];
        d *= pivot;
        if (pivot == 0.0) {
            FreeVector(scale);
            return FITLIB_SINGULAR;
        }
        for (int j = k + 1; j < n; ++j) {
            double *row = a + (size_t)perm[j] * (size_t)n;
            const double m = row[k] / pivot;
            row[k] = m;
            for (int c = k + 1; c < n; ++c) row[c] -= m * pivotRow[c];
        }
    }
    FreeVector(scale);
    /* Non-zero pivots whose product underflows still make the determinant unusable. */
    if (d == 0.0) return FITLIB_SINGULAR;
    *det = d;
    return FITLIB_OK;
}

void SubstituteLU(int n, const double *factor, const int *perm, const double *rhs, double *x) {
    /* L y = P b, then U x = y; the rows of the factors stand in the order perm. */
    for (int i = 0; i < n; ++i) {
        const double *row = factor + (size_t)perm[i] * (size_t)n;
        double s = rhs[perm[i]];
        for (int j = 0; j < i; ++j) s -= row[j] * x[j];
        x[i] = s;
    }
    for (int i = n - 1; i >= 0; --i) {
        const double *row = factor + (size_t)perm[i] * (size_t)n;
        double s = x[i];
        for (int j = i + 1; j < n; ++j) s -= row[j] * x[j];
        x[i] = s / row[i];
    }
}

int FactorLUCopy(int n, const double *a, double ***work, int **perm, double *det) {
    *work = AllocMatrix(n, n);
    *perm = (*work != NULL) ? (int *)malloc((size_t)n * sizeof(int)) : NULL;
    int status = FITLIB_NO_MEMORY;
    if (*work != NULL && *perm != NULL) {
        CopyMatrix(n, n, a, (*work)[0]);
        status = FactorLU(n, (*work)[0], *perm, det);
        if (status >= 0) return status;
    }
    FreeMatrix(*work);
    free(*perm);
    *work = NULL;
    *perm = NULL;
    return status;
}

int SolveLinear(int n, const double *matrix, const double *rhs, double *x) {
    double **work;
    double det = 0.0;
    int *perm;
    const int status = FactorLUCopy(n, matrix, &work, &perm, &det);
    if (status < 0) return status;
    SubstituteLU(n, work[0], perm, rhs, x);
    FreeMatrix(work);
    free(perm);
    return FITLIB_OK;
}
