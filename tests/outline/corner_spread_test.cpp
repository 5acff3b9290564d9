// corner_spread_test.cpp - the bivariate normal orthant's dependence term against a second way to the
// same probability: the integral over the first variable of its density times the conditional tail of
// the second, by Simpson's rule on a fine grid.
#include <cmath>

#include <gtest/gtest.h>

#include "outline/corner_spread.h"

namespace {

// P(X > h, Y > k) for standard normals of correlation rho: the integral from h to h + 12 of
// phi(x) Q((k - rho x) / sqrt(1 - rho^2)) dx.
double Orthant(double h, double k, double rho) {
    const int n = 20000;
    const double top = std::max(h, 0.0) + 12.0, step = (top - h) / n, root = std::sqrt(1.0 - rho * rho);
    auto f = [&](double x) {
        return std::exp(-0.5 * x * x) / std::sqrt(2.0 * M_PI) * NormalTail((k - rho * x) / root);
    };
    double sum = f(h) + f(top);
    for (int i = 1; i < n; ++i) sum += (i % 2 ? 4.0 : 2.0) * f(h + i * step);
    return sum * step / 3.0;
}

TEST(OrthantDependence, IsTheOrthantLessTheProductOfTheTails) {
    for (double rho : {-0.95, -0.7, -0.3, -0.04, 0.01, 0.2, 0.5, 0.8, 0.93}) {
        for (double h : {-3.0, -1.0, 0.0, 0.7, 2.5})
            for (double k : {-2.0, -0.3, 0.0, 1.2, 4.0}) {
                SCOPED_TRACE(testing::Message() << "rho " << rho << ", h " << h << ", k " << k);
                const double expected = Orthant(h, k, rho) - NormalTail(h) * NormalTail(k);
                EXPECT_NEAR(OrthantDependence(h, k, rho), expected, 1e-10);
            }
    }
}

TEST(OrthantDependence, VanishesWithoutCorrelationAndIsSymmetric) {
    EXPECT_EQ(OrthantDependence(0.3, -1.2, 0.0), 0.0);
    for (double rho : {-0.6, 0.02, 0.4})
        for (double h : {-1.5, 0.2, 2.0}) {
            EXPECT_DOUBLE_EQ(OrthantDependence(h, 0.9, rho), OrthantDependence(0.9, h, rho));
            // Both limits far beyond: nothing left to depend.
            EXPECT_NEAR(OrthantDependence(h, 40.0, rho), 0.0, 1e-300);
        }
}

}  // namespace
