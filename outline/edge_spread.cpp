// edge_spread.cpp - the blurred share of a pixel beside a straight side in closed form: the pixel
// square's offset along the side's normal is the sum of two uniform offsets (widths |nx| and |ny|),
// the blur adds a Gaussian one, and the share is the distribution function of the sum; and its table
// per side, cubic Hermite between grid points that carry the values and their slopes.
#include "outline/edge_spread.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

const double kInvSqrt2 = 0.7071067811865476;
const double kInvSqrt2Pi = 0.3989422804014327;
const double kSqrt2Pi = 2.5066282746310002;
// Below this deviation the blur counts as none: the closed forms divide by it.
const double kTinyDeviation = 1e-9;
// The narrower of the pixel's two widths along the normal is held at least this wide, since the
// closed form divides by it; a width this small changes the share by less than 1e-7.
const double kMinWidth = 1e-3;
// The table reaches this many deviations past the pixel's reach; Phi(-7) is below 1.3e-12, a
// thousandth of a millionth of a grey level at full contrast.
const double kTailDeviations = 7.0;
// A table is built anew only when the pixel's wider width along the normal or the blur's deviation
// have changed by this much (pixels) since it was built.
const double kReuseTolerance = 1e-7;
// Grid points per deviation of the blur, but never closer than kFinestStep: without blur the share
// is piecewise quadratic and its kinks are rounded only over one step.
const double kNodesPerDeviation = 6.0;
const double kFinestStep = 1.0 / 256.0;

double Phi(double z) {
    return 0.5 * std::erfc(-z * kInvSqrt2);
}

// The three antiderivatives of the blur's distribution at offset t, deviation s:
// Phi(t/s), G(t) = t Phi(t/s) + s phi(t/s) with G' = Phi(t/s), and
// H(t) = (t^2 + s^2)/2 Phi(t/s) + s t/2 phi(t/s) with H' = G. Without blur they are the step, the
// ramp max(t, 0) and the parabola max(t, 0)^2 / 2.
struct Antiderivatives {
    double density, phi, g, h;
};

Antiderivatives AntiderivativesAt(double t, double s) {
    if (s < kTinyDeviation) {
        const double r = std::max(t, 0.0);
        return {0.0, t > 0.0 ? 1.0 : (t < 0.0 ? 0.0 : 0.5), r, 0.5 * r * r};
    }
    const double z = t / s, cdf = Phi(z), pdf = kInvSqrt2Pi * std::exp(-0.5 * z * z);
    return {pdf / s, cdf, t * cdf + s * pdf, 0.5 * (t * t + s * s) * cdf + 0.5 * s * t * pdf};
}

// The share and its first three derivatives in the distance.
struct Spread {
    double cover, slope, curvature, third;
};

// The share on the outer side of the side (distance at most 0), where every term is small and the
// differences keep their precision.
Spread OuterSpread(double distance, double a, double b, double s) {
    const double half = 0.5 * a, slant = 0.5 * b;
    const double offsets[4] = {half + slant, half - slant, -half + slant, -half - slant};
    const double signs[4] = {1.0, -1.0, -1.0, 1.0};
    Spread e{0.0, 0.0, 0.0, 0.0};
    for (int i = 0; i < 4; ++i) {
        const Antiderivatives t = AntiderivativesAt(distance + offsets[i], s);
        e.cover += signs[i] * t.h;
        e.slope += signs[i] * t.g;
        e.curvature += signs[i] * t.phi;
        e.third += signs[i] * t.density;
    }
    const double area = a * b;
    return {e.cover / area, e.slope / area, e.curvature / area, e.third / area};
}

// The pixel's two widths along the normal, the wider first, the narrower held at kMinWidth.
void Widths(double nx, double ny, double *a, double *b) {
    *a = std::max(std::fabs(nx), std::fabs(ny));
    *b = std::max(std::min(std::fabs(nx), std::fabs(ny)), kMinWidth);
}

}  // namespace

EdgeSpread EdgeSpreadAt(double distance, double nx, double ny, double variance) {
    double a = 0.0, b = 0.0;
    Widths(nx, ny, &a, &b);
    const double s = std::sqrt(std::max(variance, 0.0));
    // The offset's distribution is symmetric: the inner side mirrors the outer one.
    if (distance <= 0.0) {
        const Spread e = OuterSpread(distance, a, b, s);
        return {e.cover, e.slope, e.curvature};
    }
    const Spread mirror = OuterSpread(-distance, a, b, s);
    return {1.0 - mirror.cover, mirror.slope, -mirror.curvature};
}

