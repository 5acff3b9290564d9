/* sort_with_index.c - heap sort into non-increasing order that carries an index array along, so
 * that eigen solvers can order their vectors by the sorted values. The heap keeps its smallest
 * element at the root, so the minimum goes to the end first. */
#include <stddef.h>

#include "fitlib/fitlib.h"

/* Sifts x (and its index entry xIndex) down from the 1-based position j within positions 1..h.
 * Equal children give the right one; the sift stops only at a strictly greater child. These two
 * rules fix the order in which equal values come out. */
static void SiftDown(double *values, int *index, int j, int h, double x, int xIndex) {
    int c = 2 * j;
    while (c <= h) {
        if (c < h && values[c - 1] >= values[c]) ++c;
        if (values[c - 1] > x) break;
        values[j - 1] = values[c - 1];
        if (index != NULL) index[j - 1] = index[c - 1];
        j = c;
        c = 2 * c;
    }
    values[j - 1] = x;
    if (index != NULL) index[j - 1] = xIndex;
}

void SortWithIndex(int n, double *values, int *index) {
    for (int i = n / 2; i >= 1; --i)
        SiftDown(values, index, i, n, values[i - 1], index != NULL ? index[i - 1] : 0);
    for (int m = n; m >= 1; --m) {
        const double x = values[m - 1];
        const int xIndex = index != NULL ? index[m - 1] : 0;
        values[m - 1] = values[0];
        if (index != NULL) index[m - 1] = index[0];
        SiftDown(values, index, 1, m - 1, x, xIndex);
    }
}
