// outline_model_test.cpp - the model of one pixel of a blurred outline: its share of the object
// against a physically exact picture (support/exact_picture.h) at every pixel near the outline,
// corners included, for a card and for a quadrilateral with sharp and blunt corners; and its
// derivatives in every unknown against central differences of the model itself.
#include <algorithm>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "outline/outline_model.h"
#include "support/exact_picture.h"
#include "tools/scene_geometry.h"

namespace {

const int kWidth = 200, kHeight = 150;

// A card turned by 17 degrees, and a quadrilateral with corners of about 60, 80, 105 and 115
// degrees, both centred in the frame.
std::vector<std::vector<scene::Vec2>> Shapes() {
    const scene::Quad card = scene::CardCorners(120, {99.7, 74.4}, 17.0);
    return {std::vector<scene::Vec2>(card.begin(), card.end()),
            {{52.3, 38.1}, {150.6, 46.9}, {131.2, 118.4}, {61.8, 104.7}}};
}

OutlineModel ModelOf(const std::vector<scene::Vec2> &shape, double variance) {
    OutlineModel m;
    for (int k = 0; k < 4; ++k) {
        m.unknowns[2 * k] = shape[k].x;
        m.unknowns[2 * k + 1] = shape[k].y;
    }
    m.unknowns[kModelBlur] = variance;
    m.unknowns[kModelObject] = 1.0;  // grey level = share
    m.centreX = kWidth / 2.0;
    m.centreY = kHeight / 2.0;
    m.scale = 80.0;
    return m;
}

double DistanceToOutline(const std::vector<scene::Vec2> &q, double x, double y) {
    double best = INFINITY;
    for (int k = 0; k < 4; ++k) {
        const scene::Vec2 a = q[k], b = q[(k + 1) % 4];
        const double ex = b.x - a.x, ey = b.y - a.y;
        const double t = std::clamp(((x - a.x) * ex + (y - a.y) * ey) / (ex * ex + ey * ey), 0.0, 1.0);
        best = std::min(best, std::hypot(x - a.x - t * ex, y - a.y - t * ey));
    }
    return best;
}

// Sides are exact; near corners the sides' normal scores stand in for the pixel square's own
// dependence. Without blur that leaves about a hundredth of the contrast at the corners' pixels (the
// share of a square outside both sides is its clipped area, not the product of its shares); with blur
// what remains is mostly the reference's own: its blur on the fine grid departs from the continuous
// one by an amount that falls with the square of the blur.
TEST(OutlineModel, ShareIsThatOfTheExactBlurredPicture) {
    const struct {
        double blur, maxError, rmsError;
    } cases[] = {
        {0.0, 3e-2, 2e-3}, {0.5, 1e-3, 3e-4}, {1.0, 4e-4, 1e-4}, {2.0, 1.2e-4, 3e-5}, {3.0, 1.2e-4, 3e-5}};
    for (const auto &c : cases) {
        for (const auto &shape : Shapes()) {
            SCOPED_TRACE(testing::Message() << "blur " << c.blur << ", first corner " << shape[0].x);
            const cv::Mat exact = exact_picture::BlurredShare(shape, kWidth, kHeight, c.blur);
            OutlineModel m = ModelOf(shape, c.blur * c.blur);
            ASSERT_TRUE(m.Prepare());
            double worst = 0.0, squares = 0.0;
            int count = 0;
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x) {
                    if (DistanceToOutline(shape, x, y) > 5.0 * c.blur + 3.0) continue;
                    double share = 0.0;
                    m.Evaluate(x, y, &share, nullptr);
                    const double e = share - exact.at<double>(y, x);
                    worst = std::max(worst, std::fabs(e));
                    squares += e * e;
                    ++count;
                }
            EXPECT_LT(worst, c.maxError);
            EXPECT_LT(std::sqrt(squares / count), c.rmsError);
        }
    }
}

// The derivatives in every unknown against central differences of the model at the same unknowns.
double Difference(const OutlineModel &m, int i, double x, double y) {
    OutlineModel up = m, down = m;
    const double h = 1e-5 * std::max(1.0, std::fabs(m.unknowns[i]));
    up.unknowns[i] += h;
    down.unknowns[i] -= h;
    EXPECT_TRUE(up.Prepare() && down.Prepare());
    double s = 0.0;
    return (up.Evaluate(x, y, &s, nullptr) - down.Evaluate(x, y, &s, nullptr)) / (2 * h);
}

// Pixels beside each side, round each corner (inside and outside) and deep inside.
std::vector<scene::Vec2> ProbePixels(const std::vector<scene::Vec2> &shape) {
    std::vector<scene::Vec2> pixels = {{100, 42}, {141, 83}, {96, 112}, {57, 70}, {100, 75}};
    for (const scene::Vec2 &c : shape)
        for (double step : {-2.0, -1.0, 1.0, 3.0})
            pixels.push_back({std::round(c.x + step), std::round(c.y + step)});
    return pixels;
}

// On flat planes the derivatives are exact, corners and their angles included, up to the tables'
// interpolation (the differences see the interpolated share's slope, the derivatives the interpolated
// slope, a ten-thousandth apart; near a corner the normal scores' table adds a few ten-thousandths).
TEST(OutlineModel, DerivativesAreThoseOfTheModel) {
    const std::vector<scene::Vec2> shape = Shapes()[1];
    OutlineModel m = ModelOf(shape, 1.3 * 1.3);
    m.unknowns[kModelObject] = 190.0;
    m.unknowns[kModelBackground] = 70.0;
    ASSERT_TRUE(m.Prepare());
    for (const scene::Vec2 &p : ProbePixels(shape)) {
        SCOPED_TRACE(testing::Message() << "pixel " << p.x << ", " << p.y);
        double share = 0.0, row[kModelUnknowns];
        PixelDerivatives d;
        m.Evaluate(p.x, p.y, &share, &d);
        m.CornerDerivatives(d, row);
        for (int i = 0; i < kModelUnknowns; ++i) {
            const double difference = Difference(m, i, p.x, p.y);
            EXPECT_NEAR(row[i], difference, 1e-5 + 5e-4 * std::fabs(difference)) << "unknown " << i;
        }
    }
}

// With light that changes across the edge, its term's own change with the corners and the blur is
// left out of those derivatives (it is second order: the light's gradient times the share's
// curvature); the planes' derivatives stay exact.
TEST(OutlineModel, UnevenLightLeavesOnlyASmallTermOutOfTheDerivatives) {
    const std::vector<scene::Vec2> shape = Shapes()[1];
    OutlineModel m = ModelOf(shape, 1.3 * 1.3);
    const double levels[6] = {190.0, 6.0, -4.0, 70.0, -3.0, 5.0};
    std::copy(levels, levels + 6, m.unknowns.begin() + kModelObject);
    ASSERT_TRUE(m.Prepare());
    for (const scene::Vec2 &p : ProbePixels(shape)) {
        SCOPED_TRACE(testing::Message() << "pixel " << p.x << ", " << p.y);
        double share = 0.0, row[kModelUnknowns];
        PixelDerivatives d;
        m.Evaluate(p.x, p.y, &share, &d);
        m.CornerDerivatives(d, row);
        for (int i = 0; i < kModelUnknowns; ++i) {
            const double difference = Difference(m, i, p.x, p.y);
            const double tolerance = i < kModelObject ? 0.05 + 0.02 * std::fabs(difference) : 1e-5;
            EXPECT_NEAR(row[i], difference, tolerance) << "unknown " << i;
        }
    }
}

}  // namespace
