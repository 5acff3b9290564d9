/* c_api_check.c - a plain C11 program on fitlib's public header: it must compile as C and the
 * routines must link and work without any C++ runtime. */
#include <math.h>
#include <stdio.h>

#include "fitlib/fitlib.h"

int main(void) {
    const double points[] = {0.0, 1.0, 1.0, 3.0, 2.0, 5.0}; /* y = 2x + 1 */
    LineCoef line;
    if (FitLine2D(3, points, FITLIB_METHOD_LEAST_SQUARES, 0.0, &line) != FITLIB_OK) return 1;
    /* The fitted line must contain every point. */
    for (int i = 0; i < 3; ++i) {
        const double r = line.a * points[2 * i] + line.b * points[2 * i + 1] + line.c;
        if (fabs(r) > 1e-12) return 2;
    }
    const LineCoef vertical = {1.0, 0.0, -1.0}, horizontal = {0.0, 1.0, -2.0};
    PointXY crossing;
    if (IntersectLine2D(&vertical, &horizontal, &crossing) != FITLIB_OK) return 3;
    if (fabs(crossing.x - 1.0) > 1e-15 || fabs(crossing.y - 2.0) > 1e-15) return 4;
    double **m = AllocMatrix(2, 3);
    if (m == NULL) return 5;
    FreeMatrix(m);
    puts("fitlib C interface: ok");
    return 0;
}
