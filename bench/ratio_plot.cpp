// ratio_plot.cpp - axes, grid, lines, markers and legend of the ratio plot, in OpenCV's drawing
// primitives (no plotting library is assumed on the machine).
#include "bench/ratio_plot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <opencv2/imgproc.hpp>

namespace precision {

namespace {
// The data is walked twice: the first pass finds the x range and the value range, the second draws
// markers and lines. Between the two, the padded ranges fix the mapping from data to pixels that
// the grid, the dashed line and the series share, so the ranges must be final before anything is
// drawn. Everything is painted in place onto one image, so later steps cover earlier ones: grid,
// line at 1, frame, series, then text and legend.
const int kWidth = 1100, kHeight = 700;
// The plot area inside the picture; the legend sits to the right of it.
const int kLeft = 90, kRight = 800, kTop = 50, kBottom = 620;
const int kFont = cv::FONT_HERSHEY_SIMPLEX;
const double kTextScale = 0.45;
const cv::Scalar kInk(0, 0, 0), kGrid(220, 220, 220), kReference(120, 120, 120);
const int kMarkerRadius = 5;
const int kDashPx = 8;

// The remainder lets marker numbers wrap, so 5 draws a square like 1. A negative remainder, as
// from -1, falls to the default cross.
void DrawMarker(cv::Mat &img, cv::Point p, int marker, const cv::Scalar &colour) {
    const int r = kMarkerRadius;
    switch (marker % 4) {
        case 0:
            cv::circle(img, p, r, colour, 2, cv::LINE_AA);
            break;
        case 1:
            cv::rectangle(img, p - cv::Point(r, r), p + cv::Point(r, r), colour, 2, cv::LINE_AA);
            break;
        case 2: {
            const std::vector<cv::Point> tri = {p + cv::Point(0, -r - 1), p + cv::Point(r + 1, r),
                                                p + cv::Point(-r - 1, r)};
            cv::polylines(img, tri, true, colour, 2, cv::LINE_AA);
            break;
        }
        default:
            cv::line(img, p - cv::Point(r, r), p + cv::Point(r, r), colour, 2, cv::LINE_AA);
            cv::line(img, p - cv::Point(r, -r), p + cv::Point(r, -r), colour, 2, cv::LINE_AA);
    }
}

void Text(cv::Mat &img, const std::string &text, cv::Point at, double scale = kTextScale) {
    cv::putText(img, text, at, kFont, scale, kInk, 1, cv::LINE_AA);
}
}  // namespace

cv::Mat DrawRatioPlot(const std::string &title, const std::string &xLabel, const std::string &yLabel,
                      const std::vector<PlotSeries> &series) {
    cv::Mat img(kHeight, kWidth, CV_8UC3, cv::Scalar(255, 255, 255));
    // Starting both value limits at 1 keeps the reference line on the axis and the logarithms
    // finite even when no value is usable.
    double xMin = INFINITY, xMax = -INFINITY, vMin = 1.0, vMax = 1.0;
    for (const PlotSeries &s : series)
        for (const cv::Point2d &p : s.points) {
            // x is taken before the value is tested, so a point that is not drawn still widens the
            // x axis.
            xMin = std::min(xMin, p.x);
            xMax = std::max(xMax, p.x);
            if (p.y > 0.0 && std::isfinite(p.y)) {
                vMin = std::min(vMin, p.y);
                vMax = std::max(vMax, p.y);
            }
        }
    if (!std::isfinite(xMin)) xMin = xMax = 0.0;
    // A single x would make toPixel divide by zero. With no points the range becomes -1 to 1, and
    // -1.1 to 1.1 after padding.
    if (!(xMax > xMin)) {
        xMin -= 1.0;
        xMax += 1.0;
    }
    const double xPad = 0.05 * (xMax - xMin);
    xMin -= xPad;
    xMax += xPad;
    const int decadeLow = static_cast<int>(std::floor(std::log10(vMin)));
    // Values from 0.03 to 2.5 give decades -2 and 1, an axis from 0.01 to 10. If all values are 1,
    // both ends would be 0, so the upper one is raised to keep the height nonzero.
    const int decadeHigh = std::max(decadeLow + 1, static_cast<int>(std::ceil(std::log10(vMax))));
    auto toPixel = [&](double x, double v) {
        const double fx = (x - xMin) / (xMax - xMin);
        const double fy = (std::log10(v) - decadeLow) / (decadeHigh - decadeLow);
        // Image rows grow downwards, hence the subtraction from kBottom: with decades -2 to 1, v =
        // 1 gives fy = 2/3 and row 620 - 380 = 240.
        return cv::Point(static_cast<int>(std::lround(kLeft + fx * (kRight - kLeft))),
                         static_cast<int>(std::lround(kBottom - fy * (kBottom - kTop))));
    };

    // Grid: every decade labelled, 2 to 9 times it as light lines.
    char label[64];
    for (int d = decadeLow; d <= decadeHigh; ++d) {
        // The top decade gets only its own line, since its multiples would lie above the frame.
        for (int m = 1; m <= 9 && (d < decadeHigh || m == 1); ++m) {
            const int y = toPixel(xMin, m * std::pow(10.0, d)).y;
            // The scaled grey is 192, darker than the 220 of the lines between decades.
            cv::line(img, {kLeft, y}, {kRight, y}, m == 1 ? kReference * 1.6 : kGrid, 1);
        }
        std::snprintf(label, sizeof label, "%g", std::pow(10.0, d));
        Text(img, label, {kLeft - 60, toPixel(xMin, std::pow(10.0, d)).y + 5});
    }
    const double xStep = (xMax - xMin) > 4.0 ? 1.0 : 0.5;
    for (double x = std::ceil(xMin / xStep) * xStep; x <= xMax; x += xStep) {
        const int px = toPixel(x, 1.0).x;
        cv::line(img, {px, kTop}, {px, kBottom}, kGrid, 1);
        // Rounding up a small negative start can give negative zero, which would be printed as
        // "-0".
        std::snprintf(label, sizeof label, "%g", std::fabs(x) < 1e-9 ? 0.0 : x);
        Text(img, label, {px - 10, kBottom + 20});
    }
    // The bound itself: a measurer on it has ratio 1.
    const int one = toPixel(xMin, 1.0).y;
    for (int x = kLeft; x < kRight; x += 2 * kDashPx)
        cv::line(img, {x, one}, {std::min(kRight, x + kDashPx), one}, kReference, 2);
    cv::rectangle(img, {kLeft, kTop}, {kRight, kBottom}, kInk, 1);

    for (const PlotSeries &s : series) {
        std::vector<cv::Point> line;
        for (const cv::Point2d &p : s.points) {
            // A skipped point leaves no gap: the line joins its neighbours directly.
            if (!(p.y > 0.0 && std::isfinite(p.y))) continue;
            line.push_back(toPixel(p.x, p.y));
            DrawMarker(img, line.back(), s.marker, s.colour);
        }
        if (line.size() > 1) cv::polylines(img, line, false, s.colour, 2, cv::LINE_AA);
    }

    Text(img, title, {kLeft, 20}, 0.6);
    Text(img, xLabel, {(kLeft + kRight) / 2 - 40, kBottom + 50});
    Text(img, yLabel, {10, kTop - 15});
    int y = kTop + 10;
    for (const PlotSeries &s : series) {
        const cv::Point at(kRight + 25, y);
        cv::line(img, at + cv::Point(-10, 0), at + cv::Point(20, 0), s.colour, 2, cv::LINE_AA);
        DrawMarker(img, at + cv::Point(5, 0), s.marker, s.colour);
        Text(img, s.label, at + cv::Point(32, 5));
        y += 24;
    }
    return img;
}

}  // namespace precision
