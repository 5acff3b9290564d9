// bench_cramer_rao_test.cpp - the precision benchmark's physical limit against independent
// references: its noise-free picture against the scene generator's frames, its noise variance
// against the exact information of a rounded Gaussian level, its bound against the closed forms of a
// straight edge and of a rectangle's corners fitted side by side, and the report's bound against the
// spread of reports from sampled corners.
#include <array>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "bench/cramer_rao.h"
#include "bench/expected_frame.h"
#include "fitlib/fitlib.h"
#include "tools/scene_geometry.h"
#include "tools/scene_render.h"
#include "tools/scene_texture.h"

namespace {

const double kPi = 3.141592653589793;

scene::Look PlainLook(double blur, double noise, double object = 200.0, double background = 60.0) {
    scene::Look l;
    l.blurSigma = blur;
    l.noiseSigma = noise;
    l.objectLevel = object;
    l.backgroundLevel = background;
    return l;
}

cv::Mat GreyOf(const cv::Mat &colour) {
    cv::Mat grey;
    cv::cvtColor(colour, grey, cv::COLOR_BGR2GRAY);
    return grey;
}

// The kernel the benchmark holds fixed while it differentiates by the blur is the one OpenCV picks.
TEST(ExpectedLevels, BlurKernelIsTheOneOpenCvChooses) {
    cv::Mat image(64, 64, CV_64F);
    cv::randu(image, 0.0, 255.0);
    for (double sigma : {0.5, 0.8, 1.0, 1.37, 1.5, 2.0, 2.2, 3.0}) {
        SCOPED_TRACE(sigma);
        const int k = precision::RendererBlurKernel(sigma);
        cv::Mat chosen, fixed;
        cv::GaussianBlur(image, chosen, cv::Size(0, 0), sigma, sigma, cv::BORDER_REPLICATE);
        cv::GaussianBlur(image, fixed, cv::Size(k, k), sigma, sigma, cv::BORDER_REPLICATE);
        EXPECT_EQ(cv::norm(chosen, fixed, cv::NORM_INF), 0.0);
    }
}

// Rounded, the noise-free picture is the frame the generator renders without noise: every level
// within half a grey level of the rendered one, whatever the look adds.
TEST(ExpectedLevels, RoundsToTheRenderedFrame) {
    struct Case {
        const char *name;
        scene::Look look;
        double cardWidth, angleDeg;
    };
    std::vector<Case> cases = {
        {"plain, sharp", PlainLook(0.0, 0.0), 280, 12.3},
        {"plain, blur 1.37", PlainLook(1.37, 0.0), 260, -31.0},
        {"blur 3, dark card", PlainLook(3.0, 0.0, 50.0, 190.0), 300, 77.0},
    };
    scene::Look lit = PlainLook(0.5, 0.0);
    lit.gradient = 0.5;
    lit.gradientAngleDeg = 35.0;
    cases.push_back({"light gradient, blur 0.5", lit, 290, 5.0});
    scene::Look real = PlainLook(2.0, 0.0, 200.0, 110.0);
    real.print = true;
    real.texture = scene::kTextureWood;
    real.unevenLight = 0.6;
    real.tiltDeg = 6.0;
    real.gradient = 0.2;
    cases.push_back({"print, wood, uneven light, tilt, blur 2", real, 300, 8.0});
    scene::Look hd = PlainLook(1.5, 0.0);
    hd.width = 1920;
    hd.height = 1080;
    cases.push_back({"1920x1080", hd, 860, 9.7});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const scene::Vec2 centre = {(c.look.width - 1) / 2.0 + 0.37, (c.look.height - 1) / 2.0 - 0.21};
        const scene::Quad pose = scene::TiltQuad(c.look, scene::CardCorners(c.cardWidth, centre, c.angleDeg));
        const cv::Mat background = scene::RenderBackground(c.look, {pose});
        const cv::Mat rendered = GreyOf(scene::RenderFrame(c.look, background, pose, 0));
        const cv::Mat expected = precision::ExpectedLevels(c.look, background, pose);
        cv::Mat renderedLevels;
        rendered.convertTo(renderedLevels, CV_64F);
        EXPECT_LE(cv::norm(renderedLevels, expected, cv::NORM_INF), 0.5 + 1e-9);
    }
}

