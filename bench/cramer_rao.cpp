// cramer_rao.cpp - Fisher information of a rendered frame by central differences of its noise-free
// picture, its inverse, and the bound carried through the report's similarity.
#include "bench/cramer_rao.h"

#include <cmath>

#include "bench/expected_frame.h"
#include "fitlib/fitlib.h"
#include "register/register.h"

namespace precision {

namespace {
const double kPi = 3.141592653589793;
// Central-difference steps. The picture is piecewise quadratic in a corner (the area of a polygon in
// a pixel), linear in the levels and smooth in the blur and the light, so the steps only need to stay
// clear of rounding: a thousandth of a pixel or grey level changes a level by far more than its
// last bit.
const double kCornerStepPx = 1e-3;
const double kLevelStep = 1e-3;
const double kBlurStepPx = 1e-3;
const double kGradientStep = 1e-4;
const double kGradientAngleStepDeg = 1e-2;
// The report is smooth in the corners; this step keeps its rounding far below its curvature.
const double kReportStepPx = 1e-3;
// Unknowns of a frame after its eight corner coordinates.
enum { kObjectLevel = 8, kBackgroundLevel = 9 };
}  // namespace

bool CramerRaoBound(const PictureModel &model, const std::vector<double> &theta,
                    const std::vector<double> &steps, double noiseVariance, std::vector<double> *covariance) {
    const int n = static_cast<int>(theta.size());
    if (n < 1 || steps.size() != theta.size() || !(noiseVariance > 0.0)) return false;
    std::vector<cv::Mat> derivative(n);
    for (int i = 0; i < n; ++i) {
        std::vector<double> plus = theta, minus = theta;
        plus[i] += steps[i];
        minus[i] -= steps[i];
        // Subtracted first and scaled after: OpenCV's fused a * s - b * s does not cancel exactly
        // where a and b are equal, and would make an unknown that the picture does not show look shown.
        cv::subtract(model(plus), model(minus), derivative[i]);
        derivative[i].convertTo(derivative[i], CV_64F, 1.0 / (2.0 * steps[i]));
    }
    std::vector<double> fisher(n * n);
    for (int i = 0; i < n; ++i)
        for (int j = i; j < n; ++j)
            fisher[i * n + j] = fisher[j * n + i] = derivative[i].dot(derivative[j]) / noiseVariance;
    // The unknowns differ in scale by many orders (a level against a corner), so the information is
    // inverted with unit diagonal and scaled back; the Cholesky factor tells whether it is definite.
    std::vector<double> scale(n), unit(n * n), factor(n * n), inverse(n * n);
    for (int i = 0; i < n; ++i) {
        if (!(fisher[i * n + i] > 0.0)) return false;
        scale[i] = 1.0 / std::sqrt(fisher[i * n + i]);
    }
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) unit[i * n + j] = fisher[i * n + j] * scale[i] * scale[j];
    if (FactorCholesky(n, unit.data(), factor.data()) != FITLIB_OK) return false;
    if (InvertMatrix(n, unit.data(), inverse.data()) != FITLIB_OK) return false;
    covariance->assign(n * n, 0.0);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) (*covariance)[i * n + j] = inverse[i * n + j] * scale[i] * scale[j];
    return true;
}

bool BoundIsExact(const scene::Look &look) {
    return look.texture == 0 && look.clutter == 0 && look.stripes == 0 && !look.print &&
           look.unevenLight == 0.0 && look.jpegQuality == 0 && look.noiseSigma > 0.0;
}

