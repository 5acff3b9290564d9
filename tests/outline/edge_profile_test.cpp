// fine_profile_test.cpp - the model of an edge across one profile: its coverage against a brute-force
// average over the pixel, the slant and the blur, and the fitted edge position on profiles rendered
// as the scene generator renders them (exact coverage times a sloping surface, then a Gaussian blur
// on the pixel grid), where the gradient maximum leans.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "outline/edge_profile.h"

namespace {

// The coverage as the average over the pixel (u) and the slant (v) of the normal distribution
// function, on a fine midpoint grid: a second way to the closed form.
double BruteCoverage(double x, double blur, double slant) {
    const int n = 400;
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
        for (int k = 0; k < (slant > 0.0 ? n : 1); ++k) {
            const double u = (i + 0.5) / n - 0.5, v = slant > 0.0 ? (k + 0.5) / n - 0.5 : 0.0;
            const double t = x - u - slant * v;
            sum += blur > 0.0 ? 0.5 * std::erfc(-t / (blur * std::sqrt(2.0))) : (t > 0.0 ? 1.0 : 0.0);
        }
    return sum / (n * (slant > 0.0 ? n : 1));
}

TEST(FineProfile, CoverageMatchesAnAverageOverPixelSlantAndBlur) {
    const struct {
        double blur, slant;
    } cases[] = {{0.0, 0.0}, {0.0, 0.4}, {0.5, 0.0}, {0.8, 0.15}, {1.4, 1.0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "blur " << c.blur << ", slant " << c.slant);
        EdgeStepShape shape;
        BuildEdgeStepShape(c.blur, c.slant, &shape);
        for (double x = -4.0; x <= 4.0; x += 0.137)
            EXPECT_NEAR(EdgeStepCoverage(shape, x), BruteCoverage(x, c.blur, c.slant), 2e-3) << x;
    }
}

// A profile as the generator renders one column across a horizontal edge at position edge: object
// level 200 beyond the edge, a surface of level 110 + slope (j - edge) before it, each sample the
// coverage-weighted mix, then cv::GaussianBlur on the samples.
std::vector<double> RenderProfile(double edge, double slope, double blur, int count) {
    cv::Mat row(1, count, CV_64F);
    for (int j = 0; j < count; ++j) {
        const double c = std::clamp(j + 0.5 - edge, 0.0, 1.0);
        row.at<double>(0, j) = 200.0 * c + (110.0 + slope * (j - edge)) * (1.0 - c);
    }
    if (blur > 0.0) cv::GaussianBlur(row, row, cv::Size(0, 0), blur, 0.0001, cv::BORDER_REPLICATE);
    return std::vector<double>(row.begin<double>(), row.end<double>());
}

// The gradient maximum between samples, as the first round places it.
double GradientPeak(const std::vector<double> &v) {
    int best = 1;
    for (int i = 2; i + 1 < static_cast<int>(v.size()) - 1; ++i)
        if (v[i + 1] - v[i - 1] > v[best + 1] - v[best - 1]) best = i;
    const double g0 = v[best] - v[best - 2], g1 = v[best + 1] - v[best - 1], g2 = v[best + 2] - v[best];
    return best + 0.5 * (g0 - g2) / (g0 - 2.0 * g1 + g2);
}

// Along a side the edge crosses the samples at every phase. Beside a surface that climbs 15 grey
// levels per pixel towards a 90-level edge, the gradient maximum leans by a sixth of a pixel or more
// at every phase alike, so the lean survives the line fit; the model's error is small and changes
// sign with the phase (the blur on the pixel grid is not quite the continuous one), so that its mean
// over the phases vanishes.
TEST(FineProfile, FindsTheEdgeBesideASlopingSurfaceWhereThePeakLeans) {
    const int count = 7, centre = 3, margin = 8;
    for (double blur : {0.0, 0.8}) {
        SCOPED_TRACE(testing::Message() << "blur " << blur);
        EdgeStepShape shape;
        BuildEdgeStepShape(blur, 0.0, &shape);
        double modelSum = 0.0, peakSum = 0.0;
        int phases = 0;
        for (double offset = -0.45; offset <= 0.45 + 1e-9; offset += 0.05) {
            SCOPED_TRACE(testing::Message() << "offset " << offset);
            // Rendered wide and cut out, so that the blur sees the surface beyond the window.
            const std::vector<double> wide =
                RenderProfile(margin + centre + offset, 15.0, blur, count + 2 * margin);
            const std::vector<double> levels(wide.begin() + margin, wide.begin() + margin + count);
            const double peak = GradientPeak(levels);
            double edge = 0.0, rss = 0.0;
            ASSERT_TRUE(FitEdgeProfile(shape, levels.data(), count, 1, peak, &edge, &rss));
            EXPECT_NEAR(edge, centre + offset, 0.08);
            EXPECT_GT(std::fabs(peak - centre - offset), 0.15);
            modelSum += edge - centre - offset;
            peakSum += peak - centre - offset;
            ++phases;
        }
        EXPECT_LT(std::fabs(modelSum / phases), 0.01);
        EXPECT_GT(std::fabs(peakSum / phases), 0.15);
    }
}

TEST(FineProfile, RefusesAProfileWithoutAStep) {
    EdgeStepShape shape;
    BuildEdgeStepShape(0.5, 0.0, &shape);
    const double flat[7] = {100, 100, 100, 100, 100, 100, 100};
    double edge = 0.0, rss = 0.0;
    EXPECT_FALSE(FitEdgeProfile(shape, flat, 7, 1, 3.0, &edge, &rss));
    // Too few samples for the unknowns.
    const double few[4] = {100, 100, 200, 200};
    EXPECT_FALSE(FitEdgeProfile(shape, few, 4, 2, 1.5, &edge, &rss));
}

}  // namespace
