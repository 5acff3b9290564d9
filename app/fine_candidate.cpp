// fine_candidate.cpp - the approximate outline of the object without a global vote: the convex
// quadrilaterals among the contours of several thresholds of the grey image, the best of them by
// how straight its contour runs along its sides and how strongly its weakest side contrasts.
#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>

#include "app/fine_outline.h"
#include "app/fine_sampling.h"

namespace {

using Quad = std::array<cv::Point2d, 4>;

// Contours enclosing less than this share of the frame are print, grain or noise, not the object.
const double kMinAreaFraction = 0.004;
// approxPolyDP tolerances, as fractions of the contour's perimeter, tried from fine to coarse so that
// a contour notched by print or blur still reduces to four corners at one of them.
const double kApproxFractions[] = {0.01, 0.02, 0.035, 0.05};
// A candidate with a corner this close to the frame's border is the frame, or an object cut by it.
const double kBorderMarginPx = 2.0;
// Sides shorter than this cannot carry a measurement.
const double kMinSidePx = 12.0;
// A contour point within this distance of the quadrilateral's outline counts as lying on a side.
const double kStraightDistancePx = 2.0;
// The contrast of a side is the strongest normal gradient within this many pixels of it, averaged
// along the side with this spacing, over its middle part only (the ends are left to the corners).
const int kContrastBandPx = 2;
const double kContrastStepPx = 2.0;
const double kContrastEndFraction = 0.15;
// Adaptive threshold: window as a fraction of the frame's smaller dimension, and the offset in grey
// levels that a pixel must stand above (or below) its window's mean.
const double kAdaptiveWindowFraction = 0.25;
const double kAdaptiveOffset = 6.0;
// Edge map for closed outlines: Canny thresholds (grey levels) and the dilation that closes its gaps.
const double kEdgeLowThreshold = 30.0;
const double kEdgeHighThreshold = 90.0;
// A printed frame on the object, or a stripe of a different colour, is a quadrilateral too, nested
// inside the object's outline. The largest candidate that contains the best-scoring one and scores
// at least this share of it is the object itself.
const double kOuterScoreShare = 0.6;
// Corners may lie this far outside a containing candidate (pixels) and still count as inside it.
const double kContainSlackPx = 2.0;

struct Candidate {
    Quad quad;
    double score;
    double area;
};

bool Contains(const Quad &outer, const Quad &inner) {
    std::vector<cv::Point2f> polygon;
    for (const cv::Point2d &p : outer) polygon.emplace_back(static_cast<float>(p.x), static_cast<float>(p.y));
    for (const cv::Point2d &p : inner)
        if (cv::pointPolygonTest(polygon, cv::Point2f(static_cast<float>(p.x), static_cast<float>(p.y)),
                                 true) < -kContainSlackPx)
            return false;
    return true;
}

// Mean over the side's middle of the strongest gradient across it (grey levels per pixel).
double SideContrast(const cv::Mat &gx, const cv::Mat &gy, cv::Point2d a, cv::Point2d b) {
    const cv::Point2d ab = b - a;
    const double length = std::hypot(ab.x, ab.y);
    const cv::Point2d d = ab / length, n(d.y, -d.x);
    double sum = 0.0;
    int count = 0;
    for (double t = kContrastEndFraction * length; t <= (1.0 - kContrastEndFraction) * length;
         t += kContrastStepPx) {
        double best = 0.0;
        for (int s = -kContrastBandPx; s <= kContrastBandPx; ++s) {
            const cv::Point2d p = a + d * t + n * static_cast<double>(s);
            best = std::max(
                best, std::fabs(SampleBilinear(gx, p.x, p.y) * n.x + SampleBilinear(gy, p.x, p.y) * n.y));
        }
        sum += best;
        ++count;
    }
    return count > 0 ? sum / count : 0.0;
}

double DistanceToSegment(cv::Point2d p, cv::Point2d a, cv::Point2d b) {
    const cv::Point2d ab = b - a;
    const double len2 = ab.dot(ab);
    const double t = len2 > 0.0 ? std::clamp((p - a).dot(ab) / len2, 0.0, 1.0) : 0.0;
    const cv::Point2d q = a + ab * t;
    return std::hypot(p.x - q.x, p.y - q.y);
}

// Share of the contour's points that lie on the quadrilateral's outline.
double Straightness(const std::vector<cv::Point> &contour, const Quad &quad) {
    int on = 0;
    for (const cv::Point &c : contour) {
        const cv::Point2d p(c.x, c.y);
        double d = INFINITY;
        for (int k = 0; k < 4; ++k) d = std::min(d, DistanceToSegment(p, quad[k], quad[(k + 1) % 4]));
        if (d <= kStraightDistancePx) ++on;
    }
    return contour.empty() ? 0.0 : static_cast<double>(on) / contour.size();
}

bool Qualifies(const Quad &quad, int width, int height) {
    for (int k = 0; k < 4; ++k) {
        const cv::Point2d &p = quad[k];
        if (p.x < kBorderMarginPx || p.y < kBorderMarginPx || p.x > width - 1 - kBorderMarginPx ||
            p.y > height - 1 - kBorderMarginPx)
            return false;
        const cv::Point2d side = quad[(k + 1) % 4] - p;
        if (std::hypot(side.x, side.y) < kMinSidePx) return false;
    }
    return true;
}

}  // namespace

