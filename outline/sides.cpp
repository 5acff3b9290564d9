// sides.cpp - sides to a hundredth of a pixel: edge points across each side, first where the
// grey level changes fastest (the maximum of the sampled gradient, placed between samples by the
// parabola through it and its neighbours), then fitted across each profile with the camera's blur
// measured on the frame (edge_profile.h); a robust line per side, and the sides put in the detector's
// order with their corners, so that reports of both modes compare.
#include <algorithm>
#include <cmath>
#include <cstring>

#include <opencv2/imgproc.hpp>

#include "outline/outline.h"

#include "outline/edge_profile.h"
#include "outline/face_edge.h"
#include "outline/outline_check.h"
#include "outline/line_covariance.h"
#include "fitlib/fitlib.h"

namespace {

using Quad = std::array<cv::Point2d, 4>;

// Half-widths of the search band across the side, in samples one pixel apart: wide around the
// contour's corners, narrow around the lines of the first fit.
const int kCoarseBandPx = 5;
const int kFineBandPx = 3;
// The first round's band is laid again round its own lines while they move a corner by more than
// kRoughSettledPx (pixels), in at most kMaxRoughRounds rounds in all.
const double kRoughSettledPx = 3.0;
const int kMaxRoughRounds = 4;
// The edge's sign is judged in this many stretches along a side; a stretch whose face and ground
// differ by less than kClearStep (grey levels) keeps the side's sign.
const int kPolarityStretches = 8;
const double kClearStep = 16.0;
// Of an edge of either sign, the one nearer the face is the face's where its gradient is at least this
// share of the other's; a weaker one is noise or print on the face or the ground.
const double kInnerEdgeShare = 0.3;
// Near a corner the band runs into the neighbouring side; points closer to a corner than the larger
// of these are left out.
const double kCornerTrimPx = 8.0;
const double kCornerTrimFraction = 0.04;
// A gradient maximum below this (grey levels per pixel) is noise, not the object's edge.
const double kMinEdgeGradient = 1.5;
// A side needs at least this many edge points to be measured.
const int kMinEdgePoints = 10;
// The profile model: each edge is fitted over kFitHalfWindow samples either side of the gradient
// maximum, with a sloping background (degree 1); the short window keeps the curvature of a grain line
// beside the edge out of the fit. The camera's blur is measured first, on kBlurProbes profiles spread
// along each side, over a wider window and with a curving background (degree 2): each probe's best
// deviation on a grid of kBlurGridCount steps of kBlurGridStep pixels, refined by a parabola.
const int kFitHalfWindow = 3;
const int kFitBackgroundDegree = 1;
const int kBlurHalfWindow = 5;
const int kBlurBackgroundDegree = 2;
const size_t kBlurProbes = 10;
const double kBlurGridStep = 0.3;
const int kBlurGridCount = 6;
// A probe that the model cannot fit at a blur counts with this residual there (grey levels squared).
const double kUnfitResidual = 1e6;
// The fit to the pixels measures the camera's blur itself; it starts from a moderate one.
const double kStartBlurPx = 1.0;
// The same robust fit as the detector's sides.
const double kRobustTuning = 2.7;
const double kPi = 3.141592653589793;

struct SideFit {
    LineCoef line;
    std::vector<double> points;  // interleaved x, y
};

// Reads the grey level at (column, row), the nearest border pixel standing in outside the frame.
float LevelAt(const cv::Mat &grey, int column, int row) {
    return grey.at<float>(std::clamp(row, 0, grey.rows - 1), std::clamp(column, 0, grey.cols - 1));
}

// The profiles across one side, each with its gradient maximum.
//
// The profiles run along the pixel axis closest to the side's normal, through pixel centres, so
// that no interpolation smears the edge: a side nearer horizontal is crossed column by column, a
// side nearer vertical row by row. Each edge point is where the side crosses that column or row.
struct SideProfiles {
    bool acrossRows = true;   // nearer horizontal: profiles run down columns
    double objectSign = 1.0;  // +1 when the object lies towards higher profile coordinates
    double slant = 0.0;       // how far the side moves along a profile from one pixel to the next
    double stretch = 1.0;     // profile samples per pixel of distance along the side's normal
    int reach = 0;            // levels at w = centre - reach .. centre + reach
    struct Profile {
        int u, centre;
    };
    std::vector<Profile> profiles;
    // The levels of all profiles, 2 reach + 1 per profile in the profiles' order: one block, since a
    // side has hundreds of profiles and each is read only a few times.
    std::vector<double> levels;
    const double *Levels(size_t profile) const { return &levels[profile * (2 * reach + 1)]; }
    struct Peak {
        size_t profile;
        double at;  // the gradient maximum, as an index into the profile's levels
    };
    std::vector<Peak> peaks;
};

// The edge's sign (+1 rising along the profile, -1 falling) in each of kPolarityStretches stretches
// of the side's profiles: where the mean level at the profiles' object ends differs from the mean at
// their ground ends by at least kClearStep, the sign of that difference, else the side's sign.
std::vector<double> StretchPolarities(const SideProfiles &side, double sideSign) {
    std::vector<double> signs(kPolarityStretches, sideSign);
    const size_t count = side.profiles.size();
    if (count < static_cast<size_t>(kPolarityStretches)) return signs;
    const int last = 2 * side.reach;
    for (int s = 0; s < kPolarityStretches; ++s) {
        double sum = 0.0;
        const size_t from = s * count / kPolarityStretches, to = (s + 1) * count / kPolarityStretches;
        for (size_t p = from; p < to; ++p) {
            const double *v = side.Levels(p);
            sum += 0.5 * (v[last] + v[last - 1] - v[0] - v[1]);
        }
        const double rise = sum / static_cast<double>(to - from);
        if (std::fabs(rise) >= kClearStep) signs[s] = rise > 0.0 ? 1.0 : -1.0;
    }
    return signs;
}

// Samples the profiles of the side from a to b (inside a point inside the object), searched within
// band pixels of it, and finds the gradient maximum (central differences) of each, placed between
// samples by the parabola through it and its neighbours: exact for an edge rendered by area
// coverage between flat surfaces. extra more levels are kept on both ends of each profile for the
// profile model. False when the side has no length.
bool GatherProfiles(const cv::Mat &grey, cv::Point2d a, cv::Point2d b, cv::Point2d inside, int band,
                    int extra, SideProfiles *side) {
    const cv::Point2d ab = b - a;
    const double length = std::hypot(ab.x, ab.y);
    if (!(length > 0.0)) return false;
    const bool acrossRows = std::fabs(ab.x) >= std::fabs(ab.y);
    // Walk coordinate u (column or row) and profile coordinate w (row or column) of the side's points.
    const double u0 = acrossRows ? a.x : a.y, u1 = acrossRows ? b.x : b.y;
    const double w0 = acrossRows ? a.y : a.x, w1 = acrossRows ? b.y : b.x;
    const double trim = std::max(kCornerTrimPx, kCornerTrimFraction * length) * std::fabs(u1 - u0) / length;
    const int first = static_cast<int>(std::ceil(std::min(u0, u1) + trim));
    const int last = static_cast<int>(std::floor(std::max(u0, u1) - trim));
    auto level = [&](int u, int w) { return acrossRows ? LevelAt(grey, u, w) : LevelAt(grey, w, u); };
    const double ui = acrossRows ? inside.x : inside.y, wi = acrossRows ? inside.y : inside.x;
    side->acrossRows = acrossRows;
    side->objectSign = wi - (w0 + (w1 - w0) * (ui - u0) / (u1 - u0)) >= 0.0 ? 1.0 : -1.0;
    side->slant = std::fabs((w1 - w0) / (u1 - u0));
    side->stretch = length / std::fabs(u1 - u0);
    const int reach = band + std::max(2, extra);
    side->reach = reach;
    side->profiles.clear();
    side->peaks.clear();
    side->levels.clear();
    const size_t stride = static_cast<size_t>(2 * reach + 1);
    if (last >= first) {
        side->profiles.reserve(static_cast<size_t>(last - first + 1));
        side->levels.resize(static_cast<size_t>(last - first + 1) * stride);
    }

    double polaritySum = 0.0;
    auto gradientAt = [](const double *levels, int i) { return 0.5 * (levels[i + 1] - levels[i - 1]); };
    for (int u = first; u <= last; ++u) {
        const double w = w0 + (w1 - w0) * (u - u0) / (u1 - u0);
        const SideProfiles::Profile profile{u, static_cast<int>(std::lround(w))};
        double *levels = &side->levels[side->profiles.size() * stride];
        for (int j = -reach; j <= reach; ++j) levels[j + reach] = level(u, profile.centre + j);
        int strongest = reach;
        for (int i = reach - band; i <= reach + band; ++i)
            if (std::fabs(gradientAt(levels, i)) > std::fabs(gradientAt(levels, strongest))) strongest = i;
        polaritySum += gradientAt(levels, strongest);
        side->profiles.push_back(profile);
    }
    // The object is brighter or darker than its surroundings along a side: the edge's sign is that of
    // the majority, and a stronger maximum of the other sign is print or texture. A face of more than
    // one colour (half black and half white, print running out to the edge) can be brighter than the
    // ground along part of a side and darker along the rest; there the levels at the ends of the
    // profiles, face beyond the band on one end and ground on the other, give the other sign. Its edge
    // and the side's sign edge may both be there when a dark shadow line or rim runs outside the face,
    // darker than face and ground: then the face's edge is the one next to the face.
    const double polarity = polaritySum >= 0.0 ? 1.0 : -1.0;
    const std::vector<double> stretchPolarity = StretchPolarities(*side, polarity);
    // The gradient maximum of the sign within the band, or -1 when it is no edge; it must have a
    // neighbour on both sides for the parabola.
    auto strongest = [&](const double *v, double sign) {
        int best = reach - band + 1;
        for (int i = best + 1; i < reach + band; ++i)
            if (sign * gradientAt(v, i) > sign * gradientAt(v, best)) best = i;
        const double g0 = sign * gradientAt(v, best - 1), g1 = sign * gradientAt(v, best),
                     g2 = sign * gradientAt(v, best + 1);
        return g1 < kMinEdgeGradient || g1 < g0 || g1 < g2 ? -1 : best;
    };
    for (size_t p = 0; p < side->profiles.size(); ++p) {
        const double *v = side->Levels(p);
        const double local = stretchPolarity[p * stretchPolarity.size() / side->profiles.size()];
        double sign = polarity;
        int best = strongest(v, polarity);
        if (local != polarity) {
            const int other = strongest(v, local);
            const double own = best < 0 ? 0.0 : polarity * gradientAt(v, best);
            const double theirs = other < 0 ? 0.0 : local * gradientAt(v, other);
            const bool inner = side->objectSign * (other - best) > 0;
            if (other >= 0 &&
                (best < 0 || (inner ? theirs >= kInnerEdgeShare * own : own < kInnerEdgeShare * theirs))) {
                best = other;
                sign = local;
            }
        }
        if (best < 0) continue;
        const double g0 = sign * gradientAt(v, best - 1), g1 = sign * gradientAt(v, best),
                     g2 = sign * gradientAt(v, best + 1);
        const double curvature = g0 - 2.0 * g1 + g2;
        side->peaks.push_back({p, best + (curvature < 0.0 ? 0.5 * (g0 - g2) / curvature : 0.0)});
    }
    return true;
}

// The edge point at index at of the profile.
void EmitPoint(const SideProfiles &side, const SideProfiles::Profile &profile, double at,
               std::vector<double> *points) {
    const double w = profile.centre + at - side.reach;
    points->push_back(side.acrossRows ? profile.u : w);
    points->push_back(side.acrossRows ? w : profile.u);
}

// The 2 half + 1 levels around the peak, turned so that the object lies towards higher indices, and
// the peak's place among them.
void ProfileWindow(const SideProfiles &side, const SideProfiles::Peak &peak, int half, double *out,
                   double *start) {
    const int centre = static_cast<int>(std::lround(peak.at));
    const double *levels = side.Levels(peak.profile);
    for (int j = 0; j <= 2 * half; ++j)
        out[j] = levels[side.objectSign > 0 ? centre - half + j : centre + half - j];
    *start = half + side.objectSign * (peak.at - centre);
}

// The camera's blur in pixels, the same on every side: for each of kBlurProbes profiles spread along
// each side, the deviation whose profile model (flat surfaces either side) leaves the least residual,
// on a grid refined by the parabola through the best point and its neighbours; the median over all of
// them, so that profiles disturbed by texture or print do not pull it. Each probe walks the grid from
// no blur upwards and stops once its residual has risen at two grid points past its least one: the
// parabola needs only the least and its neighbours, and a sharp camera then costs a third of the
// fits. The model's table for a side and a grid point is built when a probe first needs it.
double MeasureBlur(const std::array<SideProfiles, 4> &sides) {
    std::array<std::array<EdgeStepShape, kBlurGridCount>, 4> shapes;
    std::array<std::array<bool, kBlurGridCount>, 4> built{};
    double window[2 * kBlurHalfWindow + 1];
    std::vector<double> estimates;
    for (int k = 0; k < 4; ++k) {
        const SideProfiles &side = sides[k];
        const size_t probes = std::min(side.peaks.size(), kBlurProbes);
        for (size_t i = 0; i < probes; ++i) {
            double start = 0.0;
            ProfileWindow(side, side.peaks[i * side.peaks.size() / probes], kBlurHalfWindow, window, &start);
            std::array<double, kBlurGridCount> r;
            r.fill(kUnfitResidual);
            int best = 0;
            for (int g = 0; g < kBlurGridCount && g <= best + 2; ++g) {
                if (!built[k][g]) {
                    BuildEdgeStepShape(g * kBlurGridStep * side.stretch, side.slant, &shapes[k][g]);
                    built[k][g] = true;
                }
                double e = 0.0, rss = 0.0;
                if (FitEdgeProfile(shapes[k][g], window, 2 * kBlurHalfWindow + 1, kBlurBackgroundDegree,
                                   start, &e, &rss))
                    r[g] = rss;
                if (r[g] < r[best]) best = g;
            }
            if (r[best] >= kUnfitResidual) continue;
            double blur = best * kBlurGridStep;
            if (best > 0 && best < kBlurGridCount - 1) {
                const double curvature = r[best - 1] - 2.0 * r[best] + r[best + 1];
                if (curvature > 0.0)
                    blur +=
                        kBlurGridStep * std::clamp(0.5 * (r[best - 1] - r[best + 1]) / curvature, -0.5, 0.5);
            }
            estimates.push_back(blur);
        }
    }
    if (estimates.empty()) return 0.0;
    std::nth_element(estimates.begin(), estimates.begin() + estimates.size() / 2, estimates.end());
    return estimates[estimates.size() / 2];
}

// Edge points of the side. Without a blur (negative) each is the gradient maximum, which leans by
// about the surface's slope over the edge's contrast where the surface beside the object slopes
// right at the edge (a grain line along the side). With the camera's blur each is fitted across the
// profile (edge_profile.h): the object's coverage through the pixel, the side's slant and the blur,
// a flat object and a sloping background, which takes the surface's slope out of the edge's position.
// False when too few points remain.
bool EdgePoints(const SideProfiles &side, double blur, std::vector<double> *points) {
    points->clear();
    if (blur < 0.0) {
        for (const SideProfiles::Peak &peak : side.peaks)
            EmitPoint(side, side.profiles[peak.profile], peak.at, points);
        return static_cast<int>(points->size() / 2) >= kMinEdgePoints;
    }
    EdgeStepShape shape;
    BuildEdgeStepShape(blur * side.stretch, side.slant, &shape);
    double samples[2 * kFitHalfWindow + 1];
    for (const SideProfiles::Peak &peak : side.peaks) {
        double start = 0.0, e = 0.0;
        ProfileWindow(side, peak, kFitHalfWindow, samples, &start);
        if (!FitEdgeProfile(shape, samples, 2 * kFitHalfWindow + 1, kFitBackgroundDegree, start, &e, nullptr))
            continue;
        const int centre = static_cast<int>(std::lround(peak.at));
        EmitPoint(side, side.profiles[peak.profile], centre + side.objectSign * (e - kFitHalfWindow), points);
    }
    return static_cast<int>(points->size() / 2) >= kMinEdgePoints;
}

bool FitSides(const cv::Mat &grey, const Quad &quad, int band, bool model, const SideFlags &atGradientMaximum,
              std::array<SideFit, 4> *fits) {
    const cv::Point2d inside = 0.25 * (quad[0] + quad[1] + quad[2] + quad[3]);
    std::array<SideProfiles, 4> sides;
    for (int k = 0; k < 4; ++k)
        if (!GatherProfiles(grey, quad[k], quad[(k + 1) % 4], inside, band,
                            model ? std::max(kFitHalfWindow, kBlurHalfWindow) : 0, &sides[k]))
            return false;
    const double blur = model ? MeasureBlur(sides) : -1.0;
    for (int k = 0; k < 4; ++k) {
        SideFit &fit = (*fits)[k];
        if (!EdgePoints(sides[k], atGradientMaximum[k] ? -1.0 : blur, &fit.points)) return false;
        const int count = static_cast<int>(fit.points.size() / 2);
        if (FitLine2D(count, fit.points.data(), FITLIB_METHOD_ROBUST, kRobustTuning, &fit.line) != FITLIB_OK)
            return false;
    }
    return true;
}

// Corner k of the quadrilateral bounded by the four lines: where side k - 1 meets side k.
bool CornersOfLines(const std::array<SideFit, 4> &fits, Quad *quad) {
    for (int k = 0; k < 4; ++k) {
        PointXY p{0.0, 0.0};
        if (IntersectLine2D(&fits[(k + 3) % 4].line, &fits[k].line, &p) != FITLIB_OK) return false;
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
        (*quad)[k] = cv::Point2d(p.x, p.y);
    }
    return true;
}

SideEvidence Evidence(const SideFit &fit) {
    const int count = static_cast<int>(fit.points.size() / 2);
    const double norm = std::hypot(fit.line.a, fit.line.b);
    int inliers = 0;
    double squares = 0.0;
    for (int i = 0; i < count; ++i) {
        const double r =
            (fit.line.a * fit.points[2 * i] + fit.line.b * fit.points[2 * i + 1] + fit.line.c) / norm;
        if (std::fabs(r) <= kFineInlierDistancePx) {
            ++inliers;
            squares += r * r;
        }
    }
    SideEvidence e;
    e.iPoints = count;
    e.dInlierFraction = count > 0 ? static_cast<double>(inliers) / count : 0.0;
    e.dRmsPx = inliers > 0 ? std::sqrt(squares / inliers) : 0.0;
    return e;
}

// The side as the detector fills it: the point count for the votes, the normal's direction in whole
// degrees and the distance from the origin in whole pixels (normal turned so that it is not
// negative), the mean of the points as the centre.
LineListEntry SideEntry(const SideFit &fit) {
    LineListEntry side{};
    const int count = static_cast<int>(fit.points.size() / 2);
    double sx = 0.0, sy = 0.0;
    for (int i = 0; i < count; ++i) {
        sx += fit.points[2 * i];
        sy += fit.points[2 * i + 1];
    }
    side.iVotes = count;
    side.tpCenter = PointXY{sx / count, sy / count};
    side.tpCoef = fit.line;
    const double norm = std::hypot(fit.line.a, fit.line.b);
    const double sign = fit.line.c > 0.0 ? -1.0 : 1.0;
    const double theta = std::atan2(sign * fit.line.b, sign * fit.line.a) * 180.0 / kPi;
    side.iTheta = static_cast<int32_t>(std::lround(theta < 0.0 ? theta + 360.0 : theta)) % 360;
    side.iRho = static_cast<int32_t>(std::lround(-sign * fit.line.c / norm));
    return side;
}

bool SameLine(const LineCoef &x, const LineCoef &y) {
    return std::memcmp(&x, &y, sizeof(LineCoef)) == 0;
}

}  // namespace

