// scene_files.h - writing a scene's files: numbered PNG frames, an FFV1 recording and the ground
// truth. OpenCV reports a failed write by returning false, by throwing, or not at all; each routine
// here turns every one of these into a message that names the file.
#ifndef POLYREG_TOOLS_SCENE_FILES_H
#define POLYREG_TOOLS_SCENE_FILES_H

#include <functional>
#include <string>

#include <opencv2/core.hpp>

#include "tools/scene_frame_pattern.h"

namespace scene {

// Renders frame index (from 0) of a recording; called once per frame, in order.
using FrameSource = std::function<cv::Mat(int index)>;

// Writes one frame as an image file, its format chosen by the name's extension. Returns an empty
// string, or a message naming the file.
std::string WriteFrameFile(const std::string &path, const cv::Mat &frame);

// Writes count frames as PNG files named by the pattern, stopping at the first that fails. Returns
// an empty string, or a message naming the file that could not be written.
std::string WriteFrameFiles(const FramePattern &pattern, int count, const FrameSource &frame);

// Writes count frames of the given size as FFV1 in Matroska at fps, then reads the recording back
// and counts its frames, since the writer reports no failure of its own (a full disk, for one).
// Returns an empty string, or a message naming the file.
std::string WriteRecording(const std::string &path, double fps, cv::Size size, int count,
                           const FrameSource &frame);

// Writes text as the whole of the file. Returns an empty string, or a message naming the file.
std::string WriteTextFile(const std::string &path, const std::string &text);

}  // namespace scene

#endif  // POLYREG_TOOLS_SCENE_FILES_H
