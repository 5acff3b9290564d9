// candidate.cpp - the approximate outline of the object without a global vote and without one
// deciding threshold: hypotheses from the contours of the Otsu threshold and the closed edge map
// (outline/contour_candidates.h) and from straight edge lines of the gradient (outline/line_quads.h),
// all scored by the edge support along their sides and the step across them (outline/side_support.h),
// and of nested ones that score about as well the outermost.
#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>

#include "outline/candidate_search.h"
#include "outline/contour_candidates.h"
#include "outline/edge_field.h"
#include "outline/edge_lines.h"
#include "outline/line_quads.h"
#include "outline/outline.h"

namespace {

// At most this many line hypotheses are scored, in the order FindLineQuads ranks them.
// A contour hypothesis whose corners all lie within this distance (pixels) of an earlier one's
// repeats it.
const double kRepeatPx = 1.0;
const size_t kMaxLineQuads = 32;
// A hypothesis takes part in the choice only when every side is supported along this share of its
// middle.
const double kMinLeastSupport = 0.5;
// Where none does, the contour source's choice is still taken if every side is supported along at
// least this share of its middle.
const double kMinContourSupport = 0.3;
// A printed frame on the object, or a stripe of a different colour, is a quadrilateral too, nested
// inside the object's outline with every side well inside it (this share of the frame's size at
// least: a quadrilateral that shares a side with the best one is the same object with its rim or
// shadow, which the face's edges settle). The largest hypothesis around the best-supported one in
// that way that scores at least kOuterScoreShare of it is the object itself...
const double kFrameInsetShare = 0.02;
const double kOuterScoreShare = 0.6;
const double kContainSlackPx = 2.0;
// ...unless it is a thin margin around it (its corners within this share of the inner one's size)
// whose smallest step across a side is this much smaller than the inner one's: the edge of a
// transparent sleeve, a halo of light, not the object's.
const double kMarginShare = 0.15;
const double kFaintMarginShare = 0.35;
// Hypotheses whose corners all lie within this share of the chosen one's size of it, none inside
// the other as a printed frame, trace the same outline; their scores differ mostly by their areas,
// which favour a corner cut too wide by noise or blur. Such a corner turns a side off the edge, and
// the step across that side falls: where the chosen hypothesis' smallest step is below this share
// of another's, the other lies on the object's edges. (Steps of the sides that do lie on edges vary
// far less than this over texture or print, so no smaller difference decides.)
const double kSameOutlineShare = 0.05;
const double kMissedSideStepShare = 0.5;
// Where the chosen hypothesis' corners lie within this distance (pixels) of the contour source's
// own choice, that choice's corners are handed on: the refinement then starts where it always has.
const double kAgreementPx = 3.0;

double LeastSupport(const QuadSupport &s) {
    double least = 1.0;
    for (const SideSupport &side : s.sides) least = std::min(least, side.support);
    return least;
}

double SmallestStep(const QuadSupport &s) {
    double smallest = INFINITY;
    for (const SideSupport &side : s.sides) smallest = std::min(smallest, side.step);
    return smallest;
}

// Whether every side of inner lies well inside outer, as a printed frame lies inside the object.
bool IsFrameInside(const OutlineQuad &outer, const OutlineQuad &inner) {
    if (!ContainsQuad(outer, inner, kContainSlackPx)) return false;
    std::vector<cv::Point2f> polygon;
    for (const cv::Point2d &p : outer) polygon.emplace_back(static_cast<float>(p.x), static_cast<float>(p.y));
    const double inset = kFrameInsetShare * std::sqrt(QuadArea(inner));
    for (int k = 0; k < 4; ++k) {
        const cv::Point2d middle = 0.5 * (inner[k] + inner[(k + 1) % 4]);
        if (cv::pointPolygonTest(polygon,
                                 cv::Point2f(static_cast<float>(middle.x), static_cast<float>(middle.y)),
                                 true) < inset)
            return false;
    }
    return true;
}

// Whether outer is a faint thin margin around inner.
bool IsFaintMargin(const OutlineHypothesis &outer, const OutlineHypothesis &inner) {
    return CornerDistance(outer.quad, inner.quad) <= kMarginShare * std::sqrt(QuadArea(inner.quad)) &&
           SmallestStep(outer.support) < kFaintMarginShare * SmallestStep(inner.support);
}

// Whether a and b trace one outline: corners close, neither a printed frame inside the other.
bool IsSameOutline(const OutlineQuad &a, const OutlineQuad &b) {
    const double near = kSameOutlineShare * std::sqrt(QuadArea(b));
    return CornerDistance(a, b) <= near && CornerDistance(b, a) <= near && !IsFrameInside(a, b) &&
           !IsFrameInside(b, a);
}

}  // namespace

