// match_uncertainty_test.cpp - the report's uncertainty carried from the corners' covariances: against
// the spread of the report over many draws of corners with those covariances (Monte Carlo, a second
// way to the same figures), near the angle's wrap, for arguments it refuses, and the covariance
// turned with a list of corners.
#include <cmath>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "register/register.h"

namespace {

const double kPi = 3.141592653589793;

// A covariance with correlations between all coordinates: A A^T / 8 scaled, A of random entries.
std::vector<double> Covariance(std::mt19937_64 *rng, double sigma) {
    std::normal_distribution<double> n(0.0, 1.0);
    double a[64];
    for (double &v : a) v = n(*rng);
    std::vector<double> c(64, 0.0);
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 8; ++j)
            for (int k = 0; k < 8; ++k) c[8 * i + j] += a[8 * i + k] * a[8 * j + k] * sigma * sigma / 8.0;
    return c;
}

// Lower-triangular L with L L^T = c (8 x 8).
std::vector<double> Cholesky(const std::vector<double> &c) {
    std::vector<double> l(64, 0.0);
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j <= i; ++j) {
            double s = c[8 * i + j];
            for (int k = 0; k < j; ++k) s -= l[8 * i + k] * l[8 * j + k];
            l[8 * i + j] = i == j ? std::sqrt(s) : s / l[8 * j + j];
        }
    return l;
}

std::vector<PointXY> Drawn(const std::vector<PointXY> &mean, const std::vector<double> &l,
                           std::mt19937_64 *rng) {
    std::normal_distribution<double> n(0.0, 1.0);
    double z[8];
    for (double &v : z) v = n(*rng);
    std::vector<PointXY> out = mean;
    for (int i = 0; i < 8; ++i) {
        double s = 0.0;
        for (int k = 0; k <= i; ++k) s += l[8 * i + k] * z[k];
        (i % 2 == 0 ? out[i / 2].x : out[i / 2].y) += s;
    }
    return out;
}

TEST(CalcMatchUncertainty, IsTheSpreadOfTheReportOverDrawnCorners) {
    const std::vector<PointXY> base = {{180, 150}, {460, 170}, {450, 330}, {170, 310}};
    // Target: turned by 4 degrees and by 178 (across the angle's wrap), moved and grown.
    for (double turnDeg : {4.0, 178.0}) {
        SCOPED_TRACE(turnDeg);
        const double t = turnDeg * kPi / 180.0;
        std::vector<PointXY> target(4);
        for (int i = 0; i < 4; ++i) {
            const double dx = base[i].x - 320, dy = base[i].y - 240;
            target[i] = {331 + 1.03 * (dx * std::cos(t) - dy * std::sin(t)),
                         233 + 1.03 * (dx * std::sin(t) + dy * std::cos(t))};
        }
        std::mt19937_64 rng(11);
        const std::vector<double> cb = Covariance(&rng, 0.02), ct = Covariance(&rng, 0.03);
        MatchUncertainty u{};
        ASSERT_EQ(CalcMatchUncertainty(4, target.data(), base.data(), ct.data(), cb.data(), &u), REGISTER_OK);
        const std::vector<double> lb = Cholesky(cb), lt = Cholesky(ct);
        MatchParam centre{0, 0, 0, 1};
        CalcMatchParam(4, target.data(), base.data(), &base[0], &centre);
        const int draws = 20000;
        double squares[4] = {};
        for (int d = 0; d < draws; ++d) {
            const std::vector<PointXY> b = Drawn(base, lb, &rng), g = Drawn(target, lt, &rng);
            MatchParam m{0, 0, 0, 1};
            CalcMatchParam(4, g.data(), b.data(), &b[0], &m);
            double turn = m.dAngle - centre.dAngle;
            turn -= 2.0 * kPi * std::round(turn / (2.0 * kPi));
            const double e[4] = {m.dX - centre.dX, m.dY - centre.dY, turn, m.dScale - centre.dScale};
            for (int k = 0; k < 4; ++k) squares[k] += e[k] * e[k];
        }
        // 20000 draws pin a deviation to about half a per cent; the figures are nearly linear in the
        // corners at these spreads.
        const double stated[4] = {u.dX, u.dY, u.dAngle, u.dScale};
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(std::sqrt(squares[k] / draws), stated[k], 0.02 * stated[k]) << k;
    }
}

TEST(CalcMatchUncertainty, RefusesBadArguments) {
    const std::vector<PointXY> p = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    const std::vector<double> c(64, 0.0);
    MatchUncertainty u{7, 7, 7, 7};
    EXPECT_EQ(CalcMatchUncertainty(1, p.data(), p.data(), c.data(), c.data(), &u), REGISTER_BAD_ARGUMENT);
    EXPECT_EQ(CalcMatchUncertainty(4, nullptr, p.data(), c.data(), c.data(), &u), REGISTER_BAD_ARGUMENT);
    EXPECT_EQ(CalcMatchUncertainty(4, p.data(), p.data(), nullptr, c.data(), &u), REGISTER_BAD_ARGUMENT);
    EXPECT_EQ(CalcMatchUncertainty(4, p.data(), p.data(), c.data(), c.data(), nullptr),
              REGISTER_BAD_ARGUMENT);
    EXPECT_EQ(u.dX, 7);
    // Exact corners: no uncertainty at all.
    ASSERT_EQ(CalcMatchUncertainty(4, p.data(), p.data(), c.data(), c.data(), &u), REGISTER_OK);
    EXPECT_EQ(u.dX, 0.0);
    EXPECT_EQ(u.dScale, 0.0);
}

TEST(ShiftPointCovariance, TurnsTheBlocksWithTheList) {
    // Entry (i, j) names its point coordinates: 10 * i + j.
    std::vector<double> in(64), out(64);
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 8; ++j) in[8 * i + j] = 10 * i + j;
    for (int shift = 0; shift < 4; ++shift) {
        ShiftPointCovariance(4, shift, in.data(), out.data());
        for (int i = 0; i < 8; ++i)
            for (int j = 0; j < 8; ++j) {
                const int si = (i / 2 + shift) % 4 * 2 + i % 2, sj = (j / 2 + shift) % 4 * 2 + j % 2;
                EXPECT_EQ(out[8 * i + j], 10 * si + sj);
            }
    }
}

}  // namespace
