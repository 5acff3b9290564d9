// face_edge.cpp - a mean profile across each side, its edges, the judgement of the band between two
// of them, the face edge followed stretch by stretch along the side, and the refinement onto the face
// edges with the other edges painted out.
#include "outline/face_edge.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "outline/outline.h"
#include "outline/sampling.h"

namespace {

// A second edge is sought up to this far from the side (pixels), or this share of the outline's
// shortest side if more; nearer than kMinSeparationPx the two edges blur into one.
const double kMinReachPx = 8.0;
const double kReachShare = 0.03;
// The thickness of a book or a board seen at a slant shows as a band of layers up to this share of the
// outline's shortest side.
const double kLayerReachShare = 0.04;
// Each layer's edge is at least this share of the taken edge's gradient.
const double kLayerShare = 0.2;
const double kMinSeparationPx = 2.0;
const double kMinLinePx = 1.0;  // the flanks of a thin line resolved at all
// The mean profile: levels every kProfileStepPx across the side, averaged over its middle (this share
// of its length left out at both ends, where corners bend away) at places kAlongStepPx apart.
const double kProfileStepPx = 0.5;
const double kEndShare = 0.15;
const double kAlongStepPx = 3.0;
// The side's own edge is the strongest within kTakenReachPx of it. A second edge counts when its
// gradient is at least kSecondShare of the side's and at least kSecondFloor grey levels per pixel.
const double kTakenReachPx = 2.0;
const double kSecondShare = 0.1;
const double kSecondFloor = 1.5;
const double kValleyShare = 0.5;
// Levels beside an edge are read this far from it, clear of its blur.
const double kLevelGapPx = 2.5;
// Two edges of opposite sense at most this far apart bound a thin line. A line drawn on one surface
// stands out from the levels on its two sides by more than they differ: by at least 1 / kMarkShare
// times as much.
const double kThinLinePx = 4.0;
const double kMarkShare = 0.5;
// The band between two edges is like the ground beyond them, or like the face within them, when it
// differs from that by at most this share of the contrast across both.
const double kLikeShare = 0.25;
// Against the level inside the sides with one edge, the face or the band must be clearly the nearer:
// at most this share of the other's distance from it. Otherwise the side stays where it was refined.
const double kClearShare = 0.5;
// The other edge is painted over from a gap off the face edge (kPaintGapShare of the distance between
// the two, within kPaintMinGapPx .. kPaintMaxGapPx) to kPaintPastPx beyond it, and at least
// kPaintReachPx from the face edge (the reach of the refinement's search, so that the paint's
// own border lies beyond it), with the level just beside the face edge; inside the object the paint
// keeps this much further from the corners, where the neighbouring sides run.
const double kPaintGapShare = 0.4;
const double kPaintMinGapPx = 1.5;
const double kPaintMaxGapPx = 2.5;
const double kPaintPastPx = 3.0;
const double kPaintReachPx = 8.0;
const double kPaintCornerPx = 3.0;
// The widths of a printed border on the four sides agree within the larger of these (pixels, share
// of the widest).
const double kBorderWidthSlackPx = 1.5;
const double kBorderWidthShare = 0.3;
// A refined side lies on an examined edge when it passes within this distance of it (pixels), and
// runs along it when the sine of the angle between them is at most kParallelSine.
const double kSameEdgePx = 1.5;
const double kParallelSine = 0.1;

double Cross(cv::Point2d a, cv::Point2d b) {
    return a.x * b.y - a.y * b.x;
}

// The levels across one side: level[i] at offset first + i kProfileStepPx along the inward normal.
struct Profile {
    double first = 0.0;
    std::vector<double> level;
    double At(double s) const {
        const double x = std::clamp((s - first) / kProfileStepPx, 0.0, level.size() - 1.0);
        const size_t i = std::min(static_cast<size_t>(x), level.size() - 2);
        return level[i] + (x - i) * (level[i + 1] - level[i]);
    }
};

// The mean profile across the line through a (direction d, inward normal n) over its stretch from t0
// to t1, out to reach on both sides of it.
Profile MeanProfile(const cv::Mat &levels, cv::Point2d a, cv::Point2d d, cv::Point2d n, double t0, double t1,
                    double reach) {
    Profile p;
    const int half = static_cast<int>(std::ceil(reach / kProfileStepPx));
    p.first = -half * kProfileStepPx;
    p.level.assign(2 * half + 1, 0.0);
    int places = 0;
    for (double t = t0; t <= t1; t += kAlongStepPx, ++places) {
        const cv::Point2d at = a + d * t;
        for (int i = 0; i <= 2 * half; ++i) {
            const cv::Point2d q = at + n * (p.first + i * kProfileStepPx);
            p.level[i] += SampleBilinear(levels, q.x, q.y);
        }
    }
    for (double &v : p.level) v /= std::max(places, 1);
    return p;
}

struct Edge {
    double at;        // offset along the inward normal, pixels
    double gradient;  // grey levels per pixel, positive where the level rises inwards
};

// The edges of the profile: extrema of its gradient, placed between samples by a parabola.
std::vector<Edge> EdgesOf(const Profile &p) {
    std::vector<double> g(p.level.size(), 0.0);
    for (size_t i = 1; i + 1 < p.level.size(); ++i)
        g[i] = (p.level[i + 1] - p.level[i - 1]) / (2.0 * kProfileStepPx);
    std::vector<Edge> edges;
    for (size_t i = 2; i + 2 < g.size(); ++i) {
        const double m = std::fabs(g[i]);
        if (m == 0.0 || m < std::fabs(g[i - 1]) || m <= std::fabs(g[i + 1])) continue;
        if (g[i - 1] * g[i] < 0.0 || g[i + 1] * g[i] < 0.0) continue;
        const double g0 = std::fabs(g[i - 1]), g2 = std::fabs(g[i + 1]), curvature = g0 - 2.0 * m + g2;
        const double shift = curvature < 0.0 ? 0.5 * (g0 - g2) / curvature : 0.0;
        edges.push_back({p.first + (i + shift) * kProfileStepPx, g[i]});
    }
    return edges;
}

// Whether two edges of the profile are two and not the wiggles of one broad edge: between them the
// gradient falls to at most kValleyShare of the weaker one's (or changes its sense).
bool ApartFrom(const Profile &p, const Edge &a, const Edge &b) {
    const double lo = std::min(a.at, b.at), hi = std::max(a.at, b.at);
    double valley = INFINITY;
    for (double s = lo; s <= hi; s += kProfileStepPx) {
        const double g = (p.At(s + kProfileStepPx) - p.At(s - kProfileStepPx)) / (2.0 * kProfileStepPx);
        valley = std::min(valley, g * (a.gradient > 0.0 ? 1.0 : -1.0));
    }
    if (a.gradient * b.gradient < 0.0) return true;
    return valley <= kValleyShare * std::min(std::fabs(a.gradient), std::fabs(b.gradient));
}

// Whether the edge e lies far enough from the taken edge to be an edge of its own. Nearer than
// kMinSeparationPx two edges of one sense blur into one; two of opposite sense bounding a line that
// stands out from the levels on both sides of it by more than they differ are the flanks of a thin dark
// or bright line (a shadow line narrowed by a smaller scale), however near, down to kMinLinePx. A step's
// over- and undershoot stands out from the levels beside it by less than the step itself.
bool SeparateFrom(const Profile &p, const Edge &taken, const Edge &e) {
    const double apart = std::fabs(e.at - taken.at);
    if (apart >= kMinSeparationPx) return true;
    if (apart < kMinLinePx || e.gradient * taken.gradient >= 0.0) return false;
    const double lo = std::min(e.at, taken.at), hi = std::max(e.at, taken.at);
    const double before = p.At(lo - kLevelGapPx), after = p.At(hi + kLevelGapPx),
                 line = p.At(0.5 * (lo + hi));
    return std::fabs(before - after) < std::min(std::fabs(line - before), std::fabs(line - after));
}

struct SideLook {
    cv::Point2d a, d, n;  // the examined line: corner, unit direction, inward normal
    double length = 0.0;
    double reach = 0.0;  // how far the profile reaches on either side of the line
    Profile profile;
    bool hasTaken = false, hasSecond = false;
    Edge taken{0.0, 0.0}, second{0.0, 0.0};
    bool secondIsMark = false;  // the second edge is a flank of a line drawn on one surface
    bool layered = false;       // a band of several layers runs inside the side, up to innermost
    Edge innermost{0.0, 0.0};
    double layerShare = 0.0;  // the weakest layer's gradient as a share of the taken edge's
};

// kMark: the second edge belongs to a line on the face or on the ground, and the side stays.
enum class Judgement { kInner, kOuter, kUnsure, kMark };

// The flank of a line on one surface: two edges of opposite sense close together, both on one side
// of the taken edge, with like levels before and after them (print on the face, a crease or a
// faint shadow line on the table). e0 is the nearer to the taken edge.
bool IsMarkPair(const Profile &p, const Edge &taken, const Edge &e0, const Edge &e1,
                double widest = kThinLinePx) {
    const double sense = e0.at > taken.at ? 1.0 : -1.0;
    if ((e1.at - taken.at) * sense <= 0.0 || e0.gradient * e1.gradient >= 0.0 ||
        std::fabs(e1.at - e0.at) > widest)
        return false;
    const double nearGap = std::min(kLevelGapPx, 0.5 * std::fabs(e0.at - taken.at));
    const double before = p.At(e0.at - sense * nearGap), after = p.At(e1.at + sense * kLevelGapPx);
    const double line = p.At(0.5 * (e0.at + e1.at));
    return std::fabs(before - after) <=
           kMarkShare * std::min(std::fabs(line - before), std::fabs(line - after));
}

// The edges (in the order of the profile) with the flanks of lines drawn on one surface taken out;
// the taken edge is never one of them.
std::vector<Edge> WithoutMarks(const Profile &p, const std::vector<Edge> &edges, const Edge &taken,
                               std::vector<Edge> *marks) {
    std::vector<Edge> kept;
    for (size_t i = 0; i < edges.size(); ++i) {
        const bool isTaken = edges[i].at == taken.at;
        if (!isTaken && i + 1 < edges.size() && edges[i + 1].at != taken.at &&
            IsMarkPair(p, taken, edges[i].at > taken.at ? edges[i] : edges[i + 1],
                       edges[i].at > taken.at ? edges[i + 1] : edges[i])) {
            marks->push_back(edges[i]);
            marks->push_back(edges[i + 1]);
            ++i;
            continue;
        }
        kept.push_back(edges[i]);
    }
    return kept;
}

// Whether a band of two layers or more runs inside the taken edge, each layer's edge apart from the
// one before it and the band no wider than reach: the thickness of a book or a board seen at a slant (page
// block, board edge, the bevel catching the light) lies outside the face, and the face edge is the band's
// innermost edge. weakestShare is the weakest layer's gradient as a share of the taken edge's.
bool InnermostLayer(const Profile &p, const std::vector<Edge> &edges, const Edge &taken, double reach,
                    Edge *innermost, double *weakestShare) {
    int layers = 0;
    double weakest = INFINITY;
    const Edge *last = &taken, *previous = &taken;
    for (const Edge &e : edges) {
        // Edges of opposite sense are two however near; a faint wiggle on the face is no layer.
        const bool sameSense = e.gradient * last->gradient > 0.0;
        if (e.at <= last->at || (sameSense && e.at < last->at + kMinSeparationPx) ||
            e.at - taken.at > reach || std::fabs(e.gradient) < kLayerShare * std::fabs(taken.gradient) ||
            !ApartFrom(p, *last, e))
            continue;
        previous = last;
        last = &e;
        weakest = std::min(weakest, std::fabs(e.gradient));
        ++layers;
    }
    if (layers < 2) return false;
    // A bright or dark stripe whose two sides are alike is light on one surface (the highlight along a
    // rounded spine), not a layer of its own.
    if (IsMarkPair(p, taken, *previous, *last, reach)) return false;
    *innermost = *last;
    *weakestShare = weakest / std::fabs(taken.gradient);
    return true;
}

// Whether the side's two edges bound a thin line: of opposite sense, close together, the weaker
// flank at least kLayerShare of the stronger. A flank weaker than that is no line of its own but the
// face shading off into its edge (a rounded or worn board edge turning from the light), which lies
// on the face.
bool IsThinLine(const SideLook &side) {
    return std::fabs(side.taken.at - side.second.at) <= kThinLinePx &&
           side.taken.gradient * side.second.gradient < 0.0 &&
           std::min(std::fabs(side.taken.gradient), std::fabs(side.second.gradient)) >=
               kLayerShare * std::max(std::fabs(side.taken.gradient), std::fabs(side.second.gradient));
}

// A band of layers outweighs a plain band on the opposite side, and a band of layers there whose
// layers step clearly less: its weakest layer by at most 1 / kOutweighShare of this one's, each against
// its own side's edge. Such faint layers opposite a book's thickness are light and print on its
// cover; where they barely pass as layers at all, a slightly softer picture turns them into a stripe
// or out of reach and back.
const double kOutweighShare = 1.5;

bool Outweighs(const SideLook &side, const SideLook &opposite) {
    return side.layered && (!opposite.layered || side.layerShare >= kOutweighShare * opposite.layerShare);
}

// Whether a side judged so has its face on a second edge inside the one taken.
bool MovesInwards(const SideLook &side, Judgement judgement) {
    return judgement == Judgement::kInner && side.hasSecond && side.second.at > side.taken.at;
}

// Which of the two edges of a side with a band between them is the face's. reference is the level
// just inside the sides with one edge, or NAN when every side has two; spread is how far those
// sides' levels lie apart.
Judgement JudgeBand(const SideLook &side, double reference, double spread) {
    const double inner = std::max(side.taken.at, side.second.at),
                 outer = std::min(side.taken.at, side.second.at);
    // A thin line along the side, darker or brighter than both its neighbours: the gap under a
    // lifted edge, its shadow, the rim catching the light.
    if (IsThinLine(side)) return Judgement::kInner;
    const double face = side.profile.At(inner + kLevelGapPx), ground = side.profile.At(outer - kLevelGapPx);
    const double band = side.profile.At(0.5 * (inner + outer));
    const double contrast = std::fabs(face - ground);
    // The band is the ground seen up to the object: a faint line on the table beside it.
    if (std::fabs(band - ground) <= kLikeShare * contrast) return Judgement::kInner;
    // A band of its own: rim, thickness and shadow differ from the face that the other sides show
    // just inside them, a border printed on the face is like it. Where those sides show levels further
    // apart than this side's face and ground differ (a face of two colours, each side along another),
    // they say nothing of this side's face.
    if (spread > contrast) reference = NAN;
    if (!std::isnan(reference)) {
        const double faceOff = std::fabs(face - reference), bandOff = std::fabs(band - reference);
        if (faceOff <= kClearShare * bandOff) return Judgement::kInner;
        if (bandOff <= kClearShare * faceOff) return Judgement::kOuter;
    }
    // The band is the face itself seen up to its rim: a border printed on it.
    if (std::fabs(band - face) <= kLikeShare * contrast) return Judgement::kOuter;
    if (!std::isnan(reference)) return Judgement::kUnsure;
    // Without such sides: a band clearly darker or brighter than both neighbours is rim or shadow; a
    // band clearly between them all round the object is a border printed on its face.
    const double margin = kLikeShare * contrast;
    if (band < std::min(face, ground) - margin || band > std::max(face, ground) + margin)
        return Judgement::kInner;
    if (band > std::min(face, ground) + margin && band < std::max(face, ground) - margin)
        return Judgement::kOuter;
    return Judgement::kUnsure;
}

// The face edge's own line, as offsets along the examined side's inward normal.
struct FaceLine {
    double at0 = 0.0;    // offset at the side's first corner
    double slope = 0.0;  // change of the offset per pixel along the side
    double At(double t) const { return at0 + slope * t; }
};

// The face edge is followed in kStretches stretches of the side's middle; a line through the edges
// of at least kLeastStretches of them, each within kStretchSlackPx of it, is the face edge's.
const int kStretches = 8;
const int kLeastStretches = 5;
const double kStretchSlackPx = 1.0;
// Two edges of a side are both clear where the weaker steps by at least kClearOtherShare of the
// stronger: beside a faint, soft edge a much weaker one is as likely the noise of the mean profile, and
// a line through the stretches' edges there turns at random. A side taken on the face edge is followed along
// it too, and moved onto the followed line where the other edge is clear and that line lies aslant against
// the side by at least kMinSeparationPx end to end.
const double kClearOtherShare = 0.6;

// The examined side's middle cut into kStretches stretches, each with its own mean profile: the first
// from t0 along the side, each span long.
struct Stretches {
    std::vector<Profile> profiles;
    double t0 = 0.0, span = 0.0;
};

Stretches StretchesOf(const cv::Mat &levels, const SideLook &look) {
    Stretches s;
    s.t0 = kEndShare * look.length;
    s.span = (1.0 - 2.0 * kEndShare) * look.length / kStretches;
    for (int i = 0; i < kStretches; ++i) {
        const double from = s.t0 + i * s.span;
        s.profiles.push_back(MeanProfile(levels, look.a, look.d, look.n, from, from + s.span, look.reach));
    }
    return s;
}

// The sums of a straight line v = at0 + slope t fitted to places (t, v) by least squares.
struct LineSums {
    double st = 0.0, sv = 0.0, stt = 0.0, stv = 0.0;
    int n = 0;
    void Add(double t, double v) {
        st += t;
        sv += v;
        stt += t * t;
        stv += t * v;
        ++n;
    }
    // False, with *at0 and *slope untouched, where the places do not spread along t.
    bool Fit(double *at0, double *slope) const {
        if (n == 0) return false;
        const double tMean = st / n, vMean = sv / n, var = stt / n - tMean * tMean;
        if (!(var > 0.0)) return false;
        *slope = (stv / n - tMean * vMean) / var;
        *at0 = vMean - *slope * tMean;
        return true;
    }
};

// Where the examined side lies aslant against the face (found on a band that narrows along the side,
// or on something else beside it), the mean profile smears the face edge, and a line laid parallel to
// the examined one misses the face's corners. The face edge's own line: in each stretch the edges of
// its sense and at least kLayerShare of its strength, and the line through those of the most
// stretches (of several such, the layers of a thickness, the one nearest to the mean profile's face
// edge at the side's middle), fitted to them. The mean profile's face edge is the smeared mean of the
// line's offsets: at the side's middle the line lies nearer to it than to the other edge (at
// otherAt), else it is some other line (print on the face, a layer). Returns false where no such
// line runs through most stretches, else true with *stretchesOnLine the number of stretches on it.
bool FollowFaceEdge(const Stretches &stretches, const SideLook &look, const Edge &face, double otherAt,
                    FaceLine *line, int *stretchesOnLine) {
    struct Seen {
        double t, at, strength;
    };
    std::array<std::vector<Seen>, kStretches> seen;
    const double t0 = stretches.t0, span = stretches.span;
    for (int i = 0; i < kStretches; ++i) {
        const double from = t0 + i * span;
        for (const Edge &e : EdgesOf(stretches.profiles[i]))
            if (e.gradient * face.gradient > 0.0 &&
                std::fabs(e.gradient) >= kLayerShare * std::fabs(face.gradient))
                seen[i].push_back({from + 0.5 * span, e.at, std::fabs(e.gradient)});
    }
    // The stretch's edge on the line through (t, at) with the slope, or null.
    const auto onLine = [&](int i, const FaceLine &l) -> const Seen * {
        const Seen *best = nullptr;
        for (const Seen &e : seen[i])
            if (std::fabs(e.at - l.At(e.t)) <= kStretchSlackPx &&
                (best == nullptr || std::fabs(e.at - l.At(e.t)) < std::fabs(best->at - l.At(best->t))))
                best = &e;
        return best;
    };
    const double middle = 0.5 * look.length;
    bool found = false;
    int bestCount = 0;
    double bestOff = INFINITY;
    for (int i = 0; i < kStretches; ++i)
        for (int j = i + 1; j < kStretches; ++j)
            for (const Seen &p : seen[i])
                for (const Seen &q : seen[j]) {
                    FaceLine l;
                    l.slope = (q.at - p.at) / (q.t - p.t);
                    l.at0 = p.at - l.slope * p.t;
                    int count = 0;
                    for (int k = 0; k < kStretches; ++k) count += onLine(k, l) != nullptr ? 1 : 0;
                    if (count < kLeastStretches) continue;
                    const double off = std::fabs(l.At(middle) - face.at);
                    if (off > std::max(kStretchSlackPx, 0.5 * std::fabs(otherAt - face.at))) continue;
                    if (count > bestCount || (count == bestCount && off < bestOff)) {
                        bestOff = off;
                        bestCount = count;
                        *line = l;
                        found = true;
                    }
                }
    if (!found) return false;
    *stretchesOnLine = bestCount;
    // Least squares through the stretches' edges on the chosen line.
    LineSums sums;
    for (int k = 0; k < kStretches; ++k)
        if (const Seen *e = onLine(k, *line)) sums.Add(e->t, e->at);
    return sums.Fit(&line->at0, &line->slope);
}

// A dark or bright line along the side (a rim, a shadow line) is followed by its two flanks together:
// where the face changes colour along the side, the first measurement may take the line's outer
// flank along one part and the face edge along another, and lie aslant against both; the face edge
// then strays from any line laid along the examined one, while the line's width stays. In each
// stretch the pair of edges, of the other edge's sense and of the face's, each at least kLayerShare of
// its mean strength, the face's on its side of the other, apart by kBandWidthShare .. 1 /
// kBandWidthShare of the mean profile's width; of several, the pair whose face flank lies nearest to
// the mean profile's face edge (a line printed on the face further in may be stronger). The face edge's line
// is fitted through the face flanks of the stretches with a pair, a stretch farther than kBendSlackPx from it
// (a bowed card bends its side by a pixel or two) left out once; it stands where at least kLeastStretches
// stretches lie on it. Returns the number of stretches on the line (0 where it does not stand), with *widest
// and *narrowest the line's width along it, signed as the other edge's offset from the face edge.
const double kBandWidthShare = 0.6;
const double kBendSlackPx = 2.0;

int FollowBand(const Stretches &stretches, const Edge &face, const Edge &other, FaceLine *line,
               double *narrowest, double *widest) {
    const double width = face.at - other.at;
    if (face.gradient * other.gradient >= 0.0 || std::fabs(width) < kMinLinePx) return 0;
    const double t0 = stretches.t0, span = stretches.span;
    struct Pair {
        double t, at, width;
    };
    std::vector<Pair> pairs;
    for (int i = 0; i < kStretches; ++i) {
        const double from = t0 + i * span;
        const std::vector<Edge> edges = EdgesOf(stretches.profiles[i]);
        double nearest = INFINITY;
        Pair best{0.0, 0.0, 0.0};
        for (const Edge &o : edges) {
            if (o.gradient * other.gradient <= 0.0 ||
                std::fabs(o.gradient) < kLayerShare * std::fabs(other.gradient))
                continue;
            for (const Edge &f : edges) {
                const double w = f.at - o.at;
                if (f.gradient * face.gradient <= 0.0 ||
                    std::fabs(f.gradient) < kLayerShare * std::fabs(face.gradient) || w * width <= 0.0 ||
                    std::fabs(w) < kBandWidthShare * std::fabs(width) ||
                    std::fabs(w) * kBandWidthShare > std::fabs(width) || std::fabs(w) < kMinLinePx)
                    continue;
                const double off = std::fabs(f.at - face.at);
                if (off < nearest) {
                    nearest = off;
                    best = {from + 0.5 * span, f.at, -w};
                }
            }
        }
        if (nearest < INFINITY) pairs.push_back(best);
    }
    // Least squares through the pairs' face flanks, those farther than kBendSlackPx from the first fit
    // left out of the second.
    FaceLine fit;
    std::vector<bool> kept(pairs.size(), true);
    for (int round = 0; round < 2; ++round) {
        LineSums sums;
        for (size_t i = 0; i < pairs.size(); ++i)
            if (kept[i]) sums.Add(pairs[i].t, pairs[i].at);
        if (sums.n < kLeastStretches || !sums.Fit(&fit.at0, &fit.slope)) return 0;
        for (size_t i = 0; i < pairs.size(); ++i)
            kept[i] = kept[i] && std::fabs(pairs[i].at - fit.At(pairs[i].t)) <= kBendSlackPx;
    }
    const int count = static_cast<int>(std::count(kept.begin(), kept.end(), true));
    if (count < kLeastStretches) return 0;
    *narrowest = *widest = -width;
    bool first = true;
    for (size_t i = 0; i < pairs.size(); ++i) {
        if (!kept[i]) continue;
        if (first || std::fabs(pairs[i].width) < std::fabs(*narrowest)) *narrowest = pairs[i].width;
        if (first || std::fabs(pairs[i].width) > std::fabs(*widest)) *widest = pairs[i].width;
        first = false;
    }
    *line = fit;
    return count;
}

// How far off the face edge the paint begins: clear of the face edge's blur, and where the face
// edge does not run quite parallel to the other one, clear of its ends too; but short of the other
// edge's blur in a narrow band.
double PaintGap(double otherOffset) {
    return std::clamp(kPaintGapShare * std::fabs(otherOffset), kPaintMinGapPx, kPaintMaxGapPx);
}

bool LineOf(const OutlineQuad &q, int k, cv::Point2d *a, cv::Point2d *d, double *length) {
    const cv::Point2d ab = q[(k + 1) % 4] - q[k];
    *length = std::hypot(ab.x, ab.y);
    if (!(*length > 0.0)) return false;
    *a = q[k];
    *d = ab / *length;
    return true;
}

// Calls paint(pixel, t, s) for every pixel of the levels whose centre lies in the strip from offset
// s0 to s1 along the side's inward normal (s0 < s1) over its stretch from t0 to t1, t and s that
// centre's place along the side and across it.
template <typename Paint>
void ForEachStripPixel(cv::Mat *levels, const FaceSide &side, double t0, double t1, double s0, double s1,
                       Paint paint) {
    const cv::Point2d corners[4] = {side.point + side.direction * t0 + side.inward * s0,
                                    side.point + side.direction * t1 + side.inward * s0,
                                    side.point + side.direction * t0 + side.inward * s1,
                                    side.point + side.direction * t1 + side.inward * s1};
    double x0 = INFINITY, x1 = -INFINITY, y0 = INFINITY, y1 = -INFINITY;
    for (const cv::Point2d &c : corners) {
        x0 = std::min(x0, c.x);
        x1 = std::max(x1, c.x);
        y0 = std::min(y0, c.y);
        y1 = std::max(y1, c.y);
    }
    const int k0 = std::max(0, static_cast<int>(std::floor(x0))),
              k1 = std::min(levels->cols - 1, static_cast<int>(std::ceil(x1)));
    const int j0 = std::max(0, static_cast<int>(std::floor(y0))),
              j1 = std::min(levels->rows - 1, static_cast<int>(std::ceil(y1)));
    for (int j = j0; j <= j1; ++j) {
        float *row = levels->ptr<float>(j);
        for (int k = k0; k <= k1; ++k) {
            const cv::Point2d r = cv::Point2d(k, j) - side.point;
            const double t = r.dot(side.direction), s = r.dot(side.inward);
            if (t >= t0 && t <= t1 && s >= s0 && s <= s1) paint(&row[k], t, s);
        }
    }
}

// Paints the strip with the level level0 + levelSlope t.
void PaintStrip(cv::Mat *levels, const FaceSide &side, double t0, double t1, double s0, double s1,
                double level0, double levelSlope) {
    ForEachStripPixel(levels, side, t0, t1, s0, s1, [&](float *pixel, double t, double) {
        *pixel = static_cast<float>(level0 + levelSlope * t);
    });
}

// Paints the strip, each place with the level of the unpainted levels at offset beside along the
// inward normal from the side at that place, averaged over kBesideAlongPx along it (the noise of one
// sample would streak the strip).
const double kBesideAlongPx = 2.0;

void PaintStripBeside(cv::Mat *levels, const cv::Mat &unpainted, const FaceSide &side, double t0, double t1,
                      double s0, double s1, double beside) {
    ForEachStripPixel(levels, side, t0, t1, s0, s1, [&](float *pixel, double t, double) {
        const cv::Point2d at = side.point + side.direction * t + side.inward * beside;
        double sum = 0.0;
        for (double u = -kBesideAlongPx; u <= kBesideAlongPx; u += 1.0) {
            const cv::Point2d q = at + side.direction * u;
            sum += SampleBilinear(unpainted, q.x, q.y);
        }
        *pixel = static_cast<float>(sum / (2.0 * kBesideAlongPx + 1.0));
    });
}

// Where the other edge of a side lies from its followed face edge: at the side's middle, at the end
// nearer to it and at the end farther from it (offsets along the inward normal).
struct OtherSpan {
    double middle = 0.0, nearest = 0.0, farthest = 0.0;
};

// The face edge followed along the side (FollowFaceEdge), where the other edge, at otherAt in the
// mean profile, stays on one side of the followed line and at least kMinSeparationPx from it all
// along; *span says where it lies.
bool FollowClearOfOther(const Stretches &stretches, const SideLook &look, const Edge &face, double otherAt,
                        FaceLine *line, int *onLine, OtherSpan *span) {
    if (!FollowFaceEdge(stretches, look, face, otherAt, line, onLine)) return false;
    const double first = otherAt - line->At(0.0), last = otherAt - line->At(look.length);
    if (!(first * last > 0.0) || std::min(std::fabs(first), std::fabs(last)) < kMinSeparationPx) return false;
    span->middle = otherAt - line->At(0.5 * look.length);
    span->nearest = std::fabs(first) < std::fabs(last) ? first : last;
    span->farthest = std::fabs(first) < std::fabs(last) ? last : first;
    return true;
}

// The face side laid along the line followed across the examined side (offsets along look.n).
void LayAlong(const SideLook &look, const FaceLine &line, FaceSide *side) {
    const cv::Point2d along = look.d + look.n * line.slope;
    side->direction = along / std::hypot(along.x, along.y);
    side->inward = cv::Point2d(-side->direction.y, side->direction.x);
    if (side->inward.dot(look.n) < 0.0) side->inward = -side->inward;
    side->point = look.a + look.n * line.at0;
    side->followed = true;
}

}  // namespace

