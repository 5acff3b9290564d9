// contour_candidates.cpp - the convex quadrilaterals among the contours of the grey image's Otsu
// threshold and of its closed edge map, the best of them by how straight its contour runs along its
// sides and how strongly its weakest side contrasts, and of nested ones the outermost.
#include "outline/contour_candidates.h"

#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>

#include "outline/edge_map.h"
#include "outline/sampling.h"

namespace {

// Contours enclosing less than this share of the frame are print, grain or noise, not the object.
const double kMinAreaFraction = 0.004;
const double kPi = 3.141592653589793;
// approxPolyDP tolerances, as fractions of the contour's perimeter, tried from fine to coarse so that
// a contour notched by print or blur still reduces to four corners at one of them.
const double kApproxFractions[] = {0.01, 0.02, 0.035, 0.05};
// A contour point within this distance of the quadrilateral's outline counts as lying on a side.
const double kStraightDistancePx = 2.0;
// The contrast of a side is the strongest normal gradient within this many pixels of it, averaged
// along the side with this spacing, over its middle part only (the ends are left to the corners).
const int kContrastBandPx = 2;
const double kContrastStepPx = 2.0;
const double kContrastEndFraction = 0.15;
// Edge map for closed outlines: Canny thresholds on the L1 norm of Sobel's 3 x 3 sums, dilated to
// close its gaps. The map only has to close round the object within a pixel or two, so the L1 norm
// serves, which costs less than the Euclidean one.
const int kEdgeLowThreshold = 30;
const int kEdgeHighThreshold = 90;
// A printed frame on the object, or a stripe of a different colour, is a quadrilateral too, nested
// inside the object's outline. The largest candidate that contains the best-scoring one and scores
// at least this share of it is the object itself.
const double kOuterScoreShare = 0.6;
// Corners may lie this far outside a containing candidate (pixels) and still count as inside it.
const double kContainSlackPx = 2.0;

// Mean over the side's middle of the strongest grey-level change across it (central differences
// of the grey image, in grey levels per pixel) within kContrastBandPx of it.
double SideContrast(const cv::Mat &grey, cv::Point2d a, cv::Point2d b) {
    const cv::Point2d ab = b - a;
    const double length = std::hypot(ab.x, ab.y);
    const cv::Point2d d = ab / length, n(d.y, -d.x);
    double sum = 0.0;
    int count = 0;
    for (double t = kContrastEndFraction * length; t <= (1.0 - kContrastEndFraction) * length;
         t += kContrastStepPx) {
        double best = 0.0;
        double previous = 0.0, current = 0.0;
        for (int s = -kContrastBandPx - 1; s <= kContrastBandPx + 1; ++s) {
            const cv::Point2d p = a + d * t + n * static_cast<double>(s);
            const double next = SampleBilinear(grey, p.x, p.y);
            if (s >= -kContrastBandPx + 1) best = std::max(best, 0.5 * std::fabs(next - previous));
            previous = current;
            current = next;
        }
        sum += best;
        ++count;
    }
    return count > 0 ? sum / count : 0.0;
}

// Squared distance: the test below runs for every contour point against every side, and compares
// squares rather than taking a root each time.
double SquaredDistanceToSegment(cv::Point2d p, cv::Point2d a, cv::Point2d b) {
    const cv::Point2d ab = b - a;
    const double len2 = ab.dot(ab);
    const double t = len2 > 0.0 ? std::clamp((p - a).dot(ab) / len2, 0.0, 1.0) : 0.0;
    const cv::Point2d q = a + ab * t;
    return (p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y);
}

// Share of the contour's points that lie on the quadrilateral's outline.
double Straightness(const std::vector<cv::Point> &contour, const OutlineQuad &quad) {
    // A point is on the outline as soon as one side is near enough: the remaining sides need not
    // be measured.
    int on = 0;
    for (const cv::Point &c : contour) {
        const cv::Point2d p(c.x, c.y);
        for (int k = 0; k < 4; ++k) {
            if (SquaredDistanceToSegment(p, quad[k], quad[(k + 1) % 4]) <=
                kStraightDistancePx * kStraightDistancePx) {
                ++on;
                break;
            }
        }
    }
    return contour.empty() ? 0.0 : static_cast<double>(on) / contour.size();
}

}  // namespace

std::vector<ContourCandidate> FindContourCandidates(const cv::Mat &tcGrayImage, const cv::Mat &grey) {
    const int width = tcGrayImage.cols, height = tcGrayImage.rows;

    // Otsu's threshold separates an object from a surface of other brightness; where the two meet
    // at about the same brightness in places (uneven light, a textured surface) no threshold
    // separates them all round, but the edge map still closes around the object: the hole inside
    // that loop is the outline, a pixel or two inside it. Contours are traced on the borders of both
    // the set and the unset regions, so a darker object needs no inverted image.
    std::vector<cv::Mat> binaries(2);
    cv::threshold(tcGrayImage, binaries[0], 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
    binaries[1] = FindClosedEdgeMap(tcGrayImage, kEdgeLowThreshold, kEdgeHighThreshold);

    const double minArea = kMinAreaFraction * width * height;
    std::vector<ContourCandidate> candidates;
    for (const cv::Mat &binary : binaries) {
        std::vector<std::vector<cv::Point>> contours;
        cv::findContours(binary, contours, cv::RETR_LIST, cv::CHAIN_APPROX_NONE);
        for (const std::vector<cv::Point> &contour : contours) {
            // A closed chain of n steps, none longer than sqrt 2, encloses at most n^2 / (2 pi)
            // (the isoperimetric bound): most texture contours are ruled out without their area.
            const double steps = static_cast<double>(contour.size());
            if (steps * steps < 2.0 * kPi * minArea) continue;
            const double area = std::fabs(cv::contourArea(contour));
            if (area < minArea) continue;
            const double perimeter = cv::arcLength(contour, true);
            for (double fraction : kApproxFractions) {
                std::vector<cv::Point> corners;
                cv::approxPolyDP(contour, corners, fraction * perimeter, true);
                if (corners.size() != 4 || !cv::isContourConvex(corners)) continue;
                OutlineQuad candidate;
                for (int k = 0; k < 4; ++k) candidate[k] = cv::Point2d(corners[k].x, corners[k].y);
                if (!QualifiesAsOutline(candidate, width, height)) continue;
                double weakest = INFINITY;
                for (int k = 0; k < 4; ++k)
                    weakest = std::min(weakest, SideContrast(grey, candidate[k], candidate[(k + 1) % 4]));
                const double score = Straightness(contour, candidate) * weakest * std::sqrt(area);
                if (score > 0.0) candidates.push_back({candidate, score, area});
                break;  // the finest tolerance that gives four corners describes the contour best
            }
        }
    }
    return candidates;
}

int ChooseContourCandidate(const std::vector<ContourCandidate> &candidates) {
    if (candidates.empty()) return -1;
    size_t best = 0;
    for (size_t i = 1; i < candidates.size(); ++i)
        if (candidates[i].score > candidates[best].score) best = i;
    size_t chosen = best;
    for (size_t i = 0; i < candidates.size(); ++i) {
        const ContourCandidate &c = candidates[i];
        if (c.area > candidates[chosen].area && c.score >= kOuterScoreShare * candidates[best].score &&
            ContainsQuad(c.quad, candidates[best].quad, kContainSlackPx))
            chosen = i;
    }
    return static_cast<int>(chosen);
}
