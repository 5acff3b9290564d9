/* robust_weights.c - the weighting step of iteratively reweighted least squares: Tukey's biweight
 * (or its square root) with a cut-off proportional to the median absolute residual, and the test
 * that the weights have settled. */
#include <math.h>
#include <stddef.h>

#include "fitlib/fitlib.h"

enum { WEIGHT_ROOT_BIWEIGHT = 0, WEIGHT_BIWEIGHT = 1 };
static const double CUTOFF_TINY = 1e-12;       /* a cut-off below this means the residuals vanish */
static const double TOTAL_WEIGHT_TINY = 1e-12; /* a total weight below this leaves nothing to fit */
static const double SETTLED_FRACTION = 0.02;   /* weights have settled when they moved less than 2% */

int CalcRobustWeights(int type, int count, const double *residuals, double *weights, double tuning) {
    double *magnitudes = AllocVector(count);
    double *previous = AllocVector(count);
    if (magnitudes == NULL || previous == NULL) {
        FreeVector(magnitudes);
        FreeVector(previous);
        return FITLIB_NO_MEMORY;
    }
    for (int i = 0; i < count; ++i) {
        magnitudes[i] = fabs(residuals[i]);
        previous[i] = weights[i];
    }

    /* With tuning = k x 1.4826 the cut-off is k robust standard deviations: 1.4826 x the median
     * absolute residual estimates the standard deviation of Gaussian residuals. */
    const double cutoff = MedianSelect(count, magnitudes) * tuning;
    int status;
    if (cutoff < CUTOFF_TINY) {
        /* At least half of the points lie on the model to within rounding: nothing to reweight. */
        status = FITLIB_CONVERGED;
    } else if (type != WEIGHT_BIWEIGHT && type != WEIGHT_ROOT_BIWEIGHT) {
        status = FITLIB_WEIGHTS_FAILED;
    } else {
        double total = 0.0;
        for (int i = 0; i < count; ++i) {
            const double r = fabs(residuals[i]);
            double w = 0.0;
            if (r < cutoff) {
                const double u = r / cutoff;
                const double root = 1.0 - u * u;
                w = (type == WEIGHT_BIWEIGHT) ? root * root : root;
            }
            weights[i] = w;
            total += w;
        }
        if (total < TOTAL_WEIGHT_TINY) {
            status = FITLIB_WEIGHTS_FAILED;
        } else {
            double change = 0.0;
            for (int i = 0; i < count; ++i) change += fabs(weights[i] - previous[i]);
            status = (change < SETTLED_FRACTION * total) ? FITLIB_CONVERGED : FITLIB_OK;
        }
    }
    FreeVector(magnitudes);
    FreeVector(previous);
    return status;
}
