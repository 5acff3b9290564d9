/* svd.c - singular value decomposition A = U diag(w) Vt of a rows x cols matrix (rows >= cols) by
 * the Golub-Reinsch algorithm: Householder bidiagonalisation, accumulation of the two
 * transformations, implicit-shift QR on the bidiagonal form, and a final ordering of the singular
 * values from the largest down. */
#include <stdlib.h>

#include "fitlib/fitlib.h"
#include "hypotenuse.h"

enum { SVD_MAX_PASSES = 30 }; /* QR passes allowed per singular value */

/* |a| carrying the sign of b, + when b >= 0. */
static double WithSign(double a, double b) {
    return b >= 0.0 ? fabs(a) : -fabs(a);
}

typedef struct SvdWork {
    int rows, cols;
    double *u;  /* rows x cols, row-major */
    double *w;  /* cols */
    double *vt; /* cols x cols, row-major, or null */
    double *rv; /* super-diagonal, cols */
} SvdWork;

/* Element (r, c) of U, and element (r, c) of V = Vt transposed, so that column c of V (the c-th
 * right singular vector) is row c of Vt. */
#define U_AT(s, r, c) ((s)->u[(size_t)(r) * (size_t)(s)->cols + (size_t)(c)])
#define V_AT(s, r, c) ((s)->vt[(size_t)(c) * (size_t)(s)->cols + (size_t)(r)])

/* Householder reduction to upper bidiagonal form: w gets the diagonal, rv the super-diagonal
 * (rv[0] = 0); U keeps the reflection vectors. Returns the norm estimate used by the split test. */
static double Bidiagonalise(SvdWork *s) {
    const int m = s->rows;
    const int n = s->cols;
    double g = 0.0, scale = 0.0, anorm = 0.0;
    for (int i = 0; i < n; ++i) {
        const int l = i + 1;
        s->rv[i] = scale * g;
        g = scale = 0.0;
        double sum = 0.0;
        for (int k = i; k < m; ++k) scale += fabs(U_AT(s, k, i));
        if (scale != 0.0) {
            /* Scaling the column first keeps the sum of squares from overflowing. */
            for (int k = i; k < m; ++k) {
                U_AT(s, k, i) /= scale;
                sum += U_AT(s, k, i) * U_AT(s, k, i);
            }
            const double f = U_AT(s, i, i);
            g = -WithSign(sqrt(sum), f);
            const double h = f * g - sum;
            U_AT(s, i, i) = f - g;
            for (int j = l; j < n; ++j) {
                double dot = 0.0;
                for (int k = i; k < m; ++k) dot += U_AT(s, k, i) * U_AT(s, k, j);
                const double factor = dot / h;
                for (int k = i; k < m; ++k) U_AT(s, k, j) += factor * U_AT(s, k, i);
            }
            for (int k = i; k < m; ++k) U_AT(s, k, i) *= scale;
        }
        s->w[i] = scale * g;
        g = scale = sum = 0.0;
        if (i != n - 1) {
            for (int k = l; k < n; ++k) scale += fabs(U_AT(s, i, k));
            if (scale != 0.0) {
                for (int k = l; k < n; ++k) {
                    U_AT(s, i, k) /= scale;
                    sum += U_AT(s, i, k) * U_AT(s, i, k);
                }
                const double f = U_AT(s, i, l);
                g = -WithSign(sqrt(sum), f);
                const double h = f * g - sum;
                U_AT(s, i, l) = f - g;
                for (int k = l; k < n; ++k) s->rv[k] = U_AT(s, i, k) / h;
                for (int j = l; j < m; ++j) {
                    double dot = 0.0;
                    for (int k = l; k < n; ++k) dot += U_AT(s, j, k) * U_AT(s, i, k);
                    for (int k = l; k < n; ++k) U_AT(s, j, k) += dot * s->rv[k];
                }
                for (int k = l; k < n; ++k) U_AT(s, i, k) *= scale;
            }
        }
        const double size = fabs(s->w[i]) + fabs(s->rv[i]);
        if (size > anorm) anorm = size;
    }
    return anorm;
}

