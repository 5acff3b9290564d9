/* matrix_ops.c - element-wise arithmetic on flat row-major matrices: sum, difference, scaling,
 * zeroing, scaled identity and trace. None of these can fail; sizes of zero or below do nothing. */
#include <stddef.h>

#include "fitlib/fitlib.h"

/* Number of elements of a rows x cols matrix, 0 when either size is not positive. */
static size_t ElementCount(int rows, int cols) {
    if (rows <= 0 || cols <= 0) return 0;
    return (size_t)rows * (size_t)cols;
}

void AddMatrix(int rows, int cols, const double *a, const double *b, double *c) {
    const size_t count = ElementCount(rows, cols);
    for (size_t i = 0; i < count; ++i) c[i] = a[i] + b[i];
}

void SubtractMatrix(int rows, int cols, const double *a, const double *b, double *c) {
    const size_t count = ElementCount(rows, cols);
    for (size_t i = 0; i < count; ++i) c[i] = a[i] - b[i];
}

void ScaleMatrix(double x, int rows, int cols, const double *a, double *b) {
    const size_t count = ElementCount(rows, cols);
    for (size_t i = 0; i < count; ++i) b[i] = x * a[i];
}

void ZeroMatrix(int rows, int cols, double *a) {
    const size_t count = ElementCount(rows, cols);
    for (size_t i = 0; i < count; ++i) a[i] = 0.0;
}

void SetScaledIdentity(double x, int n, double *a) {
    const size_t count = ElementCount(n, n);
    for (size_t i = 0; i < count; ++i) a[i] = 0.0;
    for (int i = 0; i < n; ++i) a[(size_t)i * (size_t)n + (size_t)i] = x;
}

double MatrixTrace(int n, const double *a) {
    double sum = 0.0;
    for (int i = 0; i < n; ++i) sum += a[(size_t)i * (size_t)n + (size_t)i];
    return sum;
}
