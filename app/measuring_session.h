// measuring_session.h - the measuring keys with the measuring switches: m and t registered from
// several frames (--average), the first base corner's motion in millimetres and a check of the
// object's proportions (--object-size), every event written to the log (--log), and every frame after
// the base measured against it (--live). Without those switches a pass does what DispatchFrameKey
// does, line for line.
#ifndef POLYREG_APP_MEASURING_SESSION_H
#define POLYREG_APP_MEASURING_SESSION_H

#include <array>
#include <ostream>
#include <vector>

#include <opencv2/core.hpp>

#include "app/command_line.h"
#include "app/event_log.h"
#include "app/frame_loop.h"
#include "detect/detect.h"
#include "register/register.h"

// The outcome of one registration (m or t, over all its frames).
enum class Registration {
    kPending,   // an average is still being collected
    kDone,      // registered (for t: and matched, where a base was there)
    kFailed,    // the outline was not found on one of the frames: the failure line was written
    kNoReport,  // t registered, but the match failed ("Cannot Matching")
};

// The last live reading, as the panel shows it.
struct LiveReading {
    bool bTaken = false;  // a frame was measured since the base
    bool bFound = false;  // its outline was found and matched
    long iFrame = 0;
    ReportFigures figures;
};

class MeasuringSession {
  public:
    // options gives the mode (--fine), the frames to average, the object's size and --live; log may
    // be closed; out takes the console lines, err the notes.
    MeasuringSession(const ProgramOptions &options, EventLog *log, std::ostream &out, std::ostream &err);

    // One pass over frame iFrame (counted from 1) whose edge images PrepareEdgeImages has made. q
    // quits as DispatchFrameKey does (an average being collected is dropped, with a note on err); m
    // and t start a registration, which --average carries over the next frames, their outlines
    // averaged (AveragePolygons), its console lines written once all frames are in; a frame without
    // the outline fails the whole registration with its failure line, and nothing is stored. m and t
    // pressed while an average is collected are ignored with a note on err. With --live every frame
    // after the base registration is measured against the base (log event "live") and the reading is
    // drawn in a panel. Returns kShow with the overlays drawn, kSkip when the key's registration
    // failed on this frame or the frame is empty, kQuit after q.
    PassEnd Pass(FrameImages *images, int iKey, long iFrame);

    // m or t on frame iFrame alone, as a picture is measured: its registration with every line it
    // writes, --average left aside.
    Registration RegisterPicture(FrameImages *images, int iKey, long iFrame);

    // The stream ended after iFramesRead frames: an average still being collected fails with its
    // failure line and a note on err.
    void EndOfStream(long iFramesRead);

    const LiveReading &LastLive() const { return live_; }

  private:
    struct Collection {
        int iKey = kNoKey;  // kNoKey: none being collected
        long iFirstFrame = 0;
        std::vector<LocatedPolygon> tvFrames;
    };

    int32_t Locate(const FrameImages &images, LocatedPolygon *found) const;
    Registration Collect(const FrameImages &images, long iFrame);
    Registration Fail(int iKey, long iFrame, const std::string &reason);
    Registration Store(int iKey, const LocatedPolygon &found, long iFrame, int framesAveraged);
    void CheckProportions(const LocatedPolygon &outline, long iFrame);
    // Figures of the base matched onto outline (its corners in the locator's order), as t reports
    // them; false when there is no base or the estimate fails.
    bool Measure(const LocatedPolygon &outline, ReportFigures *figures, int *shift) const;
    void WriteMillimetres(const ReportFigures &figures);
    void LiveStep(const FrameImages &images, long iFrame);
    const char *Mode() const { return bFine_ ? "fine" : "default"; }

    bool bFine_;
    int iAverage_;
    bool bObjectSize_;
    double dWidthMm_, dHeightMm_;
    bool bLive_;
    EventLog *log_;
    std::ostream &out_;
    std::ostream &err_;

    Collection collection_;
    bool bBase_ = false;
    long iBaseFrame_ = 0;
    LocatedPolygon base_;
    bool bPitch_ = false;
    ObjectSizeFit pitch_{};
    bool bLiveQuad_ = false;
    std::array<cv::Point2d, 4> liveQuad_{};
    LiveReading live_;
};

#endif  // POLYREG_APP_MEASURING_SESSION_H