int32_t RefineOutline(const cv::Mat &tcGrayImage, const Quad &quad, LocatedPolygon *outline) {
    if (tcGrayImage.empty() || tcGrayImage.type() != CV_8UC1) return DETECT_FAILED;
    cv::Mat grey;
    tcGrayImage.convertTo(grey, CV_32F);
    return RefineOutlineLevels(grey, quad, outline);
}

namespace {

// The sides of the fits in the detector's order, with their evidence; false when two sides fall on
// one line or the lines have no usable crossing.
bool Publish(const std::array<SideFit, 4> &fits, LocatedPolygon *outline) {
    std::vector<LineListEntry> sides;
    for (const SideFit &fit : fits) sides.push_back(SideEntry(fit));
    if (!ArrangePolygonSides(&sides)) return false;
    std::vector<SideEvidence> evidence;
    std::array<LineCoef, 4> lines;
    std::array<const std::vector<double> *, 4> points;
    for (const LineListEntry &side : sides) {
        for (const SideFit &fit : fits)
            if (SameLine(side.tpCoef, fit.line)) {
                lines[evidence.size()] = fit.line;
                points[evidence.size()] = &fit.points;
                evidence.push_back(Evidence(fit));
                break;
            }
        if (evidence.size() == 4) break;
    }
    if (evidence.size() != sides.size()) return false;  // two sides on one line

    // How well the corners are known from the edge points' scatter about the lines.
    std::vector<double> covariance;
    if (!CornerCovarianceOfLines(lines, points, kFineInlierDistancePx, &covariance)) covariance.clear();
    outline->tvSides = std::move(sides);
    outline->tvEvidence = std::move(evidence);
    outline->tvCornerCovariance = std::move(covariance);
    return true;
}

}  // namespace

