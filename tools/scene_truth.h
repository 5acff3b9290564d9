// scene_truth.h - the ground truth of a rendered scene, written as JSON beside the recording.
#ifndef POLYREG_TOOLS_SCENE_TRUTH_H
#define POLYREG_TOOLS_SCENE_TRUTH_H

#include <string>

#include "tools/scene_options.h"

namespace scene {

// Sides within this relative length of the longest may start the detector's list, so every
// pairing they give is listed among the reports the truth allows.
constexpr double kPairingTolerance = 0.02;

// The JSON text of the ground truth for the scene the options describe: frame numbers of the two
// poses (counted from 1 for the first frame read, as polyreg's --keys counts), the true corners at
// both poses as given and in the detector's order, the motion, the report polyreg should print and
// the report of every pairing the object's symmetry allows. JSON has no number for an infinity or
// a NaN and its strings are UTF-8, so when a figure would not be finite or the recording's name is
// not UTF-8 text this returns false, with json empty, rather than write what no reader can parse.
bool TruthJson(const SceneOptions &options, std::string &json);

// True when text is well-formed UTF-8, the only text a JSON string may hold.
bool IsUtf8Text(const std::string &text);

}  // namespace scene

#endif  // POLYREG_TOOLS_SCENE_TRUTH_H
