// pixel_fit.cpp - the outline fitted to the pixels of a band round it (outline_model.h): Gauss-Newton
// with Levenberg-Marquardt damping, each pass reweighted by Tukey's biweight on a noise scale read
// from the residuals. A first stage on every fourth pixel of the band brings corners, blur and levels
// close, widening the band with the blur as it is measured; a second on every pixel settles them;
// the covariance is the robust sandwich of the final weights.
#include "outline/pixel_fit.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "outline/outline_band.h"
#include "outline/outline_model.h"

namespace {

using Quad = std::array<PointXY, 4>;

constexpr int kBlur = kModelBlur;
constexpr int kObject = kModelObject;
constexpr int kUnknowns = kModelUnknowns;
using Matrix = std::array<double, kUnknowns * kUnknowns>;
using Vector = std::array<double, kUnknowns>;

// A pixel square's own variance along any direction: it widens the band like blur does.
const double kPixelVariance = 1.0 / 12.0;
// The band reaches this many deviations of blur and pixel together past the outline, and a margin:
// a side's information lies within about two deviations, the levels on both sides are fitted from
// what lies beyond, and the outer pixels, far enough out for the model to be exact whatever the
// blur's shape in detail, measure the noise.
const double kBandDeviations = 5.0;
const double kBandMarginPx = 3.0;
// The first stage weighs by Huber's weights from this many noise deviations on; the second by Tukey's
// biweight, which cuts off at kTukeyTuning deviations: nearly every pixel of a plain scene keeps its
// weight, print, texture and flecks beyond it none.
const double kHuberTuning = 2.0;
const double kTukeyTuning = 6.0;
const double kLeastWeightingNoise = 1.0;
const double kLeastCutOffShare = 0.1;
const double kMadToDeviation = 1.482602218505602;
// The noise scale never falls below the rounding of 8-bit grey levels. It is read from pixels whose
// share lies within kPlainShare of 0 or 1, when each side of the outline has kMinPlainPixels of them.
// The surroundings count as plain when, on both sides, those pixels' residuals deviate by no more
// than their neighbours' differences show (white noise deviates as much) but for a misfit below
// kPlainMisfitShare of the contrast (or below the noise, which the estimate of the misfit cannot
// tell from nothing).
const double kMinNoise = 0.25;
const double kPlainShare = 1e-6;
const double kPlainMisfitShare = 0.01;
// At the start, with the blur still a guess, the levels leave misfits of a few per cent of the contrast
// of their own; only a misfit of this share marks the surroundings as textured there.
const double kStartMisfitShare = 0.05;
// Surroundings that are not plain are left to the edge points' local model only up to this blur
// (pixels), the range its profiles measure; beyond it the planes describe even a textured surface
// better than profiles too short for the blur.
const double kEdgePointBlurPx = 1.0;
// Residuals beyond this many median deviations are left out of a robust deviation.
const double kTrimDeviations = 5.0;
const size_t kMinPlainPixels = 50;
// Fewer band pixels than this measure nothing, nor an object that stands out of the background by
// fewer noise deviations than kMinContrastNoise.
const size_t kMinPixels = 200;
const double kMinContrastNoise = 3.0;
// The first stage reads one pixel in kCoarseShare of the band, chosen by a hash of its place so that
// the choice runs in step with no side's direction, until a step moves no corner by
// more than kCoarseSettledPx and the blur's deviation by less than kCoarseSettledBlur of itself.
const uint32_t kCoarseShare = 4;
const double kCoarseSettledPx = 0.002;
const double kCoarseSettledBlur = 0.01;
// The second stage has settled when a step moves no corner by more than this (pixels) and the
// blur's deviation by less than this (pixels).
const double kSettledPx = 1e-4;
const double kSettledBlurPx = 1e-4;
// A second-stage step below this (pixels, and share of the blur) is taken without a pass to judge it.
const double kFinalStepPx = 0.01;
const double kFinalStepShare = 0.01;
// Levenberg-Marquardt: the first damping, its factor on a failed or successful step, its least, and
// the damping at which a stage counts as stuck; steps per stage.
const double kFirstDamping = 1e-3;
const double kDampingFactor = 10.0;
const double kLeastDamping = 1e-7;
const double kMostDamping = 1e6;
const int kMaxSteps = 40;
// Steps of the first stage that judge the blur round surroundings that are not plain.
const int kProbeSteps = 6;
// The band is gathered again round the current corners when one has moved this far since, or when
// the blur asks for a band this much wider or narrower.
const double kRebandPx = 0.5;
const double kRebandRatio = 1.15;

// The noise scale that the robust weights' cut-offs are set on: never below kLeastWeightingNoise,
// so that on a frame without noise the model's own small departures (rounding, a camera's blur not
// quite Gaussian) do not throw pixels out.
double Floored(double noise) {
    return std::max(noise, kLeastWeightingNoise);
}

// Robust weights of residuals on a cut-off c: Huber's (weight 1 within c, c / |r| beyond; a convex
// loss, so that the steps close in from wherever they start) or Tukey's biweight (weight falling to
// 0 at c; print and texture beyond it pull nothing, but it needs a start near the answer).
struct Weighting {
    enum Kind { kHuber, kTukey };
    Weighting(Kind k, double cutOff) : kind(k), c(cutOff), inverse(1.0 / cutOff) {}
    Kind kind;
    double c, inverse;
    double Weight(double r) const {
        const double t = std::fabs(r * inverse);
        if (kind == kHuber) return t <= 1.0 ? 1.0 : 1.0 / t;
        if (!(t < 1.0)) return 0.0;
        const double q = 1.0 - t * t;
        return q * q;
    }
    double Loss(double r) const {
        const double t = std::fabs(r * inverse);
        if (kind == kHuber) return t <= 1.0 ? 0.5 * r * r : c * (std::fabs(r) - 0.5 * c);
        if (!(t < 1.0)) return c * c / 6.0;
        const double q = 1.0 - t * t;
        return c * c / 6.0 * (1.0 - q * q * q);
    }
};

// Sums of w J J^T (upper triangle) and w J r over pixels whose derivatives share one pattern of
// non-zero entries, in the unknowns' ends form (PixelDerivatives: the 8 side ends, then the other 7):
// the ends of one side, of the two sides at one corner, or none; dense and of fixed size, so that the
// loops unroll, and added into the full system once per pass.
template <int n>
struct Block {
    std::array<int, n> index{};
    std::array<double, n * n> normal{};
    std::array<double, n> gradient{};

