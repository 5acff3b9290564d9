/* eigen_ql.c - eigenvalues and eigenvectors of a symmetric matrix by Householder reduction to
 * tridiagonal form followed by the implicit QL algorithm with shifts. Same interface, order and
 * layout as the Jacobi solver: values descending, row k of the vectors belongs to value k. */
#include <stdlib.h>

#include "fitlib/fitlib.h"
#include "hypotenuse.h"

enum { QL_MAX_ITERATIONS = 50 }; /* QL iterations allowed per eigenvalue */

static double WithSign(double a, double b) {
    return b >= 0.0 ? fabs(a) : -fabs(a);
}

/* Householder tridiagonalisation of the symmetric matrix z (lower triangle used), row by row from
 * the last. d receives the diagonal, e the sub-diagonal in e[1..n-1]. With vectors, z is replaced
 * by the orthogonal transformation Q with Q^T A Q tridiagonal. */
static void Tridiagonalise(int n, double **z, double *d, double *e, int wantVectors) {
    for (int i = n - 1; i > 0; --i) {
        const int l = i - 1;
        double h = 0.0;
        if (l > 0) {
            double scale = 0.0;
            for (int k = 0; k <= l; ++k) scale += fabs(z[i][k]);
            if (scale == 0.0) {
                e[i] = z[i][l];
            } else {
                for (int k = 0; k <= l; ++k) {
                    z[i][k] /= scale;
                    h += z[i][k] * z[i][k];
                }
                double f = z[i][l];
                double g = f >= 0.0 ? -sqrt(h) : sqrt(h);
                e[i] = scale * g;
                h -= f * g;
                z[i][l] = f - g;
                f = 0.0;
                for (int j = 0; j <= l; ++j) {
                    /* The scaled reflection vector is kept in column i for the accumulation. */
                    if (wantVectors) z[j][i] = z[i][j] / h;
                    g = 0.0;
                    for (int k = 0; k <= j; ++k) g += z[j][k] * z[i][k];
                    for (int k = j + 1; k <= l; ++k) g += z[k][j] * z[i][k];
                    e[j] = g / h;
                    f += e[j] * z[i][j];
                }
                /* Rank-two update A - u q^T - q u^T with q = p - K u, K = u^T p / (2 h). */
                const double hh = f / (h + h);
                for (int j = 0; j <= l; ++j) {
                    f = z[i][j];
                    e[j] = g = e[j] - hh * f;
                    for (int k = 0; k <= j; ++k) z[j][k] -= (f * e[k] + g * z[i][k]);
                }
            }
        } else {
            e[i] = z[i][l];
        }
        d[i] = h;
    }
    d[0] = 0.0;
    e[0] = 0.0;
    if (wantVectors) {
        for (int i = 0; i < n; ++i) {
            const int l = i - 1;
            if (d[i] != 0.0) {
                for (int j = 0; j <= l; ++j) {
                    double g = 0.0;
                    for (int k = 0; k <= l; ++k) g += z[i][k] * z[k][j];
                    for (int k = 0; k <= l; ++k) z[k][j] -= g * z[k][i];
                }
            }
            d[i] = z[i][i];
            z[i][i] = 1.0;
            for (int j = 0; j <= l; ++j) z[j][i] = z[i][j] = 0.0;
        }
    } else {
        for (int i = 0; i < n; ++i) d[i] = z[i][i];
    }
}

/* Implicit QL with Wilkinson-type shifts on the tridiagonal (d, e), e already shifted so that
 * e[i] couples d[i] and d[i + 1]. Rotations are applied to z's columns when vectors are wanted. */
static int DiagonaliseTridiagonal(int n, double *d, double *e, double **z, int wantVectors) {
    for (int l = 0; l < n; ++l) {
        int iterations = 0;
        int m;
        do {
            /* e[m] is negligible when adding its magnitude leaves dd unchanged; adding e[m]
             * itself would let a negative coupling of -2 dd pass as negligible. */
            for (m = l; m < n - 1; ++m) {
                const double dd = fabs(d[m]) + fabs(d[m + 1]);
                if (fabs(e[m]) + dd == dd) break;
            }
            if (m == l) break;
            if (iterations == QL_MAX_ITERATIONS) return FITLIB_NO_CONVERGENCE;
            ++iterations;
            double g = (d[l + 1] - d[l]) / (2.0 * e[l]);
            double r = SafeHypotenuse(g, 1.0);
            g = d[m] - d[l] + e[l] / (g + WithSign(r, g));
            double s = 1.0, c = 1.0, p = 0.0;
            int underflow = 0;
            for (int i = m - 1; i >= l; --i) {
                double f = s * e[i];
                const double b = c * e[i];
                r = SafeHypotenuse(f, g);
                e[i + 1] = r;
                if (r == 0.0) {
                    /* Exact zero only: the rotation is undefined, and the matrix has split. */
                    d[i + 1] -= p;
                    e[m] = 0.0;
                    underflow = 1;
                    break;
                }
                s = f / r;
                c = g / r;
                g = d[i + 1] - p;
                r = (d[i] - g) * s + 2.0 * c * b;
                p = s * r;
                d[i + 1] = g + p;
                g = c * r - b;
                if (wantVectors) {
                    for (int k = 0; k < n; ++k) {
                        f = z[k][i + 1];
                        z[k][i + 1] = s * z[k][i] + c * f;
                        z[k][i] = c * z[k][i] - s * f;
                    }
                }
            }
            if (underflow) continue;
            d[l] -= p;
            e[l] = g;
            e[m] = 0.0;
        } while (m != l);
    }
    return FITLIB_OK;
}

int EigenSymmetricQL(int n, const double *matrix, double *values, double *vectors) {
    if (values == NULL && vectors == NULL) return FITLIB_OK;
    const int wantVectors = vectors != NULL;

    double **z = AllocMatrix(n, n);
    double *e = AllocVector(n);
    double *valueWork = values == NULL ? AllocVector(n) : NULL;
    int *index = wantVectors ? (int *)malloc((size_t)n * sizeof(int)) : NULL;
    double *d = values != NULL ? values : valueWork;
    int status = FITLIB_NO_MEMORY;
    if (z != NULL && e != NULL && d != NULL && (!wantVectors || index != NULL)) {
        CopyMatrix(n, n, matrix, z[0]);
        Tridiagonalise(n, z, d, e, wantVectors);
        for (int i = 1; i < n; ++i) e[i - 1] = e[i];
        e[n - 1] = 0.0;
        status = DiagonaliseTridiagonal(n, d, e, z, wantVectors);
        if (status == FITLIB_OK) {
            if (wantVectors) {
                for (int k = 0; k < n; ++k) index[k] = k;
                SortWithIndex(n, d, index);
                for (int k = 0; k < n; ++k)
                    for (int j = 0; j < n; ++j) vectors[(size_t)k * (size_t)n + (size_t)j] = z[j][index[k]];
            } else {
                SortWithIndex(n, d, NULL);
            }
        }
    }
    free(index);
    FreeVector(valueWork);
    FreeVector(e);
    FreeMatrix(z);
    return status;
}
