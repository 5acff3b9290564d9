/* least_squares_robust.c - iteratively reweighted linear least squares: rows with large residuals
 * lose weight (the square root of Tukey's biweight) and the solution is corrected by a weighted
 * least-squares solve of the residuals, until the weights settle. */
#include <stdlib.h>

#include "fitlib/fitlib.h"

enum { ROBUST_LINEAR_MAX_PASSES = 10 };
/* Rows are multiplied by the weight itself, so the square root of the biweight gives each
 * squared row error the full biweight. */
enum { SQRT_TUKEY_BIWEIGHT = 0 };

int SolveLeastSquaresRobust(int cols, int rows, const double *const *columns, const double *b, double scale,
                            double *x) {
    /* Without unknowns there is nothing to correct; without rows there is nothing to weight,
     * which counts as too few kept rows. */
    if (cols <= 0) return FITLIB_OK;
    if (rows <= 0) return FITLIB_WEIGHTS_FAILED;

    double **work = AllocMatrix(cols, rows);
    double *correction = (double *)malloc((size_t)cols * sizeof(double));
    double *weights = (double *)malloc((size_t)rows * sizeof(double));
    double *residuals = (double *)malloc((size_t)rows * sizeof(double));
    int status = FITLIB_OK;
    if (work == NULL || correction == NULL || weights == NULL || residuals == NULL) {
        status = FITLIB_NO_MEMORY;
        goto release;
    }
    for (int i = 0; i < rows; ++i) weights[i] = 1.0;

    for (int pass = 0; pass < ROBUST_LINEAR_MAX_PASSES; ++pass) {
        LinearResidual(cols, rows, columns, x, b, residuals);
        const int weighting = CalcRobustWeights(SQRT_TUKEY_BIWEIGHT, rows, residuals, weights, scale);
        if (weighting < 0) {
            status = FITLIB_WEIGHTS_FAILED;
            break;
        }
        if (weighting == FITLIB_CONVERGED) break;

        /* The weighted system of the residuals, over the rows that keep a weight; the compacted
         * right-hand side overwrites the residuals in place (kept <= row). */
        int kept = 0;
        for (int row = 0; row < rows; ++row) {
            const double w = weights[row];
            if (!(w > 0.0)) continue;
            for (int j = 0; j < cols; ++j) work[j][kept] = w * columns[j][row];
            residuals[kept] = w * residuals[row];
            ++kept;
        }
        const int rank = SolveLeastSquaresQR(cols, kept, (const double *const *)work, residuals, correction);
        if (rank < cols) {
            status = FITLIB_WEIGHTS_FAILED;
            break;
        }
        for (int j = 0; j < cols; ++j) x[j] += correction[j];
    }

release:
    FreeMatrix(work);
    free(correction);
    free(weights);
    free(residuals);
    return status;
}
