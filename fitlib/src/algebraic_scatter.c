/* algebraic_scatter.c - the weighted scatter of design vectors for the algebraic conic and quadric
 * fits, and the plain algebraic fit as its eigenvector of least eigenvalue. */
#include <stddef.h>

#include "algebraic_fit.h"

int WeightedScatter(int terms, DesignVector design, int dimension, int minPoints, int count,
                    const double *weights, const double *points, double *scatter) {
    int taken = 0;
    for (int i = 0; i < count; ++i)
        if (weights[i] != 0.0) ++taken;
    if (taken < minPoints || taken <= 0) return FITLIB_WEIGHTS_FAILED;

    double **rows = AllocMatrix(count, terms);    /* w phi^T, one row per taken point */
    double **columns = AllocMatrix(terms, count); /* phi, one column per taken point */
    if (rows == NULL || columns == NULL) {
        FreeMatrix(rows);
        FreeMatrix(columns);
        return FITLIB_NO_MEMORY;
    }
    /* The columns are stored with a stride of taken, so that they form a terms x taken matrix. */
    double *plain = columns[0];
    double *weighted = rows[0];
    int k = 0;
    for (int i = 0; i < count; ++i) {
        const double w = weights[i];
        if (w == 0.0) continue;
        double phi[ALGEBRAIC_MAX_TERMS];
        design(points + (size_t)i * (size_t)dimension, phi);
        for (int t = 0; t < terms; ++t) {
            plain[(size_t)t * (size_t)taken + (size_t)k] = phi[t];
            weighted[(size_t)k * (size_t)terms + (size_t)t] = w * phi[t];
        }
        ++k;
    }
    MultiplyMatrix(terms, taken, plain, taken, terms, weighted, scatter);
    FreeMatrix(rows);
    FreeMatrix(columns);
    return FITLIB_OK;
}

int SmallestScatterVector(int terms, DesignVector design, int dimension, int minPoints, int count,
                          const double *weights, const double *points, double *coef) {
    double scatter[ALGEBRAIC_MAX_TERMS * ALGEBRAIC_MAX_TERMS];
    int status = WeightedScatter(terms, design, dimension, minPoints, count, weights, points, scatter);
    if (status != FITLIB_OK) return status;
    double vectors[ALGEBRAIC_MAX_TERMS * ALGEBRAIC_MAX_TERMS];
    status = EigenSymmetric(terms, scatter, NULL, vectors);
    if (status != FITLIB_OK) return status;
    /* Eigenvalues come largest first: the last row minimises the algebraic error. */
    for (int t = 0; t < terms; ++t) coef[t] = vectors[(size_t)(terms - 1) * (size_t)terms + (size_t)t];
    return FITLIB_OK;
}
