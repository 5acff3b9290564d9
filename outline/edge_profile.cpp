// edge_profile.cpp - the edge across one profile by least squares on a model of the profile: the
// object's coverage of every sample (the step's distribution function through the pixel's area, the
// slant and the blur, in closed form), a flat (or sloping) object level and a sloping, curving
// background, each blurred with the step; solved by Gauss-Newton for the edge position and the
// levels together.
#include "outline/edge_profile.h"

#include <algorithm>
#include <cmath>

namespace {

// Table spacing in samples: linear interpolation between its points keeps the coverage within 2e-3
// of the closed form (tests/outline/edge_profile_test.cpp). A pixel's half width is a whole number of table
// steps, so that the closed forms' terms at x + 1/2 and x - 1/2 are values at other table points.
const int kPixelSteps = 16;
const double kTableStep = 1.0 / kPixelSteps;
// Basis functions per table entry: object level, background level, slope and curvature.
const int kBasis = 4;
// The table reaches this many blur deviations past the pixel and the slant; beyond, the coverage
// differs from 0 or 1 by less than 1e-5.
const double kTableDeviations = 4.5;
// Below these the blur or the slant counts as none (the closed forms divide by them).
const double kTinyBlur = 1e-6;
const double kTinySlant = 1e-3;
// Gauss-Newton: at most this many steps, each moving the edge at most kMaxStep samples, until a step
// moves it less than kSettled (two in a row on a sharp edge); the edge must end within kMaxDrift
// samples of the start.
const int kMaxIterations = 4;
const double kMaxStep = 0.5;
const double kSettled = 5e-4;
const double kMaxDrift = 1.5;
// With this much blur or slant (samples) the coverage has no corners that could stall a step.
const double kSmoothCorners = 0.1;
const double kInvSqrt2 = 0.7071067811865476;
const double kInvSqrt2Pi = 0.3989422804014327;

// The coverage is the distribution function of the sum of three independent offsets: uniform over
// the pixel (width 1), uniform over the slant (width m) and Gaussian (deviation s). With Phi and phi
// the standard normal's distribution and density:
//   pixel and blur:  P(x) = G(x + 1/2) - G(x - 1/2),  G(t) = t Phi(t/s) + s phi(t/s)  (G' = Phi(t/s))
//   and the slant:   S(x) = (Q(x + m/2) - Q(x - m/2)) / m,  Q(t) = H(t + 1/2) - H(t - 1/2),
//                    H(t) = (t^2 + s^2)/2 Phi(t/s) + s t/2 phi(t/s)  (H' = G).
double Phi(double z) {
    return 0.5 * std::erfc(-z * kInvSqrt2);
}
double Density(double z) {
    return kInvSqrt2Pi * std::exp(-0.5 * z * z);
}

double G(double t, double s) {
    return t * Phi(t / s) + s * Density(t / s);
}
double H(double t, double s) {
    return 0.5 * (t * t + s * s) * Phi(t / s) + 0.5 * s * t * Density(t / s);
}

// The coverage at points -half + (i - 1) kTableStep, i = 0 .. count-1, into cover. Each G or H term
// is evaluated once on the grid and shared by the entries a pixel width apart, which halves the
// error-function and exponential evaluations of building a table.
void Coverages(double half, int count, double s, double m, double *cover) {
    const int pad = kPixelSteps / 2;
    std::vector<double> up(count + 2 * pad), down(count + 2 * pad);
    // Grid point j of up and down lies at -half + (j - 1 - pad) kTableStep.
    for (int j = 0; j < count + 2 * pad; ++j) {
        const double y = -half + (j - 1 - pad) * kTableStep;
        if (m < kTinySlant) {
            up[j] = G(y, s);
        } else {
            up[j] = H(y + 0.5 * m, s);
            down[j] = H(y - 0.5 * m, s);
        }
    }
    for (int i = 0; i < count; ++i) {
        if (m < kTinySlant) {
            cover[i] = up[i + 2 * pad] - up[i];
        } else {
            const double q = (up[i + 2 * pad] - up[i]) - (down[i + 2 * pad] - down[i]);
            cover[i] = std::clamp(q / m, 0.0, 1.0);
        }
    }
}

// Solves the n x n system (n <= kBasis + 1) by Gaussian elimination with partial pivoting; false when
// singular. The size is a template argument: the system is solved for every step of every profile,
// and fixed bounds let the loops unroll.
template <int n>
bool SolveSmall(double a[kBasis + 1][kBasis + 1], double *b) {
    for (int col = 0; col < n; ++col) {
        int pivot = col;
        for (int r = col + 1; r < n; ++r)
            if (std::fabs(a[r][col]) > std::fabs(a[pivot][col])) pivot = r;
        if (!(std::fabs(a[pivot][col]) > 1e-12)) return false;
        if (pivot != col) {
            for (int k = 0; k < n; ++k) std::swap(a[col][k], a[pivot][k]);
            std::swap(b[col], b[pivot]);
        }
        for (int r = col + 1; r < n; ++r) {
            const double f = a[r][col] / a[col][col];
            for (int k = col; k < n; ++k) a[r][k] -= f * a[col][k];
            b[r] -= f * b[col];
        }
    }
    for (int r = n - 1; r >= 0; --r) {
        for (int k = r + 1; k < n; ++k) b[r] -= a[r][k] * b[k];
        b[r] /= a[r][r];
    }
    return true;
}

// Adds one sample's row (n values) with its residual to the upper triangle of the normal equations.
template <int n>
inline void AccumulateNormal(const double *row, double residual, double normal[kBasis + 1][kBasis + 1],
                             double *rhs) {
    for (int r = 0; r < n; ++r) {
        rhs[r] += row[r] * residual;
        for (int c = r; c < n; ++c) normal[r][c] += row[r] * row[c];
    }
}

// Mirrors the upper triangle and solves the normal equations in place (rhs becomes the solution).
template <int n>
bool SolveNormal(double normal[kBasis + 1][kBasis + 1], double *rhs) {
    for (int r = 1; r < n; ++r)
        for (int c = 0; c < r; ++c) normal[r][c] = normal[c][r];
    return SolveSmall<n>(normal, rhs);
}

// The model's basis functions basis[0 .. used-1] and their slopes at x from the table (kBasis values
// per entry); only the functions a fit uses are read, since this runs for every sample of every step
// (their number a template argument for the same reason as SolveSmall's).
template <int used>
inline void BasisAt(const EdgeStepShape &shape, double x, const int *basis, double *value, double *slope) {
    const double u = (x + shape.half) / kTableStep;
    const int last = static_cast<int>(shape.table.size() / kBasis) - 1;
    if (u <= 0.0 || u >= last) {
        // Beyond the table the coverage is 0 or 1 and the background terms are polynomials.
        const double s = u <= 0.0 ? 0.0 : 1.0, b2 = shape.blur * shape.blur;
        for (int k = 0; k < used; ++k) {
            switch (basis[k]) {
                case 0:
                    value[k] = s;
                    slope[k] = 0.0;
                    break;
                case 1:
                    value[k] = 1.0 - s;
                    slope[k] = 0.0;
                    break;
                case 2:
                    value[k] = x * (1.0 - s);
                    slope[k] = 1.0 - s;
                    break;
                case 3:
                    value[k] = (x * x + b2) * (1.0 - s);
                    slope[k] = 2.0 * x * (1.0 - s);
                    break;
                default:
                    value[k] = x * s;
                    slope[k] = s;
                    break;
            }
        }
        return;
    }
    const int i = std::clamp(static_cast<int>(std::floor(u)), 0, last - 1);
    const double f = u - i;
    const double *lo = &shape.table[kBasis * i], *hi = lo + kBasis;
    // On a table point the slope is the mean of the two segments' slopes: where the coverage has a
    // corner (a sharp edge's pixel boundary) a one-sided slope of zero would stall the fit there.
    const bool onPoint = f == 0.0 && i > 0;
    for (int k = 0; k < used; ++k) {
        const int b = basis[k];
        value[k] = lo[b] + f * (hi[b] - lo[b]);
        slope[k] = (onPoint ? 0.5 * (hi[b] - lo[b - kBasis]) : hi[b] - lo[b]) / kTableStep;
    }
}

}  // namespace

