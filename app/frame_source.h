// frame_source.h - where the frames come from: the camera by index, or a recording by name (a video
// file or an image sequence), delivered at its own frame rate when that is asked for, each frame
// checked and brought into the program's one form, 8-bit BGR of the size of the first frame.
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
// Exit code when a frame cannot be used: a depth other than 8 bits, a channel count other than 1, 3
// or 4, a size other than the first frame's, or an error raised while the frame was handled.
constexpr int kExitUnusableFrame = 5;
// Exit code when an image sequence stops at a file that cannot be read.
constexpr int kExitReadError = 6;

// An open camera or recording, the pacing of its frames and what its first frame set.
struct FrameSource {
    cv::VideoCapture tcCapture;
    bool bRecording = false;
    bool bPaced = false;         // wait for each frame's time in the recording
    double dFramePeriodSec = 0;  // time between two frames of a paced recording
    long iFramesRead = 0;        // frames delivered so far
    std::chrono::steady_clock::time_point tpFirstFrame;
    std::string sSequencePattern;  // the pattern of an image sequence; empty for a video file or camera
    long iSequenceFiles = 0;       // files of the sequence found when it was opened
    int iSequenceFirst = 0;        // number of the sequence's first file: 0, or 1 when there is no 0
    cv::Size tcFrameSize;          // size of the first frame that held a picture; empty before it
};

// Whether a --video path names an image sequence: it holds exactly one '%', the start of %d or of
// %Nd / %0Nd with N digits.
bool IsFramePattern(const std::string &sPath);

// The file name of number iNumber (from 0) in the image sequence sPattern (IsFramePattern),
// formatted as printf would.
std::string FramePatternFile(const std::string &sPattern, long iNumber);

// Opens the camera options.iCameraIndex, or the recording options.sVideoPath when one is given,
// into *source and writes "Camera Opened  Camera ID : N" / "Video Opened  Video Path : PATH" to out.
// A recording is read with the FFmpeg back-end, an image sequence (IsFramePattern) with OpenCV's
// image-sequence reader; no other back-end sees the path. A recording is paced to its frame rate
// when bPaced is set (an image sequence announces none). On failure writes the text of a
// cv::Exception raised by the construction to err, then "Camera Not Open  Camera ID : N" /
// "Video Not Open  Video Path : PATH" to out, and returns kExitSourceNotOpen; returns 0 when open.
int OpenFrameSource(const ProgramOptions &options, bool bPaced, FrameSource *source, std::ostream &out,
                    std::ostream &err);

// How a read ends.
enum class FrameRead {
    kFrame,      // tcImage holds the next frame in the program's form (ConformFrame), or is empty
    kEnd,        // the stream has no frame more
    kReadError,  // an image sequence stopped at a file it could not read; the message names it
    kUnusable,   // the frame cannot be used; the message says why
};

// Reads the next frame into tcImage, waiting first for its time when the recording is paced, and
// counts it in source->iFramesRead. An image sequence is read no further than the files it had when
// it was opened, and a file among them that cannot be read ends it with kReadError. A frame that
// ConformFrame refuses gives kUnusable. For the last two *problem receives the message.
FrameRead ReadFrame(FrameSource *source, cv::Mat &tcImage, std::string *problem);

// Brings frame number source->iFramesRead into the program's form in place: 8-bit BGR stays, 8-bit
// grey becomes BGR with equal channels, 8-bit BGRA loses its alpha. The first frame that holds a
// picture sets source->tcFrameSize. Returns false with *problem ("frame 3: 16-bit depth is not
// supported", "frame 9 is 640 × 480, the recording began at 1280 × 960") for any other depth or
// channel count and for a frame of another size. An empty frame passes as it is.
bool ConformFrame(FrameSource *source, cv::Mat &tcImage, std::string *problem);

// The frame rate used to pace a recording whose own rate is missing or implausible.
constexpr double kFallbackFramesPerSecond = 25.0;

// Seconds between frames of a recording announcing dFramesPerSecond (CAP_PROP_FPS); a value that is
// not a positive, plausible rate falls back to kFallbackFramesPerSecond.
double FramePeriodFor(double dFramesPerSecond);

#endif  // POLYREG_APP_FRAME_SOURCE_H
