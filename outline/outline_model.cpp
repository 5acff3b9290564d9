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
const double kInvTwoPi = 0.15915494309189535;

}  // namespace

bool OutlineModel::Prepare() {
    double twiceArea = 0.0;
    for (int k = 0; k < 4; ++k) {
        const PointXY a = Corner(k), b = Corner((k + 1) % 4);
        twiceArea += a.x * b.y - b.x * a.y;
    }
    if (!(std::fabs(twiceArea) > 0.0)) return false;
    // The inside lies to the left of each side's direction when the corners run with positive area.
    const double sign = twiceArea > 0.0 ? 1.0 : -1.0;
    for (int i = 0; i < 4; ++i) {
        Side &s = sides_[i];
        const PointXY a = Corner(i), b = Corner((i + 1) % 4);
        s.ax = a.x;
        s.ay = a.y;
        s.ex = b.x - a.x;
        s.ey = b.y - a.y;
        const double length = std::hypot(s.ex, s.ey);
        if (!(length > 0.0)) return false;
        s.inverseSquare = 1.0 / (length * length);
        // Turning the direction by t turns the normal by t; moving the end by h along the normal turns
        // the direction by sign h / |e| (the normal is sign times the direction turned left).
        s.turn = sign / length;
        s.nx = -sign * s.ey / length;
        s.ny = sign * s.ex / length;
        s.c = -(s.nx * a.x + s.ny * a.y);
        s.table.Build(s.nx, s.ny, Variance());
    }
    inverseScale_ = 1.0 / scale;
    for (int i = 0; i < 3; ++i) contrast_[i] = unknowns[kModelObject + i] - unknowns[kModelBackground + i];
    for (int k = 0; k < 4; ++k) {
        const Side &a = sides_[(k + 3) % 4], &b = sides_[k];
        const double rho = a.nx * b.nx + a.ny * b.ny;
        rho_[k] = std::clamp(rho, -kMaxCorrelation, kMaxCorrelation);
        root_[k] = std::sqrt(1.0 - rho_[k] * rho_[k]);
        // d rho / d turn of side a is cross(n_a, n_b), of side b its negative; nothing once held.
        rhoTurn_[k] = rho == rho_[k] ? a.nx * b.ny - a.ny * b.nx : 0.0;
    }
    return true;
}

bool OutlineModel::Spread(double x, double y, bool turns, Local *l) const {
    bool anyNear = false;
    for (int i = 0; i < 4; ++i) {
        const Side &s = sides_[i];
        l->distance[i] = s.nx * x + s.ny * y + s.c;
        // Beyond the reach outside one side the pixel's blurred footprint misses the object: P is 0.
        if (l->distance[i] <= -s.table.Reach()) {
            l->p = 0.0;
            return false;
        }
        anyNear = anyNear || l->distance[i] < s.table.Reach();
    }
    // Beyond every side's reach inside, the footprint lies in the object: P is 1.
    if (!anyNear) {
        l->p = 1.0;
        return false;
    }

    double outside[4];
    double p = 1.0;
    for (int i = 0; i < 4; ++i) {
        const Side &s = sides_[i];
        l->near[i] = l->distance[i] < s.table.Reach();
        outside[i] = l->slope[i] = l->curvature[i] = 0.0;
        if (!l->near[i]) continue;
        const EdgeSpread e = s.table.At(l->distance[i]);
        outside[i] = 1.0 - e.cover;
        l->slope[i] = e.slope;
        l->curvature[i] = e.curvature;
        p -= outside[i];
    }
    // Each side's share of P's change with its distance: 1, less what the corners at its ends take
    // back where the pixel also lies outside the neighbouring side.
    // And each side's turn moves P through the corners' correlation by the bivariate density.
    for (int i = 0; i < 4; ++i) l->along[i] = 1.0, l->turning[i] = 0.0;
    for (int k = 0; k < 4; ++k) {
        const int a = (k + 3) % 4, b = k;
        // The share outside both is below the smaller share outside one; beyond this it is nothing.
        if (!l->near[a] || !l->near[b] || std::min(outside[a], outside[b]) < kNegligibleShare) continue;
        const double za = sides_[a].table.ScoreAt(l->distance[a]),
                     zb = sides_[b].table.ScoreAt(l->distance[b]);
        const double rho = rho_[k], root = root_[k];
        p += outside[a] * outside[b] + OrthantDependence(za, zb, rho);
        // The gradient of P, which the light's term takes, needs these whether or not the
        // derivatives are asked for.
        l->along[a] -= NormalTail((zb - rho * za) / root);
        l->along[b] -= NormalTail((za - rho * zb) / root);
        if (turns) {
            const double density =
                kInvTwoPi / root * std::exp(-(za * za - 2.0 * rho * za * zb + zb * zb) / (2.0 * root * root));
            l->turning[a] += density * rhoTurn_[k];
            l->turning[b] -= density * rhoTurn_[k];
        }
    }
    l->p = p;
    l->px = l->py = 0.0;
    for (int i = 0; i < 4; ++i) {
        l->px += l->along[i] * l->slope[i] * sides_[i].nx;
        l->py += l->along[i] * l->slope[i] * sides_[i].ny;
    }
    return true;
}

