/* svd_uses.c - tools built on the singular value decomposition: the minimum-norm least-squares
 * solution that drops relatively small singular values, and the proper rotation nearest to a
 * 3 x 3 matrix (the closing step of a rigid point-set alignment). */
#include <stdlib.h>

#include "fitlib/fitlib.h"

/* 2^-52, the spacing of doubles at 1; times the row count it is the relative size below which a
 * singular value is taken as zero. */
static const double UNIT_ROUNDOFF = 2.220446049250313e-16;

int SolveLeastSquaresSVD(int rows, int cols, const double *a, const double *b, double *x) {
    if (cols < 1 || rows < 0) return FITLIB_SVD_FAILED;
    const double eps = (double)rows * UNIT_ROUNDOFF;

    /* A wide system is padded with zero rows to square; the zero equations change nothing. */
    double **padA = NULL;
    double *padB = NULL;
    int workRows = rows;
    if (rows < cols) {
        padA = AllocMatrix(cols, cols);
        padB = AllocVector(cols);
        if (padA == NULL || padB == NULL) {
            FreeMatrix(padA);
            FreeVector(padB);
            return FITLIB_NO_MEMORY;
        }
        ZeroMatrix(cols, cols, padA[0]);
        ZeroMatrix(1, cols, padB);
        CopyMatrix(rows, cols, a, padA[0]);
        CopyMatrix(1, rows, b, padB);
        a = padA[0];
        b = padB;
        workRows = cols;
    }

    double **u = AllocMatrix(workRows, cols);
    double *w = AllocVector(cols);
    double **vt = AllocMatrix(cols, cols);
    double *t = AllocVector(cols);
    int status = FITLIB_NO_MEMORY;
    if (u != NULL && w != NULL && vt != NULL && t != NULL) {
        status = SvdDecompose(workRows, cols, a, u[0], w, vt[0]);
        if (status == FITLIB_OK) {
            for (int i = 0; i < cols; ++i) {
                /* An all-zero matrix (w[0] = 0) has the minimum-norm solution 0. */
                if (w[0] == 0.0 || w[i] / w[0] < eps) {
                    t[i] = 0.0;
                    continue;
                }
                double dot = 0.0;
                for (int j = 0; j < workRows; ++j) dot += u[j][i] * b[j];
                t[i] = dot / w[i];
            }
            MultiplyTransposed(1, cols, cols, vt[0], cols, 1, t, x);
        }
    }
    FreeVector(t);
    FreeMatrix(vt);
    FreeVector(w);
    FreeMatrix(u);
    FreeVector(padB);
    FreeMatrix(padA);
    return status;
}

int NearestRotation3x3(const double *a, double *r) {
    double u[9], w[3], vt[9], uvt[9], ud[9];
    int status = SvdDecompose(3, 3, a, u, w, vt);
    if (status < 0) return status;
    MultiplyMatrix(3, 3, u, 3, 3, vt, uvt);
    double det = 0.0;
    status = Determinant(3, uvt, &det);
    if (status < 0) return status;
    if (det == 0.0) return FITLIB_SINGULAR;
    /* U Vt is orthogonal with determinant +-1; flipping the direction of the smallest singular
     * value turns a reflection into the nearest proper rotation. */
    double d[9];
    SetScaledIdentity(1.0, 3, d);
    d[8] = 1.0 / det;
    MultiplyMatrix(3, 3, u, 3, 3, d, ud);
    MultiplyMatrix(3, 3, ud, 3, 3, vt, r);
    return FITLIB_OK;
}