// The grey image is the rendered level itself, noise and rounding included, so its variance about
// the noise-free picture is that of GreyNoiseVariance; over 300,000 pixels a wrong premise (noise
// per channel, a factor in the deviation) shows far beyond the sampling error of 0.3 %.
TEST(GreyNoiseVariance, IsTheVarianceOfTheGreyImage) {
    for (double noise : {1.0, 3.0, 6.0}) {
        SCOPED_TRACE(noise);
        const scene::Look look = PlainLook(1.5, noise);
        const scene::Quad pose = scene::CardCorners(280, {320.3, 240.1}, 12.3);
        const cv::Mat background = scene::RenderBackground(look, {pose});
        const cv::Mat colour = scene::RenderFrame(look, background, pose, 3);
        std::vector<cv::Mat> channels;
        cv::split(colour, channels);
        const cv::Mat grey = GreyOf(colour);
        for (const cv::Mat &ch : channels) EXPECT_EQ(cv::norm(ch, grey, cv::NORM_INF), 0.0);
        cv::Mat levels;
        grey.convertTo(levels, CV_64F);
        const cv::Mat residual = levels - precision::ExpectedLevels(look, background, pose);
        cv::Scalar mean, deviation;
        cv::meanStdDev(residual, mean, deviation);
        EXPECT_NEAR(deviation[0] * deviation[0] / precision::GreyNoiseVariance(look), 1.0, 0.015);
    }
}

// A level with Gaussian noise rounded to an integer: the information its rounded value carries about
// the level, summed exactly over the integers and averaged over where the level falls between
// them, is the inverse of GreyNoiseVariance.
TEST(GreyNoiseVariance, InvertsTheInformationOfARoundedLevel) {
    auto pdf = [](double u) { return std::exp(-0.5 * u * u) / std::sqrt(2.0 * kPi); };
    auto cdf = [](double u) { return 0.5 * std::erfc(-u / std::sqrt(2.0)); };
    for (double noise : {1.0, 2.0, 3.0, 6.0}) {
        SCOPED_TRACE(noise);
        const int phases = 20;
        double information = 0.0;
        for (int p = 0; p < phases; ++p) {
            const double level = 100.0 + (p + 0.5) / phases;
            for (int k = static_cast<int>(level - 12 * noise); k <= static_cast<int>(level + 12 * noise);
                 ++k) {
                const double lo = (k - 0.5 - level) / noise, hi = (k + 0.5 - level) / noise;
                const double probability = cdf(hi) - cdf(lo);
                const double slope = (pdf(lo) - pdf(hi)) / noise;
                if (probability > 0.0) information += slope * slope / probability / phases;
            }
        }
        EXPECT_NEAR(information * precision::GreyNoiseVariance(PlainLook(0.0, noise)), 1.0, 1e-4);
    }
}

// A vertical edge across the whole frame at x = e: its coverage changes in one column only, by -1
// per pixel of e, so the blurred picture's derivative by e is the kernel itself in every row and
// the edge's information is exactly contrast^2 * rows * sum(kernel^2) / variance. With the levels
// unknown too the bound is larger by little, about sqrt(pi) blur / 320: they are shown by some 320
// columns each side of the edge, against the edge's few blur widths. An unknown blur takes more (the sampled
// edge's asymmetry within its pixel trades against the blur, most for a sharp edge), but never less: an
// unknown added can only widen the bound.
TEST(CramerRaoBound, StraightEdgeMeetsItsClosedForm) {
    struct Case {
        double blur, noise, object, background, edge;
    };
    const Case cases[] = {
        {0.5, 1.0, 200, 60, 320.3},  {1.5, 3.0, 200, 60, 320.3},        {3.0, 6.0, 147, 112, 301.8},
        {1.0, 2.0, 60, 200, 333.61}, {2.0, 4.5, 180, 80, 310.5 - 1e-2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.blur);
        const scene::Look look = PlainLook(c.blur, c.noise, c.object, c.background);
        const int kernel = precision::RendererBlurKernel(c.blur);
        // theta: the edge, then the object's and the background's level, then the blur.
        const precision::PictureModel model = [&](const std::vector<double> &t) {
            scene::Look l = look;
            if (t.size() > 1) {
                l.objectLevel = t[1];
                l.backgroundLevel = t[2];
            }
            if (t.size() > 3) l.blurSigma = t[3];
            const scene::Quad q = {{{t[0], -50.0}, {800.0, -50.0}, {800.0, 530.0}, {t[0], 530.0}}};
            const cv::Mat background(l.height, l.width, CV_64F, cv::Scalar(l.backgroundLevel));
            return precision::ExpectedLevels(l, background, q, kernel);
        };
        const cv::Mat g = cv::getGaussianKernel(kernel, c.blur, CV_64F);
        const double contrast = c.object - c.background;
        const double variance = precision::GreyNoiseVariance(look);
        const double closedForm = variance / (contrast * contrast * look.height * g.dot(g));
        std::vector<double> alone, levels, blur;
        ASSERT_TRUE(precision::CramerRaoBound(model, {c.edge}, {1e-3}, variance, &alone));
        EXPECT_NEAR(alone[0] / closedForm, 1.0, 1e-6);
        ASSERT_TRUE(precision::CramerRaoBound(model, {c.edge, c.object, c.background}, {1e-3, 1e-3, 1e-3},
                                              variance, &levels));
        EXPECT_GE(levels[0] / closedForm, 1.0 - 1e-9);
        EXPECT_LE(levels[0] / closedForm, 1.0 + 0.01 * c.blur);
        ASSERT_TRUE(precision::CramerRaoBound(model, {c.edge, c.object, c.background, c.blur},
                                              {1e-3, 1e-3, 1e-3, 1e-3}, variance, &blur));
        EXPECT_GE(blur[0] / levels[0], 1.0 - 1e-9);
        for (int i = 1; i < 3; ++i) EXPECT_GE(blur[i * 4 + i] / levels[i * 3 + i], 1.0 - 1e-9);
    }
}