FaceEdges FindFaceEdges(const cv::Mat &levels, const OutlineQuad &quad) {
    FaceEdges result;
    result.quad = quad;
    result.levels = levels;
    const cv::Point2d centre = 0.25 * (quad[0] + quad[1] + quad[2] + quad[3]);
    double shortest = INFINITY;
    for (int k = 0; k < 4; ++k)
        shortest =
            std::min(shortest, std::hypot(quad[(k + 1) % 4].x - quad[k].x, quad[(k + 1) % 4].y - quad[k].y));
    const double reach = std::max(kMinReachPx, kReachShare * shortest);
    const double layerReach = std::max(kMinReachPx, kLayerReachShare * shortest);

    std::array<SideLook, 4> looks;
    std::vector<double> insides;
    for (int k = 0; k < 4; ++k) {
        SideLook &look = looks[k];
        if (!LineOf(quad, k, &look.a, &look.d, &look.length)) return result;
        look.n = cv::Point2d(-look.d.y, look.d.x);
        if ((centre - look.a).dot(look.n) < 0.0) look.n = -look.n;
        look.reach = std::max(reach, layerReach) + kLevelGapPx + 1.0;
        look.profile = MeanProfile(levels, look.a, look.d, look.n, kEndShare * look.length,
                                   (1.0 - kEndShare) * look.length, look.reach);
        const std::vector<Edge> edges = EdgesOf(look.profile);
        for (const Edge &e : edges)
            if (std::fabs(e.at) <= kTakenReachPx &&
                (!look.hasTaken || std::fabs(e.gradient) > std::fabs(look.taken.gradient))) {
                look.taken = e;
                look.hasTaken = true;
            }
        if (!look.hasTaken) continue;
        const double least = std::max(kSecondFloor, kSecondShare * std::fabs(look.taken.gradient));
        std::vector<Edge> strong;
        for (const Edge &e : edges)
            if (std::fabs(e.gradient) >= least) strong.push_back(e);
        std::vector<Edge> marks;
        const std::vector<Edge> layers = WithoutMarks(look.profile, strong, look.taken, &marks);
        for (const Edge &e : strong) {
            if (std::fabs(e.at) > reach || !SeparateFrom(look.profile, look.taken, e) ||
                !ApartFrom(look.profile, look.taken, e))
                continue;
            if (!look.hasSecond || std::fabs(e.gradient) > std::fabs(look.second.gradient)) {
                look.second = e;
                look.hasSecond = true;
            }
        }
        for (const Edge &m : marks)
            if (look.hasSecond && m.at == look.second.at) look.secondIsMark = true;
        // A stripe of light or shade on the object (the highlight along a rounded spine or a bevel)
        // returns beyond it to the band's level: the band and the stripe are both the object, and
        // the second edge is the stripe's near flank, not the face's edge. A thin line right at the
        // side is no such band but the shadow or the gap under the object's edge, and the face
        // beyond it, up to a line printed on it, no stripe.
        if (look.hasSecond && !look.secondIsMark && !IsThinLine(look))
            for (const Edge &e : strong)
                if ((e.at - look.second.at) * (look.second.at - look.taken.at) > 0.0 &&
                    IsMarkPair(look.profile, look.taken, look.second, e, layerReach)) {
                    look.secondIsMark = true;
                    break;
                }
        look.layered =
            InnermostLayer(look.profile, layers, look.taken, layerReach, &look.innermost, &look.layerShare);
        if (!look.hasSecond) insides.push_back(look.profile.At(look.taken.at + kLevelGapPx));
    }
    double reference = NAN, spread = 0.0;
    if (!insides.empty()) {
        std::nth_element(insides.begin(), insides.begin() + insides.size() / 2, insides.end());
        reference = insides[insides.size() / 2];
        const auto [lo, hi] = std::minmax_element(insides.begin(), insides.end());
        spread = *hi - *lo;
    }

    std::array<Judgement, 4> judgements;
    for (int k = 0; k < 4; ++k) {
        SideLook &look = looks[k];
        if (look.layered) {
            look.second = look.innermost;
            look.hasSecond = true;
            judgements[k] = Judgement::kInner;
        } else if (look.hasTaken && look.hasSecond) {
            judgements[k] = look.secondIsMark ? Judgement::kMark : JudgeBand(look, reference, spread);
        } else {
            judgements[k] = Judgement::kUnsure;
        }
    }
    // The rim and the shadow of a flat object lie where it is displaced in one direction (its lower
    // side, the light's fall): along at most two neighbouring sides, never along two opposite ones.
    // A wide band judged so whose opposite side has one too is no rim (print along the side); a thin
    // line may run all round (the gap where the object lifts off the paper).
    std::array<Judgement, 4> settled = judgements;
    for (int k = 0; k < 4; ++k)
        if (judgements[k] == Judgement::kInner && !IsThinLine(looks[k]) &&
            judgements[(k + 2) % 4] == Judgement::kInner && !Outweighs(looks[k], looks[(k + 2) % 4]))
            settled[k] = Judgement::kUnsure;
    // A border printed on the face hugs it all round, at one width: a band judged so on some sides
    // only, or at widths that differ, is no border (on a faint, soft edge the mean profile's noise
    // makes such bands), and those sides stay where they were measured.
    double narrowest = INFINITY, widest = 0.0;
    bool allOuter = true;
    for (int k = 0; k < 4; ++k) {
        allOuter = allOuter && judgements[k] == Judgement::kOuter;
        if (judgements[k] != Judgement::kOuter) continue;
        const double width = std::fabs(looks[k].taken.at - looks[k].second.at);
        narrowest = std::min(narrowest, width);
        widest = std::max(widest, width);
    }
    if (!allOuter || widest - narrowest > std::max(kBorderWidthSlackPx, kBorderWidthShare * widest))
        for (Judgement &j : settled)
            if (j == Judgement::kOuter) j = Judgement::kUnsure;
    // Thickness seen at a slant shows along the two sides nearest the camera. Where one side's band
    // of clear layers stands alone (on a faint, noisy edge the noise makes weak ones), one neighbour of it
    // whose band was judged unsure, with edges that step as layers do and no face inside a band opposite it,
    // shows the same thickness less resolved (a page block too thin for the picture's blur, merged into the
    // board's edge): its face is the inner edge too. Where both neighbours would, which one is the nearer
    // side is not seen, and both stay.
    const auto layersStand = [&](int k) { return looks[k].layered && settled[k] == Judgement::kInner; };
    const auto clearLayersStand = [&](int k) {
        return layersStand(k) && looks[k].layerShare >= kClearOtherShare;
    };
    int standing = 0, beside = -1, besides = 0;
    for (int k = 0; k < 4; ++k) standing += layersStand(k);
    for (int k = 0; k < 4 && standing == 1; ++k)
        if ((clearLayersStand((k + 1) % 4) || clearLayersStand((k + 3) % 4)) &&
            settled[k] == Judgement::kUnsure && looks[k].hasSecond &&
            std::fabs(looks[k].second.gradient) >= kLayerShare * std::fabs(looks[k].taken.gradient) &&
            !MovesInwards(looks[(k + 2) % 4], judgements[(k + 2) % 4])) {
            beside = k;
            ++besides;
        }
    if (besides == 1) settled[beside] = Judgement::kInner;

    // The face edges' offsets, and where the other edge lies from them at its nearest and farthest.
    std::array<double, 4> faceAt{}, nearOther{}, farOther{};
    std::array<FaceLine, 4> lines;
    std::array<Stretches, 4> stretches;
    std::array<bool, 4> followed{}, byBand{};
    for (int k = 0; k < 4; ++k) {
        const SideLook &look = looks[k];
        FaceSide &side = result.sides[k];
        side.direction = look.d;
        side.inward = look.n;
        side.point = look.a;
        if (!look.hasTaken || !look.hasSecond) continue;
        const Judgement judgement = settled[k];
        const bool takenIsInner = look.taken.at > look.second.at;
        const bool inner = judgement == Judgement::kUnsure || judgement == Judgement::kMark
                               ? takenIsInner
                               : judgement == Judgement::kInner;
        const Edge &face = inner == takenIsInner ? look.taken : look.second;
        const Edge &other = inner == takenIsInner ? look.second : look.taken;
        faceAt[k] = face.at;
        side.twoEdges = true;
        side.point = look.a + look.n * face.at;
        side.otherOffset = other.at - face.at;
        side.clear = std::min(std::fabs(other.gradient), std::fabs(face.gradient)) >=
                     kClearOtherShare * std::max(std::fabs(other.gradient), std::fabs(face.gradient));
        nearOther[k] = farOther[k] = side.otherOffset;
        // Along a followed face edge the other edge lies where the followed line says.
        const auto takeSpan = [&](const OtherSpan &span) {
            side.otherOffset = span.middle;
            nearOther[k] = span.nearest;
            farOther[k] = span.farthest;
        };
        // Where the side was taken on the face already, the refinement has measured it.
        if (&face != &look.taken) {
            result.moved = true;
            // The face edge along its own line, where the other edge stays on one side of it all along.
            FaceLine &line = lines[k];
            int onLine = 0;
            stretches[k] = StretchesOf(levels, look);
            OtherSpan span;
            bool follows = FollowClearOfOther(stretches[k], look, face, other.at, &line, &onLine, &span);
            if (follows) takeSpan(span);
            // A line whose two flanks more stretches show than the face edge alone: its face flank,
            FaceLine band;
            double narrowest = 0.0, widest = 0.0;
            const int bandCount = FollowBand(stretches[k], face, other, &band, &narrowest, &widest);
            // Only a line aslant against the examined side: one along it is the mean profile's, and
            // its flanks' noise stretch by stretch would only tilt the face edge.
            if (bandCount > (follows ? onLine : 0) &&
                std::fabs(band.slope) * look.length >= kMinSeparationPx) {
                line = band;
                side.otherOffset = 0.5 * (narrowest + widest);
                nearOther[k] = narrowest;
                farOther[k] = widest;
                follows = byBand[k] = true;
            }
            if (follows) {
                LayAlong(look, line, &side);
                followed[k] = true;
            }
        } else if (side.clear) {
            // Taken on the face, but perhaps not all along: a side found on the face edge at one end and
            // on the other edge's flank at the other lies aslant against the face edge's own line.
            FaceLine line;
            int onLine = 0;
            OtherSpan span;
            stretches[k] = StretchesOf(levels, look);
            if (FollowClearOfOther(stretches[k], look, face, other.at, &line, &onLine, &span) &&
                std::fabs(line.slope) * look.length >= kMinSeparationPx) {
                lines[k] = line;
                takeSpan(span);
                LayAlong(look, line, &side);
                followed[k] = true;
                result.moved = true;
            }
        }
        side.layered = look.layered && judgement == Judgement::kInner && &face != &look.taken;
    }
    if (!result.moved) return result;

    // Corners where the face edges' lines cross.
    for (int k = 0; k < 4; ++k) {
        const FaceSide &p = result.sides[(k + 3) % 4], &q = result.sides[k];
        const double sine = Cross(p.direction, q.direction);
        if (std::fabs(sine) < 1e-9) return FaceEdges{quad, levels, {}, false};
        const double s = Cross(q.point - p.point, q.direction) / sine;
        result.quad[k] = p.point + p.direction * s;
    }
    result.levels = levels.clone();
    for (int k = 0; k < 4; ++k) {
        FaceSide &side = result.sides[k];
        if (!side.twoEdges) continue;
        // The face edge's line now runs from the new corner k.
        const double shift = (result.quad[k] - side.point).dot(side.direction);
        side.point += side.direction * shift;
        const double length = (result.quad[(k + 1) % 4] - side.point).dot(side.direction);
        const double gap = PaintGap(nearOther[k]);
        const double sense = side.otherOffset < 0.0 ? -1.0 : 1.0;
        const double s0 = side.otherOffset < 0.0 ? std::min(farOther[k] - kPaintPastPx, -kPaintReachPx) : gap;
        const double s1 = side.otherOffset < 0.0 ? -gap : std::max(farOther[k] + kPaintPastPx, kPaintReachPx);
        // Inside the object the paint keeps clear of the neighbouring sides.
        const double from = side.otherOffset < 0.0 ? 0.0 : s1 + kPaintCornerPx,
                     to = side.otherOffset < 0.0 ? length : length - s1 - kPaintCornerPx;
        if (!followed[k]) {
            PaintStrip(&result.levels, side, from, to, s0, s1, looks[k].profile.At(faceAt[k] + sense * gap),
                       0.0);
            continue;
        }
        // Along a line followed by its two flanks the face beside it may change colour, and the line's
        // level with it: the level just beside the face edge is carried outward place by place.
        if (byBand[k]) {
            PaintStripBeside(&result.levels, levels, side, from, to, s0, s1, sense * gap);
            continue;
        }
        // Along a followed face edge the level beside it is read stretch by stretch and laid along the
        // side as a line, for a band whose level changes along it (wider at one end, lit unevenly): a
        // constant would leave a step of its own along the paint's border.
        const FaceLine &line = lines[k];
        const SideLook &look = looks[k];
        const Stretches &along = stretches[k];
        LineSums sums;
        for (int i = 0; i < kStretches; ++i) {
            const double middle = along.t0 + (i + 0.5) * along.span;
            const double t = (look.a + look.d * middle - side.point).dot(side.direction);
            sums.Add(t, along.profiles[i].At(line.At(middle) + sense * gap));
        }
        double level0 = sums.sv / kStretches, levelSlope = 0.0;
        sums.Fit(&level0, &levelSlope);
        PaintStrip(&result.levels, side, from, to, s0, s1, level0, levelSlope);
    }
    return result;
}