int32_t RoughOutlineLevels(const cv::Mat &grey, const Quad &quad, LocatedPolygon *outline) {
    if (grey.empty() || grey.type() != CV_32FC1 || grey.cols < 2 || grey.rows < 2) return DETECT_FAILED;
    std::array<SideFit, 4> fits;
    if (!FitSides(grey, quad, kCoarseBandPx, false, kNoSides, &fits)) return DETECT_FAILED;
    // A candidate corner far off (a traced contour bent by noise on a large soft object) leaves the
    // true edge inside the band along part of the side only; the robust line there turns towards it,
    // and a band round the new lines holds more of it. Where a round moves a corner by more than
    // kRoughSettledPx the band is laid again round the new lines, a few times at most.
    Quad current = quad;
    for (int round = 1; round < kMaxRoughRounds; ++round) {
        Quad next;
        if (!CornersOfLines(fits, &next)) return DETECT_FAILED;
        double moved = 0.0;
        for (int k = 0; k < 4; ++k)
            moved = std::max(moved, std::hypot(next[k].x - current[k].x, next[k].y - current[k].y));
        if (moved <= kRoughSettledPx) break;
        // Lines without a crossing, a band that lost the edge, or a fit without memory fail the
        // whole: a refusal, never the earlier round's lines passed off as settled.
        if (!FitSides(grey, next, kCoarseBandPx, false, kNoSides, &fits)) return DETECT_FAILED;
        current = next;
    }
    return Publish(fits, outline) ? DETECT_OK : DETECT_FAILED;
}

