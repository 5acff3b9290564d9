/* circle_parabola_fit.c - algebraic circle fit and parabola fit y = a x^2 + b x + c, both linear
 * in their coefficients: solved by pivoted QR least squares, and with method 1 refined by the
 * reweighting linear solver. */
#include <math.h>
#include <stdlib.h>

#include "fit_frame.h"

enum { CIRCLE_MIN_COUNT = 3, PARABOLA_MIN_COUNT = 3, LINEAR_MODEL_COLS = 3 };
static const double MAD_TO_SIGMA = 1.4826; /* median absolute residual to standard deviation */

/* Plain solve, then the robust correction; statuses as the fits report them. */
static int SolveLinearModel(int count, double **design, double *rhs, unsigned int method, double tuning,
                            double coef[LINEAR_MODEL_COLS]) {
    const double *const *columns = (const double *const *)design;
    const int rank = SolveLeastSquaresQR(LINEAR_MODEL_COLS, count, columns, rhs, coef);
    if (rank < 0) return FITLIB_NO_MEMORY;
    /* Collinear points for a circle, or fewer than three distinct abscissae for a parabola. */
    if (rank < LINEAR_MODEL_COLS) return FITLIB_BAD_ARGUMENT;
    if (method == FITLIB_METHOD_ROBUST && count > LINEAR_MODEL_COLS)
        return SolveLeastSquaresRobust(LINEAR_MODEL_COLS, count, columns, rhs, tuning * MAD_TO_SIGMA, coef);
    return FITLIB_OK;
}

int FitCircle2D(int count, const double *points, unsigned int method, double tuning, CircleParam *out) {
    int status = FitCheckArguments(count, CIRCLE_MIN_COUNT, points, method, tuning, out);
    if (status != FITLIB_OK) return status;

    double **design = AllocMatrix(LINEAR_MODEL_COLS, count);
    double *rhs = (double *)malloc((size_t)count * sizeof(double));
    double *normalised = (double *)malloc((size_t)count * 2 * sizeof(double));
    if (design == NULL || rhs == NULL || normalised == NULL) {
        status = FITLIB_NO_MEMORY;
        goto release;
    }
    double centre[2], scale;
    NormalizePoints(2, count, points, normalised, centre, &scale);

    /* (x - cx)^2 + (y - cy)^2 = r^2 is x^2 + y^2 = A x + B y + C with A = 2 cx, B = 2 cy and
     * C = r^2 - cx^2 - cy^2: linear in (A, B, C). */
    for (int i = 0; i < count; ++i) {
        const double xn = normalised[2 * i], yn = normalised[2 * i + 1];
        design[0][i] = xn;
        design[1][i] = yn;
        design[2][i] = 1.0;
        rhs[i] = xn * xn + yn * yn;
    }
    double coef[LINEAR_MODEL_COLS];
    status = SolveLinearModel(count, design, rhs, method, tuning, coef);
    if (status == FITLIB_OK) {
        const double cx = coef[0] / 2.0, cy = coef[1] / 2.0;
        /* A negative radicand is left to give a NaN radius. */
        const double radius = sqrt(cx * cx + coef[2] + cy * cy);
        out->cx = cx / scale + centre[0];
        out->cy = cy / scale + centre[1];
        out->r = radius / scale;
    }

release:
    FreeMatrix(design);
    free(rhs);
    free(normalised);
    return status;
}

int FitParabola2D(int count, const double *points, unsigned int method, double tuning, ParabolaCoef *out) {
    int status = FitCheckArguments(count, PARABOLA_MIN_COUNT, points, method, tuning, out);
    if (status != FITLIB_OK) return status;

    double **design = AllocMatrix(LINEAR_MODEL_COLS, count);
    double *xs = (double *)malloc((size_t)count * sizeof(double));
    double *ys = (double *)malloc((size_t)count * sizeof(double));
    if (design == NULL || xs == NULL || ys == NULL) {
        status = FITLIB_NO_MEMORY;
        goto release;
    }
    for (int i = 0; i < count; ++i) {
        xs[i] = points[2 * i];
        ys[i] = points[2 * i + 1];
    }
    /* Each axis is normalised by itself (to unit mean absolute deviation), since the abscissa and
     * the ordinate of a parabola may have quite different magnitudes. */
    double mx, sx, my, sy;
    NormalizePoints(1, count, xs, xs, &mx, &sx);
    NormalizePoints(1, count, ys, ys, &my, &sy);

    for (int i = 0; i < count; ++i) {
        design[0][i] = xs[i] * xs[i];
        design[1][i] = xs[i];
        design[2][i] = 1.0;
    }
    double coef[LINEAR_MODEL_COLS];
    status = SolveLinearModel(count, design, ys, method, tuning, coef);
    if (status == FITLIB_OK) {
        /* Substitute x' = (x - mx) sx into y' = a' x'^2 + b' x' + c' and solve for
         * y = y' / sy + my. */
        const double a = coef[0], b = coef[1], c = coef[2];
        out->a = a * sx * sx / sy;
        out->b = (b - 2.0 * a * mx * sx) * sx / sy;
        out->c = (a * mx * sx - b) * mx * sx / sy + c / sy + my;
    }

release:
    FreeMatrix(design);
    free(xs);
    free(ys);
    return status;
}
