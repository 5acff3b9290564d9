/* quadric_fit.c - the general algebraic quadric fit A x^2 + B y^2 + C z^2 + D x y + E x z + F y z
 * + G x + H y + I z + J = 0 with its test for ellipsoid type, and the quadric residuals. */
#include <math.h>
#include <stddef.h>

#include "algebraic_fit.h"
#include "fit_frame.h"

/* A quadratic part whose determinant is below this in magnitude is degenerate (a cylinder, a cone
 * or a pair of planes rather than a central surface). */
static const double QUADRIC_MIN_DETERMINANT = 1e-12;

void QuadricDesign(const double *point, double *phi) {
    const double x = point[0], y = point[1], z = point[2];
    phi[0] = x * x;
    phi[1] = y * y;
    phi[2] = z * z;
    phi[3] = x * y;
    phi[4] = x * z;
    phi[5] = y * z;
    phi[6] = x;
    phi[7] = y;
    phi[8] = z;
    phi[9] = 1.0;
}

void QuadricFromArray(const double *coef, QuadricCoef *quadric) {
    quadric->A = coef[0];
    quadric->B = coef[1];
    quadric->C = coef[2];
    quadric->D = coef[3];
    quadric->E = coef[4];
    quadric->F = coef[5];
    quadric->G = coef[6];
    quadric->H = coef[7];
    quadric->I = coef[8];
    quadric->J = coef[9];
}

void QuadricToArray(const QuadricCoef *quadric, double *coef) {
    coef[0] = quadric->A;
    coef[1] = quadric->B;
    coef[2] = quadric->C;
    coef[3] = quadric->D;
    coef[4] = quadric->E;
    coef[5] = quadric->F;
    coef[6] = quadric->G;
    coef[7] = quadric->H;
    coef[8] = quadric->I;
    coef[9] = quadric->J;
}

void QuadricInvariants(const double *coef, double *o, double *p, double *m) {
    const double A = coef[0], B = coef[1], C = coef[2], D = coef[3], E = coef[4], F = coef[5];
    *o = A + B + C;
    *p = A * B + A * C + B * C - (D * D + E * E + F * F) / 4;
    *m = A * B * C + (D * E * F - A * F * F - B * E * E - C * D * D) / 4;
}

int SolveQuadricWeighted(int count, const double *weights, const double *points, QuadricCoef *out) {
    double coef[QUADRIC_TERMS];
    const int status = SmallestScatterVector(QUADRIC_TERMS, QuadricDesign, 3, QUADRIC_MIN_POINTS, count,
                                             weights, points, coef);
    if (status != FITLIB_OK) return status;
    QuadricFromArray(coef, out);
    return FITLIB_OK;
}

void QuadricResiduals(int count, const double *points, const QuadricCoef *quadric, double *out) {
    const QuadricCoef q = *quadric;
    for (int i = 0; i < count; ++i) {
        const double *p = points + 3 * (size_t)i;
        const double x = p[0], y = p[1], z = p[2];
        out[i] = q.A * x * x + q.B * y * y + q.C * z * z + q.D * x * y + q.E * x * z + q.F * y * z + q.G * x +
                 q.H * y + q.I * z + q.J;
    }
}

/* With eigenvalues l1, l2, l3 of the quadratic part, o, p and m are their elementary symmetric
 * functions and t = sqrt(o^2 - 3 p) is the half-spread of the roots of the derivative of the
 * characteristic polynomial. All three eigenvalues share a sign exactly when m > 0 and o - t >= 0
 * (positive definite) or m < 0 and o + t <= 0 (negative definite). */
static int IsEllipsoidType(const double *coef) {
    double o, p, m;
    QuadricInvariants(coef, &o, &p, &m);
    if (fabs(m) < QUADRIC_MIN_DETERMINANT) return 0;
    /* o^2 - 3 p is half the sum of the squared eigenvalue differences: zero for a sphere, where
     * rounding may carry it just below zero. */
    double spread = o * o - 3 * p;
    if (spread < 0) spread = 0;
    const double t = sqrt(spread);
    return (m > 0 && o - t >= 0) || (m < 0 && o + t <= 0);
}

static int SolveQuadricModel(int count, const double *weights, const double *points, void *model) {
    return SolveQuadricWeighted(count, weights, points, (QuadricCoef *)model);
}

static void QuadricModelResiduals(int count, const double *points, const void *model, double *out) {
    QuadricResiduals(count, points, (const QuadricCoef *)model, out);
}

static int QuadricToCaller(const void *model, const double *centre, double scale, void *out) {
    double n[QUADRIC_TERMS];
    QuadricToArray((const QuadricCoef *)model, n);
    if (!IsEllipsoidType(n)) return FITLIB_QUADRIC_CLASS;

    /* p'^T Q' p' = 0 with p' = T p (homogeneous), so the caller's quadric is T^T Q' T. */
    const double form[16] = {n[0],     n[3] / 2, n[4] / 2, n[6] / 2, n[3] / 2, n[1],     n[5] / 2, n[7] / 2,
                             n[4] / 2, n[5] / 2, n[2],     n[8] / 2, n[6] / 2, n[7] / 2, n[8] / 2, n[9]};
    const double s = scale;
    const double t[16] = {s, 0, 0, -s * centre[0], 0, s, 0, -s * centre[1],
                          0, 0, s, -s * centre[2], 0, 0, 0, 1};
    double left[16], q[16];
    MultiplyTransposed(1, 4, 4, t, 4, 4, form, left);
    MultiplyMatrix(4, 4, left, 4, 4, t, q);
    double coef[QUADRIC_TERMS] = {q[0],     q[5],     q[10],    2 * q[1],  2 * q[2],
                                  2 * q[6], 2 * q[3], 2 * q[7], 2 * q[11], q[15]};
    const double norm = VectorNorm(QUADRIC_TERMS, coef);
    for (int k = 0; k < QUADRIC_TERMS; ++k) coef[k] /= norm;
    QuadricFromArray(coef, (QuadricCoef *)out);
    return FITLIB_OK;
}

static const FitFrameModel QUADRIC_FIT = {
    3, QUADRIC_MIN_POINTS, SolveQuadricModel, QuadricModelResiduals, QuadricToCaller, FIT_PLAIN_NORMALISED};

int FitQuadric3D(int count, const double *points, unsigned int method, double tuning, QuadricCoef *out) {
    /* out is the working record of the current quadric, as the fit family's 3-D members do. */
    return FitFrameRun(&QUADRIC_FIT, count, points, method, tuning, out, out);
}
