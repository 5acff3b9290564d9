// painted_frame.h - frames painted region by region by exact coverage, for tests that need a face or
// a ground of several levels the scene generator does not render: each region over what lies beneath
// in proportion to its coverage, then a slight blur and a little noise; in grey levels or in colour.
#ifndef POLYREG_TESTS_SUPPORT_PAINTED_FRAME_H
#define POLYREG_TESTS_SUPPORT_PAINTED_FRAME_H

#include <algorithm>
#include <cmath>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "detect/detect.h"
#include "tools/scene_render.h"

namespace painted {

struct Region {
    std::vector<scene::Vec2> polygon;
    double level;
};

inline std::vector<scene::Vec2> Box(double x0, double y0, double x1, double y1) {
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

// A 640 x 480 frame of grey levels (CV_32FC1): the regions painted in order over the ground, blurred
// by a Gaussian of deviation 0.9 px, with Gaussian noise of deviation 2 grey levels from a fixed seed.
inline cv::Mat Paint(double ground, const std::vector<Region> &regions) {
    cv::Mat levels(480, 640, CV_64F, cv::Scalar(ground));
    for (const Region &r : regions) {
        const cv::Mat cover = scene::CoverageMap(r.polygon, 640, 480);
        levels = levels.mul(1.0 - cover) + cover * r.level;
    }
    cv::GaussianBlur(levels, levels, cv::Size(0, 0), 0.9);
    cv::Mat noise(levels.size(), CV_64F);
    cv::RNG rng(7);
    rng.fill(noise, cv::RNG::NORMAL, 0.0, 2.0);
    cv::Mat out;
    cv::Mat(levels + noise).convertTo(out, CV_32F);
    return out;
}

struct ColourRegion {
    std::vector<scene::Vec2> polygon;
    cv::Scalar bgr;
};

// The regions painted channel by channel over the ground as Paint paints grey levels (the same blur
// and noise in each), as the 8-bit BGR frame a camera hands over.
inline cv::Mat PaintColour(const cv::Scalar &ground, const std::vector<ColourRegion> &regions) {
    std::vector<cv::Mat> channels;
    for (int c = 0; c < 3; ++c) {
        std::vector<Region> grey;
        for (const ColourRegion &r : regions) grey.push_back({r.polygon, r.bgr[c]});
        cv::Mat levels;
        Paint(ground[c], grey).convertTo(levels, CV_8U);
        channels.push_back(levels);
    }
    cv::Mat colour;
    cv::merge(channels, colour);
    return colour;
}

// The worst distance of a located corner from the nearest of the painted object's true corners.
inline double WorstCornerError(const LocatedPolygon &found, const std::vector<scene::Vec2> &truth) {
    double worst = 0.0;
    for (const LineListEntry &side : found.tvSides) {
        double nearest = INFINITY;
        for (const scene::Vec2 &t : truth)
            nearest = std::min(nearest, std::hypot(side.tpStart.x - t.x, side.tpStart.y - t.y));
        worst = std::max(worst, nearest);
    }
    return worst;
}

}  // namespace painted

#endif  // POLYREG_TESTS_SUPPORT_PAINTED_FRAME_H