namespace {

// Whether the side runs parallel to the face side f.
bool RunsAlong(const LineListEntry &side, const FaceSide &f) {
    const cv::Point2d direction(side.tpEnd.x - side.tpStart.x, side.tpEnd.y - side.tpStart.y);
    return std::fabs(Cross(direction / std::max(1e-9, std::hypot(direction.x, direction.y)), f.direction)) <=
           kParallelSine;
}

// The side of the outline that runs along the face side f (of the two parallel ones of a
// parallelogram the nearer), or null.
const LineListEntry *SideAlong(const LocatedPolygon &outline, const FaceSide &f) {
    const LineListEntry *along = nullptr;
    double nearest = INFINITY;
    for (const LineListEntry &side : outline.tvSides) {
        if (!RunsAlong(side, f)) continue;
        const double off = std::fabs((cv::Point2d(side.tpCenter.x, side.tpCenter.y) - f.point).dot(f.inward));
        if (off < nearest) {
            nearest = off;
            along = &side;
        }
    }
    return along;
}

// Whether the measurement on the painted picture put every side with two edges on its face edge.
// Where it did not, the picture beside the side holds more than the two edges (noise on a faint,
// soft edge making a second one, a band the paint did not cover), and the first measurement stands.
bool EveryFaceEdgeHeld(const LocatedPolygon &found, const FaceEdges &faces) {
    for (const FaceSide &f : faces.sides) {
        if (!f.twoEdges) continue;
        const LineListEntry *side = SideAlong(found, f);
        if (side == nullptr) return false;
        const cv::Point2d centre(side->tpCenter.x, side->tpCenter.y);
        if (std::fabs((centre - f.point).dot(f.inward)) > kSameEdgePx) return false;
    }
    return true;
}

// A side measured on the painted picture must lie along the face edge where that was followed along
// it: the face edge found in each stretch's mean profile is a second measure of the same edge, made
// without the profile model's assumption of a plain step. Where the measured side's end lies farther
// than kFollowedFacePx from the followed line, the step's profile holds something the model does not
// describe (a line of its own hugging the edge), and the side is turned by it.
const double kFollowedFacePx = 0.6;

// The face sides (indices into faces.sides, those of faces.quad) whose followed face edge the
// measured outline leaves at either end of its side along it.
SideFlags SidesOffTheirFace(const LocatedPolygon &found, const FaceEdges &faces) {
    SideFlags off{};
    for (int k = 0; k < 4; ++k) {
        const FaceSide &f = faces.sides[k];
        if (!f.twoEdges || !f.followed) continue;
        const LineListEntry *side = SideAlong(found, f);
        if (side == nullptr) {
            off[k] = true;
            continue;
        }
        for (const PointXY &end : {side->tpStart, side->tpEnd})
            if (std::fabs((cv::Point2d(end.x, end.y) - f.point).dot(f.inward)) > kFollowedFacePx)
                off[k] = true;
    }
    return off;
}

}  // namespace

