// overlay.h - the registered state drawn over the camera frame (base and target outlines, their
// first-corner markers, the carried base corners as crosses) and the two windows.
#ifndef POLYREG_APP_OVERLAY_H
#define POLYREG_APP_OVERLAY_H

#include <vector>

#include <opencv2/core.hpp>

#include "detect/detect.h"

// Window names.
extern const char *const kCameraWindow;  // the frame with the overlays
extern const char *const kCannyWindow;   // the Canny edge image

// A point in double as a drawing point: each coordinate truncated toward zero (10.9 gives 10,
// -0.5 gives 0, -1.7 gives -1). The coordinates must lie within the range of int.
cv::Point TruncatedPoint(const PointXY &tpPoint);

// Draws into tcImage (8-bit BGR), in this order: the base outline in red and its marker circle on
// corner 0, the target outline in green and its marker, then a violet cross on each match point.
// Corner i of an outline is tpStart of entry i; an empty list draws nothing. Parts outside the image
// are clipped.
void DrawOverlayLists(cv::Mat &tcImage, const std::vector<LineListEntry> &tvBase,
                      const std::vector<LineListEntry> &tvTarget, const std::vector<PointXY> &tvMatch);

// DrawOverlayLists on the program's lists tvBaseList, tvTargetList and tvMatchPointList.
void DrawOverlays(cv::Mat &tcImage);

// Shows tcImage in "CameraImage", then tcCannyImage in "CannyImage"; each window is created by its
// first showing.
void ShowWindows(const cv::Mat &tcImage, const cv::Mat &tcCannyImage);

#endif  // POLYREG_APP_OVERLAY_H
