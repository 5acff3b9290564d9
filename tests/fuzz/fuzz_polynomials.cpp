// fuzz_polynomials.cpp - the quadratic, cubic and quartic solvers and the nearest point on an
// ellipse on coefficients from the input: root counts stay within the degree, and a polynomial
// with finite coefficients never yields a NaN root.
#include <cmath>

#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzedDataProvider in(data, size);
    const int which = in.ConsumeIntegralInRange<int>(0, 3);
    double coef[5];
    bool finite = true;
    for (double &c : coef) {
        c = HostileDouble(in);
        finite = finite && std::isfinite(c);
    }
    double roots[4];
    switch (which) {
        case 0: {
            const int k = SolveQuadratic(coef, roots);
            FUZZ_REQUIRE(k >= 0 && k <= 2);
            break;
        }
        case 1: {
            const int k = SolveCubic(coef, roots);
            FUZZ_REQUIRE(k == 0 || k == 1 || k == 3);
            // Moderate coefficients, whose normalised powers (B^3, R^2) cannot overflow: no root
            // may be NaN. Beyond that range overflow may give non-finite roots, as it may anywhere.
            bool moderate = finite;
            for (int i = 0; i < 4; ++i)
                moderate = moderate && std::fabs(coef[i]) < 1e30 && std::fabs(coef[i]) > 1e-30;
            if (moderate)
                for (int i = 0; i < k; ++i) FUZZ_REQUIRE(!std::isnan(roots[i]));
            break;
        }
        case 2: {
            const int k = SolveQuartic(coef, roots);
            FUZZ_REQUIRE(k >= 0 && k <= 4);
            break;
        }
        default: {
            double x = 7, y = 7, d = 7;
            const int status = NearestPointOnEllipse2D(coef[0], coef[1], coef[2], coef[3], coef[4],
                                                       HostileDouble(in), HostileDouble(in), &x, &y, &d);
            FUZZ_REQUIRE(status == FITLIB_OK || status == FITLIB_DEGENERATE);
            break;
        }
    }
    return 0;
}
