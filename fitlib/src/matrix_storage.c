/* matrix_storage.c - the library's working-matrix form (a table of row pointers over one
 * contiguous row-major block) and plain vectors of doubles. */
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "fitlib/fitlib.h"

double **AllocMatrix(int rows, int cols) {
    if (rows <= 0 || cols <= 0) return NULL;
    /* rows x cols fits in 64 bits, but its size in bytes need not fit in size_t: a wrapped size
     * would give a block far smaller than the row pointers promise. */
    const uint64_t elements = (uint64_t)rows * (uint64_t)cols;
    if (elements > SIZE_MAX / sizeof(double)) return NULL;
    double **table = (double **)malloc((size_t)rows * sizeof(double *));
    if (table == NULL) return NULL;
    double *block = (double *)malloc((size_t)elements * sizeof(double));
    if (block == NULL) {
        free(table);
        return NULL;
    }
    for (int i = 0; i < rows; ++i) table[i] = block + (size_t)i * (size_t)cols;
    return table;
}

void FreeMatrix(double **m) {
    if (m == NULL) return;
    free(m[0]);
    free(m);
}

void CopyMatrix(int rows, int cols, const double *src, double *dst) {
    if (rows <= 0 || cols <= 0) return;
    memmove(dst, src, (size_t)((int64_t)rows * (int64_t)cols) * sizeof(double));
}

double *AllocVector(int n) {
    if (n <= 0) return NULL;
    return (double *)malloc((size_t)n * sizeof(double));
}

void FreeVector(double *v) {
    free(v);
}
