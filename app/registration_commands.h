// registration_commands.h - the measuring keys: m registers the object's outline as the base, t
// registers it as the target and matches the base onto it, with the console report. Either locator
// (the Hough detector of the default mode, the fine outline of --fine) hands back one
// LocatedPolygon; one registration step stores it where the lists and the overlays expect it.
#ifndef POLYREG_APP_REGISTRATION_COMMANDS_H
#define POLYREG_APP_REGISTRATION_COMMANDS_H

#include <cstdint>
#include <ostream>
#include <vector>

#include <opencv2/core.hpp>

#include "detect/detect.h"

// Number of sides of the object looked for.
constexpr int32_t kPolygonSides = 4;

// An angle in radians in degrees as the report prints it: multiplied by 180 first, then divided by
// pi, in double (the other order can differ in the last bit).
double ReportDegrees(double dRadians);

// Clears tvPixelList and appends every non-zero pixel of tcBinaryImage (8-bit, 1 channel) as
// x = column, y = row, row by row from the top, each row from the left.
void CollectEdgePixels(const cv::Mat &tcBinaryImage);

// The default mode's locator: collects the pixels of tcBinaryImage, runs DetectPolygonLines (which
// publishes tvLineList) and accepts the polygon only when IsPlausiblePolygon and IsEdgeSupported (on
// tcBinaryImage) do. Returns DETECT_OK with found->tvSides the detection and no evidence, else the
// detector's status (DETECT_FAILED for a refused polygon) with *found untouched.
int32_t LocateByHough(const cv::Mat &tcBinaryImage, LocatedPolygon *found);

// The registration step for m. On DETECT_OK stores found's sides in tvBaseList (and its corner
// covariance beside them), writes "Registered Base Position" and the evidence lines (if found has any); else
// writes "Cannot Regist Master" and changes no list. Returns status; the frame is to be drawn and shown only
// on DETECT_OK.
int32_t StoreBase(int32_t status, const LocatedPolygon &found, std::ostream &out);

// The registration step for t ("Registered Target Position" / "Cannot Regist Target", into
// tvTargetList); after a success with a base registered, MatchBaseToTarget writes the report. With
// bMeasuring (--fine) the target list is first turned to begin at the corner that
// ChooseSymmetricPairing pairs with the first base corner (its corner covariance turned with it), and
// a successful match is followed by "Similarity Residual(px) : R" and, where both the base's and the
// target's locators stated the covariance of their corners, "Uncertainty (1 sigma) : X sx px, Y sy
// px, Angle sa deg, Scale ss %" (the report's figures' standard deviations, carried from the corners
// through the similarity, two significant digits). Returns status, DETECT_OK whatever the match did.
int32_t StoreTarget(int32_t status, const LocatedPolygon &found, bool bMeasuring, std::ostream &out);

// m and t of the default mode: LocateByHough on tcBinaryImage, then StoreBase / StoreTarget.
int32_t RegisterBase(const cv::Mat &tcBinaryImage, std::ostream &out);
int32_t RegisterTarget(const cv::Mat &tcBinaryImage, std::ostream &out);

// m and t of --fine: LocateFineOutline on tcGrayImage (8-bit grey) and tcColourImage (the BGR frame,
// for a side seen in colour only), then StoreBase / StoreTarget measuring.
int32_t RegisterBaseFine(const cv::Mat &tcGrayImage, const cv::Mat &tcColourImage, std::ostream &out);
int32_t RegisterTargetFine(const cv::Mat &tcGrayImage, const cv::Mat &tcColourImage, std::ostream &out);

// Writes one evidence line per side, "Side I : Edge Points N, Inliers P %, RMS R px", followed, where
// a second edge ran parallel to the side, by ", second edge D px outside, face taken" (the side is the
// face's edge, the band outside it rim or shadow) or ", second edge D px inside, outer edge taken".
void WriteSideEvidence(const std::vector<SideEvidence> &evidence, std::ostream &out);

// Estimates the similarity carrying the base corners onto the target corners about the first base
// corner and writes the report ("Calculated Matching Data tpParam", X, Y, angle in degrees, scale);
// then carries the base corners and stores them in tvMatchPointList. Writes "Cannot Matching" when
// the estimate fails, the corner arrays cannot be allocated, or the two lists are empty or of
// different lengths. Returns 0, a registration status (REGISTER_BAD_ARGUMENT for the lists) or
// FITLIB_NO_MEMORY; tvMatchPointList changes only on 0. Both corner arrays are released on every path.
int32_t MatchBaseToTarget(std::ostream &out);

#endif  // POLYREG_APP_REGISTRATION_COMMANDS_H
