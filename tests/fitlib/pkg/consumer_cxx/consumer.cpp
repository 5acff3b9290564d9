// consumer.cpp - a C++17 program on an installed fitlib: the C header must work from C++ (linkage,
// records in standard containers) and the core routines must give their known answers. Exits 0
// when all checks pass and prints each failed check otherwise.
#include <fitlib/fitlib.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {
int failures = 0;

void Check(bool ok, const char *what) {
    if (!ok) {
        std::printf("FAIL: %s\n", what);
        ++failures;
    }
}

bool Near(double got, double want, double tol) {
    return std::fabs(got - want) <= tol;
}
}  // namespace

int main() {
    int major = -1, minor = -1, patch = -1;
    Check(GetFitlibVersion(&major, &minor, &patch) == FITLIB_VERSION,
          "library version equals FITLIB_VERSION");
    Check(GetFitlibVersion(nullptr, nullptr, nullptr) == FITLIB_VERSION, "version with null parts");
    const std::string header = std::to_string(FITLIB_VERSION_MAJOR) + "." +
                               std::to_string(FITLIB_VERSION_MINOR) + "." +
                               std::to_string(FITLIB_VERSION_PATCH);
    Check(header == FITLIB_PACKAGE_VERSION, "package version equals the header's version");

    // Points on y = 2x + 1 and one outlier: the robust fit keeps the line, (2, -1, 1)/sqrt 5 up to sign.
    std::vector<PointXY> points;
    for (int i = 0; i < 10; ++i) points.push_back(PointXY{double(i), 2.0 * i + 1.0});
    points.push_back(PointXY{3.0, 30.0});
    LineCoef line{};
    Check(FitLine2D(int(points.size()), &points[0].x, FITLIB_METHOD_ROBUST, 2.7, &line) == FITLIB_OK,
          "robust FitLine2D status");
    const double sign = line.a >= 0.0 ? 1.0 : -1.0, root5 = std::sqrt(5.0);
    Check(Near(sign * line.a, 2.0 / root5, 1e-9) && Near(sign * line.b, -1.0 / root5, 1e-9) &&
              Near(sign * line.c, 1.0 / root5, 1e-9),
          "robust FitLine2D ignores the outlier");

    // Jacobi on [[2, 1], [1, 2]]: values 3, 1 with eigenvector rows (1, 1)/sqrt 2 and (1, -1)/sqrt 2.
    const std::array<double, 4> m{2, 1, 1, 2};
    std::array<double, 2> values{};
    std::array<double, 4> vectors{};
    Check(EigenSymmetric(2, m.data(), values.data(), vectors.data()) == FITLIB_OK, "EigenSymmetric status");
    const double h = std::sqrt(0.5);
    Check(Near(values[0], 3.0, 1e-14) && Near(values[1], 1.0, 1e-14), "EigenSymmetric values");
    Check(Near(vectors[0], h, 1e-14) && Near(vectors[1], h, 1e-14) && Near(vectors[2], h, 1e-14) &&
              Near(vectors[3], -h, 1e-14),
          "EigenSymmetric vectors");

    // 3 x 3 system with the exact solution (1, -2, 3).
    const std::array<double, 9> a{2, 1, -1, -3, -1, 2, -2, 1, 2};
    const std::array<double, 3> want{1, -2, 3};
    std::array<double, 3> rhs{}, x{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) rhs[i] += a[3 * i + j] * want[j];
    Check(SolveLinear(3, a.data(), rhs.data(), x.data()) == FITLIB_OK, "SolveLinear status");
    for (int i = 0; i < 3; ++i) Check(Near(x[i], want[i], 1e-12), "SolveLinear solution");

    const LineCoef parallel1{1, 0, -1}, parallel2{2, 0, -5};
    PointXY p{};
    Check(IntersectLine2D(&parallel1, &parallel2, &p) == FITLIB_DEGENERATE, "parallel lines are degenerate");

    if (failures == 0) std::printf("fitlib %d.%d.%d from C++: ok\n", major, minor, patch);
    return failures == 0 ? 0 : 1;
}