void BuildEdgeStepShape(double blur, double slant, EdgeStepShape *shape) {
    const double s = std::max(blur, kTinyBlur), m = std::fabs(slant);
    shape->blur = std::max(blur, 0.0);
    shape->slant = m;
    const int steps =
        static_cast<int>(std::ceil((0.5 + 0.5 * m + kTableDeviations * shape->blur) / kTableStep)) + 2;
    shape->half = steps * kTableStep;
    const int entries = 2 * steps + 1;
    std::vector<double> cover(entries + 2);
    Coverages(shape->half, entries + 2, s, m, cover.data());
    // The blur acts on the background times the uncovered share, not on the background alone: for a
    // background b0 + b1 y + b2 y^2 the blurred product is, with S the blurred coverage and s the
    // blur (Gaussian moments: s g(s) = -s^2 g'(s)),
    //   b0 (1 - S) + b1 (x (1 - S) - s^2 S') + b2 ((x^2 + s^2)(1 - S) - 2 x s^2 S' - s^4 S'').
    const double v = shape->blur * shape->blur;
    shape->table.resize(kBasis * entries);
    for (int i = 0; i < entries; ++i) {
        const double x = -shape->half + i * kTableStep;
        const double c = cover[i + 1];
        const double d1 = (cover[i + 2] - cover[i]) / (2.0 * kTableStep);
        const double d2 = (cover[i + 2] - 2.0 * c + cover[i]) / (kTableStep * kTableStep);
        double *entry = &shape->table[kBasis * i];
        entry[0] = c;
        entry[1] = 1.0 - c;
        entry[2] = x * (1.0 - c) - v * d1;
        entry[3] = (x * x + v) * (1.0 - c) - 2.0 * x * v * d1 - v * v * d2;
    }
}

