// outline_model.cpp - one pixel of the blurred outline. Its share P of the quadrilateral is 1 less
// the shares outside each side (edge_spread.h) plus, near each corner, the share outside both of its
// sides (corner_spread.h), which the sides' shares count twice; exact along the sides and, through
// the sides' normal scores, at right-angled corners. The derivatives follow from the same terms:
// near a corner each side's share of P's change is reduced by the normal tail of the score across.
#include "outline/outline_model.h"

#include <algorithm>
#include <cmath>

#include "outline/corner_spread.h"

namespace {

// Shares below this count as none (a millionth of a millionth of the contrast).
const double kNegligibleShare = 1e-12;

}  // namespace

bool OutlineModel::Prepare() {
    double twiceArea = 0.0;
    for (int k = 0; k < 4; ++k) {
        const PointXY a = Corner(k), b = Corner((k + 1) % 4);
        twiceArea += a.x * b.y - b.x * a.y;
    }
    if (!(std::fabs(twiceArea) > 0.0)) return false;
    sign_ = twiceArea > 0.0 ? 1.0 : -1.0;
    for (int i = 0; i < 4; ++i) {
        Side &s = sides_[i];
        const PointXY a = Corner(i), b = Corner((i + 1) % 4);
        s.ax = a.x;
        s.ay = a.y;
        s.ex = b.x - a.x;
        s.ey = b.y - a.y;
        s.length = std::hypot(s.ex, s.ey);
        if (!(s.length > 0.0)) return false;
        s.nx = -sign_ * s.ey / s.length;
        s.ny = sign_ * s.ex / s.length;
        s.c = -(s.nx * a.x + s.ny * a.y);
        s.table.Build(s.nx, s.ny, Variance());
    }
    for (int k = 0; k < 4; ++k) {
        const Side &a = sides_[(k + 3) % 4], &b = sides_[k];
        rho_[k] = std::clamp(a.nx * b.nx + a.ny * b.ny, -kMaxCorrelation, kMaxCorrelation);
        root_[k] = std::sqrt(1.0 - rho_[k] * rho_[k]);
    }
    return true;
}

double OutlineModel::Evaluate(double x, double y, double *share, double *row, unsigned *corners) const {
    double outside[4], slope[4], curvature[4], score[4], distance[4];
    bool near[4];
    double p = 1.0;
    for (int i = 0; i < 4; ++i) {
        const Side &s = sides_[i];
        distance[i] = s.nx * x + s.ny * y + s.c;
        near[i] = distance[i] < s.table.Reach();
        if (!near[i]) {
            outside[i] = slope[i] = curvature[i] = 0.0;
            score[i] = EdgeSpreadTable::kScoreLimit;
            continue;
        }
        const EdgeSpreadTable::Sample t = s.table.At(distance[i]);
        outside[i] = 1.0 - t.spread.cover;
        slope[i] = t.spread.slope;
        curvature[i] = t.spread.curvature;
        score[i] = t.score;
        p -= outside[i];
    }
    // Each side's share of P's change with its distance: 1, less what the corners at its ends take
    // back where the pixel also lies outside the neighbouring side.
    double along[4] = {1.0, 1.0, 1.0, 1.0};
    for (int k = 0; k < 4; ++k) {
        const int a = (k + 3) % 4, b = k;
        // The share outside both is below the smaller share outside one; beyond this it is nothing.
        if (!near[a] || !near[b] || std::min(outside[a], outside[b]) < kNegligibleShare) continue;
        p += outside[a] * outside[b] + OrthantDependence(score[a], score[b], rho_[k]);
        if (row != nullptr) {
            along[a] -= NormalTail((score[b] - rho_[k] * score[a]) / root_[k]);
            along[b] -= NormalTail((score[a] - rho_[k] * score[b]) / root_[k]);
        }
    }
    const double *o = &unknowns[kModelObject], *g = &unknowns[kModelBackground];
    const double u = (x - centreX) / scale, v = (y - centreY) / scale;
    const double background = g[0] + g[1] * u + g[2] * v;
    const double contrast = (o[0] - g[0]) + (o[1] - g[1]) * u + (o[2] - g[2]) * v;
    const double cgx = (o[1] - g[1]) / scale, cgy = (o[2] - g[2]) / scale;
    double px = 0.0, py = 0.0;  // the gradient of P
    for (int i = 0; i < 4; ++i) {
        px += along[i] * slope[i] * sides_[i].nx;
        py += along[i] * slope[i] * sides_[i].ny;
    }
    // Blur spreads light that changes across the edge as it spreads the edge: for a linear level L
    // and a Gaussian G of variance s^2, G * (L 1_Q) = L (G * 1_Q) + s^2 grad L . grad (G * 1_Q).
    const double variance = Variance(), light = cgx * px + cgy * py;
    const double value = background + contrast * p + variance * light;
    *share = p;
    if (row == nullptr) return value;

    std::fill(row, row + kModelUnknowns, 0.0);
    *corners = 0;
    double blur = 0.0;
    for (int i = 0; i < 4; ++i) {
        if (slope[i] == 0.0 && curvature[i] == 0.0) continue;
        const Side &s = sides_[i];
        // The share obeys the heat equation: its change with the variance is half its curvature.
        blur += along[i] * 0.5 * curvature[i];
        const double k = contrast * along[i] * slope[i];
        if (k == 0.0) continue;
        // distance = sign cross(e, w) / |e| with w the pixel less the side's start corner a and e the
        // side's vector to its end corner b; its derivatives in b, and in a by translation.
        const double wx = x - s.ax, wy = y - s.ay, inv = 1.0 / s.length, d = distance[i] * inv * inv;
        const double bx = sign_ * wy * inv - d * s.ex, by = -sign_ * wx * inv - d * s.ey;
        const int j = (i + 1) % 4;
        row[2 * i] += k * (-bx - s.nx);
        row[2 * i + 1] += k * (-by - s.ny);
        row[2 * j] += k * bx;
        row[2 * j + 1] += k * by;
        *corners |= (1u << i) | (1u << j);
    }
    row[kModelBlur] = contrast * blur + light;
    row[kModelObject] = p;
    row[kModelObject + 1] = u * p + variance * px / scale;
    row[kModelObject + 2] = v * p + variance * py / scale;
    row[kModelBackground] = 1.0 - p;
    row[kModelBackground + 1] = u * (1.0 - p) - variance * px / scale;
    row[kModelBackground + 2] = v * (1.0 - p) - variance * py / scale;
    return value;
}
