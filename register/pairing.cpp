// pairing.cpp - which corners of two outlines to pair when the object's symmetry leaves a
// choice, and how far a similarity misses its destination points.
#include <cmath>
#include <vector>

#include "register/register.h"

namespace {

std::vector<double> PerimeterShares(const std::vector<LineListEntry> &sides) {
    std::vector<double> shares;
    double total = 0.0;
    for (const LineListEntry &side : sides) {
        shares.push_back(std::hypot(side.tpEnd.x - side.tpStart.x, side.tpEnd.y - side.tpStart.y));
        total += shares.back();
    }
    for (double &s : shares) s /= total;
    return shares;
}

}  // namespace

int ChooseSymmetricPairing(const std::vector<LineListEntry> &tvBase,
                           const std::vector<LineListEntry> &tvTarget) {
    const size_t n = tvBase.size();
    if (n < 2 || tvTarget.size() != n) return 0;
    const std::vector<double> baseShares = PerimeterShares(tvBase), targetShares = PerimeterShares(tvTarget);
    std::vector<PointXY> base(n), target(n);
    for (size_t i = 0; i < n; ++i) base[i] = tvBase[i].tpStart;
    // When no shift keeps the shares (an outline measured badly in one frame) the detector's own
    // pairing, shift 0, stands.
    int best = 0;
    double bestTurn = INFINITY;
    for (size_t shift = 0; shift < n; ++shift) {
        bool allowed = true;
        for (size_t i = 0; i < n && allowed; ++i) {
            const double b = baseShares[i], t = targetShares[(i + shift) % n];
            allowed = std::fabs(t - b) <= kFinePairingTolerance * b;
        }
        if (!allowed) continue;
        for (size_t i = 0; i < n; ++i) target[i] = tvTarget[(i + shift) % n].tpStart;
        MatchParam param{0.0, 0.0, 0.0, 1.0};
        if (CalcMatchParam(static_cast<int32_t>(n), target.data(), base.data(), &base[0], &param) !=
            REGISTER_OK)
            continue;
        const double turn = std::fabs(param.dAngle);
        // Strictly smaller: between equal turns the detector's own pairing (the lower shift) stays.
        if (turn < bestTurn) {
            bestTurn = turn;
            best = static_cast<int>(shift);
        }
    }
    return best;
}

double SimilarityResidual(int32_t count, const PointXY *carried, const PointXY *target) {
    if (count < 1) return 0.0;
    double squares = 0.0;
    for (int32_t i = 0; i < count; ++i) {
        const double dx = carried[i].x - target[i].x, dy = carried[i].y - target[i].y;
        squares += dx * dx + dy * dy;
    }
    return std::sqrt(squares / count);
}
