/* line_plane_fit.c - orthogonal (total least squares) fits of a line and a plane to 3-D points, plain or
 * robust. Both rest on the weighted scatter matrix about the weighted centroid: its eigenvector of
 * the largest eigenvalue is the line's direction, that of the smallest the plane's normal. */
#include <stddef.h>

#include "fit_frame.h"

enum { LINE3D_MIN_COUNT = 2, PLANE_MIN_COUNT = 3 };

/* Weighted centroid and the row-major 3 x 3 scatter matrix of the points about it. */
static void WeightedScatter3D(int count, const double *weights, const double *points, PointXYZ *centroid,
                              double scatter[9]) {
    WeightedCentroid3D(count, weights, points, centroid);
    double sxx = 0.0, sxy = 0.0, sxz = 0.0, syy = 0.0, syz = 0.0, szz = 0.0;
    for (int i = 0; i < count; ++i) {
        const double *p = points + 3 * i;
        const double w = weights[i];
        const double dx = p[0] - centroid->x, dy = p[1] - centroid->y, dz = p[2] - centroid->z;
        sxx += w * dx * dx;
        sxy += w * dx * dy;
        sxz += w * dx * dz;
        syy += w * dy * dy;
        syz += w * dy * dz;
        szz += w * dz * dz;
    }
    scatter[0] = sxx, scatter[1] = sxy, scatter[2] = sxz;
    scatter[3] = sxy, scatter[4] = syy, scatter[5] = syz;
    scatter[6] = sxz, scatter[7] = syz, scatter[8] = szz;
}

int SolveLine3DWeighted(int count, const double *weights, const double *points, Line3DParam *out) {
    PointXYZ centroid;
    double scatter[9], vectors[9];
    WeightedScatter3D(count, weights, points, &centroid, scatter);
    const int status = EigenSymmetric(3, scatter, NULL, vectors);
    if (status < 0) return status;
    /* Eigenvectors come as rows, largest eigenvalue first: the direction of greatest spread. */
    out->px = centroid.x, out->py = centroid.y, out->pz = centroid.z;
    out->dx = vectors[0], out->dy = vectors[1], out->dz = vectors[2];
    return FITLIB_OK;
}

int SolvePlaneWeighted(int count, const double *weights, const double *points, PlaneCoef *out) {
    PointXYZ centroid;
    double scatter[9], vectors[9];
    WeightedScatter3D(count, weights, points, &centroid, scatter);
    const int status = EigenSymmetric(3, scatter, NULL, vectors);
    if (status < 0) return status;
    /* The last row belongs to the smallest eigenvalue: the direction of least spread. */
    out->a = vectors[6], out->b = vectors[7], out->c = vectors[8];
    out->d = -(out->a * centroid.x + out->b * centroid.y + out->c * centroid.z);
    return FITLIB_OK;
}

static int SolveLine3DModel(int count, const double *weights, const double *points, void *model) {
    return SolveLine3DWeighted(count, weights, points, (Line3DParam *)model);
}

static void Line3DResiduals(int count, const double *points, const void *model, double *out) {
    LineDistances3D(count, points, (const Line3DParam *)model, out);
}

/* The point moves back with the normalisation; a direction is unchanged by a uniform scale. */
static int Line3DToCaller(const void *model, const double *centre, double scale, void *out) {
    Line3DParam line = *(const Line3DParam *)model;
    line.px = line.px / scale + centre[0];
    line.py = line.py / scale + centre[1];
    line.pz = line.pz / scale + centre[2];
    *(Line3DParam *)out = line;
    return FITLIB_OK;
}

static int SolvePlaneModel(int count, const double *weights, const double *points, void *model) {
    return SolvePlaneWeighted(count, weights, points, (PlaneCoef *)model);
}

static void PlaneResiduals(int count, const double *points, const void *model, double *out) {
    PlaneDistances3D(count, points, (const PlaneCoef *)model, out);
}

/* n . (p - centre) s + d' = 0 is, divided by s, n . p + d'/s - n . centre = 0. */
static int PlaneToCaller(const void *model, const double *centre, double scale, void *out) {
    PlaneCoef plane = *(const PlaneCoef *)model;
    plane.d = plane.d / scale - (plane.a * centre[0] + plane.b * centre[1] + plane.c * centre[2]);
    *(PlaneCoef *)out = plane;
    return FITLIB_OK;
}

static const FitFrameModel LINE3D_FIT = {
    3, LINE3D_MIN_COUNT, SolveLine3DModel, Line3DResiduals, Line3DToCaller, FIT_PLAIN_NORMALISED};
static const FitFrameModel PLANE_FIT = {
    3, PLANE_MIN_COUNT, SolvePlaneModel, PlaneResiduals, PlaneToCaller, FIT_PLAIN_NORMALISED};

int FitLine3D(int count, const double *points, unsigned int method, double tuning, Line3DParam *out) {
    return FitFrameRun(&LINE3D_FIT, count, points, method, tuning, out, out);
}

int FitPlane3D(int count, const double *points, unsigned int method, double tuning, PlaneCoef *out) {
    return FitFrameRun(&PLANE_FIT, count, points, method, tuning, out, out);
}
