/* svd_uses.c - tools built on the singular value decomposition: the minimum-norm least-squares
 * solution that drops relatively small singular values (a wide system through the decomposition
 * of its transpose), and the proper rotation nearest to a 3 x 3 matrix (the closing step of a rigid
 * point-set alignment). */
#include <stdlib.h>

#include "fitlib/fitlib.h"

/* 2^-52, the spacing of doubles at 1; times the row count it is the relative size below which a
 * singular value is taken as zero. */
static const double UNIT_ROUNDOFF = 2.220446049250313e-16;

/* x = V diag(1/w) U^T b over the singular values kept, for a = U diag(w) V^T (u rows x k, vt k x k,
 * row-major): t = U^T b / w, then x = V t. */
static void SolveTall(int rows, int k, const double *u, const double *w, const double *vt, const double *b,
                      double eps, double *t, double *x) {
    for (int i = 0; i < k; ++i) {
        /* An all-zero matrix (w[0] = 0) has the minimum-norm solution 0. */
        if (w[0] == 0.0 || w[i] / w[0] < eps) {
            t[i] = 0.0;
            continue;
        }
        double dot = 0.0;
        for (int j = 0; j < rows; ++j) dot += u[(size_t)j * (size_t)k + (size_t)i] * b[j];
        t[i] = dot / w[i];
    }
    MultiplyTransposed(1, k, k, vt, k, 1, t, x);
}

/* For a wide a (rows < cols): a^T = U diag(w) V^T with U cols x rows, so a = V diag(w) U^T and
 * x = U diag(1/w) V^T b, the minimum-norm solution; the work grows with rows x cols. */
static void SolveWide(int rows, int cols, const double *u, const double *w, const double *vt, const double *b,
                      double eps, double *t, double *x) {
    for (int i = 0; i < rows; ++i) {
        if (w[0] == 0.0 || w[i] / w[0] < eps) {
            t[i] = 0.0;
            continue;
        }
        double dot = 0.0;
        for (int j = 0; j < rows; ++j) dot += vt[(size_t)i * (size_t)rows + (size_t)j] * b[j];
        t[i] = dot / w[i];
    }
    MultiplyMatrix(cols, rows, u, rows, 1, t, x);
}

int SolveLeastSquaresSVD(int rows, int cols, const double *a, const double *b, double *x) {
    if (cols < 1 || rows < 0) return FITLIB_SVD_FAILED;
    /* No equations: every x solves them, and 0 is the shortest. */
    if (rows == 0) {
        ZeroMatrix(1, cols, x);
        return FITLIB_OK;
    }
    const double eps = (double)rows * UNIT_ROUNDOFF;
    const int wide = rows < cols;
    /* The decomposed matrix is a itself, or a^T for a wide system; k is the number of its
     * singular values. */
    const int k = wide ? rows : cols;
    const int tallRows = wide ? cols : rows;

    double **transposed = wide ? AllocMatrix(cols, rows) : NULL;
    double **u = AllocMatrix(tallRows, k);
    double *w = AllocVector(k);
    double **vt = AllocMatrix(k, k);
    double *t = AllocVector(k);
    int status = FITLIB_NO_MEMORY;
    if ((transposed != NULL || !wide) && u != NULL && w != NULL && vt != NULL && t != NULL) {
        if (wide) TransposeToColumns(rows, cols, a, transposed[0]);
        status = SvdDecompose(tallRows, k, wide ? transposed[0] : a, u[0], w, vt[0]);
        if (status == FITLIB_OK) {
            if (wide) {
                SolveWide(rows, cols, u[0], w, vt[0], b, eps, t, x);
            } else {
                SolveTall(rows, cols, u[0], w, vt[0], b, eps, t, x);
            }
        }
    }
    FreeVector(t);
    FreeMatrix(vt);
    FreeVector(w);
    FreeMatrix(u);
    FreeMatrix(transposed);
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
