// line_quads.cpp - corners where two edge lines end at their crossing, and rings of four such corners.
#include "outline/line_quads.h"

#include <algorithm>
#include <cmath>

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

}  // namespace

std::vector<Quad> FindLineQuads(const std::vector<EdgeLine> &allLines, int width, int height,
                                size_t maxCount) {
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

    struct Scored {
        Quad quad;
        double cover;
    };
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
                        const Quad quad = {c30.at, c01.at, c12.at, c23.at};
                        if (!IsConvex(quad)) continue;
                        double perimeter = 0.0, cover = 0.0;
                        bool shortSide = false;
                        const int ring[4] = {static_cast<int>(l0), l1, l2, l3};
                        for (int k = 0; k < 4; ++k) {
                            const cv::Point2d p = quad[k], q = quad[(k + 1) % 4];
                            const double length = std::hypot(q.x - p.x, q.y - p.y);
                            if (length < kMinSide) shortSide = true;
                            const EdgeLine &line = lines[ring[k]];
                            const double tp = (p - line.point).dot(line.direction);
                            const double tq = (q - line.point).dot(line.direction);
                            // Only the side's middle: rounded corners must not count against it.
                            const double lo = std::min(tp, tq) + kMiddleSkipShare * length;
                            const double hi = std::max(tp, tq) - kMiddleSkipShare * length;
                            cover += CoveredWithin(line, lo, hi);
                            perimeter += hi - lo;
                        }
                        if (shortSide) continue;
                        double twiceArea = 0.0;
                        for (int k = 0; k < 4; ++k) twiceArea += Cross(quad[k], quad[(k + 1) % 4]);
                        found.push_back({quad, cover / perimeter * std::sqrt(0.5 * std::fabs(twiceArea))});
                    }
                }
            }
        }
    std::sort(found.begin(), found.end(), [](const Scored &a, const Scored &b) { return a.cover > b.cover; });
    if (found.size() > maxCount) found.resize(maxCount);
    std::vector<Quad> quads;
    for (const Scored &s : found) quads.push_back(s.quad);
    return quads;
}
