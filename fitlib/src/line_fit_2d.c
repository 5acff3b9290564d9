/* line_fit_2d.c - orthogonal (total) least-squares line fit in the plane, plain or robust by
 * iteratively reweighted passes with Tukey's biweight, on normalised points. */
#include <limits.h>
#include <math.h>
#include <stddef.h>

#include "fitlib/fitlib.h"

enum { LINE_MIN_POINTS = 2, LINE_MAX_ROBUST_PASSES = 20 };
static const double MAD_TO_SIGMA = 1.4826; /* median absolute residual to Gaussian sigma */

int SolveLineWeighted(int count, const double *weights, const double *points, LineCoef *out) {
    double w = 0.0, sx = 0.0, sy = 0.0;
    for (int i = 0; i < count; ++i) {
        w += weights[i];
        sx += weights[i] * points[2 * (size_t)i];
        sy += weights[i] * points[2 * (size_t)i + 1];
    }
    const double mx = sx / w, my = sy / w;

    double sxx = 0.0, sxy = 0.0, syy = 0.0;
    for (int i = 0; i < count; ++i) {
        const double dx = points[2 * (size_t)i] - mx;
        const double dy = points[2 * (size_t)i + 1] - my;
        sxx += weights[i] * (dx * dx);
        sxy += weights[i] * dx * dy;
        syy += weights[i] * (dy * dy);
    }

    /* The normal of the best line is the direction of least weighted spread: the eigenvector of
     * the smaller eigenvalue of the scatter matrix, which the solver returns as its second row. */
    const double scatter[4] = {sxx, sxy, sxy, syy};
    double vectors[4];
    const int status = EigenSymmetric(2, scatter, NULL, vectors);
    if (status < 0) return status;
    out->a = vectors[2];
    out->b = vectors[3];
    out->c = -(out->a * mx + out->b * my);
    return FITLIB_OK;
}

/* The robust passes on the normalised points, starting from the plain fit in *line. */
static int RobustPasses(int count, const double *normalised, double tuning, LineCoef *line) {
    const double cutoffFactor = tuning * MAD_TO_SIGMA;
    double *passWeights = AllocVector(count);
    double *residuals = AllocVector(count);
    if (passWeights == NULL || residuals == NULL) {
        FreeVector(passWeights);
        FreeVector(residuals);
        return FITLIB_NO_MEMORY;
    }
    for (int i = 0; i < count; ++i) passWeights[i] = 1.0;

    int status = FITLIB_OK;
    for (int pass = 0; pass < LINE_MAX_ROBUST_PASSES; ++pass) {
        const double norm = sqrt(line->a * line->a + line->b * line->b);
        for (int i = 0; i < count; ++i)
            residuals[i] = fabs(line->a * normalised[2 * (size_t)i] +
                                line->b * normalised[2 * (size_t)i + 1] + line->c) /
                           norm;
        const int weighting = CalcRobustWeights(1, count, residuals, passWeights, cutoffFactor);
        if (weighting < 0) {
            status = weighting;
            break;
        }
        /* Settled weights would give (almost) the same line again: keep the current one. */
        if (weighting == FITLIB_CONVERGED) break;
        status = SolveLineWeighted(count, passWeights, normalised, line);
        if (status < 0) break;
    }
    FreeVector(passWeights);
    FreeVector(residuals);
    return status;
}

int FitLine2D(int count, const double *points, unsigned int method, double tuning, LineCoef *out) {
    if (count < LINE_MIN_POINTS || points == NULL || method > FITLIB_METHOD_ROBUST ||
        (method == FITLIB_METHOD_ROBUST && tuning <= 0.0) || out == NULL)
        return FITLIB_BAD_ARGUMENT;

    /* The normalised copy holds 2 x count doubles, a length that an int must be able to hold. */
    if (count > INT_MAX / 2) return FITLIB_NO_MEMORY;
    double *normalised = AllocVector(2 * count);
    double *unitWeights = AllocVector(count);
    if (normalised == NULL || unitWeights == NULL) {
        FreeVector(normalised);
        FreeVector(unitWeights);
        return FITLIB_NO_MEMORY;
    }
    double centre[2], scale;
    NormalizePoints(2, count, points, normalised, centre, &scale);
    for (int i = 0; i < count; ++i) unitWeights[i] = 1.0;

    int status = SolveLineWeighted(count, unitWeights, normalised, out);
    /* Two points fix the line through them; there is nothing to reweight. */
    if (status >= 0 && method == FITLIB_METHOD_ROBUST && count > LINE_MIN_POINTS)
        status = RobustPasses(count, normalised, tuning, out);

    FreeVector(normalised);
    FreeVector(unitWeights);
    if (status < 0) return status;

    /* a x' + b y' + c = 0 with x' = (x - cx) s, y' = (y - cy) s becomes, divided by s,
     * a x + b y + (c / s - a cx - b cy) = 0. */
    out->c = out->c / scale - centre[0] * out->a - centre[1] * out->b;
    return FITLIB_OK;
}
