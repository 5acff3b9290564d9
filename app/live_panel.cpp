// live_panel.cpp - the live reading as text in a filled panel, drawn with OpenCV's Hershey font.
#include "app/live_panel.h"

#include <algorithm>
#include <cstdio>

#include <opencv2/imgproc.hpp>

namespace {

const cv::Scalar kPanelColour(40, 40, 40);    // dark grey, in blue, green, red order
const cv::Scalar kTextColour(255, 255, 255);  // white
constexpr int kFont = cv::FONT_HERSHEY_SIMPLEX;
constexpr double kFontScale = 0.6;
constexpr int kFontThickness = 1;
constexpr int kMarginPx = 8;       // from the frame's corner to the panel
constexpr int kPaddingPx = 8;      // from the panel's edge to the text
constexpr int kLineSpacingPx = 8;  // between two lines of text
// The panel names no frame: the same reading then looks the same on every frame.
const char *const kTitle = "Live reading";

std::string Format(const char *format, double a, double b) {
    char text[96];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

// Size of one line's box: width and the height from the top of its letters to the bottom of the
// descenders.
cv::Size LineSize(const std::string &line, int *baseline) {
    return cv::getTextSize(line, kFont, kFontScale, kFontThickness, baseline);
}

}  // namespace

std::vector<std::string> LivePanelLines(const LiveReading &reading) {
    if (!reading.bFound) return {kTitle, "no outline found"};
    const ReportFigures &f = reading.figures;
    std::vector<std::string> lines = {kTitle, Format("X %.2f px   Y %.2f px", f.dX, f.dY),
                                      Format("Angle %.3f deg   Scale %.5f", f.dAngleDeg, f.dScale)};
    if (f.bMillimetres) lines.push_back(Format("dX %.4f mm   dY %.4f mm", f.dMotionXmm, f.dMotionYmm));
    return lines;
}

cv::Rect LivePanelRect(const LiveReading &reading, const cv::Size &image) {
    int width = 0, height = 0;
    for (const std::string &line : LivePanelLines(reading)) {
        int baseline = 0;
        const cv::Size size = LineSize(line, &baseline);
        width = std::max(width, size.width);
        height += size.height + baseline + kLineSpacingPx;
    }
    const cv::Rect panel(kMarginPx, kMarginPx, width + 2 * kPaddingPx,
                         height - kLineSpacingPx + 2 * kPaddingPx);
    return panel & cv::Rect(0, 0, image.width, image.height);
}

void DrawLivePanel(cv::Mat &tcImage, const LiveReading &reading) {
    const cv::Rect panel = LivePanelRect(reading, tcImage.size());
    if (panel.empty()) return;
    cv::rectangle(tcImage, panel, kPanelColour, cv::FILLED);
    int y = kMarginPx + kPaddingPx;
    for (const std::string &line : LivePanelLines(reading)) {
        int baseline = 0;
        const cv::Size size = LineSize(line, &baseline);
        y += size.height;
        cv::putText(tcImage, line, cv::Point(kMarginPx + kPaddingPx, y), kFont, kFontScale, kTextColour,
                    kFontThickness, cv::LINE_AA);
        y += baseline + kLineSpacingPx;
    }
}
