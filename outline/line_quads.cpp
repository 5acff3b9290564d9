// line_quads.cpp - corners where two edge lines end at their crossing, and rings of four such corners.
#include "outline/line_quads.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using Quad = std::array<cv::Point2d, 4>;

// Only this many of the longest lines take part: the object's sides are among the longest edges in
// view, and the rings grow with the cube of the count.
const size_t kMaxLines = 300;
// Two lines make a corner only when they cross at more than this angle's sine (a card seen at a
// slant keeps its corners far from flat).
const double kMinCornerSine = 0.5;
// Between the crossing and the line's last run a gap of up to kCornerGapPx plus this share of the
// line's extent may lie (the rounding of a corner, a chip, glare); the runs may reach up to
// kCornerOvershootPx plus kCornerOvershootShare of the extent past it (the blur of the other side, a
// texture line that meets the side and was joined to it). Whether the side's edge really runs on past
// the corner is judged on the picture (outline/side_support.h).
const double kCornerGapPx = 3.0;
const double kCornerGapShare = 0.5;
const double kCornerOvershootPx = 2.0;
const double kCornerOvershootShare = 0.2;
// Hypotheses are ranked as the support measure will score them, roughly: by the share of their sides'
// middles (this share of each side's length left out at both ends) that their lines cover, times the
// square root of their area.
const double kMiddleSkipShare = 0.15;
// Sides shorter than this (working pixels) do not bound an object that can be measured.
const double kMinSide = 6.0;
// A printed border's edges run parallel to the outline (within this sine, foreshortening included), a
// border's width inside it: at least kBorderMinShare of the object's size (a thinner band beside a
// side is the rim, shadow or thickness of the object, which the face's edges settle), at most
// kBorderMaxShare (wider bands are print on the object, or the object on a larger one).
const double kBorderParallelSine = 0.06;
const double kBorderMinShare = 0.02;
const double kBorderMaxShare = 0.08;
// The band between a border's edges is sampled along the side's middle every kBandPlaceStep working
// pixels (at least kBandMinPlaces places); its levels, the spread between their kBandSpreadQuantile
// and the opposite quantile, vary by less than kBandSpreadShare of the median steps to the levels
// kBandStepReach working pixels beyond either edge.
const double kBandPlaceStep = 2.0;
const int kBandMinPlaces = 8;
const double kBandSpreadQuantile = 0.1;
const double kBandSpreadShare = 0.5;
const double kBandStepReach = 2.0;
const double kBandAcross[] = {0.2, 0.5, 0.8};
// A border is as wide at one end of the side as at the other, but for foreshortening: the narrower end
// is at least this share of the wider.
const double kBandWidthRatio = 0.6;

// Where line i meets another line: at the start of its extent (end 0) or at its end (end 1).
struct Corner {
    int other;
    int end;       // this line's end
    int otherEnd;  // the other line's end
    cv::Point2d at;
};

// The end of the line at the crossing at parameter t, or -1 when the crossing is no corner of it: the
// line's runs must lie on one side of the crossing (end 0: beyond it, towards larger t), begin within
// the gap of it, and cover hardly any of the same stretch on its other side. Runs further away do not
// count: a collinear edge elsewhere in the picture says nothing about this corner.
int EndAt(const EdgeLine &line, double t) {
    const double extent = line.to - line.from;
    const double gap = kCornerGapPx + kCornerGapShare * extent;
    const double overshoot = kCornerOvershootPx + kCornerOvershootShare * extent;
    const double after = CoveredWithin(line, t, line.to), before = CoveredWithin(line, line.from, t);
    const double sense = after >= before ? 1.0 : -1.0;
    const double near = sense > 0.0 ? CoveredWithin(line, t, t + gap) : CoveredWithin(line, t - gap, t);
    const double past = sense > 0.0 ? CoveredWithin(line, t - gap, t) : CoveredWithin(line, t, t + gap);
    if (near <= 0.0 || past > overshoot) return -1;
    return sense > 0.0 ? 0 : 1;
}

