// pixel_fit_test.cpp - the outline fitted to the pixels: corners of physically exact noise-free
// pictures at every blur of the grid, the fine locator's reports over a sweep of blurs on rendered
// frames, the stated uncertainty against the spread over frames with new noise, and which
// surroundings it measures and which it leaves to the edge points.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "outline/outline.h"
#include "outline/pixel_fit.h"
#include "register/register.h"
#include "support/exact_picture.h"
#include "tools/scene_geometry.h"
#include "tools/scene_render.h"
#include "tools/scene_texture.h"

namespace {

const double kPi = 3.141592653589793;

std::array<PointXY, 4> Start(const scene::Quad &q, double offsetPx) {
    std::array<PointXY, 4> start;
    for (int k = 0; k < 4; ++k)
        start[k] = {q[k].x + offsetPx * ((k & 1) ? 1.0 : -1.0), q[k].y - 0.7 * offsetPx};
    return start;
}

double WorstCorner(const std::array<PointXY, 4> &found, const scene::Quad &truth) {
    double worst = 0.0;
    for (int k = 0; k < 4; ++k)
        worst = std::max(worst, std::hypot(found[k].x - truth[k].x, found[k].y - truth[k].y));
    return worst;
}

// Without noise the picture holds the corners exactly; the fit finds them to a small fraction of
// 0.002 px, and the blur with them, from a start a third of a pixel off. (The reference picture on a
// grid four times finer is exact to far better than that.)
TEST(PixelFit, NoiseFreeCornersAtEveryBlurOfTheGrid) {
    const scene::Quad card = scene::CardCorners(200, {160.6, 121.3}, 12.3);
    const std::vector<scene::Vec2> polygon(card.begin(), card.end());
    const int factor = 4;
    for (double blur : {0.5, 1.0, 1.5, 2.0, 3.0}) {
        SCOPED_TRACE(testing::Message() << "blur " << blur);
        const cv::Mat share = exact_picture::BlurredShare(polygon, 320, 240, blur, factor);
        PixelFit fit;
        ASSERT_EQ(FitOutlineToPixels(exact_picture::Levels(share, 200.0, 60.0), Start(card, 0.3), 1.0, &fit),
                  PixelFitOutcome::kMeasured);
        EXPECT_LT(WorstCorner(fit.corners, card), 0.002);
        EXPECT_NEAR(fit.blurSigma * fit.blurSigma, blur * blur, 0.01 * blur * blur);
        EXPECT_NEAR(fit.objectLevel, 200.0, 0.01);
        EXPECT_NEAR(fit.backgroundLevel, 60.0, 0.01);
    }
}

struct Pair {
    scene::Look look;
    scene::Quad base, target;
    scene::Report truth;
};

Pair MakePair(double blur, double noise) {
    Pair p;
    p.look.blurSigma = blur;
    p.look.noiseSigma = noise;
    const scene::Vec2 centre = {322.8, 236.9};
    p.base = scene::CardCorners(280.0, centre, 12.3);
    p.target = scene::ApplyMotion({centre, {11.4, -6.7}, 4.2, 1.03}, p.base);
    p.truth = scene::LeastSquaresReport(p.target, p.base, p.base[0]);
    return p;
}

// The fine locator's corners of one frame in the order of the true corners, and their covariance
// in that order.
bool LocateInTruthOrder(const cv::Mat &colour, const scene::Quad &truth, std::array<PointXY, 4> *corners,
                        std::array<double, 64> *covariance) {
    cv::Mat grey;
    cv::cvtColor(colour, grey, cv::COLOR_BGR2GRAY);
    LocatedPolygon found;
    if (LocateFineOutline(grey, &found) != DETECT_OK || found.tvCornerCovariance.size() != 64) return false;
    int order[4];
    for (int i = 0; i < 4; ++i) {
        order[i] = 0;
        for (int k = 1; k < 4; ++k)
            if (std::hypot(found.tvSides[k].tpStart.x - truth[i].x, found.tvSides[k].tpStart.y - truth[i].y) <
                std::hypot(found.tvSides[order[i]].tpStart.x - truth[i].x,
                           found.tvSides[order[i]].tpStart.y - truth[i].y))
                order[i] = k;
        (*corners)[i] = found.tvSides[order[i]].tpStart;
    }
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 8; ++j)
            (*covariance)[8 * i + j] =
                found.tvCornerCovariance[(2 * order[i / 2] + i % 2) * 8 + 2 * order[j / 2] + j % 2];
    return true;
}

struct Figures {
    double x, y, angleDeg, scalePercent;  // errors against the truth
    ReportSigmas sigma;                   // stated, angle in degrees, scale in %
};

// A polygon of the corners and their covariance, as the report's propagation reads it.
LocatedPolygon Polygon(const std::array<PointXY, 4> &corners, const std::array<double, 64> &covariance) {
    LocatedPolygon p;
    for (const PointXY &c : corners) {
        LineListEntry side{};
        side.tpStart = c;
        p.tvSides.push_back(side);
    }
    p.tvCornerCovariance.assign(covariance.begin(), covariance.end());
    return p;
}

