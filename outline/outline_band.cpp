// outline_band.cpp - a band round an outline row by row: on each row every side's stadium (convex)
// covers one interval of columns, the union of its two end discs and its rectangle; the intervals of
// the four sides are merged and their pixels read.
#include "outline/outline_band.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Below this a row's coefficient counts as none (the constraint does not depend on the column).
const double kTinyCoefficient = 1e-12;

// The columns x with lo <= alpha x + beta <= hi, as [*from, *to]; false when there are none.
bool LinearInterval(double alpha, double beta, double lo, double hi, double *from, double *to) {
    if (std::fabs(alpha) < kTinyCoefficient) {
        if (beta < lo || beta > hi) return false;
        *from = -INFINITY;
        *to = INFINITY;
        return true;
    }
    const double a = (lo - beta) / alpha, b = (hi - beta) / alpha;
    *from = std::min(a, b);
    *to = std::max(a, b);
    return true;
}

// The interval of row y within reach of the segment from a to b; false when the row misses it.
bool StadiumRow(PointXY a, PointXY b, double reach, double y, double *from, double *to) {
    double lo = INFINITY, hi = -INFINITY;
    for (const PointXY &end : {a, b}) {
        const double dy = y - end.y;
        if (std::fabs(dy) > reach) continue;
        const double h = std::sqrt(reach * reach - dy * dy);
        lo = std::min(lo, end.x - h);
        hi = std::max(hi, end.x + h);
    }
    const double ex = b.x - a.x, ey = b.y - a.y, length = std::hypot(ex, ey);
    if (length > 0.0) {
        // Across the segment within reach of its line, along it between its ends.
        const double tx = ex / length, ty = ey / length;
        double f1, t1, f2, t2;
        if (LinearInterval(-ty, tx * (y - a.y) + ty * a.x, -reach, reach, &f1, &t1) &&
            LinearInterval(tx, ty * (y - a.y) - tx * a.x, 0.0, length, &f2, &t2)) {
            const double f = std::max(f1, f2), t = std::min(t1, t2);
            if (f <= t) {
                lo = std::min(lo, f);
                hi = std::max(hi, t);
            }
        }
    }
    if (!(lo <= hi)) return false;
    *from = lo;
    *to = hi;
    return true;
}

}  // namespace

void GatherOutlineRuns(const cv::Mat &levels, const std::array<PointXY, 4> &corners, double reach,
                       std::vector<BandRun> *runs) {
    runs->clear();
    if (levels.empty() || levels.type() != CV_32FC1 || !(reach > 0.0)) return;
    double top = INFINITY, bottom = -INFINITY;
    for (const PointXY &c : corners) {
        top = std::min(top, c.y);
        bottom = std::max(bottom, c.y);
    }
    if (!std::isfinite(top) || !std::isfinite(bottom)) return;
    const int first = std::max(0, static_cast<int>(std::ceil(top - reach)));
    const int last = std::min(levels.rows - 1, static_cast<int>(std::floor(bottom + reach)));
    std::vector<std::pair<double, double>> spans;
    for (int j = first; j <= last; ++j) {
        spans.clear();
        for (int k = 0; k < 4; ++k) {
            double from = 0.0, to = 0.0;
            if (StadiumRow(corners[k], corners[(k + 1) % 4], reach, j, &from, &to))
                spans.emplace_back(from, to);
        }
        std::sort(spans.begin(), spans.end());
        int next = 0;  // the first column not yet taken on this row
        for (size_t s = 0; s < spans.size();) {
            const double from = spans[s].first;
            double to = spans[s].second;
            while (++s < spans.size() && spans[s].first <= to) to = std::max(to, spans[s].second);
            const int k0 = std::max(next, static_cast<int>(std::ceil(std::max(from, 0.0))));
            const int k1 = static_cast<int>(std::floor(std::min(to, levels.cols - 1.0)));
            if (k0 <= k1) runs->push_back({j, k0, k1});
            next = std::max(next, k1 + 1);
        }
    }
}

void ReadBandRuns(const cv::Mat &levels, const std::vector<BandRun> &runs, std::vector<BandPixel> *pixels) {
    size_t count = 0;
    for (const BandRun &r : runs) count += static_cast<size_t>(r.last - r.first + 1);
    // Sized at once and written in place, so that the pixels are neither copied as the list grows
    // nor checked against its capacity one by one.
    pixels->resize(count);
    BandPixel *out = pixels->data();
    for (const BandRun &r : runs) {
        const float *row = levels.ptr<float>(r.y);
        const float y = static_cast<float>(r.y);
        for (int k = r.first; k <= r.last; ++k) *out++ = {static_cast<float>(k), y, row[k]};
    }
}

void GatherOutlineBand(const cv::Mat &levels, const std::array<PointXY, 4> &corners, double reach,
                       std::vector<BandPixel> *pixels) {
    std::vector<BandRun> runs;
    GatherOutlineRuns(levels, corners, reach, &runs);
    ReadBandRuns(levels, runs, pixels);
}