    void Add(const double *terms, double weight, double residual) {
        double v[n];
        for (int a = 0; a < n; ++a) v[a] = terms[index[a]];
        for (int a = 0; a < n; ++a) {
            const double wa = weight * v[a];
            gradient[a] += wa * residual;
            for (int b = a; b < n; ++b) normal[a * n + b] += wa * v[b];
        }
    }
    // Add for a pixel whose terms outside the block's entries first .. first + count - 1 are all zero:
    // those entries alone change, as they would in Add, and the others would only take zeros.
    void AddRange(const double *terms, double weight, double residual, int first, int count) {
        double v[n];
        for (int a = first; a < first + count; ++a) v[a] = terms[index[a]];
        for (int a = first; a < first + count; ++a) {
            const double wa = weight * v[a];
            gradient[a] += wa * residual;
            for (int b = a; b < first + count; ++b) normal[a * n + b] += wa * v[b];
        }
    }
    void AddInto(Matrix *full, Vector *g) const {
        for (int a = 0; a < n; ++a) {
            (*g)[index[a]] += gradient[a];
            for (int b = a; b < n; ++b) {
                const int i = std::min(index[a], index[b]), j = std::max(index[a], index[b]);
                (*full)[i * kUnknowns + j] += normal[a * n + b];
            }
        }
    }
};

// The blocks of one pass: side i's two ends, the four ends of the sides at corner k, neither, and
// every unknown for anything else.
struct Blocks {
    std::array<Block<9>, 4> side;
    std::array<Block<11>, 4> corner;
    Block<7> levels;
    Block<kUnknowns> all;

    Blocks() {
        for (int k = 0; k < 4; ++k) {
            const int before = (k + 3) % 4;
            side[k].index[0] = 2 * k;
            side[k].index[1] = 2 * k + 1;
            corner[k].index[0] = 2 * before;
            corner[k].index[1] = 2 * before + 1;
            corner[k].index[2] = 2 * k;
            corner[k].index[3] = 2 * k + 1;
            for (int i = 0; i < 7; ++i) side[k].index[2 + i] = corner[k].index[4 + i] = kBlur + i;
        }
        for (int i = 0; i < 7; ++i) levels.index[i] = kBlur + i;
        for (int i = 0; i < kUnknowns; ++i) all.index[i] = i;
    }