int32_t RefineOntoFace(const cv::Mat &levels, const OutlineQuad &quad, OutlineMeasure measure,
                       LocatedPolygon *outline) {
    LocatedPolygon first;
    if (measure(levels, quad, kNoSides, &first) != DETECT_OK) return DETECT_FAILED;
    OutlineQuad examined;
    for (int k = 0; k < 4; ++k)
        examined[k] = cv::Point2d(first.tvSides[k].tpStart.x, first.tvSides[k].tpStart.y);
    const FaceEdges faces = FindFaceEdges(levels, examined);
    LocatedPolygon found;
    bool held = faces.moved && measure(faces.levels, faces.quad, kNoSides, &found) == DETECT_OK &&
                EveryFaceEdgeHeld(found, faces);
    if (held) {
        if (const SideFlags off = SidesOffTheirFace(found, faces); off != kNoSides) {
            // Those sides measured again with the gradient maximum: where that keeps to the followed
            // face edges, the two measures that assume no plain step agree against the model, and
            // stand. Elsewhere the followed line is what is off (a face edge found on a faint or
            // patterned stretch), and the model's measurement stands.
            LocatedPolygon again;
            if (measure(faces.levels, faces.quad, off, &again) == DETECT_OK &&
                EveryFaceEdgeHeld(again, faces) && SidesOffTheirFace(again, faces) == kNoSides)
                found = std::move(again);
        }
    } else if (faces.moved) {
        // The paint leaves a step of its own where it meets the ground beyond a clear band, stronger
        // than the face edge where the ground is bright; the fit to the pixels, which models every
        // level round the outline, may take that. Those sides are measured again at the gradient
        // maximum of the face edge they start on, which the step beyond does not move. (Beside a
        // band that is not clear the face may be the noise of a faint edge, and the first
        // measurement is the one to keep.)
        SideFlags banded{};
        for (int k = 0; k < 4; ++k) banded[k] = faces.sides[k].twoEdges && faces.sides[k].clear;
        held = banded != kNoSides && measure(faces.levels, faces.quad, banded, &found) == DETECT_OK &&
               EveryFaceEdgeHeld(found, faces) && SidesOffTheirFace(found, faces) == kNoSides;
    }
    if (!held) {
        // The layers of a thickness seen at a slant, along two neighbouring sides (those turned to the
        // camera), say that the first measurement lies on the band's outer edge, pixels off the face:
        // without the face measured there is no outline to report. Layers along one side only may be
        // noise in a faint, soft edge's mean profile.
        for (int k = 0; k < 4; ++k)
            if (faces.sides[k].layered && faces.sides[(k + 1) % 4].layered) return DETECT_FAILED;
        for (const FaceSide &f : faces.sides)
            if (f.followed && f.clear && f.otherOffset < 0.0) return DETECT_FAILED;
        found = first;
    }
    // Each refined side against the examined ones: on the face edge or on the other edge of a side
    // with two, the evidence says which.
    for (size_t i = 0; i < found.tvSides.size() && i < found.tvEvidence.size(); ++i) {
        const LineListEntry &side = found.tvSides[i];
        const cv::Point2d centre(side.tpCenter.x, side.tpCenter.y);
        for (const FaceSide &f : faces.sides) {
            if (!f.twoEdges || !RunsAlong(side, f)) continue;
            const double fromFace = (centre - f.point).dot(f.inward);
            SideEvidence &e = found.tvEvidence[i];
            if (std::fabs(fromFace) <= kSameEdgePx || std::fabs(fromFace - f.otherOffset) <= kSameEdgePx) {
                const double innerAt = std::max(0.0, f.otherOffset), outerAt = std::min(0.0, f.otherOffset);
                const bool onInner = std::fabs(fromFace - innerAt) < std::fabs(fromFace - outerAt);
                e.iSecondEdge = onInner ? SIDE_FACE_INSIDE : SIDE_OUTER_OF_BAND;
                e.dSecondEdgePx = std::fabs(f.otherOffset);
                break;
            }
        }
    }
    *outline = std::move(found);
    return DETECT_OK;
}