bool CornerBound(const scene::Look &look, const scene::Quad &pose, CornerCovariance *bound) {
    if (!BoundIsExact(look)) return false;
    const bool blurred = look.blurSigma > 0.0, lit = look.gradient != 0.0;
    std::vector<double> theta, steps;
    for (const scene::Vec2 &p : pose) {
        theta.insert(theta.end(), {p.x, p.y});
        steps.insert(steps.end(), {kCornerStepPx, kCornerStepPx});
    }
    theta.insert(theta.end(), {look.objectLevel, look.backgroundLevel});
    steps.insert(steps.end(), {kLevelStep, kLevelStep});
    const int blurIndex = static_cast<int>(theta.size());
    if (blurred) {
        theta.push_back(look.blurSigma);
        steps.push_back(kBlurStepPx);
    }
    const int lightIndex = static_cast<int>(theta.size());
    if (lit) {
        theta.insert(theta.end(), {look.gradient, look.gradientAngleDeg});
        steps.insert(steps.end(), {kGradientStep, kGradientAngleStepDeg});
    }
    // The kernel stays the size the renderer chose at the true blur, so that the picture is smooth
    // in the blur across the step.
    const int kernel = blurred ? RendererBlurKernel(look.blurSigma) : 0;
    const PictureModel model = [&](const std::vector<double> &t) {
        scene::Look l = look;
        scene::Quad q;
        for (int i = 0; i < 4; ++i) q[i] = {t[2 * i], t[2 * i + 1]};
        l.objectLevel = t[kObjectLevel];
        l.backgroundLevel = t[kBackgroundLevel];
        if (blurred) l.blurSigma = t[blurIndex];
        if (lit) {
            l.gradient = t[lightIndex];
            l.gradientAngleDeg = t[lightIndex + 1];
        }
        const cv::Mat background(l.height, l.width, CV_64F, cv::Scalar(l.backgroundLevel));
        return ExpectedLevels(l, background, q, kernel);
    };
    std::vector<double> all;
    if (!CramerRaoBound(model, theta, steps, GreyNoiseVariance(look), &all)) return false;
    const size_t n = theta.size();
    for (size_t i = 0; i < 8; ++i)
        for (size_t j = 0; j < 8; ++j) (*bound)[i * 8 + j] = all[i * n + j];
    return true;
}

ReportFigures ReportOf(const scene::Quad &base, const scene::Quad &target) {
    PointXY b[4], t[4];
    for (int i = 0; i < 4; ++i) {
        b[i] = {base[i].x, base[i].y};
        t[i] = {target[i].x, target[i].y};
    }
    const PointXY origin = b[0];
    MatchParam p{0.0, 0.0, 0.0, 1.0};
    CalcMatchParam(4, t, b, &origin, &p);
    return {p.dX, p.dY, p.dAngle * 180.0 / kPi, p.dScale};
}

std::array<double, 64> ReportJacobian(const scene::Quad &base, const scene::Quad &target) {
    std::array<double, 64> g{};
    for (int k = 0; k < 16; ++k) {
        scene::Quad bp = base, bm = base, tp = target, tm = target;
        scene::Quad &plus = k < 8 ? bp : tp, &minus = k < 8 ? bm : tm;
        const int corner = (k % 8) / 2;
        double &up = k % 2 == 0 ? plus[corner].x : plus[corner].y;
        double &down = k % 2 == 0 ? minus[corner].x : minus[corner].y;
        up += kReportStepPx;
        down -= kReportStepPx;
        const ReportFigures a = ReportOf(bp, tp), b = ReportOf(bm, tm);
        for (int r = 0; r < 4; ++r) g[r * 16 + k] = (a[r] - b[r]) / (2.0 * kReportStepPx);
    }
    return g;
}

ReportCovariance ReportBound(const scene::Quad &base, const scene::Quad &target,
                             const CornerCovariance &baseCov, const CornerCovariance &targetCov) {
    const std::array<double, 64> g = ReportJacobian(base, target);
    // The two frames are independent: the corners' covariance is block diagonal.
    auto corner = [&](int a, int b) {
        if (a < 8 && b < 8) return baseCov[a * 8 + b];
        if (a >= 8 && b >= 8) return targetCov[(a - 8) * 8 + (b - 8)];
        return 0.0;
    };
    ReportCovariance out{};
    for (int r = 0; r < 4; ++r)
        for (int s = 0; s < 4; ++s) {
            double sum = 0.0;
            for (int a = 0; a < 16; ++a)
                for (int b = 0; b < 16; ++b) sum += g[r * 16 + a] * corner(a, b) * g[s * 16 + b];
            out[r * 4 + s] = sum;
        }
    return out;
}

}  // namespace precision