    // Which block takes a pixel, by the bits of the sides whose ends it moves with.
    static constexpr int kLevels = 8, kAll = 9;
    static int BlockOf(unsigned sides) {
        static const std::array<int, 16> table = [] {
            std::array<int, 16> t{};
            t.fill(kAll);
            t[0] = kLevels;
            for (int k = 0; k < 4; ++k) {
                t[1u << k] = k;
                t[(1u << (k + 3) % 4) | (1u << k)] = 4 + k;
            }
            return t;
        }();
        return table[sides & 15u];
    }

    void Add(const PixelDerivatives &d, double weight, double residual) {
        // A pixel wholly inside or outside moves only its own plane's three entries.
        if (d.whole >= 0)
            return levels.AddRange(d.terms, weight, residual,
                                   (d.whole == 1 ? kObject : kModelBackground) - kBlur, 3);
        const int b = BlockOf(d.sides);
        if (b < 4) return side[b].Add(d.terms, weight, residual);
        if (b < 8) return corner[b - 4].Add(d.terms, weight, residual);
        if (b == kLevels) return levels.Add(d.terms, weight, residual);
        all.Add(d.terms, weight, residual);
    }

    void AddInto(Matrix *full, Vector *g) const {
        for (const auto &b : side) b.AddInto(full, g);
        for (const auto &b : corner) b.AddInto(full, g);
        levels.AddInto(full, g);
        all.AddInto(full, g);
    }
};

// The normal equations in the ends form carried to the corners' coordinates: a move of corner c
// moves the end of each side that meets there along that side's normal by the move's normal part,
// so J_corners = J_ends T with T the normals, N = T^T N_ends T and g = T^T g_ends.
void EndsToCorners(const OutlineModel &m, const Matrix &endsNormal, const Vector &endsGradient,
                   Matrix *normal, Vector *gradient) {
    std::array<double, kUnknowns * kUnknowns> t{};  // row: end or other unknown; column: unknown
    for (int i = 0; i < 4; ++i)
        for (int e = 0; e < 2; ++e) {
            const int corner = (i + e) % 4;
            const PointXY n = m.Normal(i);
            t[(2 * i + e) * kUnknowns + 2 * corner] = n.x;
            t[(2 * i + e) * kUnknowns + 2 * corner + 1] = n.y;
        }
    for (int i = kBlur; i < kUnknowns; ++i) t[i * kUnknowns + i] = 1.0;
    Matrix half{};
    MultiplyMatrix(kUnknowns, kUnknowns, endsNormal.data(), kUnknowns, kUnknowns, t.data(), half.data());
    MultiplyTransposed(1, kUnknowns, kUnknowns, t.data(), kUnknowns, kUnknowns, half.data(), normal->data());
    MultiplyTransposed(1, kUnknowns, kUnknowns, t.data(), kUnknowns, 1, endsGradient.data(),
                       gradient->data());
}

// One pass over the pixels at the model's unknowns: the weighted normal
// equations in the corners' coordinates, the robust loss, and each pixel's residual and share for the
// noise scale.
struct Pass {
    Matrix normal{};
    Vector gradient{};
    double loss = 0.0;
    std::vector<float> residual, share;
};

// With frozen null the weighting weighs each residual and gives the loss; otherwise
// (*frozen)[n] is pixel n's weight and the loss the weighted sum of squares.
void RunPass(const OutlineModel &m, const std::vector<BandPixel> &band, const Weighting &weighting,
             const std::vector<float> *frozen, Pass *pass) {
    Blocks blocks;
    pass->residual.resize(band.size());
    pass->share.resize(band.size());
    double loss = 0.0;
    PixelDerivatives d;
    for (size_t i = 0; i < band.size(); ++i) {
        const BandPixel &px = band[i];
        double p = 0.0;
        const double r = px.level - m.Evaluate(px.x, px.y, &p, &d);
        pass->residual[i] = static_cast<float>(r);
        pass->share[i] = static_cast<float>(p);
        double w = 0.0;
        if (frozen == nullptr) {
            loss += weighting.Loss(r);
            w = weighting.Weight(r);
        } else {
            w = (*frozen)[i];
            loss += w * r * r;
        }
        if (w > 0.0) blocks.Add(d, w, r);
    }
    pass->loss = loss;
    Matrix normal{};
    Vector gradient{};
    blocks.AddInto(&normal, &gradient);
    for (int a = 0; a < kUnknowns; ++a)
        for (int b = 0; b < a; ++b) normal[a * kUnknowns + b] = normal[b * kUnknowns + a];
    EndsToCorners(m, normal, gradient, &pass->normal, &pass->gradient);
}

// Each pixel's residual at the model's planes from its share as the model's corners and blur give
// it, and the share.
void ResidualsFromShares(const OutlineModel &m, const std::vector<BandPixel> &band,
                         const std::vector<PixelShare> &shares, Pass *pass) {
    pass->residual.resize(band.size());
    pass->share.resize(band.size());
    for (size_t i = 0; i < band.size(); ++i) {
        pass->residual[i] = static_cast<float>(band[i].level - m.LevelAt(band[i].x, band[i].y, shares[i]));
        pass->share[i] = static_cast<float>(shares[i].share);
    }
}

// The pass's robust loss again at another cut-off, from its residuals.
double LossAt(const Pass &pass, const Weighting &weighting) {
    double loss = 0.0;
    for (float r : pass.residual) loss += weighting.Loss(r);
    return loss;
}

// The weights that the weighting gives the pass's residuals.
void Freeze(const Pass &pass, const Weighting &weighting, std::vector<float> *weights) {
    weights->resize(pass.residual.size());
    for (size_t n = 0; n < pass.residual.size(); ++n)
        (*weights)[n] = static_cast<float>(weighting.Weight(pass.residual[n]));
}

// A robust deviation of values about 0, given as their sizes (the n from first on): their RMS once
// those beyond kTrimDeviations median deviations are left out. The median alone would not do: on
// 8-bit grey levels with little noise it follows the rounding's steps, while the mean square takes
// the rounding's variance as it is. The sizes keep the values' own type, so that the selection
// orders them exactly as it would the values by size.
template <typename T>
double TrimmedDeviation(T *first, size_t n) {
    if (n == 0) return 0.0;
    std::nth_element(first, first + n / 2, first + n);
    const double limit =
        kTrimDeviations * std::max(kMadToDeviation * static_cast<double>(first[n / 2]), kMinNoise);
    double squares = 0.0;
    size_t kept = 0;
    for (size_t i = 0; i < n; ++i) {
        const double x = first[i];
        if (x <= limit) {
            squares += x * x;
            ++kept;
        }
    }
    return kept > 0 ? std::sqrt(squares / kept) : 0.0;
}

template <typename T>
double TrimmedDeviation(std::vector<T> *sizes) {
    return TrimmedDeviation(sizes->data(), sizes->size());
}

// Whether a share lies all but at 0 or 1, where the model is exact whatever the blur's shape.
bool PlainShare(double p) {
    return p < kPlainShare || p > 1.0 - kPlainShare;
}

// The noise deviation from the residuals of the pixels where the model is exact whatever the
// camera's blur looks like in detail, those whose share is all but 0 or 1: the robust deviation of
// those inside and of those outside, the smaller of the two (a textured surface on one side does not
// inflate it). Too few such pixels: all of them, split at half share. The pixels are counted first,
// so that only the residuals used are gathered; *sizes holds them, kept from call to call.
double NoiseScale(const Pass &pass, std::array<std::vector<float>, 2> *sizes) {
    const size_t count = pass.residual.size();
    size_t plain[2] = {0, 0};
    for (size_t n = 0; n < count; ++n) {
        const double p = pass.share[n];
        plain[p >= 0.5 ? 0 : 1] += PlainShare(p);
    }
    const bool plainOnly = plain[0] >= kMinPlainPixels && plain[1] >= kMinPlainPixels;
    // Every residual is written at the end of its part, which grows only by those taken, so that
    // the choice costs no branch.
    for (std::vector<float> &part : *sizes)
        if (part.size() < count + 1) part.resize(count + 1);
    float *parts[2] = {(*sizes)[0].data(), (*sizes)[1].data()};
    size_t taken[2] = {0, 0};
    for (size_t n = 0; n < count; ++n) {
        const double p = pass.share[n];
        const int side = p >= 0.5 ? 0 : 1;
        parts[side][taken[side]] = std::fabs(pass.residual[n]);
        taken[side] += !plainOnly || PlainShare(p);
    }
    double scale = INFINITY;
    for (int side = 0; side < 2; ++side)
        if (taken[side] > 0) scale = std::min(scale, TrimmedDeviation(parts[side], taken[side]));
    return std::isfinite(scale) ? std::max(scale, kMinNoise) : kMinNoise;
}

// The surroundings' plainness: for the pixels far inside and far outside, the residuals' robust
// deviation and the deviation that differences between horizontal neighbours give; white noise
// makes them equal, texture and uneven light make the first larger.
struct Plainness {
    double inside, outside, insideHf, outsideHf;
};
Plainness MeasurePlainness(const std::vector<BandPixel> &band, const Pass &pass) {
    std::vector<float> r[2];
    std::vector<double> h[2];
    for (size_t n = 0; n < pass.residual.size(); ++n) {
        const double p = pass.share[n];
        const int part = p > 1.0 - kPlainShare ? 0 : (p < kPlainShare ? 1 : -1);
        if (part < 0) continue;
        r[part].push_back(std::fabs(pass.residual[n]));
        if (n + 1 < pass.residual.size() && band[n + 1].y == band[n].y && band[n + 1].x == band[n].x + 1.0f) {
            const double q = pass.share[n + 1];
            if ((part == 0 && q > 1.0 - kPlainShare) || (part == 1 && q < kPlainShare))
                h[part].push_back(std::fabs((pass.residual[n + 1] - pass.residual[n]) * 0.7071067811865476));
        }
    }
    return {TrimmedDeviation(&r[0]), TrimmedDeviation(&r[1]), TrimmedDeviation(&h[0]),
            TrimmedDeviation(&h[1])};
}

// Tukey's biweight for the second stage: cut off at kTukeyTuning noise deviations, but no nearer
// than kLeastCutOffShare of the contrast, since the model's own small departures from a real picture
// (a blur not quite Gaussian) grow with the contrast and would otherwise throw out the very pixels
// that place the edge, unevenly along it; print and texture depart by far more.
Weighting TukeyFor(const OutlineModel &m, double noise) {
    const double contrast = std::fabs(m.unknowns[kObject] - m.unknowns[kModelBackground]);
    return Weighting(Weighting::kTukey,
                     std::max(kTukeyTuning * Floored(noise), kLeastCutOffShare * contrast));
}

// Whether the object stands out of the background by at least kMinContrastNoise noise deviations
// at the planes' centre; below that the picture shows no outline to fit.
bool Contrasted(const OutlineModel &m, double noise) {
    return std::fabs(m.unknowns[kObject] - m.unknowns[kModelBackground]) >= kMinContrastNoise * noise;
}

// Whether the planes describe the surroundings: on neither side do the far pixels' residuals hold,
// beyond white noise, a misfit of misfitShare of the contrast and of a noise deviation.
bool Plain(const Plainness &q, double contrast, double noise, double misfitShare = kPlainMisfitShare) {
    const double limit = std::max(misfitShare * std::fabs(contrast), noise);
    auto misfit = [](double all, double white) {
        return std::sqrt(std::max(all * all - white * white, 0.0));
    };
    return misfit(q.inside, q.insideHf) < limit && misfit(q.outside, q.outsideHf) < limit;
}

double BandReach(double variance) {
    return kBandDeviations * std::sqrt(std::max(variance, 0.0) + kPixelVariance) + kBandMarginPx;
}

// The object and background planes by linear least squares with the geometry and blur held;
// SolveLinear's status. *shares is left holding each pixel's share, which the planes do not change.
int FitLevels(OutlineModel *m, const std::vector<BandPixel> &band, std::vector<PixelShare> *shares) {
    for (int i = kObject; i < kUnknowns; ++i) m->unknowns[i] = 0.0;
    double normal[36] = {}, rhs[6] = {};
    shares->resize(band.size());
    for (size_t n = 0; n < band.size(); ++n) {
        const BandPixel &px = band[n];
        (*shares)[n] = m->ShareAt(px.x, px.y);
        const double p = (*shares)[n].share;
        const double u = (px.x - m->centreX) / m->scale, v = (px.y - m->centreY) / m->scale;
        const double row[6] = {p, u * p, v * p, 1.0 - p, u * (1.0 - p), v * (1.0 - p)};
        // The normal matrix is symmetric: its upper triangle is summed and mirrored afterwards. A
        // pixel wholly inside or outside has zeros for the other plane, which would add nothing.
        const int from = p == 0.0 ? 3 : 0, to = p == 1.0 ? 3 : 6;
        for (int a = from; a < to; ++a) {
            for (int b = a; b < to; ++b) normal[6 * a + b] += row[a] * row[b];
            rhs[a] += row[a] * px.level;
        }
    }
    for (int a = 0; a < 6; ++a)
        for (int b = 0; b < a; ++b) normal[6 * a + b] = normal[6 * b + a];
    double levels[6];
    const int status = SolveLinear(6, normal, rhs, levels);
    if (status == FITLIB_OK)
        for (int i = 0; i < 6; ++i) m->unknowns[kObject + i] = levels[i];
    return status;
}

// The outcome of a fit that a solver stopped with status.
PixelFitOutcome Failure(int status) {
    return status == FITLIB_NO_MEMORY ? PixelFitOutcome::kNoMemory : PixelFitOutcome::kFailed;
}

// The step (N + damping diag N) step = gradient; SolveLinear's status.
int SolveStep(const Pass &pass, double damping, Vector *step) {
    Matrix damped = pass.normal;
    for (int i = 0; i < kUnknowns; ++i) damped[i * kUnknowns + i] *= 1.0 + damping;
    return SolveLinear(kUnknowns, damped.data(), pass.gradient.data(), step->data());
}

double Distance(PointXY a, PointXY b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

// Whether a step moves no corner by more than settledPx and the blur's deviation by no more than
// settledBlur pixels plus settledShare of itself.
bool Settled(const OutlineModel &m, const Vector &step, double settledPx, double settledBlur,
             double settledShare) {
    for (int k = 0; k < 4; ++k)
        if (std::hypot(step[2 * k], step[2 * k + 1]) > settledPx) return false;
    const double before = std::sqrt(m.Variance()),
                 after = std::sqrt(std::max(m.Variance() + step[kBlur], 0.0));
    return std::fabs(after - before) <= settledBlur + settledShare * after;
}

// The band round the corners it was gathered for, how far it reaches, and its pixels. The first
// stage reads only its share of them: every pixel's level is read only once the second stage asks
// for them, since the first stage gathers the band anew as its corners and blur move.
struct Band {
    Quad corners;
    double reach = 0.0;
    std::vector<BandRun> runs;
    size_t count = 0;                   // pixels in the runs
    std::vector<BandPixel> coarse;      // the first stage's share
    std::vector<uint32_t> coarseIndex;  // where each of the first stage's pixels lies in All()
    // The sizes of the residuals the noise scale reads, inside and outside: kept from pass to pass
    // so that they are allocated once.
    std::array<std::vector<float>, 2> noiseSizes;

    bool Gather(const cv::Mat &levels, const OutlineModel &m) {
        for (int k = 0; k < 4; ++k) corners[k] = m.Corner(k);
        reach = BandReach(m.Variance());
        image_ = &levels;
        read_ = false;
        GatherOutlineRuns(levels, corners, reach, &runs);
        count = 0;
        for (const BandRun &r : runs) count += static_cast<size_t>(r.last - r.first + 1);
        coarse.clear();
        coarseIndex.clear();
        const size_t expected = count / kCoarseShare + count / (4 * kCoarseShare) + 16;
        coarse.reserve(expected);
        coarseIndex.reserve(expected);
        uint32_t n = 0;
        for (const BandRun &r : runs) {
            const float *row = levels.ptr<float>(r.y);
            const uint32_t hy = static_cast<uint32_t>(r.y) * 0x85EBCA77u;
            for (int k = r.first; k <= r.last; ++k, ++n) {
                uint32_t h = static_cast<uint32_t>(k) * 0x9E3779B1u ^ hy;
                h ^= h >> 15;
                if (h % kCoarseShare == 0) {
                    coarse.push_back({static_cast<float>(k), static_cast<float>(r.y), row[k]});
                    coarseIndex.push_back(n);
                }
            }
        }
        return count >= kMinPixels;
    }
    // Every pixel of the band, in the runs' order.
    const std::vector<BandPixel> &All() {
        if (!read_) ReadBandRuns(*image_, runs, &pixels_);
        read_ = true;
        return pixels_;
    }
    const std::vector<BandPixel> &Pixels(bool first) { return first ? coarse : All(); }
    // Whether the model's corners or blur have left the band behind.
    bool Stale(const OutlineModel &m) const {
        double drift = 0.0;
        for (int k = 0; k < 4; ++k) drift = std::max(drift, Distance(m.Corner(k), corners[k]));
        const double wanted = BandReach(m.Variance());
        return drift > kRebandPx || wanted > kRebandRatio * reach || reach > kRebandRatio * wanted;
    }

  private:
    const cv::Mat *image_ = nullptr;
    bool read_ = false;
    std::vector<BandPixel> pixels_;
};

// One stage of damped Gauss-Newton steps on the band's pixels (the first stage's share of them when
// first) from *pass (the pass at the
// unknowns), until the undamped step from the current unknowns would move no corner by more than
// settledPx and the blur's deviation by no more than settledBlur pixels plus settledShare of itself
// (kMeasured, *pass then the pass at the unknowns). With acceptSmallStep an undamped step below
// kFinalStepPx (and kFinalStepShare of the blur) is taken at once and ends the stage, *pass then the
// pass just before it.
// With frozen null each pass weighs the pixels by Huber's weights of their residuals and the noise
// scale follows the residuals after every step; otherwise the weights are (*frozen)[n] throughout.
// The band follows the corners and the blur (and frozen weights are then taken anew). kFailed or
// kNoMemory when a step cannot be solved, kFailed when the band runs out of pixels or the steps do
// not settle within maxSteps.
PixelFitOutcome RunStage(const cv::Mat &levels, bool first, double settledPx, double settledBlur,
                         double settledShare, bool acceptSmallStep, int maxSteps, std::vector<float> *frozen,
                         Band *band, OutlineModel *m, double *noise, Pass *pass) {
    Weighting weighting(Weighting::kHuber, kHuberTuning * Floored(*noise));
    Pass trial;
    // The model a step leads to, copied into rather than made anew, so that its sides' tables keep
    // their storage from step to step.
    OutlineModel next;
    double damping = kFirstDamping;
    for (int step = 0; step < maxSteps; ++step) {
        Vector delta{};
        int status = SolveStep(*pass, 0.0, &delta);
        if (status != FITLIB_OK) return Failure(status);
        if (Settled(*m, delta, settledPx, settledBlur, settledShare)) return PixelFitOutcome::kMeasured;
        // A last step this small is Newton's from next to the answer: taken without a pass to judge it.
        if (acceptSmallStep && Settled(*m, delta, kFinalStepPx, kSettledBlurPx, kFinalStepShare)) {
            for (int i = 0; i < kUnknowns; ++i) m->unknowns[i] += delta[i];
            m->unknowns[kBlur] = std::max(m->unknowns[kBlur], 0.0);
            return m->Prepare() ? PixelFitOutcome::kMeasured : PixelFitOutcome::kFailed;
        }
        if (damping > 0.0 && (status = SolveStep(*pass, damping, &delta)) != FITLIB_OK)
            return Failure(status);
        next = *m;
        for (int i = 0; i < kUnknowns; ++i) next.unknowns[i] += delta[i];
        next.unknowns[kBlur] = std::max(next.unknowns[kBlur], 0.0);
        if (!next.Prepare()) return PixelFitOutcome::kFailed;
        RunPass(next, band->Pixels(first), weighting, frozen, &trial);
        if (!(trial.loss <= pass->loss)) {
            damping = std::max(damping, kLeastDamping) * kDampingFactor;
            // A step that cannot lower the loss at any damping: the fit is as good as it gets.
            if (damping > kMostDamping) return PixelFitOutcome::kMeasured;
            continue;
        }
        std::swap(*m, next);
        std::swap(*pass, trial);
        damping /= kDampingFactor;
        if (damping < kLeastDamping) damping = 0.0;
        if (frozen == nullptr) {
            // The weights of the pass stay those of the old scale until the next pass; its loss is
            // taken at the new one, so that the next step is judged on the same footing.
            *noise = NoiseScale(*pass, &band->noiseSizes);
            weighting = Weighting(Weighting::kHuber, kHuberTuning * Floored(*noise));
            pass->loss = LossAt(*pass, weighting);
        }
        if (band->Stale(*m)) {
            if (!band->Gather(levels, *m)) return PixelFitOutcome::kFailed;
            if (frozen != nullptr) {
                const Weighting tukey = TukeyFor(*m, *noise);
                RunPass(*m, band->Pixels(first), tukey, nullptr, pass);
                Freeze(*pass, tukey, frozen);
            }
            RunPass(*m, band->Pixels(first), weighting, frozen, pass);
        }
    }
    return PixelFitOutcome::kFailed;
}

}  // namespace

PixelFitOutcome FitOutlineToPixels(const cv::Mat &levels, const Quad &start, double startBlur,
                                   PixelFit *fit) {
    if (levels.empty() || levels.type() != CV_32FC1) return PixelFitOutcome::kFailed;
    OutlineModel m;
    for (int k = 0; k < 4; ++k) {
        m.unknowns[2 * k] = start[k].x;
        m.unknowns[2 * k + 1] = start[k].y;
        m.centreX += 0.25 * start[k].x;
        m.centreY += 0.25 * start[k].y;
    }
    for (const PointXY &c : start) m.scale = std::max(m.scale, std::hypot(c.x - m.centreX, c.y - m.centreY));
    m.unknowns[kBlur] = std::max(startBlur, 0.0) * std::max(startBlur, 0.0);

    Band band;
    if (!band.Gather(levels, m) || !m.Prepare()) return PixelFitOutcome::kFailed;
    std::vector<PixelShare> shares;
    int status = FitLevels(&m, band.coarse, &shares);
    if (status != FITLIB_OK) return Failure(status);
    m.Prepare();
    // The start's residuals are wide near the edge; far from it they already show the noise, and
    // whether the surroundings are plain.
    Pass pass;
    ResidualsFromShares(m, band.coarse, shares, &pass);
    double noise = NoiseScale(pass, &band.noiseSizes);
    if (!Contrasted(m, noise)) return PixelFitOutcome::kFailed;
    const bool plainAtStart =
        Plain(MeasurePlainness(band.coarse, pass), m.unknowns[kObject] - m.unknowns[kModelBackground], noise,
              kStartMisfitShare);
    RunPass(m, band.coarse, Weighting(Weighting::kHuber, kHuberTuning * Floored(noise)), nullptr, &pass);
    // Round surroundings that are not plain a few steps tell whether the blur is small enough to leave
    // them to the edge points; the first stage then goes on only where it is not.
    PixelFitOutcome outcome =
        RunStage(levels, true, kCoarseSettledPx, kSettledBlurPx, kCoarseSettledBlur, false,
                 plainAtStart ? kMaxSteps : kProbeSteps, nullptr, &band, &m, &noise, &pass);
    if (outcome == PixelFitOutcome::kNoMemory) return outcome;
    if (!plainAtStart && std::sqrt(m.Variance()) <= kEdgePointBlurPx) return PixelFitOutcome::kNotPlain;
    if (outcome == PixelFitOutcome::kFailed && !plainAtStart)
        outcome = RunStage(levels, true, kCoarseSettledPx, kSettledBlurPx, kCoarseSettledBlur, false,
                           kMaxSteps, nullptr, &band, &m, &noise, &pass);
    if (outcome != PixelFitOutcome::kMeasured) return outcome;
    // The second stage on every pixel, with the weights of the first stage's end held, so that its
    // steps solve one weighted least-squares problem and settle fast.
    const Weighting tukey = TukeyFor(m, noise);
    RunPass(m, band.All(), tukey, nullptr, &pass);
    std::vector<float> weights;
    Freeze(pass, tukey, &weights);
    if (std::sqrt(m.Variance()) <= kEdgePointBlurPx) {
        // The first stage's pixels as the pass on every pixel just found them, at the same unknowns.
        Pass share;
        share.residual.reserve(band.coarse.size());
        share.share.reserve(band.coarse.size());
        for (uint32_t n : band.coarseIndex) {
            share.residual.push_back(pass.residual[n]);
            share.share.push_back(pass.share[n]);
        }
        if (!Plain(MeasurePlainness(band.coarse, share), m.unknowns[kObject] - m.unknowns[kModelBackground],
                   noise))
            return PixelFitOutcome::kNotPlain;
    }
    pass.loss = 0.0;
    for (size_t n = 0; n < weights.size(); ++n) pass.loss += weights[n] * pass.residual[n] * pass.residual[n];
    outcome = RunStage(levels, false, kSettledPx, kSettledBlurPx, 0.0, true, kMaxSteps, &weights, &band, &m,
                       &noise, &pass);
    if (outcome != PixelFitOutcome::kMeasured) return outcome;
    // The noise the covariance is scaled by, from every pixel at the final unknowns.
    noise = NoiseScale(pass, &band.noiseSizes);
    if (!Contrasted(m, noise)) return PixelFitOutcome::kFailed;
    // A corner that ends further from the start than the band reaches has found something else.
    for (int k = 0; k < 4; ++k)
        if (!(Distance(m.Corner(k), start[k]) <= band.reach)) return PixelFitOutcome::kFailed;

    // The covariance: the inverse of the final pass's J^T W J times the noise variance.
    Matrix inverse{};
    status = InvertMatrix(kUnknowns, pass.normal.data(), inverse.data());
    if (status != FITLIB_OK) return Failure(status);
    const double variance = noise * noise;
    PixelFit out;
    for (int k = 0; k < 4; ++k) out.corners[k] = m.Corner(k);
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 8; ++j) out.cornerCovariance[8 * i + j] = variance * inverse[i * kUnknowns + j];
    out.blurSigma = std::sqrt(m.Variance());
    out.noiseSigma = noise;
    out.objectLevel = m.unknowns[kObject];
    out.backgroundLevel = m.unknowns[kModelBackground];
    out.pixels = static_cast<int32_t>(band.count);
    size_t kept = 0;
    for (float w : weights) kept += w >= 0.5f;
    out.inlierShare = static_cast<double>(kept) / band.count;
    *fit = out;
    return PixelFitOutcome::kMeasured;
}
