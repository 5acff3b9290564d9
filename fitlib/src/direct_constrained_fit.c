/* direct_constrained_fit.c - the direct constrained solve shared by the ellipse and ellipsoid
 * fits: minimise a^T S a subject to a^T C a > 0 for the weighted scatter S and the constraint
 * matrix C, after Fitzgibbon, Pilu and Fisher. */
#include <math.h>
#include <stddef.h>

#include "algebraic_fit.h"

/* Eigenvalues of the scatter below this in magnitude mark a model that fits the points exactly. */
static const double NULL_SPACE_EIGENVALUE = 1e-12;

/* The exact fit: the first acceptable eigenvector of the null space, in the order listed. */
static int NullSpaceCandidate(const DirectFitModel *model, const double *vectors, const int *list, int listed,
                              double *coef) {
    const int terms = model->terms;
    for (int l = 0; l < listed; ++l) {
        const double *v = vectors + (size_t)list[l] * (size_t)terms;
        if (!model->acceptNull(v)) continue;
        const double scale = sqrt(model->nullScale(v));
        for (int t = 0; t < terms; ++t) coef[t] = v[t] / scale;
        return FITLIB_OK;
    }
    return model->failStatus;
}

int DirectConstrainedSolve(const DirectFitModel *model, const double *scatter, double *coef, int *written) {
    const int terms = model->terms;
    *written = 0;
    double values[ALGEBRAIC_MAX_TERMS];
    double vectors[ALGEBRAIC_MAX_TERMS * ALGEBRAIC_MAX_TERMS];
    int status = EigenSymmetric(terms, scatter, values, vectors);
    if (status != FITLIB_OK) return status;

    /* Smallest eigenvalues first: they come last in the solver's descending order. */
    int list[ALGEBRAIC_MAX_TERMS];
    int listed = 0;
    for (int i = terms - 1; i >= 0; --i)
        if (fabs(values[i]) < NULL_SPACE_EIGENVALUE) list[listed++] = i;

    double u[ALGEBRAIC_MAX_TERMS * ALGEBRAIC_MAX_TERMS];
    if (listed == 0 && FactorCholesky(terms, scatter, u) != FITLIB_OK) {
        /* Not positive definite although no eigenvalue is tiny: the smallest stands in. */
        list[listed++] = terms - 1;
    }
    if (listed > 0) {
        status = NullSpaceCandidate(model, vectors, list, listed, coef);
        *written = (status == FITLIB_OK);
        return status;
    }

    /* Regular case: with a = U^-1 y the problem S a = (1/mu) C a becomes the symmetric
     * eigenproblem U^-T C U^-1 y = mu y, and the largest mu gives the constrained minimum. */
    double inverse[ALGEBRAIC_MAX_TERMS * ALGEBRAIC_MAX_TERMS];
    status = InvertMatrix(terms, u, inverse);
    if (status != FITLIB_OK) return status;
    double constrained[ALGEBRAIC_MAX_TERMS * ALGEBRAIC_MAX_TERMS];
    double reduced[ALGEBRAIC_MAX_TERMS * ALGEBRAIC_MAX_TERMS];
    MultiplyMatrix(terms, terms, model->constraint, terms, terms, inverse, constrained);
    MultiplyTransposed(1, terms, terms, inverse, terms, terms, constrained, reduced);
    status = EigenSymmetric(terms, reduced, values, vectors);
    if (status != FITLIB_OK) return status;
    if (!(values[0] > 0.0)) return model->failStatus;

    /* U a = y by back substitution, y the eigenvector of the largest eigenvalue (first row). */
    for (int i = terms - 1; i >= 0; --i) {
        const double *row = u + (size_t)i * (size_t)terms;
        double s = vectors[i];
        for (int k = i + 1; k < terms; ++k) s -= row[k] * coef[k];
        coef[i] = s / row[i];
    }
    *written = 1;
    return model->acceptRegular(coef) ? FITLIB_OK : model->failStatus;
}
