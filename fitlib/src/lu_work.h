/* lu_work.h - the LU factor of a work copy, and forward and back substitution through it (internal
 * to fitlib, not exported): what the square solver, the determinant and the general inverse share. */
#ifndef FITLIB_LU_WORK_H
#define FITLIB_LU_WORK_H

#ifdef __cplusplus
extern "C" {
#endif

/* Copies the n x n matrix a into a new work matrix and factors it with FactorLU. On FITLIB_OK the
 * caller owns *work (release with FreeMatrix) and *perm (release with free), and *det holds the
 * determinant; on failure (FITLIB_NO_MEMORY, or FactorLU's status) both are released and set to
 * NULL. */
int FactorLUCopy(int n, const double *a, double ***work, int **perm, double *det);

/* Solves L U x = P rhs for x (n values) given factor and perm as FactorLU left them (row perm[i]
 * of factor holds row i of L below the diagonal and of U from it). rhs is indexed by the original
 * rows; x must not overlap it. Checks nothing: the factor must be the product of a successful
 * FactorLU. */
void SubstituteLU(int n, const double *factor, const int *perm, const double *rhs, double *x);

#ifdef __cplusplus
}
#endif

#endif /* FITLIB_LU_WORK_H */