/* Builds V from the row reflections still held in U (V's columns are Vt's rows). */
static void AccumulateRight(SvdWork *s) {
    const int n = s->cols;
    double g = 0.0;
    int l = n;
    for (int i = n - 1; i >= 0; --i) {
        if (i < n - 1) {
            if (g != 0.0) {
                /* The double division guards against underflow of U(i, l) * g. */
                for (int j = l; j < n; ++j) V_AT(s, j, i) = (U_AT(s, i, j) / U_AT(s, i, l)) / g;
                for (int j = l; j < n; ++j) {
                    double dot = 0.0;
                    for (int k = l; k < n; ++k) dot += U_AT(s, i, k) * V_AT(s, k, j);
                    for (int k = l; k < n; ++k) V_AT(s, k, j) += dot * V_AT(s, k, i);
                }
            }
            for (int j = l; j < n; ++j) V_AT(s, i, j) = V_AT(s, j, i) = 0.0;
        }
        V_AT(s, i, i) = 1.0;
        g = s->rv[i];
        l = i;
    }
}

/* Turns U's column reflections into the orthonormal left factor, in place. */
static void AccumulateLeft(SvdWork *s) {
    const int m = s->rows;
    const int n = s->cols;
    for (int i = n - 1; i >= 0; --i) {
        const int l = i + 1;
        double g = s->w[i];
        for (int j = l; j < n; ++j) U_AT(s, i, j) = 0.0;
        if (g != 0.0) {
            g = 1.0 / g;
            for (int j = l; j < n; ++j) {
                double dot = 0.0;
                for (int k = l; k < m; ++k) dot += U_AT(s, k, i) * U_AT(s, k, j);
                const double f = (dot / U_AT(s, i, i)) * g;
                for (int k = i; k < m; ++k) U_AT(s, k, j) += f * U_AT(s, k, i);
            }
            for (int j = i; j < m; ++j) U_AT(s, j, i) *= g;
        } else {
            for (int j = i; j < m; ++j) U_AT(s, j, i) = 0.0;
        }
        U_AT(s, i, i) += 1.0;
    }
}

/* Rotates columns a and b of U by (c, s): (y, z) -> (y c + z s, z c - y s). */
static void RotateColumnsU(SvdWork *s, int a, int b, double c, double sn) {
    for (int j = 0; j < s->rows; ++j) {
        const double y = U_AT(s, j, a);
        const double z = U_AT(s, j, b);
        U_AT(s, j, a) = y * c + z * sn;
        U_AT(s, j, b) = z * c - y * sn;
    }
}

static void RotateColumnsV(SvdWork *s, int a, int b, double c, double sn) {
    if (s->vt == NULL) return;
    for (int j = 0; j < s->cols; ++j) {
        const double x = V_AT(s, j, a);
        const double z = V_AT(s, j, b);
        V_AT(s, j, a) = x * c + z * sn;
        V_AT(s, j, b) = z * c - x * sn;
    }
}

/* Implicit-shift QR on the bidiagonal form, one singular value at a time from the last. */
static int Diagonalise(SvdWork *s, double anorm) {
    const int n = s->cols;
    double *w = s->w;
    double *rv = s->rv;
    for (int k = n - 1; k >= 0; --k) {
        for (int pass = 1;; ++pass) {
            /* Split point: rv[l] negligible, or w[l - 1] negligible (then rv[l] is cancelled).
             * rv[0] is zero, so the scan ends at l = 0 even when NaN defeats the tests. */
            int l;
            int cancel = 1;
            for (l = k; l >= 0; --l) {
                if (l == 0 || fabs(rv[l]) + anorm == anorm) {
                    cancel = 0;
                    break;
                }
                if (fabs(w[l - 1]) + anorm == anorm) break;
            }
            if (cancel) {
                const int nm = l - 1;
                double c = 0.0, sn = 1.0;
                for (int i = l; i <= k; ++i) {
                    const double f = sn * rv[i];
                    rv[i] = c * rv[i];
                    if (fabs(f) + anorm == anorm) break;
                    const double g = w[i];
                    double h = SafeHypotenuse(f, g);
                    w[i] = h;
                    h = 1.0 / h;
                    c = g * h;
                    sn = -f * h;
                    RotateColumnsU(s, nm, i, c, sn);
                }
            }
            double z = w[k];
            if (l == k) {
                if (z < 0.0) {
                    w[k] = -z;
                    if (s->vt != NULL)
                        for (int j = 0; j < n; ++j) V_AT(s, j, k) = -V_AT(s, j, k);
                }
                break;
            }
            if (pass >= SVD_MAX_PASSES) return FITLIB_SVD_FAILED;
            /* Shift from the bottom 2 x 2 block of the bidiagonal's Gram matrix. */
            double x = w[l];
            const int nm = k - 1;
            double y = w[nm];
            double g = rv[nm];
            double h = rv[k];
            double f = ((y - z) * (y + z) + (g - h) * (g + h)) / (2.0 * h * y);
            g = SafeHypotenuse(f, 1.0);
            f = ((x - z) * (x + z) + h * ((y / (f + WithSign(g, f))) - h)) / x;
            double c = 1.0, sn = 1.0;
            for (int j = l; j <= nm; ++j) {
                const int i = j + 1;
                g = rv[i];
                y = w[i];
                h = sn * g;
                g = c * g;
                z = SafeHypotenuse(f, h);
                rv[j] = z;
                c = f / z;
                sn = h / z;
                f = x * c + g * sn;
                g = g * c - x * sn;
                h = y * sn;
                y *= c;
                RotateColumnsV(s, j, i, c, sn);
                z = SafeHypotenuse(f, h);
                w[j] = z;
                if (z != 0.0) {
                    z = 1.0 / z;
                    c = f * z;
                    sn = h * z;
                }
                f = c * g + sn * y;
                x = c * y - sn * g;
                RotateColumnsU(s, j, i, c, sn);
            }
            rv[l] = 0.0;
            rv[k] = f;
            w[k] = x;
        }
    }
    return FITLIB_OK;
}

