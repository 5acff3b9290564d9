// live_panel.h - the live reading of --live drawn into the camera frame: a filled panel in its top
// left corner with the figures as text, readable on any background.
#ifndef POLYREG_APP_LIVE_PANEL_H
#define POLYREG_APP_LIVE_PANEL_H

#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "app/measuring_session.h"

// The panel's lines for reading: X and Y, angle and scale, and the motion in millimetres where the
// object's size is known; one line saying so when the outline of that frame was not found.
std::vector<std::string> LivePanelLines(const LiveReading &reading);

// The rectangle the panel covers in an image of this size (clipped to it).
cv::Rect LivePanelRect(const LiveReading &reading, const cv::Size &image);

// Draws the panel into tcImage (8-bit BGR): a dark filled rectangle, then the lines in white.
void DrawLivePanel(cv::Mat &tcImage, const LiveReading &reading);

#endif  // POLYREG_APP_LIVE_PANEL_H
