// match_uncertainty.cpp - how far the report's figures can be trusted: the corners' covariances of
// both frames carried through the least-squares similarity by its derivatives, taken numerically so
// that they follow CalcMatchParam exactly, the origin travelling with the first source point.
#include <algorithm>
#include <cmath>
#include <vector>

#include "register/register.h"

namespace {

constexpr double kPi = 3.141592653589793;
// Central differences move one coordinate by this many pixels either way: far above rounding at
// image coordinates, and the similarity is smooth enough that the truncation is far below it.
const double kStepPx = 1e-3;

// X, Y, angle and scale of the similarity about the first source point.
bool Figures(int32_t count, const PointXY *dst, const PointXY *src, double figures[4]) {
    const PointXY origin = src[0];
    MatchParam p{0.0, 0.0, 0.0, 1.0};
    if (CalcMatchParam(count, dst, src, &origin, &p) != REGISTER_OK) return false;
    figures[0] = p.dX;
    figures[1] = p.dY;
    figures[2] = p.dAngle;
    figures[3] = p.dScale;
    return true;
}

// Adds G C G^T to sum (4 x 4) for the derivatives G of the figures in the coordinates of points
// (dst when of is 0, src when 1), C their covariance.
bool AddPropagated(int32_t count, std::vector<PointXY> *dst, std::vector<PointXY> *src, int of,
                   const double *covariance, double sum[16]) {
    std::vector<PointXY> &points = of == 0 ? *dst : *src;
    const int n = 2 * count;
    std::vector<double> g(4 * static_cast<size_t>(n));
    for (int c = 0; c < n; ++c) {
        double &coordinate = c % 2 == 0 ? points[c / 2].x : points[c / 2].y;
        const double kept = coordinate;
        double up[4], down[4];
        coordinate = kept + kStepPx;
        const bool ok = Figures(count, dst->data(), src->data(), up);
        coordinate = kept - kStepPx;
        const bool okDown = Figures(count, dst->data(), src->data(), down);
        coordinate = kept;
        if (!ok || !okDown) return false;
        for (int f = 0; f < 4; ++f) {
            double change = up[f] - down[f];
            // The angle is wrapped to (-pi, pi]; a step must not jump across the wrap.
            if (f == 2) change -= 2.0 * kPi * std::round(change / (2.0 * kPi));
            g[static_cast<size_t>(f * n + c)] = change / (2.0 * kStepPx);
        }
    }
    for (int f = 0; f < 4; ++f)
        for (int h = 0; h < 4; ++h) {
            double s = 0.0;
            for (int a = 0; a < n; ++a)
                for (int b = 0; b < n; ++b)
                    s += g[static_cast<size_t>(f * n + a)] * covariance[a * n + b] *
                         g[static_cast<size_t>(h * n + b)];
            sum[4 * f + h] += s;
        }
    return true;
}

}  // namespace

int32_t CalcMatchUncertainty(int32_t count, const PointXY *dst, const PointXY *src,
                             const double *dstCovariance, const double *srcCovariance,
                             MatchUncertainty *out) {
    if (count < 2 || dst == nullptr || src == nullptr || dstCovariance == nullptr ||
        srcCovariance == nullptr || out == nullptr)
        return REGISTER_BAD_ARGUMENT;
    std::vector<PointXY> d(dst, dst + count), s(src, src + count);
    double sum[16] = {};
    if (!AddPropagated(count, &d, &s, 0, dstCovariance, sum) ||
        !AddPropagated(count, &d, &s, 1, srcCovariance, sum))
        return REGISTER_BAD_ARGUMENT;
    out->dX = std::sqrt(std::max(sum[0], 0.0));
    out->dY = std::sqrt(std::max(sum[5], 0.0));
    out->dAngle = std::sqrt(std::max(sum[10], 0.0));
    out->dScale = std::sqrt(std::max(sum[15], 0.0));
    return REGISTER_OK;
}

void ShiftPointCovariance(int32_t count, int32_t shift, const double *in, double *out) {
    const int n = 2 * count;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const int si = (i / 2 + shift) % count * 2 + i % 2, sj = (j / 2 + shift) % count * 2 + j % 2;
            out[i * n + j] = in[si * n + sj];
        }
}
