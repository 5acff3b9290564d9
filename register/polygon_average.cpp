// polygon_average.cpp - one outline from the outlines of several frames of a still object: each
// frame's corners turned to the first frame's order (a card's two long sides may begin either list),
// then averaged corner by corner, so that noise that is new in every frame shrinks as 1 / sqrt(N).
#include <array>
#include <cmath>
#include <limits>

#include "register/register.h"

namespace {

// The cyclic shift k that pairs corner (i + k) mod n of b with corner i of a most closely, by the
// sum of squared distances.
size_t ClosestShift(const std::vector<LineListEntry> &a, const std::vector<LineListEntry> &b) {
    const size_t n = a.size();
    size_t best = 0;
    double bestSum = std::numeric_limits<double>::infinity();
    for (size_t k = 0; k < n; ++k) {
        double sum = 0.0;
        for (size_t i = 0; i < n; ++i) {
            const PointXY &p = a[i].tpStart, &q = b[(i + k) % n].tpStart;
            sum += (p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y);
        }
        if (sum < bestSum) {
            bestSum = sum;
            best = k;
        }
    }
    return best;
}

// The line a x + b y + c = 0 through p and q, (a, b) a unit normal.
LineCoef LineThrough(const PointXY &p, const PointXY &q) {
    const double dx = q.x - p.x, dy = q.y - p.y, length = std::hypot(dx, dy);
    LineCoef line{0.0, 0.0, 0.0};
    if (length == 0.0) return line;
    line.a = -dy / length;
    line.b = dx / length;
    line.c = -(line.a * p.x + line.b * p.y);
    return line;
}

}  // namespace

bool AveragePolygons(const std::vector<LocatedPolygon> &frames, LocatedPolygon *out) {
    if (frames.empty()) return false;
    const LocatedPolygon &first = frames.front();
    const size_t n = first.tvSides.size();
    if (n < 3) return false;
    for (const LocatedPolygon &f : frames)
        if (f.tvSides.size() != n) return false;

    const size_t count = frames.size();
    const size_t dim = 2 * n;
    bool covariance = first.tvCornerCovariance.size() == dim * dim;
    bool evidence = first.tvEvidence.size() == n;
    for (const LocatedPolygon &f : frames) {
        covariance = covariance && f.tvCornerCovariance.size() == dim * dim;
        evidence = evidence && f.tvEvidence.size() == n;
    }

    std::vector<PointXY> sum(n, PointXY{0.0, 0.0});
    std::vector<double> covarianceSum(covariance ? dim * dim : 0, 0.0);
    std::vector<SideEvidence> evidenceSum(evidence ? n : 0, SideEvidence{0, 0.0, 0.0});
    // Per side, how many frames saw a second edge of each kind and how far off it lay in them.
    std::vector<std::array<int, 3>> secondVotes(evidence ? n : 0, std::array<int, 3>{0, 0, 0});
    std::vector<std::array<double, 3>> secondSum(evidence ? n : 0, std::array<double, 3>{0.0, 0.0, 0.0});
    for (const LocatedPolygon &f : frames) {
        const size_t shift = ClosestShift(first.tvSides, f.tvSides);
        for (size_t i = 0; i < n; ++i) {
            const size_t from = (i + shift) % n;
            sum[i].x += f.tvSides[from].tpStart.x;
            sum[i].y += f.tvSides[from].tpStart.y;
            if (evidence) {
                evidenceSum[i].iPoints += f.tvEvidence[from].iPoints;
                evidenceSum[i].dInlierFraction += f.tvEvidence[from].dInlierFraction;
                evidenceSum[i].dRmsPx += f.tvEvidence[from].dRmsPx;
                const int kind = f.tvEvidence[from].iSecondEdge;
                if (kind == SIDE_FACE_INSIDE || kind == SIDE_OUTER_OF_BAND) {
                    ++secondVotes[i][kind];
                    secondSum[i][kind] += f.tvEvidence[from].dSecondEdgePx;
                }
            }
        }
        if (covariance) {
            // Corner i of the average is corner (i + shift) of this frame: coordinates 2i and 2i + 1
            // take rows and columns 2 ((i + shift) mod n) and the one after.
            for (size_t r = 0; r < dim; ++r)
                for (size_t c = 0; c < dim; ++c) {
                    const size_t fr = 2 * (((r / 2) + shift) % n) + r % 2;
                    const size_t fc = 2 * (((c / 2) + shift) % n) + c % 2;
                    covarianceSum[r * dim + c] += f.tvCornerCovariance[fr * dim + fc];
                }
        }
    }

    LocatedPolygon average;
    average.tvSides = first.tvSides;
    for (size_t i = 0; i < n; ++i) {
        average.tvSides[i].tpStart = PointXY{sum[i].x / count, sum[i].y / count};
    }
    for (size_t i = 0; i < n; ++i) {
        LineListEntry &side = average.tvSides[i];
        side.tpEnd = average.tvSides[(i + 1) % n].tpStart;
        side.tpCenter = PointXY{0.5 * (side.tpStart.x + side.tpEnd.x), 0.5 * (side.tpStart.y + side.tpEnd.y)};
        side.tpCoef = LineThrough(side.tpStart, side.tpEnd);
    }
    // The frames' noise is independent, so the mean's covariance is the sum of theirs over N^2.
    if (covariance) {
        average.tvCornerCovariance.resize(dim * dim);
        for (size_t k = 0; k < dim * dim; ++k)
            average.tvCornerCovariance[k] = covarianceSum[k] / static_cast<double>(count * count);
    }
    if (evidence) {
        for (size_t i = 0; i < n; ++i) {
            SideEvidence &e = evidenceSum[i];
            e.dInlierFraction /= static_cast<double>(count);
            e.dRmsPx /= static_cast<double>(count);
            // A second edge is told of when at least half the frames saw one, of the kind most saw.
            const int kind = secondVotes[i][SIDE_OUTER_OF_BAND] > secondVotes[i][SIDE_FACE_INSIDE]
                                 ? SIDE_OUTER_OF_BAND
                                 : SIDE_FACE_INSIDE;
            if (2 * static_cast<size_t>(secondVotes[i][kind]) >= count) {
                e.iSecondEdge = kind;
                e.dSecondEdgePx = secondSum[i][kind] / secondVotes[i][kind];
            }
        }
        average.tvEvidence = evidenceSum;
    }
    *out = average;
    return true;
}
