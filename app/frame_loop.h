// frame_loop.h - one pass per frame: the edge images, the key command, the overlays and the display;
// and the loop that reads the frames, polls or replays the keys and ends the program.
#ifndef POLYREG_APP_FRAME_LOOP_H
#define POLYREG_APP_FRAME_LOOP_H

#include <functional>
#include <ostream>

#include <opencv2/core.hpp>

#include "app/command_line.h"
#include "app/event_log.h"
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
// With bFine, m and t locate the object by its sub-pixel outline in tcGrayImage
// (app/registration_commands.h).
PassEnd DispatchFrameKey(FrameImages *images, int iKey, std::ostream &out, bool bFine = false);

// PrepareEdgeImages then DispatchFrameKey: one whole pass on the frame just read.
PassEnd RunFramePass(FrameImages *images, int iKey, std::ostream &out, bool bFine = false);

// Exit code when the stream ended before a frame that the key script names.
constexpr int kExitKeysNotReached = 4;

// Runs step, the handling of frame iFrame, and returns what it returns. An exception it raises ends
// it instead: its text (trailing line breaks removed) goes to err as "polyreg: frame N: TEXT" and
// the result is kExitUnusableFrame.
int GuardFrame(long iFrame, std::ostream &err, const std::function<int()> &step);

// Reads frames from source until the stream ends or q is pressed. With windows (options.bHeadless
// false) every pass polls the keyboard for 1 ms, shows the windows, and q destroys "CameraImage"
// then "CannyImage"; headless there is no window and no poll. A key of the script
// options.tvKeyList replaces the poll's result at its frame (frames counted from 1). q also
// releases the source. Returns 0 after q or at the end of the stream; kExitKeysNotReached when the
// stream ended before a scripted key's frame ("polyreg: recording ended at frame 24; keys not
// reached: 25:t" on err); kExitReadError, with the message of ReadFrame and the keys not reached on
// err, when an image sequence stopped at a file it could not read; kExitUnusableFrame, with the
// message on err, for a frame that ReadFrame refuses or that raised an exception (GuardFrame). The
// keys go through a MeasuringSession (app/measuring_session.h) with the measuring switches of
// options, its notes on err and its events in log (when given and open).
int RunFrameLoop(FrameSource *source, const ProgramOptions &options, std::ostream &out, std::ostream &err,
                 EventLog *log = nullptr);

#endif  // POLYREG_APP_FRAME_LOOP_H
