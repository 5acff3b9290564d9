// outline.h - the fine locator, for measuring real scenes: the object's outline found as the best
// supported of the four-sided hypotheses from the grey image's contours and its straight edges, each
// side refined to sub-pixel edge points along its normal on the edge of the object's face and fitted
// robustly, handed back with the evidence of every side.
#ifndef POLYREG_OUTLINE_OUTLINE_H
#define POLYREG_OUTLINE_OUTLINE_H

#include <array>
#include <cstdint>
#include <vector>

#include <opencv2/core.hpp>

#include "detect/detect.h"
#include "outline/pixel_fit.h"

// An edge point counts as an inlier of its side when it lies this close to the fitted line.
constexpr double kFineInlierDistancePx = 0.5;

// Finds the approximate outline in the 8-bit grey image among hypotheses that no single threshold
// decides: the convex quadrilaterals among the contours of its Otsu threshold and of its closed Canny
// edge map, and quadrilaterals of four straight edge lines found on its gradient (corners where the
// straight parts of two sides cross, so rounded or chipped corners do not matter), all scored by the
// edge support and the step along their sides' middles (outline/candidate_search.h). Of nested
// hypotheses that score well the outermost, unless it is a faint margin around the best (a sleeve).
// Returns true with the corners (around the outline) in *quad, or false when no hypothesis qualifies.
bool FindOutlineCandidate(const cv::Mat &tcGrayImage, std::array<cv::Point2d, 4> *quad);

// Refines an approximate quadrilateral: sub-pixel edge points across each side, along the pixel
// axis nearest its normal, in a band around the side, the ends near the corners left out; two rounds,
// the first at the gradient maximum interpolated between samples, the second around the first
// round's lines with each profile fitted by the model of a blurred step beside a sloping surface; a
// robust FitLine2D per side, corners by IntersectLine2D, order as the detector's. Returns DETECT_OK with
// *outline filled, or DETECT_FAILED (a side without enough edge points, a fit or a corner that fails);
// *outline is then undefined.
int32_t RefineOutline(const cv::Mat &tcGrayImage, const std::array<cv::Point2d, 4> &quad,
                      LocatedPolygon *outline);

// The first round of RefineOutline alone, on the frame's grey levels as a CV_32FC1 image: edge points
// at the gradient maximum across each side, a robust line per side, the sides in the detector's order
// with their evidence. Returns DETECT_OK with *outline filled, or DETECT_FAILED.
int32_t RoughOutlineLevels(const cv::Mat &tcLevels, const std::array<cv::Point2d, 4> &quad,
                           LocatedPolygon *outline);

// FindOutlineCandidate and RefineOutline given the frame's grey levels also as a CV_32FC1 image of
// the same size (tcLevels), so that a caller running both converts the frame once.
bool FindOutlineCandidateLevels(const cv::Mat &tcGrayImage, const cv::Mat &tcLevels,
                                std::array<cv::Point2d, 4> *quad);
int32_t RefineOutlineLevels(const cv::Mat &tcLevels, const std::array<cv::Point2d, 4> &quad,
                            LocatedPolygon *outline);

// One flag per side of a quadrilateral (side k joins corner k to corner k + 1).
using SideFlags = std::array<bool, 4>;
const SideFlags kNoSides{};

// RefineOutlineLevels with the edge points of the flagged sides taken at the gradient maximum, not
// fitted by the profile model. Where a line of its own hugs an edge outside it (a bevel's highlight
// along a book's cover), the model of a step beside a sloping surface takes the line's crest for the
// ground and moves the edge by how bright the crest is; the maximum of the step does not move.
int32_t RefineOutlineLevels(const cv::Mat &tcLevels, const std::array<cv::Point2d, 4> &quad,
                            const SideFlags &atGradientMaximum, LocatedPolygon *outline);

// Measures the outline again from the pixels themselves (pixel_fit.h), starting from the corners of
// start (a refined outline with its evidence) and a first guess of the blur's deviation in pixels:
// the corners of the fit to every pixel of a band round the outline, published in the detector's
// order with the evidence of start's sides and the corners' covariance in that order. Returns the
// fit's outcome, kNoMemory also when the sides' crossings cannot be computed (their solver's lack of
// memory); *outline (and *blurSigma, the blur's deviation the fit measured, when given) is filled
// only for kMeasured.
PixelFitOutcome MeasureOutlineFromPixels(const cv::Mat &tcLevels, const LocatedPolygon &start,
                                         double startBlur, LocatedPolygon *outline,
                                         double *blurSigma = nullptr);

// The fine locator: FindOutlineCandidate, the outline measured from the candidate (the edge points'
// first round, then the fit to the pixels, the profile model where that cannot settle) onto the
// object's face where a second edge runs beside a side (outline/face_edge.h: rim, thickness, shadow),
// the plausibility check of a detection in one, and the check that the pixels show the outline as
// one object on its ground (outline/outline_check.h). Returns DETECT_OK with *outline filled, or
// DETECT_FAILED when no outline is found, measured, plausible or backed by the pixels (*outline then
// untouched). Reads no global list and writes none.
int32_t LocateFineOutline(const cv::Mat &tcGrayImage, LocatedPolygon *outline);

// LocateFineOutline given the colour frame (8-bit BGR, the grey image's size) as well: where the grey
// outline is refused because a side does not step from the object to its ground in grey, the
// channel of the frame that backs that outline's sides best is searched and measured in the same way
// and judged by the same check. A frame whose channels are equal, or an empty tcColourImage, gives
// the grey result and costs nothing more.
int32_t LocateFineOutline(const cv::Mat &tcGrayImage, const cv::Mat &tcColourImage, LocatedPolygon *outline);

#endif  // POLYREG_OUTLINE_OUTLINE_H
