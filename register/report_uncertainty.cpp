// report_uncertainty.cpp - how sure a report is: the corners' covariances of both outlines carried
// through the similarity estimate and the picture's scale, and the corner list turned with its
// covariance so that the target's covariance follows the pairing of its corners.
#include <cmath>

#include "register/register.h"

namespace {

constexpr double kPi = 3.141592653589793;

// Step of the central differences, pixels: far below any corner's noise, far above the rounding of
// coordinates of a few thousand pixels.
constexpr double kDifferenceStepPx = 1e-4;

// The figures whose uncertainty is propagated, in ReportSigmas' order.
constexpr int kFigures = 6;

bool Figures(const std::vector<PointXY> &base, const std::vector<PointXY> &target, double widthMm,
             double heightMm, double figures[kFigures]) {
    const int32_t n = static_cast<int32_t>(base.size());
    MatchParam param{0.0, 0.0, 0.0, 1.0};
    const PointXY origin = base[0];
    if (CalcMatchParam(n, target.data(), base.data(), &origin, &param) != REGISTER_OK) return false;
    figures[0] = param.dX;
    figures[1] = param.dY;
    figures[2] = param.dAngle;
    figures[3] = param.dScale;
    figures[4] = figures[5] = 0.0;
    if (widthMm > 0.0 && heightMm > 0.0) {
        LocatedPolygon outline;
        for (const PointXY &p : base) {
            LineListEntry side{};
            side.tpStart = p;
            outline.tvSides.push_back(side);
        }
        ObjectSizeFit fit;
        if (!FitObjectSize(outline, widthMm, heightMm, &fit)) return false;
        figures[4] = (param.dX - origin.x) * fit.dMillimetresPerPixel;
        figures[5] = (param.dY - origin.y) * fit.dMillimetresPerPixel;
    }
    for (int k = 0; k < kFigures; ++k)
        if (!std::isfinite(figures[k])) return false;
    return true;
}

}  // namespace

LocatedPolygon TurnedPolygon(const LocatedPolygon &polygon, int shift) {
    const size_t n = polygon.tvSides.size();
    if (n == 0) return polygon;
    const size_t k =
        static_cast<size_t>(((shift % static_cast<int>(n)) + static_cast<int>(n)) % static_cast<int>(n));
    LocatedPolygon turned;
    for (size_t i = 0; i < n; ++i) turned.tvSides.push_back(polygon.tvSides[(i + k) % n]);
    if (polygon.tvEvidence.size() == n)
        for (size_t i = 0; i < n; ++i) turned.tvEvidence.push_back(polygon.tvEvidence[(i + k) % n]);
    const size_t dim = 2 * n;
    if (polygon.tvCornerCovariance.size() == dim * dim) {
        turned.tvCornerCovariance.resize(dim * dim);
        for (size_t r = 0; r < dim; ++r)
            for (size_t c = 0; c < dim; ++c) {
                const size_t fr = 2 * ((r / 2 + k) % n) + r % 2, fc = 2 * ((c / 2 + k) % n) + c % 2;
                turned.tvCornerCovariance[r * dim + c] = polygon.tvCornerCovariance[fr * dim + fc];
            }
    }
    return turned;
}

bool PropagateReportCovariance(const LocatedPolygon &base, const LocatedPolygon &target, double widthMm,
                               double heightMm, ReportSigmas *out) {
    const size_t n = base.tvSides.size();
    const size_t dim = 2 * n;
    if (n < 2 || target.tvSides.size() != n || base.tvCornerCovariance.size() != dim * dim ||
        target.tvCornerCovariance.size() != dim * dim)
        return false;
    std::vector<PointXY> b(n), t(n);
    for (size_t i = 0; i < n; ++i) {
        b[i] = base.tvSides[i].tpStart;
        t[i] = target.tvSides[i].tpStart;
    }
    double centre[kFigures];
    if (!Figures(b, t, widthMm, heightMm, centre)) return false;

    // Column j of the Jacobian: coordinates 0..dim-1 are the base's, dim..2 dim-1 the target's.
    std::vector<double> jacobian(kFigures * 2 * dim);
    for (size_t j = 0; j < 2 * dim; ++j) {
        std::vector<PointXY> &points = j < dim ? b : t;
        const size_t corner = (j % dim) / 2;
        double &coordinate = (j % 2 == 0) ? points[corner].x : points[corner].y;
        const double kept = coordinate;
        double plus[kFigures], minus[kFigures];
        coordinate = kept + kDifferenceStepPx;
        const bool plusOk = Figures(b, t, widthMm, heightMm, plus);
        coordinate = kept - kDifferenceStepPx;
        const bool minusOk = Figures(b, t, widthMm, heightMm, minus);
        coordinate = kept;
        if (!plusOk || !minusOk) return false;
        for (int f = 0; f < kFigures; ++f) {
            double difference = plus[f] - minus[f];
            // An angle near a half turn may come back on the other side of it.
            if (f == 2) difference = std::remainder(difference, 2.0 * kPi);
            jacobian[f * 2 * dim + j] = difference / (2.0 * kDifferenceStepPx);
        }
    }
    double variance[kFigures] = {0.0};
    for (int f = 0; f < kFigures; ++f) {
        const double *row = &jacobian[f * 2 * dim];
        for (int half = 0; half < 2; ++half) {
            const std::vector<double> &cov = half == 0 ? base.tvCornerCovariance : target.tvCornerCovariance;
            const double *g = row + half * dim;
            for (size_t r = 0; r < dim; ++r)
                for (size_t c = 0; c < dim; ++c) variance[f] += g[r] * cov[r * dim + c] * g[c];
        }
    }
    double sigma[kFigures];
    for (int f = 0; f < kFigures; ++f) sigma[f] = std::sqrt(std::fmax(variance[f], 0.0));
    *out = ReportSigmas{sigma[0], sigma[1], sigma[2], sigma[3], sigma[4], sigma[5]};
    return true;
}
