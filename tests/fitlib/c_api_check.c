/* c_api_check.c - a plain C11 program on fitlib's public header: it must compile as C and the
 * routines must link and work without any C++ runtime. Each check that fails names itself and
 * gives the program a non-zero exit code. */
#include <math.h>
#include <stdio.h>

#include "fitlib/fitlib.h"

/* Raised only in Check and read at the end of main, so one run reports every failing check. */
static int g_failures = 0;

static void Check(int ok, const char *what) {
    if (!ok) {
        fprintf(stderr, "fitlib C interface: %s failed\n", what);
        g_failures++;
    }
}

/* A NaN makes the comparison false, so a NaN result counts as a failure. */
static int Near(double a, double b, double tol) {
    return fabs(a - b) <= tol;
}

/* The status codes are part of the interface: other languages bind to their values. */
static void CheckStatusCodes(void) {
    Check(FITLIB_OK == 0 && FITLIB_CONVERGED == 1 && FITLIB_NO_MEMORY == -1 && FITLIB_BAD_ARGUMENT == -2,
          "status codes 0, 1, -1, -2");
    Check(FITLIB_DEGENERATE == -100 && FITLIB_SINGULAR == -110 && FITLIB_NO_CONVERGENCE == -111,
          "status codes -100, -110, -111");
    Check(FITLIB_WEIGHTS_FAILED == -130, "status code -130");
}

static void CheckLineFitAndIntersection(void) {
    /* Packed x, y pairs: (0, 1), (1, 3), (2, 5). */
    const double points[] = {0.0, 1.0, 1.0, 3.0, 2.0, 5.0}; /* y = 2x + 1 */
    LineCoef line;
    Check(FitLine2D(3, points, FITLIB_METHOD_LEAST_SQUARES, 0.0, &line) == FITLIB_OK, "FitLine2D status");
    /* Testing a x + b y + c = 0 at each point leaves the sign and scale of the coefficients open. */
    for (int i = 0; i < 3; ++i)
        Check(fabs(line.a * points[2 * i] + line.b * points[2 * i + 1] + line.c) < 1e-12, "FitLine2D line");
    Check(FitLine2D(1, points, FITLIB_METHOD_ROBUST, 2.7, &line) == FITLIB_BAD_ARGUMENT, "FitLine2D count 1");

    /* As a x + b y + c = 0 these are x = 1 and y = 2, which gives the crossing (1, 2) expected
       below. */
    const LineCoef vertical = {1.0, 0.0, -1.0}, horizontal = {0.0, 1.0, -2.0};
    PointXY crossing = {0.0, 0.0};
    Check(IntersectLine2D(&vertical, &horizontal, &crossing) == FITLIB_OK, "IntersectLine2D status");
    Check(Near(crossing.x, 1.0, 1e-15) && Near(crossing.y, 2.0, 1e-15), "IntersectLine2D point");
    Check(IntersectLine2D(&vertical, &vertical, &crossing) == FITLIB_DEGENERATE, "IntersectLine2D parallel");
}

static void CheckLinearAlgebra(void) {
    /* FactorLU overwrites this matrix. The expected row swap needs pivots judged relative to their
       row: 2 / 1000 loses to 1 / 1, although 2 is the larger entry. The determinant is 2 * 1 -
       1000 * 1 = -998. */
    double a[] = {2.0, 1000.0, 1.0, 1.0};
    int perm[2];
    double det = 0.0;
    Check(FactorLU(2, a, perm, &det) == FITLIB_OK && perm[0] == 1 && perm[1] == 0 && det == -998.0,
          "FactorLU pivot and determinant");

    /* The leading entry is tiny. By Cramer's rule the determinant is -0.999, so x[0] = -1 / -0.999
       and x[1] = -0.998 / -0.999. */
    const double m[] = {0.001, 1.0, 1.0, 1.0}, rhs[] = {1.0, 2.0};
    double x[2];
    Check(SolveLinear(2, m, rhs, x) == FITLIB_OK, "SolveLinear status");
    Check(Near(x[0], 1000.0 / 999.0, 1e-15) && Near(x[1], 998.0 / 999.0, 1e-15), "SolveLinear solution");

    const double s[] = {2.0, 1.0, 1.0, 2.0};
    double values[2], vectors[4];
    Check(EigenSymmetric(2, s, values, vectors) == FITLIB_OK, "EigenSymmetric status");
    /* Larger eigenvalue first: 2 + 1, then 2 - 1. */
    Check(Near(values[0], 3.0, 1e-15) && Near(values[1], 1.0, 1e-15), "EigenSymmetric values");
    /* The direction for eigenvalue 1 is (1, -1) / sqrt(2); the check pins its sign too. */
    Check(Near(vectors[2], sqrt(0.5), 1e-15) && Near(vectors[3], -sqrt(0.5), 1e-15),
          "EigenSymmetric vectors");

    double **w = AllocMatrix(2, 3);
    /* Rows must lie back to back, because CopyMatrix below fills the whole matrix through w[0]. */
    Check(w != NULL && w[1] == w[0] + 3, "AllocMatrix rows");
    if (w != NULL) {
        const double flat[] = {1, 2, 3, 4, 5, 6};
        CopyMatrix(2, 3, flat, w[0]);
        Check(w[1][2] == 6.0, "CopyMatrix into a working matrix");
    }
    FreeMatrix(w);
    FreeVector(AllocVector(4));
}

static void CheckStatisticsHelpers(void) {
    /* The order is descending and index moves along with the values, giving 5 4 3 1 1 and 4 2 0 1
       3; the equal ones keep their input order. */
    double sorted[] = {3, 1, 4, 1, 5};
    int index[] = {0, 1, 2, 3, 4};
    SortWithIndex(5, sorted, index);
    Check(sorted[0] == 5 && sorted[4] == 1 && index[0] == 4 && index[3] == 1 && index[4] == 3,
          "SortWithIndex");

    double values[] = {5, 1, 4, 2, 3};
    Check(MedianSelect(5, values) == 3.0, "MedianSelect");

    /* Two points, (0, 0) and (2, 0), each 1 away from their centre (1, 0). A scale of sqrt(2)
       therefore puts them sqrt(2) away, and the first x becomes (0 - 1) * sqrt(2). */
    const double in[] = {0.0, 0.0, 2.0, 0.0};
    double out[4], centre[2], scale = 0.0;
    NormalizePoints(2, 2, in, out, centre, &scale);
    Check(centre[0] == 1.0 && centre[1] == 0.0 && Near(scale, sqrt(2.0), 1e-15) &&
              Near(out[0], -sqrt(2.0), 1e-15),
          "NormalizePoints");

    const double residuals[] = {1, 1, 1, 1, 100};
    double weights[] = {1, 1, 1, 1, 1};
    /* 9/16 is (1 - u * u) squared at u = 1/2, a residual of 1 against a cut-off of 2. These
       fractions are exact in binary, so == is usable; the residual 100 is past the cut-off and
       gets 0. */
    Check(CalcRobustWeights(1, 5, residuals, weights, 2.0) == FITLIB_OK && weights[0] == 9.0 / 16.0 &&
              weights[4] == 0.0,
          "CalcRobustWeights");
}

int main(void) {
    CheckStatusCodes();
    CheckLineFitAndIntersection();
    CheckLinearAlgebra();
    CheckStatisticsHelpers();
    /* Returns 1 and not the count, since many systems keep only the low eight bits of an exit code
       and 256 failures would read as success. */
    if (g_failures != 0) return 1;
    puts("fitlib C interface: ok");
    return 0;
}
