// frame_loop.h - one pass per frame: the edge images, the key command, the overlays and the display;
// and the loop that reads the frames, polls or replays the keys and ends the program.
#ifndef POLYREG_APP_FRAME_LOOP_H
#define POLYREG_APP_FRAME_LOOP_H

#include <ostream>

#include <opencv2/core.hpp>

#include "app/command_line.h"
#include "app/frame_source.h"

// Key codes, compared whole with what the key poll returns (so Q, M and T do nothing).
constexpr int kKeyQuit = 'q';
constexpr int kKeyBase = 'm';
constexpr int kKeyTarget = 't';
constexpr int kNoKey = -1;
constexpr int kKeyPollMs = 1;

// The four images of the current frame; they keep their storage from frame to frame.
struct FrameImages {
    cv::Mat tcImage;        // the frame as read, 8-bit BGR; the overlays are drawn into it
    cv::Mat tcGrayImage;    // grey version
    cv::Mat tcCannyImage;   // Canny edges, shown in "CannyImage"
    cv::Mat tcBinaryImage;  // Otsu threshold of the edges, the pixels the commands measure
};

// How a pass ends.
enum class PassEnd {
    kShow,  // the overlays are drawn; the windows are to be shown
    kSkip,  // nothing more on this frame: a failed detection or an empty frame
    kQuit,  // q: "Program End" written and tvPixelList cleared; windows and source are to be closed
};

// Derives the grey, edge and binary images from images->tcImage; does nothing for an empty frame.
void PrepareEdgeImages(FrameImages *images);

// Acts on the key code iKey for the frame whose images PrepareEdgeImages has made: q quits, m and t
// run their command, and unless the pass ends there the overlays are drawn into tcImage. An empty
// frame draws nothing: q still quits, m and t report a failed detection ("Cannot Regist Master" /
// "Cannot Regist Target") and change nothing, and the pass ends kSkip.
// With bFine, m and t locate the object by its sub-pixel outline in tcGrayImage (app/registration_commands.h).
PassEnd DispatchFrameKey(FrameImages *images, int iKey, std::ostream &out, bool bFine = false);

// PrepareEdgeImages then DispatchFrameKey: one whole pass on the frame just read.
PassEnd RunFramePass(FrameImages *images, int iKey, std::ostream &out, bool bFine = false);

// Reads frames from source until the stream ends or q is pressed, and returns 0. With windows
// (options.bHeadless false) every pass polls the keyboard for 1 ms, shows the windows, and q
// destroys "CameraImage" then "CannyImage"; headless there is no window and no poll. A key of the
// script options.tvKeyList replaces the poll's result at its frame (frames counted from 1). q also
// releases the source.
int RunFrameLoop(FrameSource *source, const ProgramOptions &options, std::ostream &out);

#endif  // POLYREG_APP_FRAME_LOOP_H