// A picture that does not show an unknown has no bound on it.
TEST(CramerRaoBound, RefusesAnUnknownThePictureDoesNotShow) {
    const scene::Look look = PlainLook(1.5, 3.0);
    const precision::PictureModel model = [&](const std::vector<double> &t) {
        const scene::Quad q = {{{t[0], -50.0}, {800.0, -50.0}, {800.0, 530.0}, {t[0], 530.0}}};
        return precision::ExpectedLevels(look, cv::Mat(look.height, look.width, CV_64F, cv::Scalar(60.0)), q);
    };
    std::vector<double> cov;
    // t[1] moves nothing.
    EXPECT_FALSE(precision::CramerRaoBound(model, {320.3, 7.0}, {1e-3, 1e-3}, 9.0, &cov));
    precision::CornerCovariance bound;
    scene::Look wood = look;
    wood.texture = scene::kTextureWood;
    EXPECT_FALSE(precision::CornerBound(wood, scene::CardCorners(280, {320, 240}, 5), &bound));
}

// A rectangle's corner lies on two sides. A side of length L, fitted to its edge with information f
// per unit length across it, places its two ends with variances 4 / (f L) and covariance
// -2 / (f L) across the side (a straight line's two end points fitted to a uniform stretch), and
// nothing along it; a corner then has the variance of each of its two sides across that side. f is
// contrast^2 * sum(kernel^2) / variance for an axis-parallel side (the edge above), and nearly so
// for a turned one, where the pixel grid's phase runs along the side. The closed form leaves out
// the ends of each side near the corners and the levels and the blur being unknown (which can only
// widen the bound, the blur by a few per cent at these widths, see the edge above).
TEST(CornerBound, RectangleCornersMeetTheSideFits) {
    struct Case {
        double angleDeg, blur, noise;
    };
    const Case cases[] = {{0.0, 1.5, 3.0}, {0.0, 3.0, 6.0}, {30.0, 1.5, 3.0}, {-72.0, 2.0, 2.0}};
    // Bound over closed form: no smaller (to rounding), wider only by what the closed form leaves out.
    const double kLeast = 0.995, kMost = 1.1;
    const double width = 300.0, height = 190.0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.angleDeg);
        const scene::Look look = PlainLook(c.blur, c.noise);
        const double t = c.angleDeg * kPi / 180.0;
        const scene::Vec2 u = {std::cos(t), std::sin(t)}, v = {-std::sin(t), std::cos(t)};
        const scene::Vec2 centre = {320.27, 240.61};
        scene::Quad pose;
        const double sx[4] = {-1, 1, 1, -1}, sy[4] = {-1, -1, 1, 1};
        for (int i = 0; i < 4; ++i)
            pose[i] = {centre.x + sx[i] * width / 2 * u.x + sy[i] * height / 2 * v.x,
                       centre.y + sx[i] * width / 2 * u.y + sy[i] * height / 2 * v.y};
        precision::CornerCovariance bound;
        ASSERT_TRUE(precision::CornerBound(look, pose, &bound));

        const cv::Mat g = cv::getGaussianKernel(precision::RendererBlurKernel(c.blur), c.blur, CV_64F);
        const double contrast = look.objectLevel - look.backgroundLevel;
        const double f = contrast * contrast * g.dot(g) / precision::GreyNoiseVariance(look);
        // Corner i's covariance from its sides: across u (the sides of length height) and across v
        // (the sides of length width).
        const double acrossU = 4.0 / (f * height), acrossV = 4.0 / (f * width);
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            const double xx = u.x * u.x * acrossU + v.x * v.x * acrossV;
            const double yy = u.y * u.y * acrossU + v.y * v.y * acrossV;
            for (double ratio : {bound[(2 * i) * 8 + 2 * i] / xx, bound[(2 * i + 1) * 8 + 2 * i + 1] / yy}) {
                EXPECT_GE(ratio, kLeast);
                EXPECT_LE(ratio, kMost);
            }
        }
        // Corners 0 and 3 end the same short side: across u they covary by -2 / (f height).
        auto along = [&](int a, int b, scene::Vec2 d) {
            double s = 0.0;
            const double da[2] = {d.x, d.y};
            for (int p = 0; p < 2; ++p)
                for (int q = 0; q < 2; ++q) s += da[p] * bound[(2 * a + p) * 8 + 2 * b + q] * da[q];
            return s;
        };
        for (double ratio : {along(0, 3, u) / (-2.0 / (f * height)), along(0, 1, v) / (-2.0 / (f * width))}) {
            EXPECT_GE(ratio, kLeast);
            EXPECT_LE(ratio, kMost);
        }
        // Across v, corners 0 and 3 lie on different long sides: independent.
        EXPECT_LT(std::fabs(along(0, 3, v)), 0.05 * acrossV);
    }
}