CandidateSearch SearchOutlineCandidates(const cv::Mat &tcGrayImage, const cv::Mat &grey) {
    CandidateSearch search;
    const int width = tcGrayImage.cols, height = tcGrayImage.rows;
    const EdgeField field = BuildEdgeFieldLevels(grey);

    const std::vector<ContourCandidate> contours = FindContourCandidates(tcGrayImage, grey);
    for (const ContourCandidate &c : contours) {
        // Both contour sources, and the inner and outer borders of the edge map, trace most outlines
        // more than once: a hypothesis that repeats an earlier one has its support.
        const OutlineHypothesis *same = nullptr;
        for (const OutlineHypothesis &h : search.hypotheses)
            if (CornerDistance(h.quad, c.quad) <= kRepeatPx && CornerDistance(c.quad, h.quad) <= kRepeatPx)
                same = &h;
        search.hypotheses.push_back({c.quad, HypothesisSource::kContour,
                                     same != nullptr ? same->support : MeasureQuadSupport(field, c.quad)});
    }
    search.contourChoice = ChooseContourCandidate(contours);

    const std::vector<EdgeLine> lines = FindEdgeLines(field);
    for (const OutlineQuad &working : FindLineQuads(lines, field.levels, kMaxLineQuads)) {
        OutlineQuad quad;
        for (int k = 0; k < 4; ++k) quad[k] = FramePoint(field, working[k]);
        if (!QualifiesAsOutline(quad, width, height)) continue;
        search.hypotheses.push_back({quad, HypothesisSource::kEdgeLines, MeasureQuadSupport(field, quad)});
    }

    const std::vector<OutlineHypothesis> &h = search.hypotheses;
    int best = -1;
    for (size_t i = 0; i < h.size(); ++i)
        if (LeastSupport(h[i].support) >= kMinLeastSupport && h[i].support.score > 0.0 &&
            (best < 0 || h[i].support.score > h[best].support.score))
            best = static_cast<int>(i);
    if (best < 0) {
        // No hypothesis is supported all round; the contour source's own choice stands unless its
        // sides find hardly any edge at all (its corners then lie on a rounded or broken outline
        // whose sides run beside the object's edges, and a refinement from there would measure
        // something else).
        const int c = search.contourChoice;
        if (c >= 0 && LeastSupport(h[c].support) >= kMinContourSupport) search.chosen = c;
        return search;
    }
    int chosen = best;
    for (size_t i = 0; i < h.size(); ++i) {
        if (LeastSupport(h[i].support) < kMinLeastSupport ||
            h[i].support.score < kOuterScoreShare * h[best].support.score)
            continue;
        if (QuadArea(h[i].quad) <= QuadArea(h[chosen].quad) || !IsFrameInside(h[i].quad, h[best].quad) ||
            IsFaintMargin(h[i], h[best]))
            continue;
        chosen = static_cast<int>(i);
    }
    const int traced = chosen;
    for (size_t i = 0; i < h.size(); ++i)
        if (LeastSupport(h[i].support) >= kMinLeastSupport && IsSameOutline(h[i].quad, h[traced].quad) &&
            SmallestStep(h[traced].support) < kMissedSideStepShare * SmallestStep(h[i].support) &&
            SmallestStep(h[i].support) > SmallestStep(h[chosen].support))
            chosen = static_cast<int>(i);
    if (search.contourChoice >= 0 &&
        CornerDistance(h[chosen].quad, h[search.contourChoice].quad) <= kAgreementPx)
        chosen = search.contourChoice;
    search.chosen = chosen;
    return search;
}

bool FindOutlineCandidate(const cv::Mat &tcGrayImage, OutlineQuad *quad) {
    if (tcGrayImage.empty() || tcGrayImage.type() != CV_8UC1) return false;
    cv::Mat grey;
    tcGrayImage.convertTo(grey, CV_32F);
    return FindOutlineCandidateLevels(tcGrayImage, grey, quad);
}

bool FindOutlineCandidateLevels(const cv::Mat &tcGrayImage, const cv::Mat &grey, OutlineQuad *quad) {
    if (tcGrayImage.empty() || tcGrayImage.type() != CV_8UC1 || tcGrayImage.cols < 8 || tcGrayImage.rows < 8)
        return false;
    if (grey.type() != CV_32FC1 || grey.size() != tcGrayImage.size()) return false;
    const CandidateSearch search = SearchOutlineCandidates(tcGrayImage, grey);
    if (search.chosen < 0) return false;
    *quad = search.hypotheses[search.chosen].quad;
    return true;
}
