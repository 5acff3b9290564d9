// object_size_test.cpp - FitObjectSize and ObjectSizeAgrees on rectangles of known size in pixels,
// with the ratio's standard deviation against its closed form.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "register/register.h"

namespace {

LocatedPolygon Rectangle(double x0, double y0, double w, double h) {
    const PointXY c[4] = {{x0, y0}, {x0 + w, y0}, {x0 + w, y0 + h}, {x0, y0 + h}};
    LocatedPolygon p;
    for (int i = 0; i < 4; ++i) {
        LineListEntry side{};
        side.tpStart = c[i];
        side.tpEnd = c[(i + 1) % 4];
        p.tvSides.push_back(side);
    }
    return p;
}

TEST(FitObjectSize, PitchOfAKnownRectangleInEitherOrder) {
    struct Case {
        const char *name;
        double wPx, hPx, wMm, hMm, pitch;
    };
    const Case cases[] = {
        {"landscape, size as width x height", 300.0, 150.0, 60.0, 30.0, 0.2},
        {"portrait outline, size given long first", 150.0, 300.0, 60.0, 30.0, 0.2},
        {"size given short first", 300.0, 150.0, 30.0, 60.0, 0.2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ObjectSizeFit fit;
        ASSERT_TRUE(FitObjectSize(Rectangle(50, 40, c.wPx, c.hPx), c.wMm, c.hMm, &fit));
        EXPECT_NEAR(fit.dMillimetresPerPixel, c.pitch, 1e-12);
        EXPECT_NEAR(fit.dMeasuredRatio, 2.0, 1e-12);
        EXPECT_NEAR(fit.dGivenRatio, 2.0, 1e-12);
        EXPECT_EQ(fit.dRatioSigma, 0.0);
        EXPECT_TRUE(ObjectSizeAgrees(fit));
    }
}

TEST(FitObjectSize, ProportionsThatDisagreeAreTold) {
    ObjectSizeFit fit;
    // 2 % off in proportion, no covariance: beyond the 1 % allowed.
    ASSERT_TRUE(FitObjectSize(Rectangle(0, 0, 306, 150), 60.0, 30.0, &fit));
    EXPECT_FALSE(ObjectSizeAgrees(fit));
    ASSERT_TRUE(FitObjectSize(Rectangle(0, 0, 301.5, 150), 60.0, 30.0, &fit));
    EXPECT_TRUE(ObjectSizeAgrees(fit));
}

TEST(FitObjectSize, RatioSigmaFromTheCornersCovariance) {
    // Axis-aligned 200 x 100 px, every coordinate independent with variance v. Each mean side length
    // averages two differences of two coordinates: variance v. The ratio R = Lw / Lh then has
    // variance v (1 / Lh^2 + Lw^2 / Lh^4) to first order.
    LocatedPolygon p = Rectangle(10, 20, 200, 100);
    const double v = 0.01;
    p.tvCornerCovariance.assign(64, 0.0);
    for (int k = 0; k < 8; ++k) p.tvCornerCovariance[9 * k] = v;
    ObjectSizeFit fit;
    ASSERT_TRUE(FitObjectSize(p, 2.0, 1.0, &fit));
    EXPECT_NEAR(fit.dRatioSigma, std::sqrt(v * (1.0 / 1e4 + 4e4 / 1e8)), 1e-9);
    EXPECT_GT(fit.dPitchSigma, 0.0);
    // A ratio 5 sigma off disagrees; 2 sigma off agrees.
    ObjectSizeFit off = fit;
    off.dMeasuredRatio = fit.dGivenRatio + 5.0 * fit.dRatioSigma;
    EXPECT_FALSE(ObjectSizeAgrees(off));
    off.dMeasuredRatio = fit.dGivenRatio + 2.0 * fit.dRatioSigma;
    EXPECT_TRUE(ObjectSizeAgrees(off));
    // A noise-free frame states a tiny sigma; a made object's own tolerance still applies.
    off.dRatioSigma = 1e-9;
    off.dMeasuredRatio = fit.dGivenRatio * (1.0 + 0.5 * kObjectSizeFloor);
    EXPECT_TRUE(ObjectSizeAgrees(off));
    off.dMeasuredRatio = fit.dGivenRatio * (1.0 + 2.0 * kObjectSizeFloor);
    EXPECT_FALSE(ObjectSizeAgrees(off));
}

TEST(FitObjectSize, RefusesSizesAndOutlinesItCannotUse) {
    ObjectSizeFit fit{};
    const LocatedPolygon r = Rectangle(0, 0, 100, 50);
    EXPECT_FALSE(FitObjectSize(r, 0.0, 30.0, &fit));
    EXPECT_FALSE(FitObjectSize(r, -1.0, 30.0, &fit));
    EXPECT_FALSE(FitObjectSize(r, NAN, 30.0, &fit));
    EXPECT_FALSE(FitObjectSize(r, INFINITY, 30.0, &fit));
    EXPECT_FALSE(FitObjectSize(Rectangle(0, 0, 100, 0), 60.0, 30.0, &fit));
    LocatedPolygon three = r;
    three.tvSides.pop_back();
    EXPECT_FALSE(FitObjectSize(three, 60.0, 30.0, &fit));
}

}  // namespace
