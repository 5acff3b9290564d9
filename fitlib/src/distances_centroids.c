/* distances_centroids.c - per-point distances to a model (line, plane, point) and weighted
 * centroids: the residuals and solvers of the robust fit family, public so that a caller can
 * compute the same quantities for a fitted model. None of them checks its arguments. */
#include <math.h>

#include "fitlib/fitlib.h"

/* The coefficients need no normalising, as dividing by the length of (a, b) cancels any common
   factor; a and b must not both be zero. For 3x + 4y - 10 = 0 and the point (0, 0) this gives 10 /
   5 = 2. */
void LineDistances2D(int count, const double *points, const LineCoef *line, double *out) {
    const double normal = sqrt(line->a * line->a + line->b * line->b);
    for (int i = 0; i < count; ++i) {
        const double *p = points + 2 * i;
        out[i] = fabs(line->a * p[0] + line->b * p[1] + line->c) / normal;
    }
}

/* The direction may have any length except zero, because it is scaled to a unit vector first. */
void LineDistances3D(int count, const double *points, const Line3DParam *line, double *out) {
    const double length = sqrt(line->dx * line->dx + line->dy * line->dy + line->dz * line->dz);
    const double ux = line->dx / length, uy = line->dy / length, uz = line->dz / length;
    for (int i = 0; i < count; ++i) {
        const double *p = points + 3 * i;
        const double vx = p[0] - line->px, vy = p[1] - line->py, vz = p[2] - line->pz;
        /* Signed length of v along the line, valid only because u has unit length. With direction
           (0, 0, 2) through the origin and the point (3, 4, 5), along is 5 and the squared
           distance is 50 - 25 = 25. */
        const double along = vx * ux + vy * uy + vz * uz;
        /* Pythagoras: |v|^2 = along^2 + distance^2; rounding can make the difference slightly
         * negative for points on the line. */
        const double across = vx * vx + vy * vy + vz * vz - along * along;
        out[i] = across > 0.0 ? sqrt(across) : 0.0;
    }
}

/* The absolute value drops the side of the plane, so points mirrored in it get equal distances.
   The normal (a, b, c) must not be zero. */
void PlaneDistances3D(int count, const double *points, const PlaneCoef *plane, double *out) {
    const double normal = sqrt(plane->a * plane->a + plane->b * plane->b + plane->c * plane->c);
    for (int i = 0; i < count; ++i) {
        const double *p = points + 3 * i;
        out[i] = fabs(plane->a * p[0] + plane->b * p[1] + plane->c * p[2] + plane->d) / normal;
    }
}

void PointDistances2D(int count, const double *points, const PointXY *point, double *out) {
    for (int i = 0; i < count; ++i) {
        const double dx = points[2 * i] - point->x, dy = points[2 * i + 1] - point->y;
        out[i] = sqrt(dx * dx + dy * dy);
    }
}

void PointDistances3D(int count, const double *points, const PointXYZ *point, double *out) {
    for (int i = 0; i < count; ++i) {
        const double *p = points + 3 * i;
        const double dx = p[0] - point->x, dy = p[1] - point->y, dz = p[2] - point->z;
        out[i] = sqrt(dx * dx + dy * dy + dz * dz);
    }
}

/* The centre is read once before the loop, so writing to out cannot change it midway. */
void AbsDeviations1D(int count, const double *values, const double *m, double *out) {
    const double centre = *m;
    for (int i = 0; i < count; ++i) out[i] = fabs(values[i] - centre);
}

/* Only the ratios of the weights matter, but their sum must not be zero because it is the divisor.
   Weights 1 and 3 on values 2 and 6 give 20 / 4 = 5. */
int WeightedMean1D(int count, const double *weights, const double *values, double *out) {
    double total = 0.0, sum = 0.0;
    for (int i = 0; i < count; ++i) {
        total += weights[i];
        sum += weights[i] * values[i];
    }
    *out = sum / total;
    return FITLIB_OK;
}

/* With positive weights this is the point that minimises the weighted sum of squared distances. */
int WeightedCentroid2D(int count, const double *weights, const double *points, PointXY *out) {
    double total = 0.0, sx = 0.0, sy = 0.0;
    for (int i = 0; i < count; ++i) {
        total += weights[i];
        sx += weights[i] * points[2 * i];
        sy += weights[i] * points[2 * i + 1];
    }
    out->x = sx / total;
    out->y = sy / total;
    return FITLIB_OK;
}

int WeightedCentroid3D(int count, const double *weights, const double *points, PointXYZ *out) {
    double total = 0.0, sx = 0.0, sy = 0.0, sz = 0.0;
    for (int i = 0; i < count; ++i) {
        const double *p = points + 3 * i;
        total += weights[i];
        sx += weights[i] * p[0];
        sy += weights[i] * p[1];
        sz += weights[i] * p[2];
    }
    /* All three coordinates share one divisor, so scaling every weight alike leaves the centroid
       unchanged apart from rounding. */
    out->x = sx / total;
    out->y = sy / total;
    out->z = sz / total;
    return FITLIB_OK;
}
