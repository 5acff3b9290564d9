// fine_edges.cpp - sides to a hundredth of a pixel: edge points along each side's normal, where the
// grey level changes fastest (the maximum of the sampled gradient, placed between samples by the
// parabola through it and its neighbours), a robust line per side, and the sides put in the
// detector's order with their corners, so that reports of both modes compare.
#include <algorithm>
#include <cmath>
#include <cstring>

#include <opencv2/imgproc.hpp>

#include "app/fine_outline.h"
#include "app/fine_sampling.h"
#include "detect/polygon_sides.h"
#include "fitlib/fitlib.h"

namespace {

using Quad = std::array<cv::Point2d, 4>;

// Half-widths of the search band across the side, in samples one pixel apart: wide around the
// contour's corners, narrow around the lines of the first fit.
const int kCoarseBandPx = 5;
const int kFineBandPx = 3;
// Edge points are taken every this many pixels along the side.
const double kAlongStepPx = 0.5;
// Near a corner the band runs into the neighbouring side; points closer to a corner than the larger
// of these are left out.
const double kCornerTrimPx = 8.0;
const double kCornerTrimFraction = 0.04;
// A gradient maximum below this (grey levels per pixel) is noise, not the object's edge.
const double kMinEdgeGradient = 4.0;
// A side needs at least this many edge points to be measured.
const int kMinEdgePoints = 10;
// The same robust fit as the detector's sides.
const double kRobustTuning = 2.7;
const double kPi = 3.141592653589793;

struct SideFit {
    LineCoef line;
    std::vector<double> points;  // interleaved x, y
};

// Gradient along the normal n at offsets -band..band from p, by central differences of samples one
// pixel apart.
void NormalProfile(const cv::Mat &grey, cv::Point2d p, cv::Point2d n, int band,
                   std::vector<double> *gradient) {
    std::vector<double> level(2 * band + 3);
    for (int j = -band - 1; j <= band + 1; ++j) {
        const cv::Point2d q = p + n * static_cast<double>(j);
        level[j + band + 1] = SampleBilinear(grey, q.x, q.y);
    }
    gradient->assign(2 * band + 1, 0.0);
    for (int j = -band; j <= band; ++j) (*gradient)[j + band] = 0.5 * (level[j + band + 2] - level[j + band]);
}

// Edge points of the side from a to b, searched within band pixels of it; false when too few.
bool CollectEdgePoints(const cv::Mat &grey, cv::Point2d a, cv::Point2d b, int band,
                       std::vector<double> *points) {
    const cv::Point2d ab = b - a;
    const double length = std::hypot(ab.x, ab.y);
    if (!(length > 0.0)) return false;
    const cv::Point2d d = ab / length, n(d.y, -d.x);
    const double trim = std::max(kCornerTrimPx, kCornerTrimFraction * length);
    std::vector<cv::Point2d> bases;
    std::vector<std::vector<double>> profiles;
    double polaritySum = 0.0;
    std::vector<double> g;
    for (double t = trim; t <= length - trim; t += kAlongStepPx) {
        const cv::Point2d p = a + d * t;
        NormalProfile(grey, p, n, band, &g);
        size_t strongest = 0;
        for (size_t j = 1; j < g.size(); ++j)
            if (std::fabs(g[j]) > std::fabs(g[strongest])) strongest = j;
        polaritySum += g[strongest];
        bases.push_back(p);
        profiles.push_back(g);
    }
    // The object is brighter or darker than its surroundings all along one side: the edge's sign is
    // that of the majority, and a stronger maximum of the other sign is print or texture.
    const double polarity = polaritySum >= 0.0 ? 1.0 : -1.0;
    points->clear();
    for (size_t i = 0; i < bases.size(); ++i) {
        const std::vector<double> &profile = profiles[i];
        // The maximum must have a neighbour on both sides for the parabola.
        size_t best = 1;
        for (size_t j = 2; j + 1 < profile.size(); ++j)
            if (polarity * profile[j] > polarity * profile[best]) best = j;
        const double g0 = polarity * profile[best - 1], g1 = polarity * profile[best],
                     g2 = polarity * profile[best + 1];
        if (g1 < kMinEdgeGradient || g1 < g0 || g1 < g2) continue;
        const double curvature = g0 - 2.0 * g1 + g2;
        const double shift = curvature < 0.0 ? 0.5 * (g0 - g2) / curvature : 0.0;
        const double offset = static_cast<double>(best) - band + shift;
        const cv::Point2d q = bases[i] + n * offset;
        points->push_back(q.x);
        points->push_back(q.y);
    }
    return static_cast<int>(points->size() / 2) >= kMinEdgePoints;
}

bool FitSides(const cv::Mat &grey, const Quad &quad, int band, std::array<SideFit, 4> *fits) {
    for (int k = 0; k < 4; ++k) {
        SideFit &fit = (*fits)[k];
        if (!CollectEdgePoints(grey, quad[k], quad[(k + 1) % 4], band, &fit.points)) return false;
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

FineSideEvidence Evidence(const SideFit &fit) {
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
    FineSideEvidence e;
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

int32_t RefineOutline(const cv::Mat &tcGrayImage, const Quad &quad, FineOutline *outline) {
    if (tcGrayImage.empty() || tcGrayImage.type() != CV_8UC1 || tcGrayImage.cols < 2 || tcGrayImage.rows < 2)
        return DETECT_FAILED;
    cv::Mat grey;
    tcGrayImage.convertTo(grey, CV_32F);

    // Two rounds: the contour's corners lie within a few pixels of the truth, the first round's
    // lines within a fraction of one, so the second searches a narrower band with less clutter.
    std::array<SideFit, 4> fits;
    Quad current = quad;
    if (!FitSides(grey, current, kCoarseBandPx, &fits) || !CornersOfLines(fits, &current))
        return DETECT_FAILED;
    if (!FitSides(grey, current, kFineBandPx, &fits)) return DETECT_FAILED;

    std::vector<LineListEntry> sides;
    for (const SideFit &fit : fits) sides.push_back(SideEntry(fit));
    OrderSidesAroundCentre(&sides);
    if (!ComputeCorners(&sides)) return DETECT_FAILED;
    std::vector<FineSideEvidence> evidence;
    for (const LineListEntry &side : sides) {
        for (const SideFit &fit : fits)
            if (SameLine(side.tpCoef, fit.line)) {
                evidence.push_back(Evidence(fit));
                break;
            }
    }
    if (evidence.size() != sides.size()) return DETECT_FAILED;  // two sides on one line

    const size_t first = LongestSide(sides);
    outline->tvSides.clear();
    outline->tvEvidence.clear();
    for (size_t i = 0; i < sides.size(); ++i) {
        outline->tvSides.push_back(sides[(first + i) % sides.size()]);
        outline->tvEvidence.push_back(evidence[(first + i) % sides.size()]);
    }
    return DETECT_OK;
}

int32_t DetectFineOutline(const cv::Mat &tcGrayImage, FineOutline *outline) {
    Quad quad;
    if (!FindOutlineCandidate(tcGrayImage, &quad)) return DETECT_FAILED;
    FineOutline found;
    if (RefineOutline(tcGrayImage, quad, &found) != DETECT_OK) return DETECT_FAILED;
    if (!IsPlausiblePolygon(tcGrayImage.cols, tcGrayImage.rows, found.tvSides)) return DETECT_FAILED;
    *outline = found;
    return DETECT_OK;
}
