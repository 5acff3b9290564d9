// scene_render.h - renders the frames of a scene: a flat object of uniform brightness over a
// background, with exact area coverage of the object's outline in every pixel, then the camera's
// faults (illumination gradient, defocus blur, sensor noise, lossy compression) on top.
#ifndef POLYREG_TOOLS_SCENE_RENDER_H
#define POLYREG_TOOLS_SCENE_RENDER_H

#include <cstdint>
#include <vector>

#include <opencv2/core.hpp>

#include "tools/scene_geometry.h"
#include "tools/scene_real_faults.h"

namespace scene {

// Everything that shapes the picture apart from the object's pose. Levels are reflectances in
// grey levels (0..255) under uniform light.
struct Look {
    int width = 640;
    int height = 480;
    double objectLevel = 200.0;
    double backgroundLevel = 60.0;
    int clutter = 0;             // random blobs, bars and rings behind the object
    double clutterMargin = 6.0;  // clutter keeps this far (pixels) from the object's outline at both poses
    int stripes = 0;             // long straight bands across the whole background, like wood grain
    double gradient = 0.0;       // light falls off linearly: relative change from one frame edge to the other
    double gradientAngleDeg = 0.0;  // direction in which the light grows, 0 = to the right
    double blurSigma = 0.0;         // Gaussian defocus, pixels
    double noiseSigma = 0.0;        // additive Gaussian sensor noise, grey levels, new for every frame
    int jpegQuality = 0;            // 1..100 passes each frame through JPEG; 0 keeps it lossless
    uint64_t seed = 1;
    // What real scenes add (tools/scene_texture.h).
    bool print = false;        // text lines, a logo block and a border stripe on the object
    int texture = 0;           // background surface: 0 plain, 1 wood grain, 2 fabric
    double unevenLight = 0.0;  // 0 even light .. 1 strong fall-off and a bright spot
    double tiltDeg = 0.0;      // the object's plane tilted by this much about the horizontal centre line
    RealFaults faults;         // what real photographs add (tools/scene_real_faults.h)
};

// Area of the polygon (any simple polygon, either orientation) inside the unit pixel square centred
// on (column, row), by clipping the polygon to the square (Sutherland-Hodgman against a convex
// window keeps the signed area exact even for a concave polygon).
double PixelCoverage(const std::vector<Vec2> &polygon, int column, int row);

// Coverage of the polygon in every pixel of a width x height frame, as CV_64F; pixel (k, j) is the
// square of side 1 centred on (k, j).
cv::Mat CoverageMap(const std::vector<Vec2> &polygon, int width, int height);

// The background reflectance (CV_64F): the plain level with the clutter and stripes the look asks
// for, drawn from the seed; clutter stays clutterMargin away from the outlines in keepClear.
cv::Mat RenderBackground(const Look &look, const std::vector<Quad> &keepClear);

// One 8-bit BGR frame (equal channels) with the object at the given pose over the background;
// frameIndex (from 0) selects the frame's own sensor noise.
cv::Mat RenderFrame(const Look &look, const cv::Mat &background, const Quad &pose, int frameIndex);

// Deterministic random numbers that do not depend on the standard library's distributions.
class Random {
  public:
    explicit Random(uint64_t seed);
    double Uniform();   // in [0, 1)
    double Gaussian();  // standard normal, by the Box-Muller transform
  private:
    uint64_t state_;
};

}  // namespace scene

#endif  // POLYREG_TOOLS_SCENE_RENDER_H
