// object_size.cpp - the picture's scale in millimetres from an object of known size: the long and
// short sides of the base outline against the object's given width and height, and whether the
// outline's proportions agree with the size given at all.
#include <algorithm>
#include <cmath>

#include "register/register.h"

namespace {

struct SidePairs {
    double longPx, shortPx;  // mean length of the two opposite sides of each pair
};

double Length(const PointXY &a, const PointXY &b) {
    return std::hypot(b.x - a.x, b.y - a.y);
}

SidePairs Pairs(const PointXY corners[4]) {
    const double first = 0.5 * (Length(corners[0], corners[1]) + Length(corners[2], corners[3]));
    const double second = 0.5 * (Length(corners[1], corners[2]) + Length(corners[3], corners[0]));
    return {std::max(first, second), std::min(first, second)};
}

// Millimetres per pixel by least squares over both pairs: W = s Lw and H = s Lh as nearly as one
// factor allows.
double Pitch(const SidePairs &p, double widthMm, double heightMm) {
    return (widthMm * p.longPx + heightMm * p.shortPx) / (p.longPx * p.longPx + p.shortPx * p.shortPx);
}

}  // namespace

bool FitObjectSize(const LocatedPolygon &base, double widthMm, double heightMm, ObjectSizeFit *out) {
    if (base.tvSides.size() != 4 || !(widthMm > 0.0) || !(heightMm > 0.0) || !std::isfinite(widthMm) ||
        !std::isfinite(heightMm))
        return false;
    const double w = std::max(widthMm, heightMm), h = std::min(widthMm, heightMm);
    PointXY corners[4];
    for (int i = 0; i < 4; ++i) corners[i] = base.tvSides[i].tpStart;
    const SidePairs pairs = Pairs(corners);
    if (!(pairs.shortPx > 0.0) || !std::isfinite(pairs.longPx)) return false;

    ObjectSizeFit fit;
    fit.dMillimetresPerPixel = Pitch(pairs, w, h);
    fit.dMeasuredRatio = pairs.longPx / pairs.shortPx;
    fit.dGivenRatio = w / h;
    fit.dRatioSigma = 0.0;
    fit.dPitchSigma = 0.0;
    // Where the corners' covariance is known, the ratio's and the pitch's standard deviations follow
    // from it by first-order propagation, J C J^T, with J by central differences.
    if (base.tvCornerCovariance.size() == 64) {
        const double step = 1e-4;
        double jRatio[8], jPitch[8];
        for (int k = 0; k < 8; ++k) {
            PointXY plus[4], minus[4];
            std::copy(corners, corners + 4, plus);
            std::copy(corners, corners + 4, minus);
            double &pk = (k % 2 == 0) ? plus[k / 2].x : plus[k / 2].y;
            double &mk = (k % 2 == 0) ? minus[k / 2].x : minus[k / 2].y;
            pk += step;
            mk -= step;
            const SidePairs p = Pairs(plus), m = Pairs(minus);
            jRatio[k] = (p.longPx / p.shortPx - m.longPx / m.shortPx) / (2.0 * step);
            jPitch[k] = (Pitch(p, w, h) - Pitch(m, w, h)) / (2.0 * step);
        }
        double varRatio = 0.0, varPitch = 0.0;
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 8; ++c) {
                varRatio += jRatio[r] * base.tvCornerCovariance[8 * r + c] * jRatio[c];
                varPitch += jPitch[r] * base.tvCornerCovariance[8 * r + c] * jPitch[c];
            }
        fit.dRatioSigma = std::sqrt(std::max(varRatio, 0.0));
        fit.dPitchSigma = std::sqrt(std::max(varPitch, 0.0));
    }
    *out = fit;
    return true;
}

bool ObjectSizeAgrees(const ObjectSizeFit &fit) {
    const double difference = std::fabs(fit.dMeasuredRatio - fit.dGivenRatio);
    if (fit.dRatioSigma > 0.0)
        return difference <= std::max(kObjectSizeSigmas * fit.dRatioSigma, kObjectSizeFloor * fit.dGivenRatio);
    return difference <= kObjectSizeTolerance * fit.dGivenRatio;
}
