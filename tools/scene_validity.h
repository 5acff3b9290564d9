// scene_validity.h - whether the options describe a scene whose figures hold: the object at both
// poses, as the camera sees it, a convex outline with finite corners, within reach of the frame and
// large enough for its truth to say where it is. Numbers far out of these bounds still parse, but
// their corners overflow, collapse onto each other in rounding or turn behind the camera; such a
// scene is refused before anything is written, rather than rendered with a truth that is no JSON or
// no longer describes the picture.
#ifndef POLYREG_TOOLS_SCENE_VALIDITY_H
#define POLYREG_TOOLS_SCENE_VALIDITY_H

#include <string>

#include "tools/scene_options.h"

namespace scene {

// Positions and lengths in pixels, and turns in degrees, stay within these. The truth is written
// with 12 significant digits, which out to here still hold a millionth of a pixel or of a degree.
constexpr double kMaxCoordinatePx = 1e6;
constexpr double kMaxAngleDeg = 1e6;

// No side of the object is shorter than this at either pose, as the camera sees it: far below a
// pixel, but a thousand times what the truth's digits resolve, so that its corners stay apart.
constexpr double kMinSidePx = 1e-3;

// An empty string when the scene the options describe can be rendered and its truth written, or a
// message naming the options that break it.
std::string SceneProblem(const SceneOptions &options);

}  // namespace scene

#endif  // POLYREG_TOOLS_SCENE_VALIDITY_H
