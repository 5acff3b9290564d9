// scene_frame_pattern.h - numbered PNG frames: the pattern a user names them by (such as
// frames/%04d.png) and the file name of each frame. The number is put in here rather than by printf,
// so that no pattern can overrun a buffer, cut the name short or read an argument it was not given.
#ifndef POLYREG_TOOLS_SCENE_FRAME_PATTERN_H
#define POLYREG_TOOLS_SCENE_FRAME_PATTERN_H

#include <string>

namespace scene {

// A file name holds at most this many bytes on the file systems we write to, so no field of a
// frame number may be wider.
constexpr int kMaxFieldWidth = 255;

// A frame pattern taken apart: the text before the conversion, the conversion's field width and
// padding, and the text after it (which ends in .png).
struct FramePattern {
    std::string head;
    bool zeroPad = false;
    int width = 0;
    std::string tail;
};

// True when the output names numbered frames rather than one recording (it holds a %).
bool NamesFrames(const std::string &output);

// Reads a frame pattern: exactly one conversion, %d, %Nd or %0Nd with N at most kMaxFieldWidth, in
// the file name (not in a directory), no other %, and a name ending in .png so that the frames stay
// lossless. Returns an empty string on success, or a message naming the pattern.
std::string ParseFramePattern(const std::string &text, FramePattern &pattern);

// The file name of frame index, written as printf writes it for the same conversion: the number in
// decimal, padded on the left to the field width with spaces, or with zeros after any sign.
std::string FramePath(const FramePattern &pattern, int index);

}  // namespace scene

#endif  // POLYREG_TOOLS_SCENE_FRAME_PATTERN_H