bool MeasurePair(const Pair &p, const cv::Mat &background, int index, Figures *out) {
    std::array<PointXY, 4> base, target;
    std::array<double, 64> baseCov, targetCov;
    if (!LocateInTruthOrder(scene::RenderFrame(p.look, background, p.base, 2 * index), p.base, &base,
                            &baseCov) ||
        !LocateInTruthOrder(scene::RenderFrame(p.look, background, p.target, 2 * index + 1), p.target,
                            &target, &targetCov))
        return false;
    MatchParam m{0, 0, 0, 1};
    const PointXY origin = base[0];
    CalcMatchParam(4, target.data(), base.data(), &origin, &m);
    if (!PropagateReportCovariance(Polygon(base, baseCov), Polygon(target, targetCov), 0.0, 0.0, &out->sigma))
        return false;
    out->x = m.dX - p.truth.x;
    out->y = m.dY - p.truth.y;
    out->angleDeg = m.dAngle * 180.0 / kPi - p.truth.angleDeg;
    out->scalePercent = 100.0 * (m.dScale / p.truth.scale - 1.0);
    out->sigma.dAngle *= 180.0 / kPi;
    out->sigma.dScale *= 100.0 / m.dScale;
    return true;
}

// From sharp to a blur far beyond what edge profiles measure, on rendered frames with noise: the
// report stays within a few of its stated deviations, and within bounds far above them.
TEST(PixelFit, ReportsOverASweepOfBlursStayWithinBounds) {
    for (double blur : {0.0, 0.5, 1.0, 2.0, 3.0, 4.5, 6.0}) {
        SCOPED_TRACE(testing::Message() << "blur " << blur);
        const Pair p = MakePair(blur, 2.0);
        const cv::Mat background = scene::RenderBackground(p.look, {p.base, p.target});
        Figures f;
        ASSERT_TRUE(MeasurePair(p, background, 0, &f));
        EXPECT_LT(std::fabs(f.x), 0.05);
        EXPECT_LT(std::fabs(f.y), 0.05);
        EXPECT_LT(std::fabs(f.angleDeg), 0.01);
        EXPECT_LT(std::fabs(f.scalePercent), 0.01);
        EXPECT_LT(std::fabs(f.x), 5.0 * f.sigma.dX);
        EXPECT_LT(std::fabs(f.scalePercent), 5.0 * f.sigma.dScale);
    }
}

// Over frame pairs with new noise in every frame, error over stated deviation has an RMS near 1 for
// every figure of the report (pooled: 4 figures of 40 pairs, which pins the RMS to about 6 %).
TEST(PixelFit, StatedUncertaintyAgreesWithTheSpread) {
    const Pair p = MakePair(1.5, 3.0);
    const cv::Mat background = scene::RenderBackground(p.look, {p.base, p.target});
    const int pairs = 40;
    double squares[4] = {}, pooled = 0.0;
    int count = 0;
    for (int i = 0; i < pairs; ++i) {
        Figures f;
        ASSERT_TRUE(MeasurePair(p, background, i, &f));
        const double z[4] = {f.x / f.sigma.dX, f.y / f.sigma.dY, f.angleDeg / f.sigma.dAngle,
                             f.scalePercent / f.sigma.dScale};
        for (int k = 0; k < 4; ++k) {
            squares[k] += z[k] * z[k];
            pooled += z[k] * z[k];
        }
        ++count;
    }
    const double rms = std::sqrt(pooled / (4 * count));
    EXPECT_GT(rms, 0.8);
    EXPECT_LT(rms, 1.25);
    // Each figure alone over 40 pairs: within a wider band (about 11 % sampling error each).
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        EXPECT_GT(std::sqrt(squares[k] / count), 0.7);
        EXPECT_LT(std::sqrt(squares[k] / count), 1.4);
    }
}

cv::Mat GreyLevels(const scene::Look &look, const scene::Quad &q) {
    const cv::Mat background = scene::RenderBackground(look, {q});
    cv::Mat grey, levels;
    cv::cvtColor(scene::RenderFrame(look, background, q, 0), grey, cv::COLOR_BGR2GRAY);
    grey.convertTo(levels, CV_32F);
    return levels;
}

// Wood behind a sharp card is not the plane the model assumes: the fit hands it to the edge points'
// local model. Behind a blurred card, or with print on a plain card, it measures.
TEST(PixelFit, LeavesTexturedSurroundingsAtSmallBlurToTheEdgePoints) {
    const scene::Quad card = scene::CardCorners(280.0, {322.8, 236.9}, 12.3);
    const struct {
        const char *name;
        int texture;
        bool print;
        double blur;
        PixelFitOutcome outcome;
    } cases[] = {
        {"wood, blur 0.5", scene::kTextureWood, false, 0.5, PixelFitOutcome::kNotPlain},
        {"fabric, sharp", scene::kTextureFabric, false, 0.0, PixelFitOutcome::kNotPlain},
        {"wood, blur 2", scene::kTextureWood, false, 2.0, PixelFitOutcome::kMeasured},
        {"print, blur 0.5", scene::kTexturePlain, true, 0.5, PixelFitOutcome::kMeasured},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        scene::Look look;
        look.texture = c.texture;
        look.print = c.print;
        look.blurSigma = c.blur;
        look.noiseSigma = 1.0;
        look.backgroundLevel = c.texture == scene::kTexturePlain ? 60.0 : 110.0;
        PixelFit fit;
        EXPECT_EQ(FitOutlineToPixels(GreyLevels(look, card), Start(card, 0.4), 1.0, &fit), c.outcome);
    }
    // And a frame without the object fails.
    cv::Mat blank(480, 640, CV_32F, cv::Scalar(90.0f));
    PixelFit fit;
    EXPECT_EQ(FitOutlineToPixels(blank, Start(card, 0.0), 1.0, &fit), PixelFitOutcome::kFailed);
}

}  // namespace
