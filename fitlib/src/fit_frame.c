/* fit_frame.c - the shared frame of the robust fit family: argument checks, normalisation, the
 * unit-weight solve and the iteratively reweighted passes with Tukey's biweight, or the one solve
 * in place of a plain fit that needs no normalisation. */
#include <stdlib.h>

#include "fit_frame.h"

enum { ROBUST_MAX_PASSES = 20 }; /* the reweighting stops after this many solves */
enum { TUKEY_BIWEIGHT = 1 };     /* weight type of CalcRobustWeights */
/* 1.4826 x the median absolute residual estimates the standard deviation of Gaussian residuals;
 * the cut-off is the tuning constant times that. */
static const double MAD_TO_SIGMA = 1.4826;

int FitCheckArguments(int count, int minCount, const void *points, unsigned int method, double tuning,
                      const void *out) {
    if (points == NULL || out == NULL) return FITLIB_BAD_ARGUMENT;
    if (count < minCount) return FITLIB_BAD_ARGUMENT;
    if (method > FITLIB_METHOD_ROBUST) return FITLIB_BAD_ARGUMENT;
    /* Written as "<= 0" rather than "!(> 0)" so that a NaN tuning is accepted. */
    if (method == FITLIB_METHOD_ROBUST && tuning <= 0.0) return FITLIB_BAD_ARGUMENT;
    return FITLIB_OK;
}

static void FillOnes(int count, double *values) {
    for (int i = 0; i < count; ++i) values[i] = 1.0;
}

/* The reweighting passes on the normalised points, starting from the unit-weight model. */
static int RunRobustPasses(const FitFrameModel *fit, int count, const double *normalised, double cutoff,
                           void *model) {
    double *weights = (double *)malloc((size_t)count * sizeof(double));
    double *residuals = (double *)malloc((size_t)count * sizeof(double));
    int status = FITLIB_OK;
    if (weights == NULL || residuals == NULL) {
        status = FITLIB_NO_MEMORY;
    } else {
        FillOnes(count, weights);
        for (int pass = 0; pass < ROBUST_MAX_PASSES; ++pass) {
            fit->residuals(count, normalised, model, residuals);
            const int weighting = CalcRobustWeights(TUKEY_BIWEIGHT, count, residuals, weights, cutoff);
            if (weighting < 0) {
                status = weighting;
                break;
            }
            /* Settled weights would reproduce the current model, so it is the result. */
            if (weighting == FITLIB_CONVERGED) break;
            status = fit->solve(count, weights, normalised, model);
            if (status < 0) break;
        }
    }
    free(weights);
    free(residuals);
    return status;
}

int FitFrameRun(const FitFrameModel *fit, int count, const double *points, unsigned int method, double tuning,
                void *model, void *out) {
    int status = FitCheckArguments(count, fit->minCount, points, method, tuning, out);
    if (status != FITLIB_OK) return status;
    if (model == NULL) return FITLIB_BAD_ARGUMENT;

    const int robust = method == FITLIB_METHOD_ROBUST && count > fit->minCount;
    if (!robust && fit->plainFrame == FIT_PLAIN_IN_PLACE) {
        static const double ORIGIN[3] = {0.0, 0.0, 0.0};
        status = fit->solve(count, NULL, points, model);
        if (status < 0) return status;
        return fit->toCaller(model, ORIGIN, 1.0, out);
    }

    const int dimension = fit->dimension;
    double *normalised = (double *)malloc((size_t)count * (size_t)dimension * sizeof(double));
    double *weights = (double *)malloc((size_t)count * sizeof(double));
    if (normalised == NULL || weights == NULL) {
        free(normalised);
        free(weights);
        return FITLIB_NO_MEMORY;
    }

    double centre[3] = {0.0, 0.0, 0.0};
    double scale = 1.0;
    NormalizePoints(dimension, count, points, normalised, centre, &scale);

    FillOnes(count, weights);
    status = fit->solve(count, weights, normalised, model);
    if (status == FITLIB_OK && robust)
        status = RunRobustPasses(fit, count, normalised, tuning * MAD_TO_SIGMA, model);

    free(normalised);
    free(weights);
    if (status < 0) return status;
    return fit->toCaller(model, centre, scale, out);
}