double EdgeStepCoverage(const EdgeStepShape &shape, double x) {
    const int coverage = 0;
    double value = 0.0, slope = 0.0;
    BasisAt<1>(shape, x, &coverage, &value, &slope);
    return value;
}

namespace {

// The fit with linear basis functions in use (their indices in basis[]), the edge position the one
// unknown beyond them.
template <int linear>
bool FitEdgeProfileWith(const EdgeStepShape &shape, const int *basis, const double *levels, int count,
                        double start, double *edge, double *rss) {
    const int unknowns = linear + 1;
    if (count < unknowns + 2) return false;
    double coef[kBasis] = {};  // of the basis functions in use, in order
    double e = start;

    // Model of sample j, d = j - e:  f = a P0(d) + b0 P1(d) + b1 P2(d) + b2 P3(d), the basis of the
    // table. The first pass solves the levels alone at the start; then the edge moves with them.
    auto model = [&](double d, double *row, double *slopeTerm) {
        double slope[kBasis];
        BasisAt<linear>(shape, d, basis, row, slope);
        double f = 0.0, df = 0.0;
        for (int k = 0; k < linear; ++k) {
            f += coef[k] * row[k];
            df += coef[k] * slope[k];
        }
        *slopeTerm = -df;  // the model's change with the edge position
        return f;
    };
    bool small = false;
    for (int iteration = 0; iteration <= kMaxIterations; ++iteration) {
        const bool levelsOnly = iteration == 0;
        double normal[kBasis + 1][kBasis + 1] = {}, rhs[kBasis + 1] = {};
        if (levelsOnly) {
            // The first pass fits the levels themselves at the start.
            for (int j = 0; j < count; ++j) {
                double row[kBasis + 1], slope[kBasis];
                BasisAt<linear>(shape, j - e, basis, row, slope);
                AccumulateNormal<linear>(row, levels[j], normal, rhs);
            }
            if (!SolveNormal<linear>(normal, rhs)) return false;
            for (int k = 0; k < linear; ++k) coef[k] = rhs[k];
            continue;
        }
        // Later passes fit the change of all unknowns.
        for (int j = 0; j < count; ++j) {
            double row[kBasis + 1];
            const double f = model(j - e, row, &row[linear]);
            AccumulateNormal<unknowns>(row, levels[j] - f, normal, rhs);
        }
        if (!SolveNormal<unknowns>(normal, rhs)) return false;
        for (int k = 0; k < linear; ++k) coef[k] += rhs[k];
        const double step = std::clamp(rhs[linear], -kMaxStep, kMaxStep);
        e += step;
        if (!(std::fabs(e - start) <= kMaxDrift)) return false;
        // A sharp edge's coverage has corners where the edge meets a pixel boundary; approaching one
        // the steps shrink as if settled, but past it the next sample takes part. Two small steps
        // in a row settle the fit.
        if (std::fabs(step) < kSettled) {
            if (small || shape.blur + shape.slant >= kSmoothCorners) break;
            small = true;
        } else {
            small = false;
        }
    }
    if (!std::isfinite(e)) return false;
    *edge = e;
    if (rss == nullptr) return true;
    double squares = 0.0;
    for (int j = 0; j < count; ++j) {
        double row[kBasis + 1], slopeTerm = 0.0;
        const double r = levels[j] - model(j - e, row, &slopeTerm);
        squares += r * r;
    }
    if (!std::isfinite(squares)) return false;
    *rss = squares;
    return true;
}

}  // namespace

bool FitEdgeProfile(const EdgeStepShape &shape, const double *levels, int count, int backgroundDegree,
                    double start, double *edge, double *rss) {
    const int degree = std::clamp(backgroundDegree, 0, 2);
    // The basis functions in use: object level, background level, slope and curvature up to the
    // degree.
    int basis[kBasis], linear = 0;
    basis[linear++] = 0;
    for (int k = 0; k <= degree; ++k) basis[linear++] = 1 + k;
    switch (linear) {
        case 2:
            return FitEdgeProfileWith<2>(shape, basis, levels, count, start, edge, rss);
        case 3:
            return FitEdgeProfileWith<3>(shape, basis, levels, count, start, edge, rss);
        default:
            return FitEdgeProfileWith<4>(shape, basis, levels, count, start, edge, rss);
    }
}