int32_t RefineOutlineLevels(const cv::Mat &grey, const Quad &quad, LocatedPolygon *outline) {
    return RefineOutlineLevels(grey, quad, kNoSides, outline);
}

int32_t RefineOutlineLevels(const cv::Mat &grey, const Quad &quad, const SideFlags &atGradientMaximum,
                            LocatedPolygon *outline) {
    if (grey.empty() || grey.type() != CV_32FC1 || grey.cols < 2 || grey.rows < 2) return DETECT_FAILED;

    // Two rounds: the contour's corners lie within a few pixels of the truth, the first round's
    // lines within a fraction of one, so the second searches a narrower band with less clutter.
    std::array<SideFit, 4> fits;
    Quad current = quad;
    if (!FitSides(grey, current, kCoarseBandPx, false, kNoSides, &fits) || !CornersOfLines(fits, &current))
        return DETECT_FAILED;
    if (!FitSides(grey, current, kFineBandPx, true, atGradientMaximum, &fits)) return DETECT_FAILED;
    return Publish(fits, outline) ? DETECT_OK : DETECT_FAILED;
}

namespace {

// The largest distance from a corner of a to the nearest corner of b, pixels.
double WorstCornerShift(const LocatedPolygon &a, const LocatedPolygon &b) {
    double worst = 0.0;
    for (const LineListEntry &p : a.tvSides) {
        double nearest = INFINITY;
        for (const LineListEntry &q : b.tvSides)
            nearest = std::min(nearest, std::hypot(p.tpStart.x - q.tpStart.x, p.tpStart.y - q.tpStart.y));
        worst = std::max(worst, nearest);
    }
    return worst;
}

// The largest standard deviation of a corner of o, from its covariance; 0 when it states none.
double WorstCornerSigma(const LocatedPolygon &o) {
    if (o.tvCornerCovariance.size() != 64) return 0.0;
    double sigma = 0.0;
    for (int k = 0; k < 4; ++k)
        sigma = std::max(sigma, std::sqrt(o.tvCornerCovariance[(2 * k) * 8 + 2 * k] +
                                          o.tvCornerCovariance[(2 * k + 1) * 8 + 2 * k + 1]));
    return sigma;
}

// The fit to the pixels models sharp corners on planes of light. Where the object is not that (its
// edge running into a cast shadow's edge on the ground, its corners rounded) the fit can lean a side
// by pixels while the edge points along the side, whose corner stretches are left out, stay on the
// edge. Such a lean is many times the edge points' own scatter: a fit whose corners lie within
// kPixelFitLeanSigmas of it is not questioned. Nor is one within kPixelFitLeanPx, or within
// kPixelFitLeanBlurShare of the blur's deviation: the edge points' short profile window places them
// on a strongly blurred edge only to about that, where the fit, which models the blur, is the better
// measure. A questioned fit is judged by edge points gathered round its own outline. When they
// confirm it, or lie nearer to it than to the first round (which had then started far off, and the
// fit mends that), it stands; when they return to the first round's lines, they are the measurement.
const double kPixelFitLeanSigmas = 12.0;
const double kPixelFitLeanPx = 1.0;
const double kPixelFitLeanBlurShare = 0.5;

bool Leans(const LocatedPolygon &fit, const LocatedPolygon &edges, double blurSigma) {
    const double shiftPx = WorstCornerShift(fit, edges);
    return shiftPx > std::max(kPixelFitLeanPx, kPixelFitLeanBlurShare * blurSigma) &&
           shiftPx > kPixelFitLeanSigmas * WorstCornerSigma(edges);
}

// The outline measured from a candidate: the fit to the pixels starts from the edge points' first
// round; where it cannot settle, the edge points' second round, the profile model, stands in, and
// where it leans away from the edges, that second round laid round the fit's own outline. Sides
// flagged for the gradient maximum are those a plain step does not describe; the fit to the pixels,
// which models every side as one, is not tried then.
int32_t MeasureFromCandidate(const cv::Mat &grey, const Quad &quad, const SideFlags &atGradientMaximum,
                             LocatedPolygon *found) {
    if (atGradientMaximum != kNoSides) return RefineOutlineLevels(grey, quad, atGradientMaximum, found);
    LocatedPolygon rough;
    if (RoughOutlineLevels(grey, quad, &rough) != DETECT_OK) return DETECT_FAILED;
    double blur = kStartBlurPx;
    const PixelFitOutcome outcome = MeasureOutlineFromPixels(grey, rough, kStartBlurPx, found, &blur);
    if (outcome == PixelFitOutcome::kNoMemory) return DETECT_FAILED;
    if (outcome != PixelFitOutcome::kMeasured) return RefineOutlineLevels(grey, quad, found);
    if (!Leans(*found, rough, blur)) return DETECT_OK;
    Quad fitted;
    for (int k = 0; k < 4; ++k) fitted[k] = {found->tvSides[k].tpStart.x, found->tvSides[k].tpStart.y};
    LocatedPolygon edges;
    if (RefineOutlineLevels(grey, fitted, &edges) != DETECT_OK || !Leans(*found, edges, blur))
        return DETECT_OK;
    if (WorstCornerShift(edges, rough) < WorstCornerShift(edges, *found)) *found = edges;
    return DETECT_OK;
}

}  // namespace

