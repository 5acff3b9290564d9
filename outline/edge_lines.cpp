// edge_lines.cpp - runs of one gradient direction grown from the strongest working pixels, a line
// fitted to each by its weighted moments, and collinear runs joined into lines.
#include "outline/edge_lines.h"

#include <algorithm>
#include <cmath>

namespace {

// A pixel joins a run when its gradient turns less than this from the run's mean direction and it
// lies within kRunOffset working pixels of the run's line so far (through the run's centre, across
// its mean gradient): an edge that meets a texture line of nearly its direction does not bend into it.
const double kRunAngleTolerance = 22.5 * 3.141592653589793 / 180.0;
const double kRunOffset = 1.5;
// Runs shorter than this (working pixels) or of fewer pixels carry no line.
const double kMinRunLength = 6.0;
const int kMinRunPixels = 6;
// A run's pixels spread across its line by at most this deviation (working pixels): wider ones are
// blobs or curves, not edges.
const double kMaxRunDeviation = 2.0;
// The run's line must lie across its mean gradient, within this sine.
const double kMaxRunSkew = 0.5;
// Pixels are taken strongest first, in this many magnitude classes.
const int kMagnitudeClasses = 256;
// A run joins a line when both its ends lie within kJoinDistance (working pixels) of the line and its
// direction differs by less than this sine (loose: a short run's own direction is uncertain, and its
// ends on the line are what counts).
const double kJoinSine = 0.2;
const double kJoinDistance = 1.5;
// Two lines that continue each other overlap by at most this share of the shorter and lie within this
// distance of each other's lines (working pixels).
const double kContinuationOverlap = 0.1;
const double kContinuationDistance = 3.0;

// Weighted moments of a set of points, for the total least squares line through them.
struct Moments {
    double w = 0.0, x = 0.0, y = 0.0, xx = 0.0, xy = 0.0, yy = 0.0;
    void Add(double weight, double px, double py) {
        w += weight;
        x += weight * px;
        y += weight * py;
        xx += weight * px * px;
        xy += weight * px * py;
        yy += weight * py * py;
    }
    void Add(const Moments &m) {
        w += m.w;
        x += m.x;
        y += m.y;
        xx += m.xx;
        xy += m.xy;
        yy += m.yy;
    }
    // Centroid, the unit direction of largest spread, and the deviation across it.
    void Line(cv::Point2d *centre, cv::Point2d *direction, double *across) const {
        const double cx = x / w, cy = y / w;
        const double sxx = xx / w - cx * cx, sxy = xy / w - cx * cy, syy = yy / w - cy * cy;
        const double angle = 0.5 * std::atan2(2.0 * sxy, sxx - syy);
        *centre = cv::Point2d(cx, cy);
        *direction = cv::Point2d(std::cos(angle), std::sin(angle));
        const double half = 0.5 * (sxx + syy), root = std::sqrt(0.25 * (sxx - syy) * (sxx - syy) + sxy * sxy);
        *across = std::sqrt(std::max(0.0, half - root));
    }
};

struct Run {
    Moments moments;
    cv::Point2d a, b;  // ends
    double length;
};

// Marks the pixels that may join runs: above the noise level, and the strongest across the edge
// (no weaker than the neighbour the gradient points to, and stronger than the one behind), so that
// runs are one pixel wide and two edges side by side stay apart. Returns the strongest magnitude;
// *marked lists the marked pixels (row-major indices).
float MarkEdgePixels(const EdgeField &field, cv::Mat *free, std::vector<int> *marked) {
    const int width = field.magnitude.cols, height = field.magnitude.rows;
    const float threshold = static_cast<float>(field.noiseLevel);
    *free = cv::Mat(height, width, CV_8UC1, cv::Scalar(0));
    float strongest = 0.0f;
    // tan(22.5 degrees): the gradient's direction rounded to the nearest of the four neighbour axes.
    const float kTanEighth = 0.41421356f;
    for (int j = 1; j + 1 < height; ++j) {
        const float *m = field.magnitude.ptr<float>(j);
        const float *gx = field.gx.ptr<float>(j), *gy = field.gy.ptr<float>(j);
        uint8_t *f = free->ptr<uint8_t>(j);
        for (int k = 1; k + 1 < width; ++k) {
            if (m[k] < threshold) continue;
            const float ax = std::fabs(gx[k]), ay = std::fabs(gy[k]);
            int dx = 0, dy = 0;
            if (ay <= kTanEighth * ax) {
                dx = 1;
            } else if (ax <= kTanEighth * ay) {
                dy = 1;
            } else {
                dx = 1;
                dy = (gx[k] > 0.0f) == (gy[k] > 0.0f) ? 1 : -1;
            }
            const float ahead = field.magnitude.at<float>(j + dy, k + dx);
            const float behind = field.magnitude.at<float>(j - dy, k - dx);
            if (m[k] < ahead || m[k] <= behind) continue;
            f[k] = 1;
            marked->push_back(j * width + k);
            strongest = std::max(strongest, m[k]);
        }
    }
    return strongest;
}

// Grows the runs of the field, strongest pixels first.
std::vector<Run> GrowRuns(const EdgeField &field) {
    const int width = field.magnitude.cols, height = field.magnitude.rows;
    const float threshold = static_cast<float>(field.noiseLevel);
    cv::Mat free;
    std::vector<int> marked;
    const float strongest = MarkEdgePixels(field, &free, &marked);
    // Counting sort of the strong pixels into magnitude classes, strongest class first.
    std::vector<int> classStart(kMagnitudeClasses + 1, 0);
    const double classScale =
        (kMagnitudeClasses - 1) / std::max(1e-6, static_cast<double>(strongest - threshold));
    const float *magnitudes = field.magnitude.ptr<float>(0);
    auto classOf = [&](int p) {
        return kMagnitudeClasses - 1 - static_cast<int>((magnitudes[p] - threshold) * classScale);
    };
    for (const int p : marked) ++classStart[classOf(p) + 1];
    for (int c = 0; c < kMagnitudeClasses; ++c) classStart[c + 1] += classStart[c];
    std::vector<int> order(marked.size());
    std::vector<int> fill(classStart.begin(), classStart.end() - 1);
    for (const int p : marked) order[fill[classOf(p)]++] = p;

    const double cosTolerance = std::cos(kRunAngleTolerance);
    std::vector<Run> runs;
    std::vector<int> members;
    uint8_t *freeData = free.data;
    const float *gx = field.gx.ptr<float>(0), *gy = field.gy.ptr<float>(0),
                *mag = field.magnitude.ptr<float>(0);
    for (const int seed : order) {
        if (!freeData[seed]) continue;
        freeData[seed] = 0;
        members.assign(1, seed);
        double sx = gx[seed] / mag[seed], sy = gy[seed] / mag[seed];
        double dx = sx, dy = sy;
        double cx = seed % width, cy = seed / width;  // sums of the members' coordinates
        for (size_t i = 0; i < members.size(); ++i) {
            const int p = members[i], px = p % width, py = p / width;
            for (int oy = -1; oy <= 1; ++oy) {
                const int qy = py + oy;
                if (qy < 0 || qy >= height) continue;
                for (int ox = -1; ox <= 1; ++ox) {
                    const int qx = px + ox;
                    if (qx < 0 || qx >= width) continue;
                    const int q = qy * width + qx;
                    if (!freeData[q]) continue;
                    const double ux = gx[q] / mag[q], uy = gy[q] / mag[q];
                    if (ux * dx + uy * dy < cosTolerance) continue;
                    const double count = static_cast<double>(members.size());
                    if (std::fabs((qx - cx / count) * dx + (qy - cy / count) * dy) > kRunOffset) continue;
                    freeData[q] = 0;
                    members.push_back(q);
                    cx += qx;
                    cy += qy;
                    sx += ux;
                    sy += uy;
                    const double norm = std::sqrt(sx * sx + sy * sy);
                    dx = sx / norm;
                    dy = sy / norm;
                }
            }
        }
        if (static_cast<int>(members.size()) < kMinRunPixels) continue;
        Run run;
        for (const int p : members) run.moments.Add(mag[p], p % width, p / width);
        cv::Point2d centre, direction;
        double across = 0.0;
        run.moments.Line(&centre, &direction, &across);
        if (across > kMaxRunDeviation || std::fabs(direction.x * dx + direction.y * dy) > kMaxRunSkew)
            continue;
        double lo = INFINITY, hi = -INFINITY;
        for (const int p : members) {
            const double t = (p % width - centre.x) * direction.x + (p / width - centre.y) * direction.y;
            lo = std::min(lo, t);
            hi = std::max(hi, t);
        }
        run.length = hi - lo + 1.0;
        if (run.length < kMinRunLength) continue;
        run.a = centre + direction * (lo - 0.5);
        run.b = centre + direction * (hi + 0.5);
        runs.push_back(run);
    }
    return runs;
}

struct Group {
    Moments moments;
    cv::Point2d point, direction;
    std::vector<const Run *> members;
};

double DistanceToLine(const Group &g, cv::Point2d p) {
    const cv::Point2d d = p - g.point;
    return std::fabs(d.x * g.direction.y - d.y * g.direction.x);
}

// The ends of the group's runs along its own line.
void Extent(const Group &g, cv::Point2d *first, cv::Point2d *last) {
    double lo = INFINITY, hi = -INFINITY;
    for (const Run *run : g.members)
        for (const cv::Point2d &p : {run->a, run->b}) {
            const double t = (p - g.point).dot(g.direction);
            lo = std::min(lo, t);
            hi = std::max(hi, t);
        }
    *first = g.point + g.direction * lo;
    *last = g.point + g.direction * hi;
}

// Runs are joined one by one onto the line of the longest so far, so a long side that bends a little
// (a warped card) can end up as two lines, one continuing the other; a second pass joins lines that
// continue each other (their extents overlap little) where the weaker one's ends lie within twice the
// join distance of the stronger one's line. Lines side by side (a rim beside the face's edge) overlap and
// stay apart.
void JoinCollinearGroups(std::vector<Group> *groups) {
    std::vector<bool> gone(groups->size(), false);
    std::vector<std::pair<cv::Point2d, cv::Point2d>> ends(groups->size());
    for (size_t i = 0; i < groups->size(); ++i) Extent((*groups)[i], &ends[i].first, &ends[i].second);
    for (size_t i = 0; i < groups->size(); ++i) {
        if (gone[i]) continue;
        for (size_t j = i + 1; j < groups->size(); ++j) {
            if (gone[j]) continue;
            Group &g = (*groups)[i], &h = (*groups)[j];
            if (std::fabs(g.direction.x * h.direction.y - g.direction.y * h.direction.x) > kJoinSine)
                continue;
            const cv::Point2d g0 = ends[i].first, g1 = ends[i].second, h0 = ends[j].first,
                              h1 = ends[j].second;
            // The stronger line is the better measured: the other's ends must lie near it.
            const bool gLeads = g.moments.w >= h.moments.w;
            const Group &lead = gLeads ? g : h;
            const cv::Point2d e0 = gLeads ? h0 : g0, e1 = gLeads ? h1 : g1;
            if (std::max(DistanceToLine(lead, e0), DistanceToLine(lead, e1)) > kContinuationDistance)
                continue;
            const double a = (h0 - g.point).dot(g.direction), b = (h1 - g.point).dot(g.direction);
            const double lo = (g0 - g.point).dot(g.direction), hi = (g1 - g.point).dot(g.direction);
            const double overlap = std::min(std::max(a, b), hi) - std::max(std::min(a, b), lo);
            if (overlap > kContinuationOverlap * std::min(std::fabs(b - a), hi - lo)) continue;
            g.moments.Add(h.moments);
            g.members.insert(g.members.end(), h.members.begin(), h.members.end());
            cv::Point2d turned;
            double across = 0.0;
            g.moments.Line(&g.point, &turned, &across);
            g.direction = turned.dot(g.direction) < 0.0 ? -turned : turned;
            Extent(g, &ends[i].first, &ends[i].second);
            gone[j] = true;
        }
    }
    size_t kept = 0;
    for (size_t i = 0; i < groups->size(); ++i)
        if (!gone[i]) (*groups)[kept++] = (*groups)[i];
    groups->resize(kept);
}

}  // namespace

