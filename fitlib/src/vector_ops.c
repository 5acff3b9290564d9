/* vector_ops.c - routines on n-vectors of doubles: dot product, norm, cross product, the angle and
 * cosine similarity between two vectors, and normalisation in place. */
#include <math.h>
#include <stddef.h>

#include "fitlib/fitlib.h"

/* A vector no longer than this has no direction: angles and normalisation refuse it. */
static const double VECTOR_MIN_NORM = 1e-9;

double DotProduct(int n, const double *p, const double *q) {
    double sum = 0.0;
    for (int i = 0; i < n; ++i) sum += p[i] * q[i];
    return sum;
}

double VectorNorm(int n, const double *p) {
    return sqrt(DotProduct(n, p, p));
}

void CrossProduct3(const double *a, const double *b, double *c) {
    const double x = a[1] * b[2] - a[2] * b[1];
    const double y = a[2] * b[0] - a[0] * b[2];
    const double z = a[0] * b[1] - a[1] * b[0];
    c[0] = x;
    c[1] = y;
    c[2] = z;
}

int AngleBetweenVectors(int n, const double *p, const double *q, double *angle) {
    const double np = VectorNorm(n, p);
    const double nq = VectorNorm(n, q);
    if (!(np > VECTOR_MIN_NORM) || !(nq > VECTOR_MIN_NORM)) return FITLIB_DEGENERATE;
    double ratio = DotProduct(n, p, q) / (np * nq);
    /* Rounding can carry the cosine of (anti)parallel vectors just past 1 in magnitude. */
    if (ratio > 1.0) ratio = 1.0;
    if (ratio < -1.0) ratio = -1.0;
    *angle = acos(ratio);
    return FITLIB_OK;
}

double CosineSimilarity(int n, const double *p, const double *q) {
    const double norms = VectorNorm(n, p) * VectorNorm(n, q);
    if (norms < VECTOR_MIN_NORM) return 0.0;
    return DotProduct(n, p, q) / norms;
}

int NormalizeVector(int n, double *v) {
    const double norm = VectorNorm(n, v);
    if (!(norm > VECTOR_MIN_NORM)) return FITLIB_DEGENERATE;
    for (int i = 0; i < n; ++i) v[i] /= norm;
    return FITLIB_OK;
}