PixelShare OutlineModel::ShareAt(double x, double y) const {
    Local l;
    const bool mixed = Spread(x, y, false, &l);
    return mixed ? PixelShare{l.p, l.px, l.py, true} : PixelShare{l.p, 0.0, 0.0, false};
}

double OutlineModel::LevelAt(double x, double y, const PixelShare &s) const {
    const double *g = &unknowns[kModelBackground];
    const double u = (x - centreX) * inverseScale_, v = (y - centreY) * inverseScale_;
    const double background = g[0] + g[1] * u + g[2] * v;
    const double contrast = contrast_[0] + contrast_[1] * u + contrast_[2] * v;
    if (!s.mixed) return background + contrast * s.share;
    // Blur spreads light that changes across the edge as it spreads the edge: for a linear level L
    // and a Gaussian G of variance s^2, G * (L 1_Q) = L (G * 1_Q) + s^2 grad L . grad (G * 1_Q).
    const double cgx = contrast_[1] * inverseScale_, cgy = contrast_[2] * inverseScale_;
    const double light = cgx * s.gx + cgy * s.gy;
    return background + contrast * s.share + Variance() * light;
}

double OutlineModel::Evaluate(double x, double y, double *share, PixelDerivatives *derivatives) const {
    Local l;
    if (!Spread(x, y, derivatives != nullptr, &l)) return Pure(x, y, l.p, share, derivatives);
    *share = l.p;
    const double level = LevelAt(x, y, PixelShare{l.p, l.px, l.py, true});
    if (derivatives == nullptr) return level;

    const double p = l.p;
    const double u = (x - centreX) * inverseScale_, v = (y - centreY) * inverseScale_;
    const double contrast = contrast_[0] + contrast_[1] * u + contrast_[2] * v;
    const double cgx = contrast_[1] * inverseScale_, cgy = contrast_[2] * inverseScale_;
    const double variance = Variance(), light = cgx * l.px + cgy * l.py;
    double *terms = derivatives->terms;
    unsigned sides = 0;
    double blur = 0.0;
    for (int i = 0; i < 4; ++i) {
        terms[2 * i] = terms[2 * i + 1] = 0.0;
        if (!l.near[i]) continue;
        const Side &s = sides_[i];
        // The share obeys the heat equation: its change with the variance is half its curvature.
        blur += l.along[i] * 0.5 * l.curvature[i];
        const double k = contrast * l.along[i] * l.slope[i], turn = contrast * l.turning[i] * s.turn;
        if (k == 0.0 && turn == 0.0) continue;
        // A move of the start by h along the inward normal moves the side's line at the pixel by
        // (1 - t) h, of the end by t h, t the pixel's place along the side from start to end; the
        // distance falls by as much. It also turns the side, by -turn h for the start and turn h for
        // the end.
        const double t = ((x - s.ax) * s.ex + (y - s.ay) * s.ey) * s.inverseSquare;
        terms[2 * i] = -k * (1.0 - t) - turn;
        terms[2 * i + 1] = -k * t + turn;
        sides |= 1u << i;
    }
    derivatives->sides = sides;
    derivatives->whole = -1;
    terms[kModelBlur] = contrast * blur + light;
    terms[kModelObject] = p;
    terms[kModelObject + 1] = u * p + variance * l.px * inverseScale_;
    terms[kModelObject + 2] = v * p + variance * l.py * inverseScale_;
    terms[kModelBackground] = 1.0 - p;
    terms[kModelBackground + 1] = u * (1.0 - p) - variance * l.px * inverseScale_;
    terms[kModelBackground + 2] = v * (1.0 - p) - variance * l.py * inverseScale_;
    return level;
}

double OutlineModel::Pure(double x, double y, double p, double *share, PixelDerivatives *derivatives) const {
    const double u = (x - centreX) * inverseScale_, v = (y - centreY) * inverseScale_;
    *share = p;
    if (derivatives != nullptr) {
        double *terms = derivatives->terms;
        derivatives->sides = 0;
        derivatives->whole = p > 0.5 ? 1 : 0;
        std::fill(terms, terms + kModelObject, 0.0);
        terms[kModelObject] = p;
        terms[kModelObject + 1] = u * p;
        terms[kModelObject + 2] = v * p;
        terms[kModelBackground] = 1.0 - p;
        terms[kModelBackground + 1] = u * (1.0 - p);
        terms[kModelBackground + 2] = v * (1.0 - p);
    }
    return LevelAt(x, y, PixelShare{p, 0.0, 0.0, false});
}

void OutlineModel::CornerDerivatives(const PixelDerivatives &d, double *row) const {
    std::fill(row, row + kModelBlur, 0.0);
    for (int i = 0; i < 4; ++i)
        for (int e = 0; e < 2; ++e) {
            const int corner = (i + e) % 4;
            row[2 * corner] += d.terms[2 * i + e] * sides_[i].nx;
            row[2 * corner + 1] += d.terms[2 * i + e] * sides_[i].ny;
        }
    for (int i = kModelBlur; i < kModelUnknowns; ++i) row[i] = d.terms[i];
}