bool FindOutlineCandidate(const cv::Mat &tcGrayImage, Quad *quad) {
    if (tcGrayImage.empty() || tcGrayImage.type() != CV_8UC1 || tcGrayImage.cols < 8 || tcGrayImage.rows < 8)
        return false;
    const int width = tcGrayImage.cols, height = tcGrayImage.rows;
    cv::Mat gx, gy;
    // Sobel's 3x3 kernel sums to 8 times the central difference; scaled to grey levels per pixel.
    cv::Sobel(tcGrayImage, gx, CV_32F, 1, 0, 3, 1.0 / 8.0);
    cv::Sobel(tcGrayImage, gy, CV_32F, 0, 1, 3, 1.0 / 8.0);

    std::vector<cv::Mat> binaries(5);
    cv::threshold(tcGrayImage, binaries[0], 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
    cv::bitwise_not(binaries[0], binaries[1]);
    int window = static_cast<int>(kAdaptiveWindowFraction * std::min(width, height)) | 1;
    window = std::max(window, 3);
    cv::adaptiveThreshold(tcGrayImage, binaries[2], 255, cv::ADAPTIVE_THRESH_MEAN_C, cv::THRESH_BINARY,
                          window, -kAdaptiveOffset);
    cv::adaptiveThreshold(tcGrayImage, binaries[3], 255, cv::ADAPTIVE_THRESH_MEAN_C, cv::THRESH_BINARY_INV,
                          window, kAdaptiveOffset);
    // Where the object meets a surface of about its own brightness in places, no threshold separates
    // them all round, but the edge map still closes around the object: the hole inside that loop is
    // the outline, a pixel or two inside it.
    cv::Canny(tcGrayImage, binaries[4], kEdgeLowThreshold, kEdgeHighThreshold, 3, true);
    cv::dilate(binaries[4], binaries[4], cv::Mat());

    const double minArea = kMinAreaFraction * width * height;
    std::vector<Candidate> candidates;
    for (const cv::Mat &binary : binaries) {
        std::vector<std::vector<cv::Point>> contours;
        cv::findContours(binary, contours, cv::RETR_LIST, cv::CHAIN_APPROX_NONE);
        for (const std::vector<cv::Point> &contour : contours) {
            const double area = std::fabs(cv::contourArea(contour));
            if (area < minArea) continue;
            const double perimeter = cv::arcLength(contour, true);
            for (double fraction : kApproxFractions) {
                std::vector<cv::Point> corners;
                cv::approxPolyDP(contour, corners, fraction * perimeter, true);
                if (corners.size() != 4 || !cv::isContourConvex(corners)) continue;
                Quad candidate;
                for (int k = 0; k < 4; ++k) candidate[k] = cv::Point2d(corners[k].x, corners[k].y);
                if (!Qualifies(candidate, width, height)) continue;
                double weakest = INFINITY;
                for (int k = 0; k < 4; ++k)
                    weakest = std::min(weakest, SideContrast(gx, gy, candidate[k], candidate[(k + 1) % 4]));
                const double score = Straightness(contour, candidate) * weakest * std::sqrt(area);
                if (score > 0.0) candidates.push_back({candidate, score, area});
                break;  // the finest tolerance that gives four corners describes the contour best
            }
        }
    }
    if (candidates.empty()) return false;
    size_t best = 0;
    for (size_t i = 1; i < candidates.size(); ++i)
        if (candidates[i].score > candidates[best].score) best = i;
    size_t chosen = best;
    for (size_t i = 0; i < candidates.size(); ++i) {
        const Candidate &c = candidates[i];
        if (c.area > candidates[chosen].area && c.score >= kOuterScoreShare * candidates[best].score &&
            Contains(c.quad, candidates[best].quad))
            chosen = i;
    }
    *quad = candidates[chosen].quad;
    return true;
}
