/* ellipsoid_fit.c - the ellipsoid-specific direct quadric fit, and the ellipsoid as centre,
 * semi-axes (largest first) and the orientation angles azimuth, elevation and roll. */
#include <math.h>
#include <stddef.h>

#include "algebraic_fit.h"
#include "fit_frame.h"

/* q^T K q = A B + A C + B C - (D^2 + E^2 + F^2) / 4, the sum of the principal 2 x 2 minors of the
 * quadratic part, positive for every ellipsoid. */
static const double ELLIPSOID_CONSTRAINT[QUADRIC_TERMS * QUADRIC_TERMS] = {
    0,   0.5, 0.5, 0,     0,     0,     0, 0, 0, 0, /* */
    0.5, 0,   0.5, 0,     0,     0,     0, 0, 0, 0, /* */
    0.5, 0.5, 0,   0,     0,     0,     0, 0, 0, 0, /* */
    0,   0,   0,   -0.25, 0,     0,     0, 0, 0, 0, /* */
    0,   0,   0,   0,     -0.25, 0,     0, 0, 0, 0, /* */
    0,   0,   0,   0,     0,     -0.25, 0, 0, 0, 0, /* */
    0,   0,   0,   0,     0,     0,     0, 0, 0, 0, /* */
    0,   0,   0,   0,     0,     0,     0, 0, 0, 0, /* */
    0,   0,   0,   0,     0,     0,     0, 0, 0, 0, /* */
    0,   0,   0,   0,     0,     0,     0, 0, 0, 0,
};

static double MinorSum(const double *coef) {
    double o, p, m;
    QuadricInvariants(coef, &o, &p, &m);
    return p;
}

/* Positive minor sum and a determinant of the trace's sign: the quadratic part is definite. */
static int AcceptEllipsoid(const double *coef) {
    double o, p, m;
    QuadricInvariants(coef, &o, &p, &m);
    return p > 0 && m * o > 0;
}

static const DirectFitModel ELLIPSOID_MODEL = {QUADRIC_TERMS,   ELLIPSOID_CONSTRAINT,
                                               AcceptEllipsoid, MinorSum,
                                               AcceptEllipsoid, FITLIB_ELLIPSOID_CONSTRAINT};

int SolveEllipsoidQuadricWeighted(int count, const double *weights, const double *points, QuadricCoef *out) {
    double scatter[QUADRIC_TERMS * QUADRIC_TERMS];
    int status =
        WeightedScatter(QUADRIC_TERMS, QuadricDesign, 3, QUADRIC_MIN_POINTS, count, weights, points, scatter);
    if (status != FITLIB_OK) return status;
    double coef[QUADRIC_TERMS];
    int written = 0;
    status = DirectConstrainedSolve(&ELLIPSOID_MODEL, scatter, coef, &written);
    if (written) QuadricFromArray(coef, out);
    return status;
}

static int SolveEllipsoidModel(int count, const double *weights, const double *points, void *model) {
    return SolveEllipsoidQuadricWeighted(count, weights, points, (QuadricCoef *)model);
}

static void EllipsoidModelResiduals(int count, const double *points, const void *model, double *out) {
    QuadricResiduals(count, points, (const QuadricCoef *)model, out);
}

static double SignOf(double x) {
    return (x >= 0) ? 1.0 : -1.0;
}

/* Centre, semi-axes and angles from the normalised-frame quadric. Translated to its centre p0 the
 * quadric reads (p - p0)^T M (p - p0) = k with k = p0^T M p0 - J; the eigenvalues of M / k are
 * 1 / semi-axis^2, so the smallest belongs to the largest semi-axis. */
static int EllipsoidToCaller(const void *model, const double *centre, double scale, void *out) {
    double q[QUADRIC_TERMS];
    QuadricToArray((const QuadricCoef *)model, q);
    double form[9] = {q[0], q[3] / 2, q[4] / 2, q[3] / 2, q[1], q[5] / 2, q[4] / 2, q[5] / 2, q[2]};
    const double rhs[3] = {-q[6] / 2, -q[7] / 2, -q[8] / 2};
    double p0[3];
    int status = SolveLinear(3, form, rhs, p0);
    if (status != FITLIB_OK) return status;
    const double k = rhs[0] * p0[0] + rhs[1] * p0[1] + rhs[2] * p0[2] - q[9];
    ScaleMatrix(1.0 / k, 3, 3, form, form);
    double values[3], vectors[9];
    status = EigenSymmetric(3, form, values, vectors);
    if (status != FITLIB_OK) return status;

    EllipsoidParam e;
    e.cx = p0[0] / scale + centre[0];
    e.cy = p0[1] / scale + centre[1];
    e.cz = p0[2] / scale + centre[2];
    e.semiMajor = 1.0 / (sqrt(fabs(values[2])) * scale);
    e.semiMiddle = 1.0 / (sqrt(fabs(values[1])) * scale);
    e.semiMinor = 1.0 / (sqrt(fabs(values[0])) * scale);

    /* The major axis e3, turned into the half-space y >= 0, gives azimuth and elevation. */
    const double *e1 = vectors;
    double e3[3] = {vectors[6], vectors[7], vectors[8]};
    if (e3[1] < 0) {
        e3[0] = -e3[0];
        e3[1] = -e3[1];
        e3[2] = -e3[2];
    }
    e.azimuth = atan2(e3[1], e3[0]);
    e.elevation = atan2(e3[2], sqrt(e3[0] * e3[0] + e3[1] * e3[1]));

    /* The roll is the angle between the minor axis e1 and the reference direction r, the unit
     * vector perpendicular to e3 in the vertical plane through it; its sign comes from the sense
     * of the turn about e3 and from the side of r on which e1 lies. */
    const double r[3] = {-cos(e.azimuth) * sin(e.elevation), -sin(e.azimuth) * sin(e.elevation),
                         cos(e.elevation)};
    double n[3];
    CrossProduct3(r, e1, n);
    double ratio = VectorNorm(3, n) / (VectorNorm(3, e1) * VectorNorm(3, r));
    if (ratio > 1.0) ratio = 1.0;
    if (ratio < -1.0) ratio = -1.0;
    e.roll = SignOf(DotProduct(3, e3, n)) * SignOf(DotProduct(3, e1, r)) * asin(ratio);
    *(EllipsoidParam *)out = e;
    return FITLIB_OK;
}

static const FitFrameModel ELLIPSOID_FIT = {3,
                                            QUADRIC_MIN_POINTS,
                                            SolveEllipsoidModel,
                                            EllipsoidModelResiduals,
                                            EllipsoidToCaller,
                                            FIT_PLAIN_NORMALISED};

int FitEllipsoid3D(int count, const double *points, unsigned int method, double tuning, EllipsoidParam *out) {
    /* The model lives in a local record, so out is written only on success. */
    QuadricCoef model = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    return FitFrameRun(&ELLIPSOID_FIT, count, points, method, tuning, &model, out);
}
