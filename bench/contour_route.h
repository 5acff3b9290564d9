// contour_route.h - OpenCV's own route from a frame to the object's corners and a similarity, the
// independent reference that the fine-mode tests and the precision benchmark measure beside polyreg:
// Otsu threshold, the largest external contour that approxPolyDP reduces to four corners,
// cornerSubPix on them, and estimateAffinePartial2D between two poses.
#ifndef POLYREG_BENCH_CONTOUR_ROUTE_H
#define POLYREG_BENCH_CONTOUR_ROUTE_H

#include <algorithm>
#include <cmath>
#include <vector>

#include <opencv2/calib3d.hpp>
#include <opencv2/imgproc.hpp>

namespace contour_route {

// The report of a similarity as polyreg prints it: X and Y of the carried first source point, the
// rotation in degrees and the scale.
struct Report {
    double x = 0.0, y = 0.0, angleDeg = 0.0, scale = 1.0;
};

// Finds four corners of the object in the 8-bit grey image (in the contour's order, no particular
// start). Returns false when no external contour reduces to four corners.
inline bool ContourRouteCorners(const cv::Mat &grey, std::vector<cv::Point2f> *corners) {
    cv::Mat binary;
    cv::threshold(grey, binary, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
    // The object is to be the set region: where the frame's border is mostly set, the object is the
    // darker one.
    const int border = cv::countNonZero(binary.row(0)) + cv::countNonZero(binary.row(binary.rows - 1));
    if (border > binary.cols) cv::bitwise_not(binary, binary);
    std::vector<std::vector<cv::Point>> contours;
    cv::findContours(binary, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_NONE);
    std::sort(contours.begin(), contours.end(), [](const auto &a, const auto &b) {
        return std::fabs(cv::contourArea(a)) > std::fabs(cv::contourArea(b));
    });
    for (const auto &contour : contours) {
        std::vector<cv::Point> approx;
        cv::approxPolyDP(contour, approx, 0.02 * cv::arcLength(contour, true), true);
        if (approx.size() != 4) continue;
        corners->assign(approx.begin(), approx.end());
        cv::cornerSubPix(grey, *corners, cv::Size(5, 5), cv::Size(-1, -1),
                         cv::TermCriteria(cv::TermCriteria::EPS + cv::TermCriteria::COUNT, 40, 0.001));
        return true;
    }
    return false;
}

// The similarity that carries src onto dst (paired by index) by estimateAffinePartial2D, reported
// about src[0]. Returns false when OpenCV finds none.
inline bool ContourRouteReport(const std::vector<cv::Point2f> &src, const std::vector<cv::Point2f> &dst,
                               Report *report) {
    const double kPi = 3.141592653589793;
    const cv::Mat a = cv::estimateAffinePartial2D(src, dst, cv::noArray(), cv::RANSAC, 10.0);
    if (a.empty()) return false;
    const double a00 = a.at<double>(0, 0), a10 = a.at<double>(1, 0);
    report->scale = std::hypot(a00, a10);
    report->angleDeg = std::atan2(a10, a00) * 180.0 / kPi;
    report->x = a00 * src[0].x + a.at<double>(0, 1) * src[0].y + a.at<double>(0, 2);
    report->y = a10 * src[0].x + a.at<double>(1, 1) * src[0].y + a.at<double>(1, 2);
    return true;
}

}  // namespace contour_route

#endif  // POLYREG_BENCH_CONTOUR_ROUTE_H
