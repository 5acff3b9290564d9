// scene_options.h - the command line of polyreg-scene: what to render, and where to.
#ifndef POLYREG_TOOLS_SCENE_OPTIONS_H
#define POLYREG_TOOLS_SCENE_OPTIONS_H

#include <string>
#include <vector>

#include "tools/scene_geometry.h"
#include "tools/scene_render.h"

namespace scene {

struct SceneOptions {
    std::string output =
        "scene.mkv";    // .mkv: FFV1 in Matroska; a path with %d (e.g. dir/%04d.png): PNG frames
    std::string truth;  // empty: beside the output, see TruthPath
    double fps = 10.0;
    int framesPerPose = 10;
    int framesBetween = 0;  // frames between the two poses, the motion carried out step by step
    Look look;
    bool cornersGiven = false;
    Quad corners{};                  // base pose, when given
    double cardWidth = 300.0;        // the default card: width in pixels, centre and turn
    Vec2 cardCentre = {-1.0, -1.0};  // negative: the frame centre
    double cardAngleDeg = 0.0;
    Motion motion = {{0.0, 0.0}, {0.0, 0.0}, 0.0, 1.0};
    bool originGiven = false;  // otherwise the motion turns about the base corners' centroid
    bool help = false;
};

// Reads a comma-separated list of finite numbers into out (cleared first); false, out holding what
// was read, for an empty item, text that is not a number, a value out of range or a trailing comma.
bool ParseNumbers(const std::string &text, std::vector<double> &out);

// Parses argv into options. Returns an empty string on success, or a message naming the
// offending argument.
std::string ParseSceneOptions(int argc, const char *const *argv, SceneOptions &options);

// The usage text that --help prints.
std::string SceneUsage();

// The base pose and the full motion (origin resolved) that the options describe.
Quad BasePose(const SceneOptions &options);
Motion ResolvedMotion(const SceneOptions &options);

// Frames the scene holds: framesPerPose of the base pose, framesBetween on the way, framesPerPose of
// the target pose.
int FrameCount(const SceneOptions &options);

// The share of the motion done in frame index (from 0): 0 in the base frames, k / (framesBetween + 1)
// in the k-th frame between (from 1), 1 in the target frames.
double MotionShare(const SceneOptions &options, int index);

// The object in frame index as the camera sees it: the base pose moved by that share of the motion
// (PartOfMotion) in its plane, then tilted.
Quad FramePose(const SceneOptions &options, int index);

// Where the ground truth goes: --truth, else the output with its extension replaced by .json,
// or truth.json beside a frame pattern.
std::string TruthPath(const SceneOptions &options);

}  // namespace scene

#endif  // POLYREG_TOOLS_SCENE_OPTIONS_H
