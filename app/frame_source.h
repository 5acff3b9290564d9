// frame_source.h - where the frames come from: the camera by index, or a recording by name (a video
// file or an image sequence), delivered at its own frame rate when that is asked for.
#ifndef POLYREG_APP_FRAME_SOURCE_H
#define POLYREG_APP_FRAME_SOURCE_H

#include <chrono>
#include <ostream>
#include <string>

#include <opencv2/core.hpp>
#include <opencv2/videoio.hpp>

#include "app/command_line.h"

// Exit code when the camera or the recording cannot be opened.
constexpr int kExitSourceNotOpen = -2;

// An open camera or recording and the pacing of its frames.
struct FrameSource {
    cv::VideoCapture tcCapture;
    bool bRecording = false;
    bool bPaced = false;         // wait for each frame's time in the recording
    double dFramePeriodSec = 0;  // time between two frames of a paced recording
    long iFramesRead = 0;        // frames delivered so far
    std::chrono::steady_clock::time_point tpFirstFrame;
};

// Opens the camera options.iCameraIndex, or the recording options.sVideoPath when one is given,
// into *source and writes "Camera Opened  Camera ID : N" / "Video Opened  Video Path : PATH" to out.
// A recording is paced to its frame rate when bPaced is set. On failure writes the text of a
// cv::Exception raised by the construction to err, then "Camera Not Open  Camera ID : N" /
// "Video Not Open  Video Path : PATH" to out, and returns kExitSourceNotOpen; returns 0 when open.
int OpenFrameSource(const ProgramOptions &options, bool bPaced, FrameSource *source, std::ostream &out,
                    std::ostream &err);

// Reads the next frame into tcImage, waiting first for its time when the recording is paced.
// Returns false at the end of the stream (or when the camera delivers nothing more). A true result
// may still leave tcImage empty when the source says so; the caller decides what that means.
bool ReadFrame(FrameSource *source, cv::Mat &tcImage);

// The frame rate used to pace a recording whose own rate is missing or implausible.
constexpr double kFallbackFramesPerSecond = 25.0;

// Seconds between frames of a recording announcing dFramesPerSecond (CAP_PROP_FPS); a value that is
// not a positive, plausible rate falls back to kFallbackFramesPerSecond.
double FramePeriodFor(double dFramesPerSecond);

#endif  // POLYREG_APP_FRAME_SOURCE_H