double Cross(cv::Point2d a, cv::Point2d b) {
    return a.x * b.y - a.y * b.x;
}

bool IsConvex(const Quad &q) {
    int positive = 0, negative = 0;
    for (int k = 0; k < 4; ++k) {
        const double turn = Cross(q[(k + 1) % 4] - q[k], q[(k + 2) % 4] - q[(k + 1) % 4]);
        positive += turn > 0.0;
        negative += turn < 0.0;
    }
    return positive == 4 || negative == 4;
}

// The size of a quadrilateral: the square root of its area.
double SizeOf(const Quad &q) {
    double twiceArea = 0.0;
    for (int k = 0; k < 4; ++k) twiceArea += Cross(q[k], q[(k + 1) % 4]);
    return std::sqrt(0.5 * std::fabs(twiceArea));
}

// A ring of four lines, its corners (corner k joins side k - 1 and side k, which lies on ring[k]) and
// its rank.
struct Scored {
    Quad quad;
    std::array<int, 4> ring;
    double cover;
};

// Ranks the ring by the share of its sides' middles that its lines cover times the square root of
// its area; false when it is no convex quadrilateral with sides long enough to measure.
bool Rank(const std::vector<EdgeLine> &lines, Scored *s) {
    if (!IsConvex(s->quad)) return false;
    double perimeter = 0.0, cover = 0.0;
    for (int k = 0; k < 4; ++k) {
        const cv::Point2d p = s->quad[k], q = s->quad[(k + 1) % 4];
        const double length = std::hypot(q.x - p.x, q.y - p.y);
        if (length < kMinSide) return false;
        const EdgeLine &line = lines[s->ring[k]];
        const double tp = (p - line.point).dot(line.direction);
        const double tq = (q - line.point).dot(line.direction);
        // Only the side's middle: rounded corners must not count against it.
        const double lo = std::min(tp, tq) + kMiddleSkipShare * length;
        const double hi = std::max(tp, tq) - kMiddleSkipShare * length;
        cover += CoveredWithin(line, lo, hi);
        perimeter += hi - lo;
    }
    s->cover = cover / perimeter * SizeOf(s->quad);
    return true;
}

// Where lines a and b cross, with the parameters of the crossing along each; false when they are
// too near parallel to make a corner.
bool Crossing(const EdgeLine &a, const EdgeLine &b, cv::Point2d *at, double *s, double *t) {
    const double sine = Cross(a.direction, b.direction);
    if (std::fabs(sine) < kMinCornerSine) return false;
    const cv::Point2d d = b.point - a.point;
    *s = Cross(d, b.direction) / sine;
    *t = Cross(d, a.direction) / sine;
    *at = a.point + a.direction * *s;
    return true;
}

double Level(const cv::Mat &levels, cv::Point2d p) {
    const int x = std::clamp(static_cast<int>(std::lround(p.x)), 0, levels.cols - 1);
    const int y = std::clamp(static_cast<int>(std::lround(p.y)), 0, levels.rows - 1);
    return levels.at<float>(y, x);
}

