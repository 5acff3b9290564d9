/* median_select.c - the median of an array by Hoare-partition selection (Wirth's FIND), which
 * reorders the array in place but needs no working memory. */
#include <math.h>

#include "fitlib/fitlib.h"

double MedianSelect(int count, double *values) {
    if (count < 1) return NAN;
    if (count == 1) return values[0];
    if (count == 2) return (values[0] + values[1]) * 0.5;

    const int k = count / 2;
    int left = 0, right = count - 1;
    while (left < right) {
        /* Every comparison is strict, so a NaN stops both scans like an equal value would: the
         * scans stay inside [left, right] and each partition swaps at least once, so the range
         * shrinks on every round even when the values are not totally ordered. */
        const double x = values[k];
        int i = left, j = right;
        do {
            while (values[i] < x) ++i;
            while (x < values[j]) --j;
            if (i <= j) {
                const double held = values[i];
                values[i] = values[j];
                values[j] = held;
                ++i;
                --j;
            }
        } while (i <= j);
        if (j < k) left = i;
        if (k < i) right = j;
    }

    if (count % 2 == 1) return values[k];
    double lowerMax = values[0];
    for (int i = 1; i < k; ++i)
        if (values[i] > lowerMax) lowerMax = values[i];
    return (lowerMax + values[k]) * 0.5;
}