/* The shift of the QR sweeps squares differences of singular values, which overflows for
 * entries beyond about 1e154 and underflows below about 1e-160. The work copy is therefore
 * scaled by a power of two that brings its largest entry into [0.5, 1); every step of the
 * algorithm commutes exactly with such a scaling, so U and Vt are unchanged and the values are
 * scaled back exactly. Returns the exponent to scale back by (0 when nothing was scaled: a zero
 * matrix, or a non-finite entry). */
static int ScaleToUnit(int rows, int cols, double *m) {
    const size_t count = (size_t)rows * (size_t)cols;
    double largest = 0.0;
    for (size_t i = 0; i < count; ++i)
        if (fabs(m[i]) > largest) largest = fabs(m[i]);
    if (largest == 0.0 || !isfinite(largest)) return 0;
    int exponent;
    frexp(largest, &exponent);
    for (size_t i = 0; i < count; ++i) m[i] = ldexp(m[i], -exponent);
    return exponent;
}

/* Orders w descending and moves U's columns and Vt's rows with it, through a scratch copy. */
static void SortSingularValues(SvdWork *s, int *index, double *scratch) {
    const int m = s->rows;
    const int n = s->cols;
    for (int k = 0; k < n; ++k) index[k] = k;
    SortWithIndex(n, s->w, index);
    CopyMatrix(m, n, s->u, scratch);
    for (int r = 0; r < m; ++r)
        for (int k = 0; k < n; ++k)
            s->u[(size_t)r * (size_t)n + (size_t)k] = scratch[(size_t)r * (size_t)n + (size_t)index[k]];
    if (s->vt != NULL) {
        CopyMatrix(n, n, s->vt, scratch);
        for (int k = 0; k < n; ++k)
            for (int c = 0; c < n; ++c)
                s->vt[(size_t)k * (size_t)n + (size_t)c] = scratch[(size_t)index[k] * (size_t)n + (size_t)c];
    }
}

int SvdDecompose(int rows, int cols, const double *a, double *u, double *w, double *vt) {
    if (u == NULL && w == NULL && vt == NULL) return FITLIB_OK;
    if (cols < 1 || rows < cols) return FITLIB_SVD_FAILED;

    double *rv = (double *)malloc((size_t)cols * sizeof(double));
    double **uWork = u == NULL ? AllocMatrix(rows, cols) : NULL;
    double *wWork = w == NULL ? (double *)malloc((size_t)cols * sizeof(double)) : NULL;
    int *index = (int *)malloc((size_t)cols * sizeof(int));
    double **scratch = AllocMatrix(rows, cols);
    int status = FITLIB_NO_MEMORY;
    if (rv != NULL && (u != NULL || uWork != NULL) && (w != NULL || wWork != NULL) && index != NULL &&
        scratch != NULL) {
        SvdWork s = {rows, cols, u != NULL ? u : uWork[0], w != NULL ? w : wWork, vt, rv};
        CopyMatrix(rows, cols, a, s.u);
        const int exponent = ScaleToUnit(rows, cols, s.u);
        const double anorm = Bidiagonalise(&s);
        if (vt != NULL) AccumulateRight(&s);
        AccumulateLeft(&s);
        status = Diagonalise(&s, anorm);
        if (status == FITLIB_OK) {
            for (int k = 0; k < cols; ++k) s.w[k] = ldexp(s.w[k], exponent);
            SortSingularValues(&s, index, scratch[0]);
        }
    }
    FreeMatrix(scratch);
    free(index);
    free(wWork);
    FreeMatrix(uWork);
    free(rv);
    return status;
}
