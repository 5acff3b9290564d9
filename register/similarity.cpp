// similarity.cpp - closed-form least-squares similarity (rotation, uniform scale, translation)
// between paired point arrays, and its application to points.
#include <cmath>

#include "register/register.h"

namespace {
// Below this source spread n * sum |q - mean q|^2 the scale cannot be measured and is taken as 1.
const double kMinSourceSpread = 1e-13;
}  // namespace

int32_t CalcMatchParam(int32_t count, const PointXY *dst, const PointXY *src, const PointXY *origin,
                       MatchParam *out) {
    if (count < 2 || dst == nullptr || src == nullptr || origin == nullptr || out == nullptr)
        return REGISTER_BAD_ARGUMENT;
    const double n = count;
    double sumPx = 0.0, sumPy = 0.0;
    for (int32_t i = 0; i < count; ++i) {
        sumPx += dst[i].x;
        sumPy += dst[i].y;
    }
    const double mx = sumPx / n, my = sumPy / n;

    // Source relative to the origin, destination relative to its mean; because the centred
    // destination terms sum to zero, C and S are the correlation sums of the centred sets.
    double C = 0.0, S = 0.0, Su = 0.0, Sv = 0.0, D = 0.0;
    for (int32_t i = 0; i < count; ++i) {
        const double u = src[i].x - origin->x, v = src[i].y - origin->y;
        const double a = dst[i].x - mx, b = dst[i].y - my;
        C += u * a + v * b;
        S += u * b - v * a;
        Su += u;
        Sv += v;
        D += u * u + v * v;
    }
    const double r = std::sqrt(C * C + S * S);
    double c, s;
    if (r > 0.0) {
        c = C / r;
        s = S / r;
    } else {
        // No correlation to measure a rotation from: take none rather than 0/0.
        c = 1.0;
        s = 0.0;
    }
    out->dAngle = std::atan2(s, c);
    const double den = n * D - (Su * Su + Sv * Sv);
    out->dScale = (den < kMinSourceSpread) ? 1.0 : n * r / den;
    const double k = out->dScale / n;
    out->dX = mx - k * (c * Su - s * Sv);
    out->dY = my - k * (s * Su + c * Sv);
    return REGISTER_OK;
}

int32_t ApplyMatchParam(int32_t count, const PointXY *points, const PointXY *origin, const MatchParam *param,
                        PointXY *out) {
    if (count < 2 || points == nullptr || origin == nullptr || param == nullptr || out == nullptr)
        return REGISTER_BAD_ARGUMENT;
    const double c = std::cos(param->dAngle), s = std::sin(param->dAngle);
    for (int32_t i = 0; i < count; ++i) {
        // Read the whole point before writing it: out may be the input array.
        const double dx = points[i].x - origin->x, dy = points[i].y - origin->y;
        out[i].x = param->dX + param->dScale * (dx * c - dy * s);
        out[i].y = param->dY + param->dScale * (dx * s + dy * c);
    }
    return REGISTER_OK;
}
