/* algebraic_fit.h - the machinery shared by the conic and quadric fits (internal to fitlib, not
 * exported): the weighted scatter of the design vectors, and the direct constrained solve that
 * minimises a^T S a subject to a^T C a > 0 (Fitzgibbon, Pilu and Fisher's direct ellipse fit,
 * and its ellipsoid counterpart). */
#ifndef FITLIB_ALGEBRAIC_FIT_H
#define FITLIB_ALGEBRAIC_FIT_H

#include "fitlib/fitlib.h"

#ifdef __cplusplus
extern "C" {
#endif

enum { ALGEBRAIC_MAX_TERMS = 10 }; /* the quadric has ten coefficients, the conic six */

/* The model's monomials: writes the terms design values of one point to phi. */
typedef void (*DesignVector)(const double *point, double *phi);

/* scatter (terms x terms, row-major) = sum over the points of non-zero weight, in their order, of
 * w phi phi^T, formed as the product of the plain columns phi and the weighted rows w phi^T.
 * Returns FITLIB_OK; FITLIB_WEIGHTS_FAILED (nothing allocated) when fewer than minPoints points
 * have a non-zero weight; FITLIB_NO_MEMORY. */
int WeightedScatter(int terms, DesignVector design, int dimension, int minPoints, int count,
                    const double *weights, const double *points, double *scatter);

/* The algebraic fit: coef (terms) = unit eigenvector of the smallest eigenvalue of the weighted
 * scatter. Returns FITLIB_OK or the status of WeightedScatter or EigenSymmetric. */
int SmallestScatterVector(int terms, DesignVector design, int dimension, int minPoints, int count,
                          const double *weights, const double *points, double *coef);

/* What distinguishes the ellipse from the ellipsoid in the direct constrained solve. */
typedef struct DirectFitModel {
    int terms;
    const double *constraint; /* terms x terms, row-major */
    /* Acceptance of a candidate taken from the scatter's null space; its square-root scale (the
     * constraint value, positive for an accepted candidate) is what it is divided by. */
    int (*acceptNull)(const double *coef);
    double (*nullScale)(const double *coef);
    /* Acceptance of the solution of the regular (positive definite) case. */
    int (*acceptRegular)(const double *coef);
    int failStatus; /* no acceptable candidate: FITLIB_ELLIPSE_CONSTRAINT or ..._ELLIPSOID_... */
} DirectFitModel;

/* Minimises coef^T S coef subject to coef^T C coef > 0 for the scatter S (read only). When S has
 * eigenvalues below 1e-12 in magnitude, or is not positive definite, the first acceptable null
 * space eigenvector (scaled) is the answer; otherwise the generalised eigenproblem is reduced
 * through the Cholesky factor S = U^T U to U^-T C U^-1. Returns FITLIB_OK, model->failStatus, or a
 * status of EigenSymmetric or InvertMatrix. *written tells whether coef was written: on success,
 * and with the rejected solution of the regular case. */
int DirectConstrainedSolve(const DirectFitModel *model, const double *scatter, double *coef, int *written);

/* Conic helpers shared by the general conic and the ellipse fits. */
enum { CONIC_TERMS = 6, CONIC_MIN_POINTS = 5 };
/* phi = (x^2, x y, y^2, x, y, 1) of one 2-D point. */
void ConicDesign(const double *point, double *phi);
void ConicFromArray(const double *coef, ConicCoef *conic);
/* Maps a conic of normalised points (p' = (p - centre) scale) to the caller's frame through
 * T^T Q' T and scales it to unit norm; out may be normalised. */
void ConicToCallerFrame(const ConicCoef *normalised, const double *centre, double scale, ConicCoef *out);

/* Quadric helpers shared by the general quadric and the ellipsoid fits; coefficient arrays hold
 * A .. J in the order of QuadricCoef. */
enum { QUADRIC_TERMS = 10, QUADRIC_MIN_POINTS = 9 };
/* phi = (x^2, y^2, z^2, x y, x z, y z, x, y, z, 1) of one 3-D point. */
void QuadricDesign(const double *point, double *phi);
void QuadricFromArray(const double *coef, QuadricCoef *quadric);
void QuadricToArray(const QuadricCoef *quadric, double *coef);
/* Invariants of the quadratic part [[A, D/2, E/2], [D/2, B, F/2], [E/2, F/2, C]]: its trace o, the
 * sum p of its principal 2 x 2 minors, and its determinant m. */
void QuadricInvariants(const double *coef, double *o, double *p, double *m);

#ifdef __cplusplus
}
#endif

#endif /* FITLIB_ALGEBRAIC_FIT_H */
