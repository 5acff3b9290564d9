// corner_spread.cpp - the dependence term of the bivariate normal upper orthant probability, by
// Plackett's identity (its derivative in the correlation is the bivariate density) integrated over
// the correlation's angle with Gauss-Legendre points, more of them as the correlation grows and the
// integrand narrows towards the end of the interval.
#include "outline/corner_spread.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

const double kPi = 3.141592653589793;
const double kInvSqrt2 = 0.7071067811865476;

// Gauss-Legendre points and weights on [-1, 1], by Newton's method on the Legendre polynomial.
template <int n>
struct GaussLegendre {
    std::array<double, n> x{}, w{};
    GaussLegendre() {
        for (int i = 0; i < (n + 1) / 2; ++i) {
            double z = std::cos(kPi * (i + 0.75) / (n + 0.5)), slope = 1.0;
            for (int iteration = 0; iteration < 100; ++iteration) {
                double p0 = 1.0, p1 = z;
                for (int k = 2; k <= n; ++k) {
                    const double p2 = ((2.0 * k - 1.0) * z * p1 - (k - 1.0) * p0) / k;
                    p0 = p1;
                    p1 = p2;
                }
                slope = n * (z * p1 - p0) / (z * z - 1.0);
                const double step = p1 / slope;
                z -= step;
                if (std::fabs(step) < 1e-16) break;
            }
            x[i] = -z;
            x[n - 1 - i] = z;
            w[i] = w[n - 1 - i] = 2.0 / ((1.0 - z * z) * slope * slope);
        }
    }
};

template <int n>
double Integrate(double h, double k, double angle) {
    static const GaussLegendre<n> rule;
    const double half = 0.5 * angle, squares = 0.5 * (h * h + k * k), product = h * k;
    double sum = 0.0;
    for (int i = 0; i < n; ++i) {
        const double t = half * (1.0 + rule.x[i]), s = std::sin(t), c2 = 1.0 - s * s;
        sum += rule.w[i] * std::exp((product * s - squares) / c2);
    }
    return sum * half / (2.0 * kPi);
}

// Correlations up to these bounds are integrated with 6, 12, 24 and 48 points.
const double kFewPoints = 0.3, kSomePoints = 0.75, kManyPoints = 0.925;
// Below this correlation (corners within about 3 degrees of a right angle) the tetrachoric series,
// five terms of it, is exact to far below 1e-10 and needs a single exponential.
const double kSeriesCorrelation = 0.05;
const double kInvTwoPi = 0.15915494309189535;

// sum over n >= 1 of rho^n / n! He_{n-1}(h) He_{n-1}(k) phi(h) phi(k), He the Hermite polynomials.
double TetrachoricSeries(double h, double k, double rho) {
    const double h2 = h * h, k2 = k * k;
    const double he2 = (h2 - 1.0) * (k2 - 1.0), he3 = h * (h2 - 3.0) * k * (k2 - 3.0);
    const double he4 = (h2 * h2 - 6.0 * h2 + 3.0) * (k2 * k2 - 6.0 * k2 + 3.0);
    const double terms =
        1.0 + rho * (h * k / 2.0 + rho * (he2 / 6.0 + rho * (he3 / 24.0 + rho * he4 / 120.0)));
    return rho * kInvTwoPi * std::exp(-0.5 * (h2 + k2)) * terms;
}

}  // namespace

double NormalTail(double x) {
    return 0.5 * std::erfc(x * kInvSqrt2);
}

double OrthantDependence(double h, double k, double rho) {
    if (rho == 0.0) return 0.0;
    const double r = std::clamp(rho, -kMaxCorrelation, kMaxCorrelation);
    const double size = std::fabs(r);
    if (size < kSeriesCorrelation) return TetrachoricSeries(h, k, r);
    if (size < kFewPoints) return Integrate<6>(h, k, std::asin(r));
    if (size < kSomePoints) return Integrate<12>(h, k, std::asin(r));
    if (size < kManyPoints) return Integrate<24>(h, k, std::asin(r));
    return Integrate<48>(h, k, std::asin(r));
}
