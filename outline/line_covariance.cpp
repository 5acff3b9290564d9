// line_covariance.cpp - corner covariance from lines fitted to edge points: each line's offset and
// turn about the centroid of its inliers, with the variances of a least-squares line fit on their
// scatter, carried to the crossings by central differences.
#include "outline/line_covariance.h"

#include <cmath>

namespace {

// Central-difference steps: a ten-thousandth of a pixel along the normal, a ten-millionth of a
// radian of turn; the crossings are smooth in both and far from rounding at these steps.
const double kOffsetStepPx = 1e-4;
const double kTurnStep = 1e-7;

struct Side {
    double nx, ny, c;  // unit normal and offset: nx x + ny y + c = 0
    double px, py;     // the inliers' centroid
    double offsetVariance, turnVariance;
};

// The side's line moved by offset along its normal and turned by turn about the centroid.
LineCoef Moved(const Side &s, double offset, double turn) {
    const double cs = std::cos(turn), sn = std::sin(turn);
    const double nx = cs * s.nx - sn * s.ny, ny = sn * s.nx + cs * s.ny;
    // The centroid lies on the line (within its fit); the moved line passes through it shifted.
    const double foot = s.nx * s.px + s.ny * s.py + s.c;
    const double qx = s.px - foot * s.nx + offset * s.nx, qy = s.py - foot * s.ny + offset * s.ny;
    return {nx, ny, -(nx * qx + ny * qy)};
}

// Corner k where line k - 1 meets line k, by Cramer's rule on the two lines' equations (the lines are
// those of a plausible quadrilateral, far from parallel); false for parallel neighbours.
bool Crossings(const std::array<LineCoef, 4> &lines, double corners[8]) {
    for (int k = 0; k < 4; ++k) {
        const LineCoef &u = lines[(k + 3) % 4], &v = lines[k];
        const double det = u.a * v.b - u.b * v.a;
        if (!(std::fabs(det) > 0.0)) return false;
        corners[2 * k] = (u.b * v.c - v.b * u.c) / det;
        corners[2 * k + 1] = (v.a * u.c - u.a * v.c) / det;
    }
    return true;
}

}  // namespace

bool CornerCovarianceOfLines(const std::array<LineCoef, 4> &lines,
                             const std::array<const std::vector<double> *, 4> &points, double inlierPx,
                             std::vector<double> *covariance) {
    std::array<Side, 4> sides;
    for (int k = 0; k < 4; ++k) {
        const double norm = std::hypot(lines[k].a, lines[k].b);
        if (!(norm > 0.0)) return false;
        Side &s = sides[k];
        s.nx = lines[k].a / norm;
        s.ny = lines[k].b / norm;
        s.c = lines[k].c / norm;
        const std::vector<double> &p = *points[k];
        double sx = 0.0, sy = 0.0, squares = 0.0;
        int n = 0;
        for (size_t i = 0; i + 1 < p.size(); i += 2) {
            const double r = s.nx * p[i] + s.ny * p[i + 1] + s.c;
            if (!(std::fabs(r) <= inlierPx)) continue;
            sx += p[i];
            sy += p[i + 1];
            squares += r * r;
            ++n;
        }
        if (n < 3) return false;
        s.px = sx / n;
        s.py = sy / n;
        double spread = 0.0;  // sum of squared places along the line about the centroid
        for (size_t i = 0; i + 1 < p.size(); i += 2) {
            const double r = s.nx * p[i] + s.ny * p[i + 1] + s.c;
            if (!(std::fabs(r) <= inlierPx)) continue;
            const double t = -s.ny * (p[i] - s.px) + s.nx * (p[i + 1] - s.py);
            spread += t * t;
        }
        if (!(spread > 0.0)) return false;
        const double variance = squares / (n - 2);
        s.offsetVariance = variance / n;
        s.turnVariance = variance / spread;
    }
    // Derivatives of the 8 corner coordinates by each side's offset and turn.
    double g[8][8];
    for (int k = 0; k < 4; ++k)
        for (int which = 0; which < 2; ++which) {
            const double step = which == 0 ? kOffsetStepPx : kTurnStep;
            std::array<LineCoef, 4> up, down;
            for (int i = 0; i < 4; ++i) up[i] = down[i] = Moved(sides[i], 0.0, 0.0);
            up[k] = which == 0 ? Moved(sides[k], step, 0.0) : Moved(sides[k], 0.0, step);
            down[k] = which == 0 ? Moved(sides[k], -step, 0.0) : Moved(sides[k], 0.0, -step);
            double a[8], b[8];
            if (!Crossings(up, a) || !Crossings(down, b)) return false;
            for (int r = 0; r < 8; ++r) g[r][2 * k + which] = (a[r] - b[r]) / (2.0 * step);
        }
    covariance->assign(64, 0.0);
    for (int r = 0; r < 8; ++r)
        for (int q = 0; q < 8; ++q) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k)
                sum += g[r][2 * k] * sides[k].offsetVariance * g[q][2 * k] +
                       g[r][2 * k + 1] * sides[k].turnVariance * g[q][2 * k + 1];
            (*covariance)[8 * r + q] = sum;
        }
    return true;
}