// The report's bound G C G^T against the spread of reports computed from corners drawn with
// covariance C: a linearisation against the thing itself. The draws are small, so the report is
// linear over them, and 20,000 of them estimate each variance to 1 %.
TEST(ReportBound, MatchesTheSpreadOfReportsFromSampledCorners) {
    const scene::Quad base = scene::CardCorners(280, {322.8, 236.9}, 12.3);
    const scene::Quad target = scene::ApplyMotion({{322.8, 236.9}, {11.4, -6.7}, 4.2, 1.03}, base);
    // Covariances of the kind a frame gives: each corner correlated with its neighbours.
    precision::CornerCovariance cb{}, ct{};
    scene::Random rng(7);
    for (precision::CornerCovariance *c : {&cb, &ct}) {
        double a[64];
        for (double &x : a) x = 0.01 * rng.Gaussian();
        for (int i = 0; i < 8; ++i)
            for (int j = 0; j < 8; ++j) {
                double s = i == j ? 1e-4 : 0.0;
                for (int k = 0; k < 8; ++k) s += a[i * 8 + k] * a[j * 8 + k];
                (*c)[i * 8 + j] = s;
            }
    }
    const precision::ReportCovariance bound = precision::ReportBound(base, target, cb, ct);
    double ub[64], ut[64];
    ASSERT_EQ(FactorCholesky(8, cb.data(), ub), FITLIB_OK);
    ASSERT_EQ(FactorCholesky(8, ct.data(), ut), FITLIB_OK);
    const precision::ReportFigures truth = precision::ReportOf(base, target);
    const int draws = 20000;
    double sums[4] = {0, 0, 0, 0}, squares[4] = {0, 0, 0, 0};
    for (int d = 0; d < draws; ++d) {
        scene::Quad b = base, t = target;
        for (auto [quad, u] : {std::pair<scene::Quad *, const double *>{&b, ub}, {&t, ut}}) {
            double z[8], e[8] = {0, 0, 0, 0, 0, 0, 0, 0};
            for (double &x : z) x = rng.Gaussian();
            // C = U^T U, so U^T z has covariance C.
            for (int i = 0; i < 8; ++i)
                for (int k = 0; k <= i; ++k) e[i] += u[k * 8 + i] * z[k];
            for (int i = 0; i < 4; ++i) {
                (*quad)[i].x += e[2 * i];
                (*quad)[i].y += e[2 * i + 1];
            }
        }
        const precision::ReportFigures r = precision::ReportOf(b, t);
        for (int f = 0; f < 4; ++f) {
            sums[f] += r[f] - truth[f];
            squares[f] += (r[f] - truth[f]) * (r[f] - truth[f]);
        }
    }
    for (int f = 0; f < 4; ++f) {
        SCOPED_TRACE(f);
        const double mean = sums[f] / draws;
        const double variance = squares[f] / draws - mean * mean;
        EXPECT_NEAR(variance / bound[f * 4 + f], 1.0, 0.04);
    }
}

}  // namespace
