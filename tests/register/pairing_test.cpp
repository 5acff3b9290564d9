// fine_pairing_test.cpp - the symmetric pairing rule (of the pairings whose sides keep their shares
// of the perimeter within 2 %, the smallest turn) on constructed outlines, and the residual of a
// similarity.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "outline/outline.h"
#include "register/register.h"

namespace {

constexpr double kPi = 3.141592653589793;

// An outline as the detector lists it: side i runs from corner i to corner i + 1.
std::vector<LineListEntry> Outline(const std::vector<PointXY> &corners) {
    std::vector<LineListEntry> sides(corners.size());
    for (size_t i = 0; i < corners.size(); ++i) {
        sides[i].tpStart = corners[i];
        sides[i].tpEnd = corners[(i + 1) % corners.size()];
    }
    return sides;
}

// The corners turned by deg about (cx, cy), scaled and moved, then listed from corner `start` on.
std::vector<PointXY> Moved(const std::vector<PointXY> &corners, double deg, double scale, int start) {
    const double t = deg * kPi / 180.0, c = std::cos(t), s = std::sin(t);
    std::vector<PointXY> out;
    for (size_t i = 0; i < corners.size(); ++i) {
        const PointXY &p = corners[(i + start) % corners.size()];
        const double x = p.x - 300.0, y = p.y - 200.0;
        out.push_back({310.0 + scale * (x * c - y * s), 195.0 + scale * (x * s + y * c)});
    }
    return out;
}

// The turn, in degrees, of the match with target corner (i + shift) paired with base corner i.
double TurnOf(const std::vector<PointXY> &base, const std::vector<PointXY> &target, int shift) {
    std::vector<PointXY> paired;
    for (size_t i = 0; i < target.size(); ++i) paired.push_back(target[(i + shift) % target.size()]);
    MatchParam p{0, 0, 0, 1};
    EXPECT_EQ(CalcMatchParam(static_cast<int32_t>(base.size()), paired.data(), base.data(), &base[0], &p), 0);
    return p.dAngle * 180.0 / kPi;
}

const std::vector<PointXY> kCard = {{150, 105}, {450, 105}, {450, 295}, {150, 295}};
const std::vector<PointXY> kSquare = {{200, 100}, {400, 100}, {400, 300}, {200, 300}};
// One longest side only: a trapezoid whose sides all differ.
const std::vector<PointXY> kTrapezoid = {{150, 120}, {460, 120}, {400, 300}, {210, 280}};

TEST(FinePairing, SmallestTurnAmongThePairingsTheSymmetryAllows) {
    struct Case {
        const char *name;
        const std::vector<PointXY> &shape;
        double deg;
        int listedFrom;  // where the target's list begins, in the base's corner numbering
        double expectedTurn;
    };
    const Case cases[] = {
        {"card turned 3, listed from the same long side", kCard, 3.0, 0, 3.0},
        {"card turned 3, listed from the other long side", kCard, 3.0, 2, 3.0},
        {"card turned -177, listed from the other long side", kCard, -177.0, 2, 3.0},
        {"card turned 100 is reported as -80", kCard, 100.0, 0, -80.0},
        {"square turned 93", kSquare, 93.0, 1, 3.0},
        {"square turned 93, listed from corner 3", kSquare, 93.0, 3, 3.0},
        {"square turned -46 is reported as 44", kSquare, -46.0, 0, 44.0},
        {"trapezoid turned 170: one pairing only", kTrapezoid, 170.0, 0, 170.0},
        {"trapezoid turned 170, listed from corner 2: still its own corner", kTrapezoid, 170.0, 2, 170.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<PointXY> target = Moved(c.shape, c.deg, 1.1, c.listedFrom);
        const int shift = ChooseSymmetricPairing(Outline(c.shape), Outline(target));
        ASSERT_GE(shift, 0);
        ASSERT_LT(shift, 4);
        EXPECT_NEAR(TurnOf(c.shape, target, shift), c.expectedTurn, 1e-9);
    }
}

// Sides count as equal within 2 % of their share of the perimeter: a card whose long sides differ by
// 1.5 % may be paired either way, one whose long sides differ by 3 % only one way.
TEST(FinePairing, TwoPercentDecidesWhichSidesCountAsEqual) {
    for (double stretch : {0.015, 0.03}) {
        SCOPED_TRACE(stretch);
        // Bottom side longer than the top one by `stretch`, spread over both ends.
        const double extra = 300.0 * stretch / 2.0;
        const std::vector<PointXY> base = {{150, 105}, {450, 105}, {450 + extra, 295}, {150 - extra, 295}};
        // The same outline turned by 180 and 2 degrees, listed as it comes.
        const std::vector<PointXY> target = Moved(base, 182.0, 1.0, 0);
        const int shift = ChooseSymmetricPairing(Outline(base), Outline(target));
        if (stretch < 0.02) {
            EXPECT_EQ(shift, 2);
            EXPECT_NEAR(TurnOf(base, target, shift), 2.0, 0.2);
        } else {
            EXPECT_EQ(shift, 0);
            EXPECT_NEAR(std::fabs(TurnOf(base, target, shift)), 178.0, 1e-9);
        }
    }
}

TEST(FinePairing, ListsThatCannotBePairedKeepTheDetectorsPairing) {
    EXPECT_EQ(ChooseSymmetricPairing(Outline(kCard), Outline({{1, 1}, {5, 1}, {5, 4}})), 0);
    EXPECT_EQ(ChooseSymmetricPairing({}, {}), 0);
    // No shift keeps the shares of a card on a square: the detector's own pairing stands.
    EXPECT_EQ(ChooseSymmetricPairing(Outline(kCard), Outline(Moved(kSquare, 120.0, 1.0, 1))), 0);
    EXPECT_EQ(ChooseSymmetricPairing(Outline({{1, 1}}), Outline({{2, 2}})), 0);
}

TEST(FineResidual, RmsDistanceOfTheCarriedCorners) {
    const std::vector<PointXY> target = {{10, 10}, {20, 10}, {20, 30}, {10, 30}};
    EXPECT_DOUBLE_EQ(SimilarityResidual(4, target.data(), target.data()), 0.0);
    // Every corner off by (3, 4): 5 px.
    std::vector<PointXY> carried;
    for (const PointXY &p : target) carried.push_back({p.x + 3, p.y + 4});
    EXPECT_DOUBLE_EQ(SimilarityResidual(4, carried.data(), target.data()), 5.0);
    // One corner off by 2 of four: sqrt(4 / 4) = 1.
    carried = target;
    carried[2].x += 2;
    EXPECT_DOUBLE_EQ(SimilarityResidual(4, carried.data(), target.data()), 1.0);
    EXPECT_DOUBLE_EQ(SimilarityResidual(0, nullptr, nullptr), 0.0);

    // A least-squares similarity between a square and a slightly sheared copy misses by its residual,
    // which matches the closed form: the shear's antisymmetric part is fitted away, the rest remains.
    const std::vector<PointXY> square = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    std::vector<PointXY> sheared;
    for (const PointXY &p : square) sheared.push_back({p.x + 0.1 * p.y, p.y});
    MatchParam param{0, 0, 0, 1};
    ASSERT_EQ(CalcMatchParam(4, sheared.data(), square.data(), &square[0], &param), 0);
    std::vector<PointXY> moved(4);
    ASSERT_EQ(ApplyMatchParam(4, square.data(), &square[0], &param, moved.data()), 0);
    // Shear x += k y splits into a turn by k/2 (fitted) and a symmetric strain of k/2 (left over):
    // each corner misses by (k/2) * sqrt(2) in the least-squares fit.
    EXPECT_NEAR(SimilarityResidual(4, moved.data(), sheared.data()), 0.05 * std::sqrt(2.0), 1e-3);
}

}  // namespace
