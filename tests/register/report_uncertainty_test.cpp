// report_uncertainty_test.cpp - the report's propagated standard deviations against the spread of the
// same figures over corners drawn at random with the stated covariances (a second method: sampling
// instead of derivatives), and the corner list turned with its covariance.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "register/register.h"

namespace {

LocatedPolygon Outline(const std::vector<PointXY> &corners) {
    LocatedPolygon p;
    const size_t n = corners.size();
    for (size_t i = 0; i < n; ++i) {
        LineListEntry side{};
        side.tpStart = corners[i];
        side.tpEnd = corners[(i + 1) % n];
        p.tvSides.push_back(side);
    }
    return p;
}

// A covariance L L^T with L lower triangular: diagonal entries of diag, the rest of off (random
// signs), so that the coordinates are correlated within an outline.
std::vector<double> Covariance(size_t dim, double diag, double off, std::mt19937 &rng,
                               std::vector<double> *l) {
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    l->assign(dim * dim, 0.0);
    for (size_t r = 0; r < dim; ++r)
        for (size_t c = 0; c <= r; ++c) (*l)[r * dim + c] = r == c ? diag : off * u(rng);
    std::vector<double> cov(dim * dim, 0.0);
    for (size_t r = 0; r < dim; ++r)
        for (size_t c = 0; c < dim; ++c)
            for (size_t k = 0; k < dim; ++k) cov[r * dim + c] += (*l)[r * dim + k] * (*l)[c * dim + k];
    return cov;
}

std::vector<PointXY> Drawn(const std::vector<PointXY> &mean, const std::vector<double> &l,
                           std::mt19937 &rng) {
    const size_t dim = 2 * mean.size();
    std::normal_distribution<double> normal(0.0, 1.0);
    std::vector<double> z(dim);
    for (double &v : z) v = normal(rng);
    std::vector<PointXY> out = mean;
    for (size_t r = 0; r < dim; ++r) {
        double d = 0.0;
        for (size_t k = 0; k < dim; ++k) d += l[r * dim + k] * z[k];
        (r % 2 == 0 ? out[r / 2].x : out[r / 2].y) += d;
    }
    return out;
}

TEST(PropagateReportCovariance, MatchesTheSpreadOfSampledCorners) {
    // A card 256.8 x 162 px, then turned by 20 degrees, scaled by 1.1 and moved; object 85.6 x 54 mm.
    const std::vector<PointXY> base = {{180, 150}, {436.8, 150}, {436.8, 312}, {180, 312}};
    std::vector<PointXY> target;
    const double a = 20.0 * 3.141592653589793 / 180.0, s = 1.1;
    for (const PointXY &p : base)
        target.push_back({330 + s * (std::cos(a) * (p.x - 300) - std::sin(a) * (p.y - 230)),
                          220 + s * (std::sin(a) * (p.x - 300) + std::cos(a) * (p.y - 230))});
    std::mt19937 rng(7);
    std::vector<double> lBase, lTarget;
    LocatedPolygon b = Outline(base), t = Outline(target);
    b.tvCornerCovariance = Covariance(8, 0.05, 0.02, rng, &lBase);
    t.tvCornerCovariance = Covariance(8, 0.08, 0.03, rng, &lTarget);
    ReportSigmas sigmas;
    ASSERT_TRUE(PropagateReportCovariance(b, t, 85.6, 54.0, &sigmas));

    constexpr int kSamples = 40000;
    double sum[6] = {0}, squares[6] = {0};
    for (int i = 0; i < kSamples; ++i) {
        const std::vector<PointXY> bs = Drawn(base, lBase, rng), ts = Drawn(target, lTarget, rng);
        MatchParam param;
        ASSERT_EQ(CalcMatchParam(4, ts.data(), bs.data(), &bs[0], &param), REGISTER_OK);
        ObjectSizeFit fit;
        ASSERT_TRUE(FitObjectSize(Outline(bs), 85.6, 54.0, &fit));
        const double f[6] = {param.dX,
                             param.dY,
                             param.dAngle,
                             param.dScale,
                             (param.dX - bs[0].x) * fit.dMillimetresPerPixel,
                             (param.dY - bs[0].y) * fit.dMillimetresPerPixel};
        for (int k = 0; k < 6; ++k) {
            sum[k] += f[k];
            squares[k] += f[k] * f[k];
        }
    }
    const double predicted[6] = {sigmas.dX,     sigmas.dY,         sigmas.dAngle,
                                 sigmas.dScale, sigmas.dMotionXmm, sigmas.dMotionYmm};
    const char *names[6] = {"X", "Y", "angle", "scale", "dX mm", "dY mm"};
    for (int k = 0; k < 6; ++k) {
        SCOPED_TRACE(names[k]);
        const double mean = sum[k] / kSamples;
        const double spread = std::sqrt(squares[k] / kSamples - mean * mean);
        ASSERT_GT(predicted[k], 0.0);
        // The spread of 40000 draws is itself uncertain by about 0.4 %; the figures are nearly
        // linear at this noise.
        EXPECT_NEAR(spread / predicted[k], 1.0, 0.02);
    }
}

TEST(PropagateReportCovariance, NothingWithoutBothCovariancesOrASize) {
    const std::vector<PointXY> q = {{0, 0}, {100, 0}, {100, 60}, {0, 60}};
    LocatedPolygon b = Outline(q), t = Outline(q);
    ReportSigmas sigmas{};
    b.tvCornerCovariance.assign(64, 0.0);
    for (int i = 0; i < 8; ++i) b.tvCornerCovariance[9 * i] = 0.01;
    EXPECT_FALSE(PropagateReportCovariance(b, t, 0.0, 0.0, &sigmas));
    t.tvCornerCovariance = b.tvCornerCovariance;
    ASSERT_TRUE(PropagateReportCovariance(b, t, 0.0, 0.0, &sigmas));
    EXPECT_GT(sigmas.dX, 0.0);
    EXPECT_EQ(sigmas.dMotionXmm, 0.0);
    EXPECT_EQ(sigmas.dMotionYmm, 0.0);
    t.tvSides.pop_back();
    EXPECT_FALSE(PropagateReportCovariance(b, t, 0.0, 0.0, &sigmas));
}

TEST(TurnedPolygon, CovarianceAndEvidenceFollowTheirCorners) {
    LocatedPolygon p = Outline({{0, 0}, {100, 0}, {100, 60}, {0, 60}});
    p.tvCornerCovariance.assign(64, 0.0);
    for (int i = 0; i < 4; ++i) {
        p.tvEvidence.push_back({10 * (i + 1), 1.0, 0.1 * (i + 1)});
        p.tvCornerCovariance[(2 * i) * 8 + 2 * i] = 1.0 + i;           // var x of corner i
        p.tvCornerCovariance[(2 * i + 1) * 8 + 2 * i + 1] = 10.0 + i;  // var y of corner i
    }
    p.tvCornerCovariance[0 * 8 + 7] = p.tvCornerCovariance[7 * 8 + 0] = 0.5;  // x0 with y3
    for (int shift : {1, 3, -1, 6}) {
        SCOPED_TRACE(shift);
        const LocatedPolygon t = TurnedPolygon(p, shift);
        const int k = ((shift % 4) + 4) % 4;
        for (int i = 0; i < 4; ++i) {
            const int from = (i + k) % 4;
            EXPECT_EQ(t.tvSides[i].tpStart.x, p.tvSides[from].tpStart.x);
            EXPECT_EQ(t.tvSides[i].tpStart.y, p.tvSides[from].tpStart.y);
            EXPECT_EQ(t.tvEvidence[i].iPoints, p.tvEvidence[from].iPoints);
            EXPECT_EQ(t.tvCornerCovariance[(2 * i) * 8 + 2 * i], 1.0 + from);
            EXPECT_EQ(t.tvCornerCovariance[(2 * i + 1) * 8 + 2 * i + 1], 10.0 + from);
        }
        // x of old corner 0 and y of old corner 3 keep their covariance wherever they now stand.
        const int at0 = (4 - k) % 4, at3 = (3 - k + 4) % 4;
        EXPECT_EQ(t.tvCornerCovariance[(2 * at0) * 8 + 2 * at3 + 1], 0.5);
        EXPECT_EQ(t.tvCornerCovariance[(2 * at3 + 1) * 8 + 2 * at0], 0.5);
    }
}

}  // namespace
