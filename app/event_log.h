// event_log.h - the machine-readable record of a run (--log): one JSON object per line for every
// registration, failed registration, report and live reading, so that scripts and spreadsheets can
// take the results without reading the console.
#ifndef POLYREG_APP_EVENT_LOG_H
#define POLYREG_APP_EVENT_LOG_H

#include <chrono>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>

#include "detect/detect.h"

// The figures of one report, in the units the console prints: X and Y in pixels, the angle in
// degrees, the scale as a factor. Optional parts are present only where their flag is set.
struct ReportFigures {
    double dX = 0.0, dY = 0.0, dAngleDeg = 0.0, dScale = 1.0;
    bool bResidual = false;
    double dResidualPx = 0.0;
    bool bUncertainty = false;  // one standard deviation of each figure (scale as a factor)
    double dSigmaX = 0.0, dSigmaY = 0.0, dSigmaAngleDeg = 0.0, dSigmaScale = 0.0;
    bool bMillimetres = false;  // the first base corner's displacement on the object, millimetres
    double dMotionXmm = 0.0, dMotionYmm = 0.0;
    bool bMillimetreSigma = false;
    double dSigmaXmm = 0.0, dSigmaYmm = 0.0;
};

// Writes the events of one run. Every line is a complete JSON object, flushed as it is written, so
// that a run cut short leaves only whole lines. Times are seconds since the log was opened.
class EventLog {
  public:
    // Opens path for writing ("-" is standard output, given as standardOutput). Returns false with a
    // message in *error when the file cannot be created; the log then stays closed.
    bool Open(const std::string &path, std::ostream &standardOutput, std::string *error);
    bool IsOpen() const { return out_ != nullptr; }

    // role is "base" or "target", mode "default" or "fine". The registration carries the four
    // corners and, where the locator measured it, each side's evidence and the corners' covariance.
    void Registration(long frame, const char *role, const char *mode, const LocatedPolygon &polygon,
                      int framesAveraged);
    void FailedRegistration(long frame, const char *role, const char *mode, const std::string &reason);
    // A match of the base onto the target ("report"), or the per-frame reading of --live ("live").
    void Report(long frame, const char *event, const char *mode, const ReportFigures &figures);
    // A failed match or live reading, and why.
    void FailedReport(long frame, const char *event, const char *mode, const std::string &reason);
    // A warning the console printed too ("warning", with its text).
    void Warning(long frame, const std::string &text);

  private:
    double Elapsed() const;
    void Write(const std::string &line);
    std::ostream *out_ = nullptr;
    std::unique_ptr<std::ofstream> file_;
    std::chrono::steady_clock::time_point start_;
};

#endif  // POLYREG_APP_EVENT_LOG_H
