/* lu_substitution.h - forward and back substitution through a factor of FactorLU (internal to
 * fitlib, not exported), shared by the square solver and the general inverse. */
#ifndef FITLIB_LU_SUBSTITUTION_H
#define FITLIB_LU_SUBSTITUTION_H

#ifdef __cplusplus
extern "C" {
#endif

/* Solves L U x = P rhs for x (n values) given factor and perm as FactorLU left them (row perm[i]
 * of factor holds row i of L below the diagonal and of U from it). rhs is indexed by the original
 * rows; x must not overlap it. Checks nothing: the factor must be the product of a successful
 * FactorLU. */
void SubstituteLU(int n, const double *factor, const int *perm, const double *rhs, double *x);

#ifdef __cplusplus
}
#endif

#endif /* FITLIB_LU_SUBSTITUTION_H */
