/* consumer.c - a C11 program on an installed fitlib: the header, the library and the version the
 * package reports must agree, and a few core routines must give their known answers. Exits 0 when
 * all checks pass and prints the first failed check otherwise. */
#include <math.h>
#include <stdio.h>
#include <string.h>

#include <fitlib/fitlib.h>

#ifndef FITLIB_PACKAGE_VERSION
#error "the build must pass the package's version as FITLIB_PACKAGE_VERSION"
#endif

static int failures = 0;

static void check(int ok, const char *what) {
    if (!ok) {
        printf("FAIL: %s\n", what);
        ++failures;
    }
}

static int near(double got, double want, double tol) {
    return fabs(got - want) <= tol;
}

int main(void) {
    int major = -1, minor = -1, patch = -1;
    const int packed = GetFitlibVersion(&major, &minor, &patch);
    check(packed == FITLIB_VERSION, "library version equals the header's FITLIB_VERSION");
    check(major == FITLIB_VERSION_MAJOR && minor == FITLIB_VERSION_MINOR && patch == FITLIB_VERSION_PATCH,
          "library version parts equal the header's macros");
    char text[32];
    snprintf(text, sizeof text, "%d.%d.%d", FITLIB_VERSION_MAJOR, FITLIB_VERSION_MINOR, FITLIB_VERSION_PATCH);
    check(strcmp(text, FITLIB_PACKAGE_VERSION) == 0, "package version equals the header's version");

    /* y = x + 1 through two points: the normal (1, -1)/sqrt(2) as the eigen solver orients it. */
    const double points[] = {1.0, 2.0, 3.0, 4.0};
    LineCoef line;
    check(FitLine2D(2, points, FITLIB_METHOD_ROBUST, 2.7, &line) == FITLIB_OK, "FitLine2D status");
    check(near(line.a, sqrt(0.5), 1e-12) && near(line.b, -sqrt(0.5), 1e-12) && near(line.c, sqrt(0.5), 1e-12),
          "FitLine2D line");
    check(FitLine2D(1, points, FITLIB_METHOD_LEAST_SQUARES, 0.0, &line) == FITLIB_BAD_ARGUMENT,
          "FitLine2D rejects a single point");

    /* A system that needs the scaled pivot: x = (1000, 998) / 999. */
    const double a[] = {0.001, 1.0, 1.0, 1.0}, rhs[] = {1.0, 2.0};
    double x[2];
    check(SolveLinear(2, a, rhs, x) == FITLIB_OK, "SolveLinear status");
    check(near(x[0], 1000.0 / 999.0, 1e-12) && near(x[1], 998.0 / 999.0, 1e-12), "SolveLinear solution");
    const double singular[] = {1.0, 2.0, 2.0, 4.0};
    check(SolveLinear(2, singular, rhs, x) == FITLIB_SINGULAR, "SolveLinear reports a singular matrix");

    /* Eigenvalues 3 + sqrt 3, 3, 3 - sqrt 3; the middle eigenvector is (-1, 1, 1)/sqrt 3 up to sign. */
    const double m[] = {4, 1, 0, 1, 3, 1, 0, 1, 2};
    double values[3], vectors[9];
    check(EigenSymmetric(3, m, values, vectors) == FITLIB_OK, "EigenSymmetric status");
    check(near(values[0], 3.0 + sqrt(3.0), 1e-12) && near(values[1], 3.0, 1e-12) &&
              near(values[2], 3.0 - sqrt(3.0), 1e-12),
          "EigenSymmetric values");
    const double dot = (-vectors[3] + vectors[4] + vectors[5]) / sqrt(3.0);
    check(near(fabs(dot), 1.0, 1e-12), "EigenSymmetric middle eigenvector");

    const LineCoef vertical = {1.0, 0.0, -1.0}, horizontal = {0.0, 1.0, -2.0};
    PointXY corner;
    check(IntersectLine2D(&vertical, &horizontal, &corner) == FITLIB_OK && corner.x == 1.0 && corner.y == 2.0,
          "IntersectLine2D corner");

    double **work = AllocMatrix(3, 4);
    check(work != NULL && work[1] == work[0] + 4 && work[2] == work[0] + 8, "AllocMatrix rows in one block");
    FreeMatrix(work);

    if (failures == 0) printf("fitlib %d.%d.%d from C: ok\n", major, minor, patch);
    return failures == 0 ? 0 : 1;
}
