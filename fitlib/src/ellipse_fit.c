/* ellipse_fit.c - the ellipse-specific direct conic fit (4 a c - b^2 > 0) and the ellipse as
 * centre, semi-axes and angle. */
#include <math.h>
#include <stddef.h>

#include "algebraic_fit.h"
#include "fit_frame.h"

/* a^T C a = 4 a c - b^2, which is positive exactly for ellipses. */
static const double ELLIPSE_CONSTRAINT[CONIC_TERMS * CONIC_TERMS] = {
    0, 0,  2, 0, 0, 0, /* */
    0, -1, 0, 0, 0, 0, /* */
    2, 0,  0, 0, 0, 0, /* */
    0, 0,  0, 0, 0, 0, /* */
    0, 0,  0, 0, 0, 0, /* */
    0, 0,  0, 0, 0, 0,
};

static double Discriminant(const double *coef) {
    return 4 * coef[0] * coef[2] - coef[1] * coef[1];
}

static double SignOf(double x) {
    return (x < 0) ? -1.0 : 1.0;
}

/* The quadratic part must be definite, and the sign convention makes a + c agree with a. */
static int TraceAgreesWithA(const double *coef) {
    return (coef[0] + coef[2]) * SignOf(coef[0]) >= 0;
}

/* A null-space candidate must be a proper ellipse: with 4 a c - b^2 of zero (a parabola) it could
 * not be scaled by the square root of its discriminant. */
static int AcceptNullEllipse(const double *coef) {
    return Discriminant(coef) > 0 && TraceAgreesWithA(coef);
}

static int AcceptRegularEllipse(const double *coef) {
    return Discriminant(coef) >= 0 && TraceAgreesWithA(coef);
}

static const DirectFitModel ELLIPSE_MODEL = {CONIC_TERMS,  ELLIPSE_CONSTRAINT,   AcceptNullEllipse,
                                             Discriminant, AcceptRegularEllipse, FITLIB_ELLIPSE_CONSTRAINT};

int SolveEllipseConicWeighted(int count, const double *weights, const double *points, ConicCoef *out) {
    double scatter[CONIC_TERMS * CONIC_TERMS];
    int status =
        WeightedScatter(CONIC_TERMS, ConicDesign, 2, CONIC_MIN_POINTS, count, weights, points, scatter);
    if (status != FITLIB_OK) return status;
    double coef[CONIC_TERMS];
    int written = 0;
    status = DirectConstrainedSolve(&ELLIPSE_MODEL, scatter, coef, &written);
    if (written) ConicFromArray(coef, out);
    return status;
}

static int SolveEllipseModel(int count, const double *weights, const double *points, void *model) {
    return SolveEllipseConicWeighted(count, weights, points, (ConicCoef *)model);
}

static void EllipseModelResiduals(int count, const double *points, const void *model, double *out) {
    ConicResiduals(count, points, (const ConicCoef *)model, out);
}

static int EllipseConicToCaller(const void *model, const double *centre, double scale, void *out) {
    ConicToCallerFrame((const ConicCoef *)model, centre, scale, (ConicCoef *)out);
    return FITLIB_OK;
}

/* Centre, semi-axes and angle from the normalised-frame conic. Translated to its centre p0 the
 * conic reads (p - p0)^T A (p - p0) = k with k = p0^T A p0 - f; the eigenvalues l of A / k are
 * 1 / semi-axis^2, the smaller belonging to the major axis. */
static int EllipseParamToCaller(const void *model, const double *centre, double scale, void *out) {
    const ConicCoef q = *(const ConicCoef *)model;
    double form[4] = {q.a, q.b / 2, q.b / 2, q.c};
    const double rhs[2] = {-q.d / 2, -q.e / 2};
    double p0[2];
    int status = SolveLinear(2, form, rhs, p0);
    if (status != FITLIB_OK) return status;
    const double k = rhs[0] * p0[0] + rhs[1] * p0[1] - q.f;
    for (int i = 0; i < 4; ++i) form[i] /= k;
    double values[2], vectors[4];
    status = EigenSymmetric(2, form, values, vectors);
    if (status != FITLIB_OK) return status;

    EllipseParam e;
    e.cx = p0[0] / scale + centre[0];
    e.cy = p0[1] / scale + centre[1];
    e.semiMajor = 1.0 / (sqrt(fabs(values[1])) * scale);
    e.semiMinor = 1.0 / (sqrt(fabs(values[0])) * scale);
    /* The major axis direction, turned into the right half-plane so the angle is in
     * [-pi/2, pi/2]. */
    double vx = vectors[2], vy = vectors[3];
    if (vx < 0) {
        vx = -vx;
        vy = -vy;
    }
    e.angle = atan2(vy, vx);
    *(EllipseParam *)out = e;
    return FITLIB_OK;
}

static const FitFrameModel ELLIPSE_CONIC_FIT = {2,
                                                CONIC_MIN_POINTS,
                                                SolveEllipseModel,
                                                EllipseModelResiduals,
                                                EllipseConicToCaller,
                                                FIT_PLAIN_NORMALISED};
static const FitFrameModel ELLIPSE_PARAM_FIT = {2,
                                                CONIC_MIN_POINTS,
                                                SolveEllipseModel,
                                                EllipseModelResiduals,
                                                EllipseParamToCaller,
                                                FIT_PLAIN_NORMALISED};

int FitEllipseConic2D(int count, const double *points, unsigned int method, double tuning, ConicCoef *out) {
    ConicCoef model = {0, 0, 0, 0, 0, 0};
    return FitFrameRun(&ELLIPSE_CONIC_FIT, count, points, method, tuning, &model, out);
}

int FitEllipse2D(int count, const double *points, unsigned int method, double tuning, EllipseParam *out) {
    ConicCoef model = {0, 0, 0, 0, 0, 0};
    return FitFrameRun(&ELLIPSE_PARAM_FIT, count, points, method, tuning, &model, out);
}