double CoveredWithin(const EdgeLine &line, double t0, double t1) {
    double covered = 0.0;
    for (const auto &span : line.spans)
        covered += std::max(0.0, std::min(span.second, t1) - std::max(span.first, t0));
    return covered;
}

std::vector<EdgeLine> FindEdgeLines(const EdgeField &field) {
    std::vector<Run> runs = GrowRuns(field);
    std::sort(runs.begin(), runs.end(), [](const Run &a, const Run &b) { return a.length > b.length; });
    std::vector<Group> groups;
    for (const Run &run : runs) {
        cv::Point2d centre, direction;
        double across = 0.0;
        run.moments.Line(&centre, &direction, &across);
        Group *home = nullptr;
        double closest = kJoinDistance;
        for (Group &g : groups) {
            if (std::fabs(direction.x * g.direction.y - direction.y * g.direction.x) > kJoinSine) continue;
            const double d = std::max(DistanceToLine(g, run.a), DistanceToLine(g, run.b));
            if (d <= closest) {
                closest = d;
                home = &g;
            }
        }
        if (home == nullptr) {
            groups.push_back(Group{run.moments, centre, direction, {&run}});
            continue;
        }
        home->moments.Add(run.moments);
        home->members.push_back(&run);
        cv::Point2d turned;
        home->moments.Line(&home->point, &turned, &across);
        // Keep the direction's sense, so that the spans of earlier members keep their order.
        home->direction = turned.dot(home->direction) < 0.0 ? -turned : turned;
    }
    JoinCollinearGroups(&groups);

    std::vector<EdgeLine> lines;
    lines.reserve(groups.size());
    for (const Group &g : groups) {
        EdgeLine line;
        line.point = g.point;
        line.direction = g.direction;
        std::vector<std::pair<double, double>> spans;
        for (const Run *run : g.members) {
            const double ta = (run->a - g.point).dot(g.direction), tb = (run->b - g.point).dot(g.direction);
            spans.emplace_back(std::min(ta, tb), std::max(ta, tb));
        }
        std::sort(spans.begin(), spans.end());
        for (const auto &span : spans) {
            if (!line.spans.empty() && span.first <= line.spans.back().second)
                line.spans.back().second = std::max(line.spans.back().second, span.second);
            else
                line.spans.push_back(span);
        }
        for (const auto &span : line.spans) line.covered += span.second - span.first;
        line.from = line.spans.front().first;
        line.to = line.spans.back().second;
        lines.push_back(std::move(line));
    }
    std::sort(lines.begin(), lines.end(),
              [](const EdgeLine &a, const EdgeLine &b) { return a.covered > b.covered; });
    return lines;
}
