/* matrix_products.c - matrix products with and without transposition, and Gram matrices. Every
 * element is a plain sum over the inner index taken in increasing order from 0, so results are
 * reproducible bit for bit; outputs must not overlap the factors. */
#include <stddef.h>

#include "fitlib/fitlib.h"

/* Element (i, j) of the rows x cols row-major matrix m. */
static double At(const double *m, int cols, int i, int j) {
    return m[(size_t)i * (size_t)cols + (size_t)j];
}

int MultiplyMatrix(int rP, int cP, const double *p, int rQ, int cQ, const double *q, double *r) {
    if (cP != rQ) return FITLIB_DEGENERATE;
    for (int i = 0; i < rP; ++i)
        for (int j = 0; j < cQ; ++j) {
            double sum = 0.0;
            for (int k = 0; k < cP; ++k) sum += At(p, cP, i, k) * At(q, cQ, k, j);
            r[(size_t)i * (size_t)cQ + (size_t)j] = sum;
        }
    return FITLIB_OK;
}

int MultiplyMatrixScaledAdd(double alpha, int rP, int cP, const double *p, int rQ, int cQ, const double *q,
                            double beta, const double *r, double *s) {
    if (cP != rQ) return FITLIB_DEGENERATE;
    for (int i = 0; i < rP; ++i)
        for (int j = 0; j < cQ; ++j) {
            double sum = 0.0;
            for (int k = 0; k < cP; ++k) sum += At(p, cP, i, k) * At(q, cQ, k, j);
            const size_t at = (size_t)i * (size_t)cQ + (size_t)j;
            s[at] = alpha * sum + beta * r[at];
        }
    return FITLIB_OK;
}

int MultiplyTransposed(int flag, int rP, int cP, const double *p, int rQ, int cQ, const double *q,
                       double *r) {
    if (flag != 0) {
        /* R = P^T Q: the sum runs down the rows that P and Q share. */
        if (rP != rQ) return FITLIB_DEGENERATE;
        for (int i = 0; i < cP; ++i)
            for (int j = 0; j < cQ; ++j) {
                double sum = 0.0;
                for (int k = 0; k < rP; ++k) sum += At(p, cP, k, i) * At(q, cQ, k, j);
                r[(size_t)i * (size_t)cQ + (size_t)j] = sum;
            }
    } else {
        /* R = P Q^T: the sum runs along the columns that P and Q share. */
        if (cP != cQ) return FITLIB_DEGENERATE;
        for (int i = 0; i < rP; ++i)
            for (int j = 0; j < rQ; ++j) {
                double sum = 0.0;
                for (int k = 0; k < cP; ++k) sum += At(p, cP, i, k) * At(q, cQ, j, k);
                r[(size_t)i * (size_t)rQ + (size_t)j] = sum;
            }
    }
    return FITLIB_OK;
}

void GramMatrix(int flag, int rows, int cols, const double *p, double *g) {
    if (flag != 0) {
        for (int i = 0; i < cols; ++i)
            for (int j = 0; j < cols; ++j) {
                double sum = 0.0;
                for (int k = 0; k < rows; ++k) sum += At(p, cols, k, i) * At(p, cols, k, j);
                g[(size_t)i * (size_t)cols + (size_t)j] = sum;
            }
    } else {
        for (int i = 0; i < rows; ++i)
            for (int j = 0; j < rows; ++j) {
                double sum = 0.0;
                for (int k = 0; k < cols; ++k) sum += At(p, cols, i, k) * At(p, cols, j, k);
                g[(size_t)i * (size_t)rows + (size_t)j] = sum;
            }
    }
}
