// line_covariance_test.cpp - the corners' covariance from lines fitted to edge points, against the
// spread of the crossings over many draws of edge points scattered about the true sides (each side's
// line fitted by least squares, as the stated variances assume).
#include <cmath>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "outline/line_covariance.h"

namespace {

// Edge points every pixel along each side of the quadrilateral, the ends trimmed, moved across the
// side by Gaussian noise of deviation sigma.
std::vector<double> EdgePoints(PointXY a, PointXY b, double sigma, std::mt19937_64 *rng) {
    std::normal_distribution<double> n(0.0, sigma);
    const double ex = b.x - a.x, ey = b.y - a.y, length = std::hypot(ex, ey);
    std::vector<double> p;
    for (double t = 8.0; t <= length - 8.0; t += 1.0) {
        const double r = n(*rng);
        p.push_back(a.x + ex * t / length - ey / length * r);
        p.push_back(a.y + ey * t / length + ex / length * r);
    }
    return p;
}

// The least-squares line through the points.
LineCoef Fit(const std::vector<double> &p) {
    const size_t n = p.size() / 2;
    double mx = 0, my = 0;
    for (size_t i = 0; i < n; ++i) mx += p[2 * i] / n, my += p[2 * i + 1] / n;
    double sxx = 0, sxy = 0, syy = 0;
    for (size_t i = 0; i < n; ++i) {
        const double dx = p[2 * i] - mx, dy = p[2 * i + 1] - my;
        sxx += dx * dx;
        sxy += dx * dy;
        syy += dy * dy;
    }
    const double angle = 0.5 * std::atan2(2.0 * sxy, sxx - syy);  // the direction
    const double a = -std::sin(angle), b = std::cos(angle);
    return {a, b, -(a * mx + b * my)};
}

bool Cross(const LineCoef &u, const LineCoef &v, PointXY *p) {
    const double det = u.a * v.b - u.b * v.a;
    if (det == 0.0) return false;
    *p = {(u.b * v.c - v.b * u.c) / det, (v.a * u.c - u.a * v.c) / det};
    return true;
}

TEST(CornerCovarianceOfLines, IsTheSpreadOfTheCrossingsOfFittedLines) {
    const PointXY q[4] = {{100, 80}, {380, 110}, {360, 300}, {90, 270}};
    const double sigma = 0.15;
    std::mt19937_64 rng(5);
    // The stated covariance from one draw, and the spread over many.
    std::vector<std::vector<double>> points(4);
    std::array<LineCoef, 4> lines;
    for (int k = 0; k < 4; ++k) {
        points[k] = EdgePoints(q[k], q[(k + 1) % 4], sigma, &rng);
        lines[k] = Fit(points[k]);
    }
    std::vector<double> stated;
    ASSERT_TRUE(
        CornerCovarianceOfLines(lines, {&points[0], &points[1], &points[2], &points[3]}, 0.5, &stated));
    const int draws = 3000;
    double squares[8] = {};
    for (int d = 0; d < draws; ++d) {
        std::array<LineCoef, 4> l;
        for (int k = 0; k < 4; ++k) l[k] = Fit(EdgePoints(q[k], q[(k + 1) % 4], sigma, &rng));
        for (int k = 0; k < 4; ++k) {
            PointXY c{0, 0};
            ASSERT_TRUE(Cross(l[(k + 3) % 4], l[k], &c));
            squares[2 * k] += (c.x - q[k].x) * (c.x - q[k].x);
            squares[2 * k + 1] += (c.y - q[k].y) * (c.y - q[k].y);
        }
    }
    // One draw's scatter sets the stated variance to about 4 %, the 3000 draws the spread to 1.3 %.
    for (int i = 0; i < 8; ++i)
        EXPECT_NEAR(std::sqrt(stated[9 * i]), std::sqrt(squares[i] / draws),
                    0.07 * std::sqrt(squares[i] / draws))
            << i;
}

TEST(CornerCovarianceOfLines, NeedsThreeInliersOnEverySide) {
    // A 40 x 30 rectangle, three points on each side but two on the third.
    const std::vector<double> bottom = {5, 0.1, 20, -0.1, 35, 0.0}, right = {40.1, 5, 39.9, 15, 40.0, 25},
                              top = {30, 30.1, 10, 29.9}, left = {0.1, 25, -0.1, 15, 0.0, 5};
    const std::vector<double> topMore = {30, 30.1, 20, 30.0, 10, 29.9};
    const std::array<LineCoef, 4> lines = {LineCoef{0, 1, 0}, LineCoef{1, 0, -40}, LineCoef{0, 1, -30},
                                           LineCoef{1, 0, 0}};
    std::vector<double> c;
    EXPECT_FALSE(CornerCovarianceOfLines(lines, {&bottom, &right, &top, &left}, 0.5, &c));
    ASSERT_TRUE(CornerCovarianceOfLines(lines, {&bottom, &right, &topMore, &left}, 0.5, &c));
    // Corner 1 (40, 0) is where the bottom meets the right side; its x comes from the right side.
    EXPECT_GT(c[2 * 8 + 2], 0.0);
}

}  // namespace