// Whether the band between the inner side a0-a1 and the outer side b0-b1 (a0 facing b0) is of one
// level, as a printed border is, and set off from both sides of it: its width about constant, and
// along the side's middle the spread of the band's levels stays well below the steps at its edges. Texture or
// print between two unrelated lines, or a line aslant across the border and the ground, varies along the
// band.
bool IsPlainBand(const cv::Mat &levels, cv::Point2d a0, cv::Point2d a1, cv::Point2d b0, cv::Point2d b1) {
    const double w0 = std::hypot(b0.x - a0.x, b0.y - a0.y), w1 = std::hypot(b1.x - a1.x, b1.y - a1.y);
    if (std::min(w0, w1) < kBandWidthRatio * std::max(w0, w1)) return false;
    std::vector<double> band, inner, outer;
    const double length = std::hypot(a1.x - a0.x, a1.y - a0.y);
    const int places = std::max(kBandMinPlaces, static_cast<int>(length / kBandPlaceStep));
    for (int i = 0; i <= places; ++i) {
        const double u = kMiddleSkipShare + (1.0 - 2.0 * kMiddleSkipShare) * i / places;
        const cv::Point2d a = a0 + (a1 - a0) * u, b = b0 + (b1 - b0) * u;
        const double w = std::hypot(b.x - a.x, b.y - a.y);
        if (!(w > 0.0)) return false;
        const cv::Point2d out = (b - a) / w;
        const double middle = Level(levels, 0.5 * (a + b));
        for (const double across : kBandAcross) band.push_back(Level(levels, a + (b - a) * across));
        inner.push_back(std::fabs(Level(levels, a - out * kBandStepReach) - middle));
        outer.push_back(std::fabs(Level(levels, b + out * kBandStepReach) - middle));
    }
    auto quantile = [](std::vector<double> v, double q) {
        const size_t at = static_cast<size_t>(q * (v.size() - 1));
        std::nth_element(v.begin(), v.begin() + at, v.end());
        return v[at];
    };
    const double spread = quantile(band, 1.0 - kBandSpreadQuantile) - quantile(band, kBandSpreadQuantile);
    return spread < kBandSpreadShare * std::min(quantile(inner, 0.5), quantile(outer, 0.5));
}

// A printed border on the object (a card's black frame) has an inner edge as straight and strong as
// the object's outline, and a neighbouring side whose edge is lost near a corner (worn, or against
// ground of the same level) makes its corner with the inner edge only. For each side of the ring a
// line parallel to it, outside it by a border's width, that makes corners of its own where it crosses
// the neighbouring sides' lines, forms the ring of the object's outer edge; the neighbours' lines are
// taken on by that width. Rings with every side moved to its outermost such line, and with one side
// moved, are added; the support measure decides among them. The base ring is a copy: the rings are
// added to the list that holds it.
void AddOuterBorderRings(const std::vector<EdgeLine> &lines, const cv::Mat &levels, const Scored base,
                         std::vector<Scored> *found) {
    const int width = levels.cols, height = levels.rows;
    auto inFrame = [&](cv::Point2d p) {
        return p.x >= 0.0 && p.y >= 0.0 && p.x <= width - 1.0 && p.y <= height - 1.0;
    };
    cv::Point2d centre(0.0, 0.0);
    for (const cv::Point2d &p : base.quad) centre += 0.25 * p;
    const double size = SizeOf(base.quad);
    auto add = [&](const Scored &ring) {
        std::array<int, 4> key = ring.ring;
        std::sort(key.begin(), key.end());
        for (const Scored &s : *found) {
            std::array<int, 4> other = s.ring;
            std::sort(other.begin(), other.end());
            if (other == key) return;
        }
        Scored scored = ring;
        if (Rank(lines, &scored)) found->push_back(scored);
    };
    std::array<int, 4> outermost = base.ring;
    std::array<double, 4> farthest = {0.0, 0.0, 0.0, 0.0};
    for (int k = 0; k < 4; ++k) {
        const EdgeLine &side = lines[base.ring[k]];
        const EdgeLine &before = lines[base.ring[(k + 3) % 4]], &after = lines[base.ring[(k + 1) % 4]];
        const cv::Point2d middle = 0.5 * (base.quad[k] + base.quad[(k + 1) % 4]);
        cv::Point2d outward(-side.direction.y, side.direction.x);
        if ((middle - centre).dot(outward) < 0.0) outward = -outward;
        for (size_t m = 0; m < lines.size(); ++m) {
            const EdgeLine &line = lines[m];
            if (std::fabs(Cross(line.direction, side.direction)) > kBorderParallelSine) continue;
            const double band = (line.point - middle).dot(outward);
            if (band < kBorderMinShare * size || band > kBorderMaxShare * size) continue;
            cv::Point2d first, second;
            double s0, t0, s1, t1;
            if (!Crossing(line, before, &first, &s0, &t0) || !Crossing(line, after, &second, &s1, &t1) ||
                !inFrame(first) || !inFrame(second))
                continue;
            if (EndAt(line, s0) < 0 || EndAt(line, s1) < 0 || EndAt(line, s0) == EndAt(line, s1)) continue;
            if (!IsPlainBand(levels, base.quad[k], base.quad[(k + 1) % 4], first, second)) continue;
            Scored moved = base;
            moved.ring[k] = static_cast<int>(m);
            moved.quad[k] = first;
            moved.quad[(k + 1) % 4] = second;
            add(moved);
            if (band > farthest[k]) {
                farthest[k] = band;
                outermost[k] = static_cast<int>(m);
            }
        }
    }
    if (outermost == base.ring) return;
    Scored all = base;
    all.ring = outermost;
    for (int k = 0; k < 4; ++k) {
        double s, t;
        if (!Crossing(lines[outermost[(k + 3) % 4]], lines[outermost[k]], &all.quad[k], &s, &t) ||
            !inFrame(all.quad[k]))
            return;
    }
    add(all);
}
}  // namespace

