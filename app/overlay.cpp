// overlay.cpp - outlines, marker circles and crosses drawn with OpenCV's 8-connected lines, and the
// display of the two windows.
#include "app/overlay.h"

#include <opencv2/highgui.hpp>
#include <opencv2/imgproc.hpp>

const char *const kCameraWindow = "CameraImage";
const char *const kCannyWindow = "CannyImage";

namespace {

// Colours in blue, green, red order.
const cv::Scalar kBaseColour(0, 0, 255);        // red
const cv::Scalar kTargetColour(0, 255, 0);      // green
const cv::Scalar kMarkerColour(100, 200, 255);  // light orange
const cv::Scalar kCrossColour(255, 0, 150);     // violet

constexpr int kOutlineThickness = 2;
constexpr int kMarkerRadius = 10;
constexpr int kMarkerThickness = 5;
constexpr int kCrossHalfSize = 20;  // each stroke runs this far from the centre along both axes
constexpr int kCrossThickness = 3;
constexpr int kLineType = cv::LINE_8;
constexpr int kShift = 0;

// Edges 0-1, 1-2, ..., last-0 of an outline, then the marker circle on its corner 0.
void DrawOutline(cv::Mat &tcImage, const std::vector<LineListEntry> &tvList, const cv::Scalar &colour) {
    const size_t count = tvList.size();
    for (size_t i = 0; i < count; ++i) {
        const cv::Point pt1 = TruncatedPoint(tvList[i].tpStart);
        const cv::Point pt2 = TruncatedPoint(tvList[i + 1 < count ? i + 1 : 0].tpStart);
        cv::line(tcImage, pt1, pt2, colour, kOutlineThickness, kLineType, kShift);
    }
    if (count > 0) {
        const cv::Point ptFirst = TruncatedPoint(tvList[0].tpStart);
        cv::circle(tcImage, ptFirst, kMarkerRadius, kMarkerColour, kMarkerThickness, kLineType, kShift);
    }
}

}  // namespace

cv::Point TruncatedPoint(const PointXY &tpPoint) {
    // static_cast to int truncates toward zero, which is the drawing convention; rounding is not.
    return cv::Point(static_cast<int>(tpPoint.x), static_cast<int>(tpPoint.y));
}

void DrawOverlayLists(cv::Mat &tcImage, const std::vector<LineListEntry> &tvBase,
                      const std::vector<LineListEntry> &tvTarget, const std::vector<PointXY> &tvMatch) {
    DrawOutline(tcImage, tvBase, kBaseColour);
    DrawOutline(tcImage, tvTarget, kTargetColour);
    for (const PointXY &tpPoint : tvMatch) {
        // The offsets are added after truncation, in int.
        const cv::Point centre = TruncatedPoint(tpPoint);
        const cv::Point pt1(centre.x - kCrossHalfSize, centre.y - kCrossHalfSize);
        const cv::Point pt2(centre.x + kCrossHalfSize, centre.y + kCrossHalfSize);
        const cv::Point pt3(centre.x + kCrossHalfSize, centre.y - kCrossHalfSize);
        const cv::Point pt4(centre.x - kCrossHalfSize, centre.y + kCrossHalfSize);
        cv::line(tcImage, pt1, pt2, kCrossColour, kCrossThickness, kLineType, kShift);
        cv::line(tcImage, pt3, pt4, kCrossColour, kCrossThickness, kLineType, kShift);
    }
}

void DrawOverlays(cv::Mat &tcImage) {
    DrawOverlayLists(tcImage, tvBaseList, tvTargetList, tvMatchPointList);
}

void ShowWindows(const cv::Mat &tcImage, const cv::Mat &tcCannyImage) {
    cv::imshow(kCameraWindow, tcImage);
    cv::imshow(kCannyWindow, tcCannyImage);
}
