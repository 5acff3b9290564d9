// fine_outline.h - the measuring mode for real scenes: the object's outline found as the best
// four-sided convex contour of the grey image, each side refined to sub-pixel edge points along its
// normal and fitted robustly, with the evidence of every side; the pairing of corners that an
// object's symmetry allows; and the residual of a similarity.
#ifndef POLYREG_APP_FINE_OUTLINE_H
#define POLYREG_APP_FINE_OUTLINE_H

#include <array>
#include <cstdint>
#include <vector>

#include <opencv2/core.hpp>

#include "detect/detect.h"

// How well one fitted side is supported by its edge points.
struct FineSideEvidence {
    int32_t iPoints;         // sub-pixel edge points handed to the line fit
    double dInlierFraction;  // share of them within kFineInlierDistancePx of the fitted line
    double dRmsPx;           // RMS distance of those inliers to the line, pixels
};

// A measured outline: the sides as the detector publishes them (polygon order, longest side first,
// corner i = tvSides[i].tpStart) and the evidence of each side, index for index.
struct FineOutline {
    std::vector<LineListEntry> tvSides;
    std::vector<FineSideEvidence> tvEvidence;
};

// An edge point counts as an inlier of its side when it lies this close to the fitted line.
constexpr double kFineInlierDistancePx = 0.5;
// Sides of two outlines count as equal when their shares of the perimeter differ by at most this
// fraction, so the object's symmetry allows pairing them either way.
constexpr double kFinePairingTolerance = 0.02;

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
                      FineOutline *outline);

// FindOutlineCandidate and RefineOutline given the frame's grey levels also as a CV_32FC1 image of
// the same size (tcLevels), so that a caller running both converts the frame once.
bool FindOutlineCandidateLevels(const cv::Mat &tcGrayImage, const cv::Mat &tcLevels,
                                std::array<cv::Point2d, 4> *quad);
int32_t RefineOutlineLevels(const cv::Mat &tcLevels, const std::array<cv::Point2d, 4> &quad,
                            FineOutline *outline);

// FindOutlineCandidate, RefineOutline and the plausibility check of a detection in one: DETECT_OK
// with *outline filled, or DETECT_FAILED when no outline is found, refined or plausible.
int32_t DetectFineOutline(const cv::Mat &tcGrayImage, FineOutline *outline);

// The cyclic shift k with which target corner (i + k) mod n is paired with base corner i: among the
// shifts under which every side keeps its share of the perimeter within kFinePairingTolerance, the
// one whose least-squares similarity turns least (the lower shift between equal turns). Returns 0
// when no shift qualifies, for lists of different or fewer than two entries, or when no estimate
// can be made.
int ChooseSymmetricPairing(const std::vector<LineListEntry> &tvBase,
                           const std::vector<LineListEntry> &tvTarget);

// RMS distance between the count carried base corners and the target corners they are paired with,
// in pixels: how far the similarity misses; 0 for a count below 1.
double SimilarityResidual(int32_t count, const PointXY *carried, const PointXY *target);

#endif  // POLYREG_APP_FINE_OUTLINE_H