namespace {

// How far the grey attempt came: the outline it measured before the self-check, and that check's
// verdicts, where it got so far.
struct Attempt {
    bool measured = false;
    std::array<PointXY, 4> corners{};
    std::array<double, 4> bands{};
    std::array<SideView, 4> views{};
};

// The fine locator on one projection of the frame: 8-bit levels and the same as CV_32FC1.
int32_t LocateOnLevels(const cv::Mat &levels8, const cv::Mat &levels, LocatedPolygon *outline,
                       Attempt *attempt) {
    Quad quad;
    if (!FindOutlineCandidateLevels(levels8, levels, &quad)) return DETECT_FAILED;
    LocatedPolygon found;
    if (RefineOntoFace(levels, quad, MeasureFromCandidate, &found) != DETECT_OK) return DETECT_FAILED;
    if (!IsPlausiblePolygon(levels8.cols, levels8.rows, found.tvSides)) return DETECT_FAILED;
    // An outline that the pixels do not show as one object on its ground is not reported.
    Attempt a;
    a.measured = true;
    for (int k = 0; k < 4; ++k) a.corners[k] = found.tvSides[k].tpStart;
    for (int k = 0; k < 4 && k < static_cast<int>(found.tvEvidence.size()); ++k)
        if (found.tvEvidence[k].iSecondEdge == SIDE_FACE_INSIDE)
            a.bands[k] = found.tvEvidence[k].dSecondEdgePx;
    const bool backed = CheckOutline(levels, a.corners, a.bands, &a.views);
    if (attempt != nullptr) *attempt = a;
    if (!backed) return DETECT_FAILED;
    *outline = found;
    return DETECT_OK;
}

int BackedSides(const std::array<SideView, 4> &views) {
    return static_cast<int>(std::count_if(
        views.begin(), views.end(), [](const SideView &v) { return v.verdict == SideVerdict::kBacked; }));
}

// The weakest step of the outline's sides: the smallest of every stretch's step magnitude, stretches
// where a face of two colours changes sign left out as the check leaves them.
double WeakestStep(const std::array<SideView, 4> &views) {
    double weakest = INFINITY;
    for (const SideView &v : views) {
        if (v.steps.empty()) continue;
        std::vector<double> magnitudes;
        for (double s : v.steps) magnitudes.push_back(std::fabs(s));
        std::sort(magnitudes.begin(), magnitudes.end());
        // The check lets one stretch lose its step, and more where the face changes colour.
        const size_t spared = v.faceChanges ? 2 : 1;
        weakest = std::min(weakest, magnitudes[std::min(spared, magnitudes.size() - 1)]);
    }
    return weakest;
}

// A channel is taken only where every stretch the check counts steps by at least this much (grey
// levels) across the outline: a faint step of the right sign in one channel is as likely the ground's
// pattern as the object's edge.
const double kClearChannelStep = 16.0;
// A channel's outline stands only where no corner lies farther than this share of the object's size
// (the square root of its area) from the corners grey measured.
const double kSameObjectShare = 0.02;

// Whether the three channels of the 8-bit BGR frame are equal everywhere: a grey camera, or a
// rendered scene, whose colour tells nothing that grey does not.
bool IsGreyFrame(const cv::Mat &colour) {
    for (int r = 0; r < colour.rows; ++r) {
        const uint8_t *p = colour.ptr<uint8_t>(r);
        for (int c = 0; c < colour.cols; ++c, p += 3)
            if (p[0] != p[1] || p[1] != p[2]) return false;
    }
    return true;
}

// Where grey refused the outline because a side does not step from the object to its ground (an
// orange strip over its own shadow on a grey board: the two differ in hue, hardly in brightness),
// the frame's colour channels are read along the same outline, and the channel that backs the most
// sides, and of those the one whose weakest stretch steps most, is taken when it backs more sides
// than grey did and steps clearly all round. The whole locator runs again on that channel, with the
// same self-check: a channel is a picture of the scene as good as grey, only weighted towards other
// colours of light; its outline must be the one grey measured, moved by little.
int32_t LocateInColour(const cv::Mat &colour, const Attempt &grey, LocatedPolygon *outline) {
    if (!grey.measured || IsGreyFrame(colour)) return DETECT_FAILED;
    std::array<cv::Mat, 3> channels;
    cv::split(colour, channels.data());
    int best = -1, bestBacked = BackedSides(grey.views);
    double bestWeakest = 0.0;
    cv::Mat bestLevels;
    for (int c = 0; c < 3; ++c) {
        cv::Mat levels;
        channels[c].convertTo(levels, CV_32F);
        std::array<SideView, 4> views;
        CheckOutline(levels, grey.corners, grey.bands, &views);
        const int backed = BackedSides(views);
        const double weakest = WeakestStep(views);
        if (backed < bestBacked || (backed == bestBacked && (best < 0 || weakest <= bestWeakest))) continue;
        best = c;
        bestBacked = backed;
        bestWeakest = weakest;
        bestLevels = levels;
    }
    if (best < 0 || bestWeakest < kClearChannelStep) return DETECT_FAILED;
    LocatedPolygon found;
    if (LocateOnLevels(channels[best], bestLevels, &found, nullptr) != DETECT_OK) return DETECT_FAILED;
    // The channel was chosen for the outline grey measured, and sees its faint side better: it
    // measures the same object, each corner moved by about the width of an edge's blur or shadow
    // line. An outline whose corners lie farther off traces something else (print on the object, the
    // pattern of the ground, another layer of a book) that this channel sets off more.
    double area2 = 0.0, worst = 0.0;
    for (int k = 0; k < 4; ++k) {
        const PointXY &p = grey.corners[k], &q = grey.corners[(k + 1) % 4];
        area2 += p.x * q.y - q.x * p.y;
        double nearest = INFINITY;
        for (const LineListEntry &side : found.tvSides)
            nearest = std::min(nearest, std::hypot(side.tpStart.x - p.x, side.tpStart.y - p.y));
        worst = std::max(worst, nearest);
    }
    if (worst > kSameObjectShare * std::sqrt(0.5 * std::fabs(area2))) return DETECT_FAILED;
    *outline = found;
    return DETECT_OK;
}

}  // namespace

int32_t LocateFineOutline(const cv::Mat &tcGrayImage, LocatedPolygon *outline) {
    return LocateFineOutline(tcGrayImage, cv::Mat(), outline);
}

int32_t LocateFineOutline(const cv::Mat &tcGrayImage, const cv::Mat &tcColourImage, LocatedPolygon *outline) {
    if (tcGrayImage.empty() || tcGrayImage.type() != CV_8UC1) return DETECT_FAILED;
    cv::Mat grey;
    tcGrayImage.convertTo(grey, CV_32F);
    Attempt attempt;
    if (LocateOnLevels(tcGrayImage, grey, outline, &attempt) == DETECT_OK) return DETECT_OK;
    if (tcColourImage.type() != CV_8UC3 || tcColourImage.size() != tcGrayImage.size()) return DETECT_FAILED;
    return LocateInColour(tcColourImage, attempt, outline);
}
