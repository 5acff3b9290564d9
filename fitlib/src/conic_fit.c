/* conic_fit.c - the general algebraic conic fit a x^2 + b x y + c y^2 + d x + e y + f = 0, its
 * residuals, and the mapping of a conic from the normalised frame back to the caller's. */
#include <math.h>
#include <stddef.h>

#include "algebraic_fit.h"
#include "fit_frame.h"

void ConicDesign(const double *point, double *phi) {
    const double x = point[0], y = point[1];
    phi[0] = x * x;
    phi[1] = x * y;
    phi[2] = y * y;
    phi[3] = x;
    phi[4] = y;
    phi[5] = 1.0;
}

void ConicFromArray(const double *coef, ConicCoef *conic) {
    conic->a = coef[0];
    conic->b = coef[1];
    conic->c = coef[2];
    conic->d = coef[3];
    conic->e = coef[4];
    conic->f = coef[5];
}

void ConicToCallerFrame(const ConicCoef *normalised, const double *centre, double scale, ConicCoef *out) {
    const ConicCoef q = *normalised;
    /* The conic is p'^T Q' p' = 0 in homogeneous coordinates and p' = T p, so the caller's conic
     * is T^T Q' T. */
    const double form[9] = {q.a, q.b / 2, q.d / 2, q.b / 2, q.c, q.e / 2, q.d / 2, q.e / 2, q.f};
    const double t[9] = {scale, 0, -scale * centre[0], 0, scale, -scale * centre[1], 0, 0, 1};
    double left[9], caller[9];
    MultiplyTransposed(1, 3, 3, t, 3, 3, form, left);
    MultiplyMatrix(3, 3, left, 3, 3, t, caller);
    double coef[CONIC_TERMS] = {caller[0], 2 * caller[1], caller[4], 2 * caller[2], 2 * caller[5], caller[8]};
    const double norm = VectorNorm(CONIC_TERMS, coef);
    for (int k = 0; k < CONIC_TERMS; ++k) coef[k] /= norm;
    ConicFromArray(coef, out);
}

int SolveConicWeighted(int count, const double *weights, const double *points, ConicCoef *out) {
    double coef[CONIC_TERMS];
    const int status =
        SmallestScatterVector(CONIC_TERMS, ConicDesign, 2, CONIC_MIN_POINTS, count, weights, points, coef);
    if (status != FITLIB_OK) return status;
    ConicFromArray(coef, out);
    return FITLIB_OK;
}

void ConicResiduals(int count, const double *points, const ConicCoef *conic, double *out) {
    const ConicCoef q = *conic;
    for (int i = 0; i < count; ++i) {
        const double x = points[2 * (size_t)i], y = points[2 * (size_t)i + 1];
        out[i] = q.a * x * x + q.b * x * y + q.c * y * y + q.d * x + q.e * y + q.f;
    }
}

static int SolveConicModel(int count, const double *weights, const double *points, void *model) {
    return SolveConicWeighted(count, weights, points, (ConicCoef *)model);
}

static void ConicModelResiduals(int count, const double *points, const void *model, double *out) {
    ConicResiduals(count, points, (const ConicCoef *)model, out);
}

static int ConicModelToCaller(const void *model, const double *centre, double scale, void *out) {
    ConicToCallerFrame((const ConicCoef *)model, centre, scale, (ConicCoef *)out);
    return FITLIB_OK;
}

static const FitFrameModel CONIC_FIT = {
    2, CONIC_MIN_POINTS, SolveConicModel, ConicModelResiduals, ConicModelToCaller, FIT_PLAIN_NORMALISED};

int FitConic2D(int count, const double *points, unsigned int method, double tuning, ConicCoef *out) {
    /* The model lives in a local record, so out is written only on success. */
    ConicCoef model;
    return FitFrameRun(&CONIC_FIT, count, points, method, tuning, &model, out);
}