namespace {

// The quantile to a relative error of about 1e-9, by a rational approximation, for 0 < p < 1.
double RationalQuantile(double p) {
    static const double a[] = {-3.969683028665376e+01, 2.209460984245205e+02,  -2.759285104469687e+02,
                               1.383577518672690e+02,  -3.066479806614716e+01, 2.506628277459239e+00};
    static const double b[] = {-5.447609879822406e+01, 1.615858368580409e+02, -1.556989798598866e+02,
                               6.680131188771972e+01, -1.328068155288572e+01};
    static const double c[] = {-7.784894002430293e-03, -3.223964580411365e-01, -2.400758277161838e+00,
                               -2.549732539343734e+00, 4.374664141464968e+00,  2.938163982698783e+00};
    static const double d[] = {7.784695709041462e-03, 3.224671290700398e-01, 2.445134137142996e+00,
                               3.754408661907416e+00};
    const double low = 0.02425;
    double x = 0.0;
    if (p < low || p > 1.0 - low) {
        const double q = std::sqrt(-2.0 * std::log(p < low ? p : 1.0 - p));
        x = (((((c[0] * q + c[1]) * q + c[2]) * q + c[3]) * q + c[4]) * q + c[5]) /
            ((((d[0] * q + d[1]) * q + d[2]) * q + d[3]) * q + 1.0);
        if (p > low) x = -x;
    } else {
        const double q = p - 0.5, r = q * q;
        x = (((((a[0] * r + a[1]) * r + a[2]) * r + a[3]) * r + a[4]) * r + a[5]) * q /
            (((((b[0] * r + b[1]) * r + b[2]) * r + b[3]) * r + b[4]) * r + 1.0);
    }
    return x;
}

}  // namespace

double NormalQuantile(double p) {
    if (!(p > 0.0)) return -std::numeric_limits<double>::infinity();
    if (!(p < 1.0)) return std::numeric_limits<double>::infinity();
    // The rational guess polished by Halley's method on the distribution function.
    double x = RationalQuantile(p);
    // Beyond this the density underflows and the guess is all a double can hold.
    const double kPolishLimit = 37.0;
    for (int step = 0; step < 2 && std::fabs(x) < kPolishLimit; ++step) {
        const double e = (x < 0.0 ? Phi(x) - p : (1.0 - p) - Phi(-x));
        const double u = e * kSqrt2Pi * std::exp(0.5 * x * x);
        x -= u / (1.0 + 0.5 * x * u);
    }
    return x;
}

void EdgeSpreadTable::Build(double nx, double ny, double variance) {
    double a = 0.0, b = 0.0;
    Widths(nx, ny, &a, &b);
    const double s = std::sqrt(std::max(variance, 0.0));
    // A table for nearly the same widths and blur serves as it is: the share changes with either by
    // at most about the change itself.
    if (!nodes_.empty() && std::fabs(a - builtWidth_) < kReuseTolerance &&
        std::fabs(s - builtDeviation_) < kReuseTolerance)
        return;
    builtWidth_ = a;
    builtDeviation_ = s;
    reach_ = 0.5 * (a + b) + kTailDeviations * s;
    const int half = static_cast<int>(std::ceil(reach_ / std::max(s / kNodesPerDeviation, kFinestStep)));
    step_ = reach_ / half;
    inverseStep_ = half / reach_;
    last_ = 2 * half;
    nodes_.assign(static_cast<size_t>(kFields * (2 * half + 1)), 0.0);
    // Grid point j lies at -reach + j step; the outer half is computed, the inner half mirrors it.
    for (int j = 0; j <= half; ++j) {
        const Spread e = OuterSpread(-reach_ + j * step_, a, b, s);
        // The score only shapes the corners' dependence term, which a relative error of 1e-9 leaves
        // as it is: the rational guess serves, without the quantile's polish.
        double score = -kScoreLimit, scoreSlope = 0.0;
        const double z = e.cover > 0.0 ? RationalQuantile(e.cover) : -INFINITY;
        if (z > -kScoreLimit) {
            score = std::min(z, 0.0);
            scoreSlope = e.slope / (kInvSqrt2Pi * std::exp(-0.5 * score * score));
        }
        double *outer = &nodes_[static_cast<size_t>(kFields * j)];
        double *inner = &nodes_[static_cast<size_t>(kFields * (2 * half - j))];
        const double values[kFields] = {e.cover, e.slope, e.curvature, e.third, score, scoreSlope};
        std::copy(values, values + kFields, outer);
        if (j == half) {
            // The middle point is its own mirror: the share is exactly one half there.
            outer[0] = 0.5;
            outer[2] = 0.0;
            outer[4] = 0.0;
            continue;
        }
        // The mirror: the share's odd derivatives stay, the even ones and the score change sign.
        const double mirrored[kFields] = {1.0 - e.cover, e.slope, -e.curvature, e.third, -score, scoreSlope};
        std::copy(mirrored, mirrored + kFields, inner);
    }
}
