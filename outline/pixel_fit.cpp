// pixel_fit.cpp - the outline fitted to the pixels of a band round it (outline_model.h): Gauss-Newton
// with Levenberg-Marquardt damping, each pass reweighted by Tukey's biweight on a noise scale read
// from the residuals. A first stage on every fourth pixel of the band brings corners, blur and levels
// close, widening the band with the blur as it is measured; a second on every pixel settles them;
// the covariance is the robust sandwich of the final weights.
#include "outline/pixel_fit.h"

#include <algorithm>
#include <cmath>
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
// a side's information lies within about two deviations, and the levels on both sides are fitted
// from what lies beyond.
const double kBandDeviations = 3.0;
const double kBandMarginPx = 2.0;
// Tukey's biweight cuts off at this many noise deviations: nearly every pixel of a plain scene keeps
// its weight, print, texture and specks beyond it none.
const double kTukeyTuning = 6.0;
const double kMadToDeviation = 1.482602218505602;
// The noise scale never falls below the rounding of 8-bit grey levels.
const double kMinNoise = 0.25;
// Fewer band pixels than this measure nothing.
const size_t kMinPixels = 200;
// The first stage reads every kCoarseStride-th pixel of the band, until a step moves no corner by
// more than kCoarseSettledPx and the blur's deviation by less than kCoarseSettledBlur of itself.
const size_t kCoarseStride = 4;
const double kCoarseSettledPx = 0.01;
const double kCoarseSettledBlur = 0.01;
// The second stage has settled when a step moves no corner by more than this (pixels) and the
// blur's deviation by less than this (pixels).
const double kSettledPx = 1e-4;
const double kSettledBlurPx = 1e-4;
// Levenberg-Marquardt: the first damping, its factor on a failed or successful step, its least, and
// the damping at which a stage counts as stuck; steps per stage.
const double kFirstDamping = 1e-3;
const double kDampingFactor = 10.0;
const double kLeastDamping = 1e-7;
const double kMostDamping = 1e6;
const int kMaxSteps = 40;
// A fit whose corners end further than this from the start has found something else.
const double kMaxDriftPx = 4.0;
// The band is gathered again round the current corners when one has moved this far since, or when
// the blur asks for a band this much wider or narrower.
const double kRebandPx = 0.5;
const double kRebandRatio = 1.15;

// Tukey's biweight at cut-off c: weight, loss, and the slope of the influence r w(r).
struct Tukey {
    double c;
    double Weight(double r) const {
        const double t = r / c;
        if (!(std::fabs(t) < 1.0)) return 0.0;
        const double q = 1.0 - t * t;
        return q * q;
    }
    double Loss(double r) const {
        const double t = r / c;
        if (!(std::fabs(t) < 1.0)) return c * c / 6.0;
        const double q = 1.0 - t * t;
        return c * c / 6.0 * (1.0 - q * q * q);
    }
    double InfluenceSlope(double r) const {
        const double t = r / c;
        if (!(std::fabs(t) < 1.0)) return 0.0;
        return (1.0 - t * t) * (1.0 - 5.0 * t * t);
    }
};

// Sums of w J J^T (upper triangle) and w J r over pixels whose rows share one pattern of non-zero
// entries: the corners of one side, or of one corner and its two neighbours, or none; dense and of
// fixed size, so that the loops unroll, and added into the full system once per pass.
template <int n>
struct Block {
    std::array<int, n> index{};
    std::array<double, n * n> normal{};
    std::array<double, n> gradient{};

