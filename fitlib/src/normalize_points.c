/* normalize_points.c - moves a point set of dimension 1, 2 or 3 to its mean and scales it to a
 * mean distance of sqrt(d) from the origin, so that every fit solves on coordinates of order 1. */
#include <math.h>
#include <stddef.h>

#include "fitlib/fitlib.h"

enum { NORMALIZE_MAX_DIM = 3 };

/* Target mean distance per dimension: sqrt(d), so that each coordinate is of order 1. */
static const double NORMALIZE_TARGET[NORMALIZE_MAX_DIM + 1] = {0.0, 1.0, 1.4142135623730951,
                                                               1.7320508075688772};

void NormalizePoints(int dim, int count, const double *in, double *out, double *centre, double *scale) {
    if (dim < 1 || dim > NORMALIZE_MAX_DIM) return;

    double sum[NORMALIZE_MAX_DIM] = {0.0, 0.0, 0.0};
    for (int i = 0; i < count; ++i)
        for (int k = 0; k < dim; ++k) sum[k] += in[(size_t)i * (size_t)dim + (size_t)k];
    double mean[NORMALIZE_MAX_DIM] = {0.0, 0.0, 0.0};
    for (int k = 0; k < dim; ++k) mean[k] = sum[k] / (double)count;

    double distanceSum = 0.0;
    for (int i = 0; i < count; ++i) {
        const double *p = in + (size_t)i * (size_t)dim;
        if (dim == 1) {
            distanceSum += fabs(p[0] - mean[0]);
        } else {
            double squares = 0.0;
            for (int k = 0; k < dim; ++k) {
                const double d = p[k] - mean[k];
                squares += d * d;
            }
            distanceSum += sqrt(squares);
        }
    }
    const double meanDistance = distanceSum / (double)count;
    /* Coincident points keep scale 1 and all map to the origin; a NaN distance is not 0 and
     * carries on into a NaN scale. */
    const double factor = (meanDistance == 0.0) ? 1.0 : NORMALIZE_TARGET[dim] / meanDistance;

    /* centre and scale are computed in full before out is written, so out may be in. */
    for (int i = 0; i < count; ++i)
        for (int k = 0; k < dim; ++k) {
            const size_t at = (size_t)i * (size_t)dim + (size_t)k;
            out[at] = (in[at] - mean[k]) * factor;
        }
    for (int k = 0; k < dim; ++k) centre[k] = mean[k];
    *scale = factor;
}
