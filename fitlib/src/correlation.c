/* correlation.c - circular autocorrelation of a sequence, plain and normalised, and the search
 * for the offset at which a template best matches a sequence (normalised cross-correlation). */
#include <math.h>
#include <stddef.h>

#include "fitlib/fitlib.h"

/* A product of window norms below this means a window without energy: its score is 0. */
static const double CORRELATION_MIN_NORMS = 1e-9;

/* Copies seq followed by its first lags elements into a new scratch array, so that every rotation
 * of seq by up to lags - 1 is a contiguous window of it. NULL when the allocation fails. */
static double *WrappedCopy(int n, const double *seq, int lags) {
    double *s = AllocVector(n + lags);
    if (s == NULL) return NULL;
    for (int k = 0; k < n; ++k) s[k] = seq[k];
    for (int k = 0; k < lags; ++k) s[n + k] = seq[k];
    return s;
}

static int LagsValid(int n, int lags) {
    return n > 0 && lags > 0 && lags <= n;
}

int CircularAutocorrelation(int n, const double *seq, int lags, double *r) {
    if (!LagsValid(n, lags)) return FITLIB_DEGENERATE;
    double *s = WrappedCopy(n, seq, lags);
    if (s == NULL) return FITLIB_NO_MEMORY;
    for (int i = 0; i < lags; ++i) r[i] = DotProduct(n, s, s + i);
    FreeVector(s);
    return FITLIB_OK;
}

int NormalizedCircularAutocorrelation(int n, const double *seq, int lags, double *r) {
    if (!LagsValid(n, lags)) return FITLIB_DEGENERATE;
    double *s = WrappedCopy(n, seq, lags);
    if (s == NULL) return FITLIB_NO_MEMORY;
    const double firstNorm = VectorNorm(n, s);
    for (int i = 0; i < lags; ++i) {
        const double norms = firstNorm * VectorNorm(n, s + i);
        r[i] = (norms < CORRELATION_MIN_NORMS) ? 0.0 : DotProduct(n, s, s + i) / norms;
    }
    FreeVector(s);
    return FITLIB_OK;
}

int BestCorrelationOffset(int n, const double *seq, int m, const double *pattern, int *offset,
                          double *score) {
    if (n < m) return FITLIB_DEGENERATE;
    const double patternNorm = VectorNorm(m, pattern);
    /* Only a strictly greater score moves the best, so the first of equal maxima wins and a
     * sequence without any positive score reports offset 0 with score 0. */
    int bestOffset = 0;
    double bestScore = 0.0;
    for (int i = 0; i <= n - m; ++i) {
        const double norms = VectorNorm(m, seq + i) * patternNorm;
        const double value = (norms < CORRELATION_MIN_NORMS) ? 0.0 : DotProduct(m, seq + i, pattern) / norms;
        if (value > bestScore) {
            bestScore = value;
            bestOffset = i;
        }
    }
    *offset = bestOffset;
    *score = bestScore;
    return FITLIB_OK;
}
