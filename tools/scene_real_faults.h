// scene_real_faults.h - what real photographs do to the outline finder, rendered with an exact truth:
// rounded corners (the truth stays the crossing of the straight sides), a glossy transparent sleeve
// a little larger than the object with glare streaks across its edges, the object's thickness and
// shadow as a dark band along two of its sides (the truth stays the top face), a white object on
// white paper with the contrast of every side set on its own, and over-exposed ground meeting one
// side. Every fault is off by default and leaves the picture bit for bit as it was.
#ifndef POLYREG_TOOLS_SCENE_REAL_FAULTS_H
#define POLYREG_TOOLS_SCENE_REAL_FAULTS_H

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "tools/scene_geometry.h"

namespace scene {

struct Look;

struct RealFaults {
    double cornerRadius = 0.0;  // corners rounded by arcs of this radius (pixels) tangent to both sides
    double sleeveMargin = 0.0;  // a transparent sleeve this much larger on every side, with glare
    int glareStreaks = 4;       // bright streaks on the sleeve, each crossing one of the object's sides
    double thickness = 0.0;     // width (pixels) of the dark rim-and-shadow band along the sides that
                                // face down and to the right in the frame
    bool sideContrastGiven = false;
    std::array<double, 4> sideContrast{};  // the object is this much brighter than the ground beside
                                           // side k (corner k to k + 1 of the base corners)
    int overexposedSide = -1;              // 0..3: a round patch of saturated (full white) ground
                                           // beyond this side of the base pose
};

// Parses one of the options --corner-radius R, --sleeve MARGIN, --glare N, --thickness W,
// --side-contrast C0,C1,C2,C3 and --overexposed SIDE into faults. Returns false when name is none of
// them; otherwise true, with *error empty or naming what is wrong with the value.
bool ParseRealFaultOption(const std::string &name, const std::string &value, RealFaults *faults,
                          std::string *error);

// The lines of polyreg-scene's usage text for these options.
std::string RealFaultsUsage();

// An empty string when the faults suit the object's base corners, otherwise what is wrong (a corner
// radius that leaves no straight part of a side).
std::string CheckRealFaults(const RealFaults &faults, const Quad &base);

// The faults as the fields of a JSON object (", \"corner_radius\": 0, ..."), for the truth file.
std::string RealFaultsJsonFields(const RealFaults &faults);

// The object's outline at the pose as a polygon: the quadrilateral, or with rounded corners the
// straight parts of its sides joined by arcs.
std::vector<Vec2> ObjectOutline(const RealFaults &faults, const Quad &pose);

// The ground that the object at the pose lies on (CV_64F; background itself unless a fault changes
// it): the paper's level beside every side, the sleeve's margin, and the rim-and-shadow band.
cv::Mat GroundUnderObject(const Look &look, const cv::Mat &background, const Quad &pose);

// Paints the over-exposed ground into the background reflectance (CV_64F): a round patch of light
// beyond the chosen side of the base pose, reaching past that side's ends at every pose in keepClear
// (base first).
void PaintOverexposedGround(const RealFaults &faults, const std::vector<Quad> &keepClear,
                            cv::Mat &reflectance);

// What the frame (CV_64F: the ground with the object and its print at the pose) gets after the
// print: with rounded corners the object composed again from its face and print within the rounded
// outline (coverage: its share of every pixel), so that no print reaches past the rounding; and the
// sleeve's glare over everything, drawn from the seed.
void PaintOverObject(const Look &look, const Quad &pose, const cv::Mat &coverage, const cv::Mat &ground,
                     cv::Mat &image);

}  // namespace scene

#endif  // POLYREG_TOOLS_SCENE_REAL_FAULTS_H
