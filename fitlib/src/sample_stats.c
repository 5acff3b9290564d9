/* sample_stats.c - statistics of 1-D samples: mean, variance and standard deviation, the median of
 * integers by in-place selection, the two-class split threshold (Otsu's criterion) and the
 * ordering of doubles used to sort them. */
#include <math.h>
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include "fitlib/fitlib.h"

int MeanVarianceStd(int n, const double *values, double *mean, double *variance, double *deviation) {
    if (n < 2) return FITLIB_DEGENERATE;
    double sum = 0.0;
    for (int i = 0; i < n; ++i) sum += values[i];
    const double m = sum / n;
    double squares = 0.0;
    for (int i = 0; i < n; ++i) squares += (values[i] - m) * (values[i] - m);
    /* The population variance: divided by n, not n - 1. */
    const double v = squares / n;
    *mean = m;
    *variance = v;
    *deviation = sqrt(v);
    return FITLIB_OK;
}

/* Wirth's selection: partitions a[0 .. n-1] in place until a[k] holds the value of sorted position
 * k, with every element left of k no greater and every element right of it no smaller. */
static void SelectInt(int n, int *a, int k) {
    int left = 0, right = n - 1;
    while (left < right) {
        const int pivot = a[k];
        int i = left, j = right;
        do {
            while (a[i] < pivot) ++i;
            while (pivot < a[j]) --j;
            if (i <= j) {
                const int held = a[i];
                a[i] = a[j];
                a[j] = held;
                ++i;
                --j;
            }
        } while (i <= j);
        if (j < k) left = i;
        if (k < i) right = j;
    }
}

double MedianInt(int n, int *values) {
    if (n <= 0) return NAN;
    if (n == 1) return (double)values[0];
    /* Middle values are added in 64 bits: two ints can never overflow there. */
    if (n == 2) return (double)((int64_t)values[0] + (int64_t)values[1]) * 0.5;
    const int k = n / 2;
    SelectInt(n, values, k);
    if (n % 2 == 1) return (double)values[k];
    int lowerMiddle = values[0];
    for (int i = 1; i < k; ++i)
        if (values[i] > lowerMiddle) lowerMiddle = values[i];
    return (double)((int64_t)lowerMiddle + (int64_t)values[k]) * 0.5;
}

int CompareDoubles(const void *p, const void *q) {
    const double a = *(const double *)p;
    const double b = *(const double *)q;
    if (a < b) return -1;
    if (b < a) return 1;
    return 0;
}

int SplitThreshold(int n, const double *values, double *threshold) {
    /* A single value has no split into two non-empty classes. */
    if (n <= 1 || values == NULL || threshold == NULL) return FITLIB_DEGENERATE;
    /* Without its scratch copy there is no split to report: the same status as for a sample that
     * cannot be split, so callers test one outcome. */
    double *sorted = AllocVector(n);
    if (sorted == NULL) return FITLIB_DEGENERATE;
    double sum = 0.0;
    for (int i = 0; i < n; ++i) {
        sorted[i] = values[i];
        sum += values[i];
    }
    const double mean = sum / n;
    qsort(sorted, (size_t)n, sizeof(double), CompareDoubles);

    /* Otsu's criterion on the sorted sample: splitting after the k smallest values, the
     * between-class variance is proportional to (k mean - S_k)^2 / (k (n - k)). */
    int bestK = 1;
    double bestScore = -1.0;
    double lowerSum = 0.0;
    for (int k = 1; k < n; ++k) {
        lowerSum += sorted[k - 1];
        const double gap = (double)k * mean - lowerSum;
        const double score = gap * gap / ((double)k * (double)(n - k));
        if (score > bestScore) {
            bestScore = score;
            bestK = k;
        }
    }
    *threshold = (sorted[bestK - 1] + sorted[bestK]) * 0.5;
    FreeVector(sorted);
    return FITLIB_OK;
}
