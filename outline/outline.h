// outline.h - the fine locator, for measuring real scenes: the object's outline found as the best
// four-sided convex contour of the grey image, each side refined to sub-pixel edge points along its
// normal and fitted robustly, handed back with the evidence of every side.
#ifndef POLYREG_OUTLINE_OUTLINE_H
#define POLYREG_OUTLINE_OUTLINE_H

#include <array>
#include <cstdint>
#include <vector>

#include <opencv2/core.hpp>

#include "detect/detect.h"

// An edge point counts as an inlier of its side when it lies this close to the fitted line.
constexpr double kFineInlierDistancePx = 0.5;

// Finds the approximate outline in the 8-bit grey image: contours of its Otsu threshold and of its
// dilated Canny edge map (which closes round the object where uneven light or a textured surface
// leave no single threshold), reduced to convex quadrilaterals clear of the frame's border, each
// scored by the straightness of its contour and the contrast of its weakest side; of nested
// candidates that score well the outermost. Returns true with the corners (around the outline) in
// *quad, or false when no candidate qualifies.
bool FindOutlineCandidate(const cv::Mat &tcGrayImage, std::array<cv::Point2d, 4> *quad);

// Refines an approximate quadrilateral: sub-pixel edge points across each side, along the pixel
// axis nearest its normal, in a band around the side, the ends near the corners left out; two rounds,
// the first at the gradient maximum interpolated between samples, the second around the first
// round's lines with each profile fitted by the model of a blurred step beside a sloping surface; a
// robust FitLine2D per side, corners by IntersectLine2D, order as the detector's. Returns DETECT_OK with
// *outline filled, or DETECT_FAILED (a side without enough edge points, a fit or a corner that fails);
// *outline is then unspecified.
int32_t RefineOutline(const cv::Mat &tcGrayImage, const std::array<cv::Point2d, 4> &quad,
                      LocatedPolygon *outline);

// FindOutlineCandidate and RefineOutline given the frame's grey levels also as a CV_32FC1 image of
// the same size (tcLevels), so that a caller running both converts the frame once.
bool FindOutlineCandidateLevels(const cv::Mat &tcGrayImage, const cv::Mat &tcLevels,
                                std::array<cv::Point2d, 4> *quad);
int32_t RefineOutlineLevels(const cv::Mat &tcLevels, const std::array<cv::Point2d, 4> &quad,
                            LocatedPolygon *outline);

// The fine locator: FindOutlineCandidate, RefineOutline and the plausibility check of a detection in
// one. Returns DETECT_OK with *outline filled, or DETECT_FAILED when no outline is found, refined or
// plausible (*outline then untouched). Reads no global list and writes none.
int32_t LocateFineOutline(const cv::Mat &tcGrayImage, LocatedPolygon *outline);

#endif  // POLYREG_OUTLINE_OUTLINE_H