    void Add(const double *row, double weight, double residual) {
        double v[n];
        for (int a = 0; a < n; ++a) v[a] = row[index[a]];
        for (int a = 0; a < n; ++a) {
            const double wa = weight * v[a];
            gradient[a] += wa * residual;
            for (int b = a; b < n; ++b) normal[a * n + b] += wa * v[b];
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

// The blocks of one pass: side i (corners i and i + 1), corner k (corners k - 1, k, k + 1), levels
// and blur alone, and every unknown for anything else.
struct Blocks {
    std::array<Block<11>, 4> side;
    std::array<Block<13>, 4> corner;
    Block<7> levels;
    Block<kUnknowns> all;

    Blocks() {
        for (int k = 0; k < 4; ++k) {
            const int corners[3] = {(k + 3) % 4, k, (k + 1) % 4};
            for (int c = 0; c < 2; ++c) {
                side[k].index[2 * c] = 2 * corners[1 + c];
                side[k].index[2 * c + 1] = 2 * corners[1 + c] + 1;
            }
            for (int c = 0; c < 3; ++c) {
                corner[k].index[2 * c] = 2 * corners[c];
                corner[k].index[2 * c + 1] = 2 * corners[c] + 1;
            }
            for (int i = 0; i < 7; ++i) side[k].index[4 + i] = corner[k].index[6 + i] = kBlur + i;
        }
        for (int i = 0; i < 7; ++i) levels.index[i] = kBlur + i;
        for (int i = 0; i < kUnknowns; ++i) all.index[i] = i;
    }

    void Add(unsigned corners, const double *row, double weight, double residual) {
        if (corners == 0) return levels.Add(row, weight, residual);
        for (int k = 0; k < 4; ++k) {
            if (corners == ((1u << k) | (1u << (k + 1) % 4))) return side[k].Add(row, weight, residual);
            if (corners == ((1u << (k + 3) % 4) | (1u << k) | (1u << (k + 1) % 4)))
                return corner[k].Add(row, weight, residual);
        }
        all.Add(row, weight, residual);
    }

    void AddInto(Matrix *full, Vector *g) const {
        for (const auto &b : side) b.AddInto(full, g);
        for (const auto &b : corner) b.AddInto(full, g);
        levels.AddInto(full, g);
        all.AddInto(full, g);
    }
};

// One pass over every stride-th pixel of the band at the model's unknowns: the weighted normal
// equations, the robust loss, and each pixel's residual and share for the noise scale.
struct Pass {
    Matrix normal{};
    Vector gradient{};
    double loss = 0.0;
    std::vector<float> residual, share;
};

void RunPass(const OutlineModel &m, const std::vector<BandPixel> &band, size_t stride, const Tukey &tukey,
             Pass *pass) {
    Blocks blocks;
    pass->loss = 0.0;
    pass->residual.clear();
    pass->share.clear();
    double row[kUnknowns];
    for (size_t n = 0; n < band.size(); n += stride) {
        const BandPixel &px = band[n];
        double p = 0.0;
        unsigned corners = 0;
        const double r = px.level - m.Evaluate(px.x, px.y, &p, row, &corners);
        pass->residual.push_back(static_cast<float>(r));
        pass->share.push_back(static_cast<float>(p));
        pass->loss += tukey.Loss(r);
        const double w = tukey.Weight(r);
        if (w > 0.0) blocks.Add(corners, row, w, r);
    }
    pass->normal.fill(0.0);
    pass->gradient.fill(0.0);
    blocks.AddInto(&pass->normal, &pass->gradient);
    for (int a = 0; a < kUnknowns; ++a)
        for (int b = 0; b < a; ++b) pass->normal[a * kUnknowns + b] = pass->normal[b * kUnknowns + a];
}

// The noise deviation from the residuals: the median absolute residual of the pixels mostly inside
// and of those mostly outside, the smaller of the two (a textured surface on one side does not
// inflate it), as a deviation.
double NoiseScale(const Pass &pass) {
    std::vector<double> inside, outside;
    inside.reserve(pass.residual.size());
    outside.reserve(pass.residual.size());
    for (size_t n = 0; n < pass.residual.size(); ++n)
        (pass.share[n] >= 0.5f ? inside : outside).push_back(std::fabs(pass.residual[n]));
    double scale = INFINITY;
    for (std::vector<double> *part : {&inside, &outside}) {
        if (part->empty()) continue;
        std::nth_element(part->begin(), part->begin() + part->size() / 2, part->end());
        scale = std::min(scale, kMadToDeviation * (*part)[part->size() / 2]);
    }
    return std::isfinite(scale) ? std::max(scale, kMinNoise) : kMinNoise;
}

double BandReach(double variance) {
    return kBandDeviations * std::sqrt(std::max(variance, 0.0) + kPixelVariance) + kBandMarginPx;
}

// The object and background planes by linear least squares with the geometry and blur held.
bool FitLevels(OutlineModel *m, const std::vector<BandPixel> &band, size_t stride) {
    for (int i = kObject; i < kUnknowns; ++i) m->unknowns[i] = 0.0;
    double normal[36] = {}, rhs[6] = {};
    for (size_t n = 0; n < band.size(); n += stride) {
        const BandPixel &px = band[n];
        double p = 0.0;
        m->Evaluate(px.x, px.y, &p, nullptr, nullptr);
        const double u = (px.x - m->centreX) / m->scale, v = (px.y - m->centreY) / m->scale;
        const double row[6] = {p, u * p, v * p, 1.0 - p, u * (1.0 - p), v * (1.0 - p)};
        for (int a = 0; a < 6; ++a) {
            for (int b = 0; b < 6; ++b) normal[6 * a + b] += row[a] * row[b];
            rhs[a] += row[a] * px.level;
        }
    }
    double levels[6];
    if (SolveLinear(6, normal, rhs, levels) != FITLIB_OK) return false;
    for (int i = 0; i < 6; ++i) m->unknowns[kObject + i] = levels[i];
    return true;
}

// The covariance of all unknowns at the model: A^-1 B A^-1 with A the sum of the influence's slope
// times J J^T and B the sum of the squared influence times J J^T (the robust sandwich; for Gaussian
// noise and weights near 1 it is the inverse of J^T J times the noise variance).
bool Covariance(const OutlineModel &m, const std::vector<BandPixel> &band, const Tukey &tukey,
                Matrix *covariance) {
    Blocks slopes, squares;
    double row[kUnknowns];
    for (const BandPixel &px : band) {
        double p = 0.0;
        unsigned corners = 0;
        const double r = px.level - m.Evaluate(px.x, px.y, &p, row, &corners);
        const double slope = tukey.InfluenceSlope(r), influence = r * tukey.Weight(r);
        if (slope == 0.0 && influence == 0.0) continue;
        slopes.Add(corners, row, slope, 0.0);
        squares.Add(corners, row, influence * influence, 0.0);
    }
    Matrix a{}, b{};
    Vector unused{};
    slopes.AddInto(&a, &unused);
    squares.AddInto(&b, &unused);
    for (Matrix *s : {&a, &b})
        for (int i = 0; i < kUnknowns; ++i)
            for (int j = 0; j < i; ++j) (*s)[i * kUnknowns + j] = (*s)[j * kUnknowns + i];
    Matrix inverse{}, half{};
    if (InvertMatrix(kUnknowns, a.data(), inverse.data()) != FITLIB_OK) return false;
    if (MultiplyMatrix(kUnknowns, kUnknowns, inverse.data(), kUnknowns, kUnknowns, b.data(), half.data()) !=
        FITLIB_OK)
        return false;
    return MultiplyMatrix(kUnknowns, kUnknowns, half.data(), kUnknowns, kUnknowns, inverse.data(),
                          covariance->data()) == FITLIB_OK;
}

// The damped step: (N + damping diag N) step = gradient.
bool SolveStep(const Pass &pass, double damping, Vector *step) {
    Matrix damped = pass.normal;
    for (int i = 0; i < kUnknowns; ++i) damped[i * kUnknowns + i] *= 1.0 + damping;
    return SolveLinear(kUnknowns, damped.data(), pass.gradient.data(), step->data()) == FITLIB_OK;
}

double Distance(PointXY a, PointXY b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

// The band round the corners it was gathered for, how far it reaches, and its pixels.
struct Band {
    Quad corners;
    double reach = 0.0;
    std::vector<BandPixel> pixels;

    bool Gather(const cv::Mat &levels, const OutlineModel &m) {
        for (int k = 0; k < 4; ++k) corners[k] = m.Corner(k);
        reach = BandReach(m.Variance());
        GatherOutlineBand(levels, corners, reach, &pixels);
        return pixels.size() >= kMinPixels;
    }
    // Whether the model's corners or blur have left the band behind.
    bool Stale(const OutlineModel &m) const {
        double drift = 0.0;
        for (int k = 0; k < 4; ++k) drift = std::max(drift, Distance(m.Corner(k), corners[k]));
        const double wanted = BandReach(m.Variance());
        return drift > kRebandPx || wanted > kRebandRatio * reach || reach > kRebandRatio * wanted;
    }
};

// One stage of damped Gauss-Newton steps on every stride-th band pixel until a step moves no corner
// by more than settledPx and the blur's deviation by less than settledBlur (pixels) plus
// settledShare of itself. With rescale the noise scale follows the residuals after every step;
// either way the band follows the corners and the blur. False when a step cannot be solved, the
// band runs out of pixels or the steps do not settle.
bool RunStage(const cv::Mat &levels, size_t stride, double settledPx, double settledBlur, double settledShare,
              bool rescale, Band *band, OutlineModel *m, double *noise) {
    Tukey tukey{kTukeyTuning * *noise};
    Pass pass, trial;
    RunPass(*m, band->pixels, stride, tukey, &pass);
    double damping = kFirstDamping;
    for (int step = 0; step < kMaxSteps; ++step) {
        Vector delta{};
        if (!SolveStep(pass, damping, &delta)) return false;
        OutlineModel next = *m;
        for (int i = 0; i < kUnknowns; ++i) next.unknowns[i] += delta[i];
        next.unknowns[kBlur] = std::max(next.unknowns[kBlur], 0.0);
        if (!next.Prepare()) return false;
        RunPass(next, band->pixels, stride, tukey, &trial);
        if (!(trial.loss <= pass.loss)) {
            damping *= kDampingFactor;
            // A step that cannot lower the loss at any damping: the fit is as good as it gets.
            if (damping > kMostDamping) return true;
            continue;
        }
        double moved = 0.0;
        for (int k = 0; k < 4; ++k) moved = std::max(moved, Distance(m->Corner(k), next.Corner(k)));
        const double before = std::sqrt(m->Variance()), after = std::sqrt(next.Variance());
        *m = next;
        std::swap(pass, trial);
        damping = std::max(damping / kDampingFactor, kLeastDamping);
        bool renew = false;
        if (band->Stale(*m)) {
            if (!band->Gather(levels, *m)) return false;
            renew = true;
        } else if (moved < settledPx && std::fabs(after - before) < settledBlur + settledShare * after) {
            return true;
        }
        if (rescale) {
            *noise = NoiseScale(pass);
            tukey.c = kTukeyTuning * *noise;
            renew = true;
        }
        if (renew) RunPass(*m, band->pixels, stride, tukey, &pass);
    }
    return false;
}

}  // namespace

bool FitOutlineToPixels(const cv::Mat &levels, const Quad &start, double startBlur, PixelFit *fit) {
    if (levels.empty() || levels.type() != CV_32FC1) return false;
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
    if (!band.Gather(levels, m) || !m.Prepare() || !FitLevels(&m, band.pixels, kCoarseStride)) return false;
    // The start's residuals are wide; the first stage narrows the scale as the fit closes in.
    Pass first;
    RunPass(m, band.pixels, kCoarseStride, Tukey{INFINITY}, &first);
    double noise = NoiseScale(first);
    if (!RunStage(levels, kCoarseStride, kCoarseSettledPx, kSettledBlurPx, kCoarseSettledBlur, true, &band,
                  &m, &noise))
        return false;
    // The second stage on every pixel with the noise scale of the first stage's end.
    Pass scaled;
    RunPass(m, band.pixels, 1, Tukey{kTukeyTuning * noise}, &scaled);
    noise = NoiseScale(scaled);
    if (!RunStage(levels, 1, kSettledPx, kSettledBlurPx, 0.0, false, &band, &m, &noise)) return false;
    for (int k = 0; k < 4; ++k)
        if (!(Distance(m.Corner(k), start[k]) <= kMaxDriftPx)) return false;

    const Tukey tukey{kTukeyTuning * noise};
    Matrix covariance{};
    if (!Covariance(m, band.pixels, tukey, &covariance)) return false;
    PixelFit out;
    for (int k = 0; k < 4; ++k) out.corners[k] = m.Corner(k);
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 8; ++j) out.cornerCovariance[8 * i + j] = covariance[i * kUnknowns + j];
    out.blurSigma = std::sqrt(m.Variance());
    out.noiseSigma = noise;
    out.objectLevel = m.unknowns[kObject];
    out.backgroundLevel = m.unknowns[kModelBackground];
    out.pixels = static_cast<int32_t>(band.pixels.size());
    size_t kept = 0;
    for (const BandPixel &px : band.pixels) {
        double p = 0.0;
        kept += tukey.Weight(px.level - m.Evaluate(px.x, px.y, &p, nullptr, nullptr)) >= 0.5;
    }
    out.inlierShare = static_cast<double>(kept) / band.pixels.size();
    *fit = out;
    return true;
}