std::vector<Quad> FindLineQuads(const std::vector<EdgeLine> &allLines, const cv::Mat &levels,
                                size_t maxCount) {
    const int width = levels.cols, height = levels.rows;
    const size_t n = std::min(allLines.size(), kMaxLines);
    const std::vector<EdgeLine> lines(allLines.begin(), allLines.begin() + n);
    std::vector<std::vector<Corner>> corners(n);
    for (size_t i = 0; i < n; ++i)
        for (size_t j = i + 1; j < n; ++j) {
            const EdgeLine &a = lines[i], &b = lines[j];
            const double sine = Cross(a.direction, b.direction);
            if (std::fabs(sine) < kMinCornerSine) continue;
            // a.point + s a.direction = b.point + t b.direction
            const cv::Point2d d = b.point - a.point;
            const double s = Cross(d, b.direction) / sine, t = Cross(d, a.direction) / sine;
            const cv::Point2d at = a.point + a.direction * s;
            if (at.x < 0.0 || at.y < 0.0 || at.x > width - 1.0 || at.y > height - 1.0) continue;
            const int ea = EndAt(a, s), eb = EndAt(b, t);
            if (ea < 0 || eb < 0) continue;
            corners[i].push_back({static_cast<int>(j), ea, eb, at});
            corners[j].push_back({static_cast<int>(i), eb, ea, at});
        }

    std::vector<Scored> found;
    // A ring l0 -> l1 -> l2 -> l3 -> l0: each line meets the previous one at one end and the next one
    // at the other; l0 is the ring's lowest index and is left at its end 1, so each ring is met once.
    for (size_t l0 = 0; l0 < n; ++l0)
        for (const Corner &c01 : corners[l0]) {
            if (c01.end != 1 || c01.other < static_cast<int>(l0)) continue;
            const int l1 = c01.other;
            for (const Corner &c12 : corners[l1]) {
                if (c12.end == c01.otherEnd || c12.other <= static_cast<int>(l0)) continue;
                const int l2 = c12.other;
                for (const Corner &c23 : corners[l2]) {
                    if (c23.end == c12.otherEnd || c23.other <= static_cast<int>(l0) || c23.other == l1)
                        continue;
                    const int l3 = c23.other;
                    for (const Corner &c30 : corners[l3]) {
                        if (c30.other != static_cast<int>(l0) || c30.end == c23.otherEnd || c30.otherEnd != 0)
                            continue;
                        Scored s{{c30.at, c01.at, c12.at, c23.at}, {static_cast<int>(l0), l1, l2, l3}, 0.0};
                        if (Rank(lines, &s)) found.push_back(s);
                    }
                }
            }
        }
    std::sort(found.begin(), found.end(), [](const Scored &a, const Scored &b) { return a.cover > b.cover; });
    if (found.size() > maxCount) found.resize(maxCount);
    const size_t ranked = found.size();
    for (size_t i = 0; i < ranked; ++i) AddOuterBorderRings(lines, levels, found[i], &found);
    std::vector<Quad> quads;
    for (const Scored &s : found) quads.push_back(s.quad);
    return quads;
}
