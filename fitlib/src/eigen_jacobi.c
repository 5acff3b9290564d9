/* eigen_jacobi.c - eigenvalues and eigenvectors of a small real symmetric matrix by the cyclic
 * Jacobi method, sorted from the largest eigenvalue down with each eigenvector as a row. */
#include <math.h>
#include <stddef.h>
#include <stdlib.h>

#include "fitlib/fitlib.h"

enum { JACOBI_MAX_SWEEPS = 50 };                 /* a run that needs a 50th sweep has not converged */
static const double JACOBI_TOL_FACTOR = 1e-16;   /* off-diagonal mass relative to the whole matrix */
static const double JACOBI_ABS_LIMIT = 1e-30;    /* off-diagonal mass that counts as zero outright */
static const double JACOBI_SKIP_ELEMENT = 1e-20; /* an element this small needs no rotation */

/* Sum of the squares of the upper off-diagonal elements, row by row. */
static double OffDiagonalMass(int n, double *const *m) {
    double s = 0.0;
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j) s += m[i][j] * m[i][j];
    return s;
}

/* The rotation in the (p, q) plane that zeroes M[p][q], applied to the diagonal and upper part of
 * M and, when wanted, to rows p and q of the eigenvector matrix V (n x n, row-major). */
static void Rotate(int n, double *const *m, double *v, int p, int q) {
    const double a = m[p][q];
    if (fabs(a) < JACOBI_SKIP_ELEMENT) return;
    /* t = tan(phi) is the smaller root of t^2 + 2 theta t - 1 = 0, which keeps |phi| <= pi/4. */
    const double theta = (m[q][q] - m[p][p]) * 0.5 / a;
    const double root = sqrt(theta * theta + 1.0);
    const double t = (theta >= 0.0) ? 1.0 / (theta + root) : 1.0 / (theta - root);
    const double c = 1.0 / sqrt(t * t + 1.0);
    const double s = t * c;

    m[p][p] = m[p][p] - t * a;
    m[q][q] = m[q][q] + t * a;
    m[p][q] = 0.0;
    for (int r = 0; r < n; ++r) {
        if (r == p || r == q) continue;
        /* Only the upper part is kept, so each element is addressed above the diagonal. */
        double *g = (r < p) ? &m[r][p] : &m[p][r];
        double *h = (r < q) ? &m[r][q] : &m[q][r];
        const double gOld = *g, hOld = *h;
        *g = c * gOld - s * hOld;
        *h = c * hOld + s * gOld;
    }
    if (v != NULL) {
        double *rowP = v + (size_t)p * (size_t)n;
        double *rowQ = v + (size_t)q * (size_t)n;
        for (int r = 0; r < n; ++r) {
            const double g = rowP[r], h = rowQ[r];
            rowP[r] = c * g - s * h;
            rowQ[r] = c * h + s * g;
        }
    }
}

int EigenSymmetric(int n, const double *matrix, double *values, double *vectors) {
    if (values == NULL && vectors == NULL) return FITLIB_OK;

    double **m = AllocMatrix(n, n);
    if (m == NULL) return FITLIB_NO_MEMORY;
    double *scratch = NULL;
    if (values == NULL) {
        scratch = AllocVector(n);
        if (scratch == NULL) {
            FreeMatrix(m);
            return FITLIB_NO_MEMORY;
        }
    }
    double *eigenvalues = (values != NULL) ? values : scratch;

    CopyMatrix(n, n, matrix, m[0]);
    if (vectors != NULL)
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) vectors[(size_t)i * (size_t)n + (size_t)j] = (i == j) ? 1.0 : 0.0;

    double diagonal = 0.0;
    for (int i = 0; i < n; ++i) diagonal += m[i][i] * m[i][i];
    const double tol = JACOBI_TOL_FACTOR * (0.5 * diagonal + OffDiagonalMass(n, m));

    /* The stopping test after a sweep looks at the mass measured before it, so the sweep that
     * starts just below tol is still made and polishes the result. */
    int sweep = 1;
    int status = FITLIB_OK;
    for (;;) {
        const double offMass = OffDiagonalMass(n, m);
        if (offMass < JACOBI_ABS_LIMIT && offMass < tol * JACOBI_TOL_FACTOR) break;
        for (int p = 0; p < n - 1; ++p)
            for (int q = p + 1; q < n; ++q) Rotate(n, m, vectors, p, q);
        ++sweep;
        if (offMass < JACOBI_ABS_LIMIT || offMass < tol) {
            if (sweep > JACOBI_MAX_SWEEPS) status = FITLIB_NO_CONVERGENCE;
            break;
        }
        if (sweep > JACOBI_MAX_SWEEPS) {
            status = FITLIB_NO_CONVERGENCE;
            break;
        }
    }
    if (status != FITLIB_OK) {
        FreeMatrix(m);
        FreeVector(scratch);
        return status;
    }

    for (int i = 0; i < n; ++i) eigenvalues[i] = m[i][i];
    if (vectors != NULL) {
        int *index = (int *)malloc((size_t)n * sizeof(int));
        if (index == NULL) {
            FreeMatrix(m);
            FreeVector(scratch);
            return FITLIB_NO_MEMORY;
        }
        for (int i = 0; i < n; ++i) index[i] = i;
        SortWithIndex(n, eigenvalues, index);
        /* The working matrix is free now and holds the unsorted rows while they are reordered. */
        CopyMatrix(n, n, vectors, m[0]);
        for (int k = 0; k < n; ++k)
            for (int j = 0; j < n; ++j) vectors[(size_t)k * (size_t)n + (size_t)j] = m[index[k]][j];
        free(index);
    } else {
        SortWithIndex(n, eigenvalues, NULL);
    }
    FreeMatrix(m);
    FreeVector(scratch);
    return FITLIB_OK;
}
