// edge_spread_test.cpp - the blurred share of a pixel beside a straight side: the closed form against
// the pixel square's own exact area (no blur) and against an average over the pixel of the blurred
// half plane, its slopes against differences, the heat equation in the blur, the table against the
// closed form, and the normal quantile against the distribution it inverts.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "outline/edge_spread.h"
#include "tools/scene_render.h"

namespace {

const double kPi = 3.141592653589793;

double Phi(double z) {
    return 0.5 * std::erfc(-z / std::sqrt(2.0));
}

// The share of the pixel centred at the origin on the inner side of the line at signed distance d
// (normal (nx, ny) pointing inside): without blur the exact area of a large polygon bounded by the
// line inside the pixel square; with blur the mean over a fine midpoint grid on the square of the
// blurred half plane's share, Phi of the sub-point's distance over the deviation.
double Reference(double d, double nx, double ny, double blur) {
    if (blur == 0.0) {
        // The line n . p = -d through the pixel; the object where n . p + d >= 0.
        const double tx = -ny, ty = nx, far = 1e4;
        const scene::Vec2 foot = {-d * nx, -d * ny};
        const std::vector<scene::Vec2> half = {{foot.x - far * tx, foot.y - far * ty},
                                               {foot.x + far * tx, foot.y + far * ty},
                                               {foot.x + far * tx + far * nx, foot.y + far * ty + far * ny},
                                               {foot.x - far * tx + far * nx, foot.y - far * ty + far * ny}};
        return scene::PixelCoverage(half, 0, 0);
    }
    const int n = 160;
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
        for (int k = 0; k < n; ++k) {
            const double ux = (i + 0.5) / n - 0.5, uy = (k + 0.5) / n - 0.5;
            sum += Phi((d + nx * ux + ny * uy) / blur);
        }
    return sum / (n * n);
}

struct Case {
    double angleDeg, blur;
};
const Case kCases[] = {{0.0, 0.0},  {7.0, 0.0},  {45.0, 0.0}, {0.0, 0.3},  {12.3, 0.5},
                       {30.0, 1.0}, {45.0, 1.5}, {81.0, 2.0}, {-20.0, 3.0}};

TEST(EdgeSpread, ShareIsThePixelsAverageOfTheBlurredHalfPlane) {
    for (const Case &c : kCases) {
        SCOPED_TRACE(testing::Message() << "side at " << c.angleDeg << " deg, blur " << c.blur);
        const double t = c.angleDeg * kPi / 180.0, nx = std::cos(t), ny = std::sin(t);
        for (double d = -3.0 - 3.0 * c.blur; d <= 3.0 + 3.0 * c.blur; d += 0.173) {
            // Without blur the closed form holds the narrower width at 1e-3 (an axis-parallel side
            // counts as slanted that little); with blur the reference's midpoint grid is good to a
            // few millionths.
            const double tolerance = c.blur == 0.0 ? 2e-4 : 5e-6;
            EXPECT_NEAR(EdgeSpreadAt(d, nx, ny, c.blur * c.blur).cover, Reference(d, nx, ny, c.blur),
                        tolerance)
                << d;
        }
    }
}

TEST(EdgeSpread, SlopesAreTheDerivativesAndTheBlurObeysTheHeatEquation) {
    const double h = 1e-4, dv = 1e-4;
    for (const Case &c : kCases) {
        if (c.blur == 0.0) continue;  // the share has kinks there
        SCOPED_TRACE(testing::Message() << "side at " << c.angleDeg << " deg, blur " << c.blur);
        const double t = c.angleDeg * kPi / 180.0, nx = std::cos(t), ny = std::sin(t), v = c.blur * c.blur;
        for (double d = -2.0 - 3.0 * c.blur; d <= 2.0 + 3.0 * c.blur; d += 0.311) {
            const EdgeSpread e = EdgeSpreadAt(d, nx, ny, v);
            const double slope =
                (EdgeSpreadAt(d + h, nx, ny, v).cover - EdgeSpreadAt(d - h, nx, ny, v).cover) / (2 * h);
            const double curvature =
                (EdgeSpreadAt(d + h, nx, ny, v).slope - EdgeSpreadAt(d - h, nx, ny, v).slope) / (2 * h);
            const double byVariance =
                (EdgeSpreadAt(d, nx, ny, v + dv).cover - EdgeSpreadAt(d, nx, ny, v - dv).cover) / (2 * dv);
            EXPECT_NEAR(e.slope, slope, 1e-6) << d;
            EXPECT_NEAR(e.curvature, curvature, 1e-5) << d;
            EXPECT_NEAR(0.5 * e.curvature, byVariance, 1e-5) << d;
            // Symmetry of the pixel and the blur about the side.
            EXPECT_NEAR(e.cover + EdgeSpreadAt(-d, nx, ny, v).cover, 1.0, 1e-14) << d;
        }
    }
}

TEST(EdgeSpreadTable, AgreesWithTheClosedFormBetweenItsPoints) {
    for (const Case &c : kCases) {
        SCOPED_TRACE(testing::Message() << "side at " << c.angleDeg << " deg, blur " << c.blur);
        const double t = c.angleDeg * kPi / 180.0, nx = std::cos(t), ny = std::sin(t), v = c.blur * c.blur;
        EdgeSpreadTable table;
        table.Build(nx, ny, v);
        for (double d = -table.Reach() - 1.0; d <= table.Reach() + 1.0; d += 0.0371) {
            const EdgeSpread exact = EdgeSpreadAt(d, nx, ny, v), read = table.At(d);
            // Cubic Hermite between points a sixth of a deviation apart: the share to a few millionths
            // and its slope to a ten-thousandth. Without blur the share has kinks, which points 1/256
            // pixel apart round only within that step (the slope is then not compared).
            EXPECT_NEAR(read.cover, exact.cover, c.blur == 0.0 ? 1e-3 : 3e-6) << d;
            if (c.blur > 0.0) {
                EXPECT_NEAR(read.slope, exact.slope, 1e-4) << d;
            }
            if (exact.cover > 1e-9 && exact.cover < 1.0 - 1e-9 && c.blur > 0.0) {
                EXPECT_NEAR(table.ScoreAt(d), NormalQuantile(exact.cover), 1e-4) << d;
            }
        }
        EXPECT_EQ(table.At(table.Reach() + 0.5).cover, 1.0);
        EXPECT_EQ(table.At(-table.Reach() - 0.5).cover, 0.0);
    }
}

TEST(NormalQuantile, InvertsTheNormalDistribution) {
    for (double p : {1e-300, 1e-20, 1e-9, 0.001, 0.02425, 0.1, 0.3, 0.5, 0.7, 0.97575, 0.999, 1.0 - 1e-12}) {
        SCOPED_TRACE(p);
        const double z = NormalQuantile(p);
        if (p > 1e-200) {
            const double back = p < 0.5 ? Phi(z) : 1.0 - Phi(z);
            EXPECT_NEAR(back, p < 0.5 ? p : 1.0 - p, 1e-13 * (p < 0.5 ? p : 1.0 - p));
        }
        if (p > 1e-12) {
            EXPECT_NEAR(NormalQuantile(1.0 - p), -z, 1e-6 * (1.0 + std::fabs(z)));
        }
    }
    EXPECT_EQ(NormalQuantile(0.5), 0.0);
    EXPECT_TRUE(std::isinf(NormalQuantile(0.0)) && NormalQuantile(0.0) < 0.0);
    EXPECT_TRUE(std::isinf(NormalQuantile(1.0)) && NormalQuantile(1.0) > 0.0);
}

}  // namespace
