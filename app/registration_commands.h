// registration_commands.h - the measuring keys: m registers the object's outline as the base, t
// registers it as the target and matches the base onto it, with the console report.
#ifndef POLYREG_APP_REGISTRATION_COMMANDS_H
#define POLYREG_APP_REGISTRATION_COMMANDS_H

#include <cstdint>
#include <ostream>

#include <opencv2/core.hpp>

// Number of sides of the object looked for.
constexpr int32_t kPolygonSides = 4;

// An angle in radians in degrees as the report prints it: multiplied by 180 first, then divided by
// pi, in double (the other order can differ in the last bit).
double ReportDegrees(double dRadians);

// Clears tvPixelList and appends every non-zero pixel of tcBinaryImage (8-bit, 1 channel) as
// x = column, y = row, row by row from the top, each row from the left.
void CollectEdgePixels(const cv::Mat &tcBinaryImage);

// Collects the pixels, detects the polygon and accepts it only when IsPlausiblePolygon does. On
// success copies tvLineList into tvBaseList, writes "Registered Base Position" and returns 0; else
// writes "Cannot Regist Master", leaves tvBaseList as it was and returns the detector's status
// (DETECT_FAILED for a refused polygon). The frame is to be drawn and shown only on 0.
int32_t RegisterBase(const cv::Mat &tcBinaryImage, std::ostream &out);

// As RegisterBase for the target ("Registered Target Position" / "Cannot Regist Target", into
// tvTargetList); after a success, when a base exists, runs MatchBaseToTarget. Returns the detection
// status, 0 whatever the match did.
int32_t RegisterTarget(const cv::Mat &tcBinaryImage, std::ostream &out);

// Estimates the similarity carrying the base corners onto the target corners about the first base
// corner and writes the report ("Calculated Matching Data tpParam", X, Y, angle in degrees, scale);
// then carries the base corners and stores them in tvMatchPointList. Writes "Cannot Matching" when
// the estimate fails, the corner arrays cannot be allocated, or the two lists are empty or of
// different lengths. Returns 0, a registration status (REGISTER_BAD_ARGUMENT for the lists) or
// FITLIB_NO_MEMORY; tvMatchPointList changes only on 0. Both corner arrays are released on every path.
int32_t MatchBaseToTarget(std::ostream &out);

#endif  // POLYREG_APP_REGISTRATION_COMMANDS_H
