// event_log.cpp - the JSON lines of --log, written with nlohmann/json so that every string is
// escaped and every number is written as JSON allows (a number that is not finite becomes null).
#include "app/event_log.h"

#include <cmath>

#include <nlohmann/json.hpp>

namespace {

using Json = nlohmann::json;

// JSON has no NaN or infinity; a figure that is not finite is written as null rather than as text
// that no parser accepts.
Json Number(double value) {
    // Both branches build a Json because the conditional needs one common type. The key stays in
    // the object with a null value, so a reader can tell a figure that is not finite from one that
    // was left out.
    return std::isfinite(value) ? Json(value) : Json(nullptr);
}

Json Corners(const LocatedPolygon &polygon) {
    // An explicit array makes a polygon without sides come out as [] and not as null.
    Json corners = Json::array();
    // Each side contributes only its start point, so a corner is written once and corner k is
    // where side k begins.
    for (const LineListEntry &side : polygon.tvSides)
        corners.push_back(Json::array({Number(side.tpStart.x), Number(side.tpStart.y)}));
    return corners;
}

}  // namespace

bool EventLog::Open(const std::string &path, std::ostream &standardOutput, std::string *error) {
    // The clock starts before the kind of output is chosen, so times count from here for both. A
    // steady clock is not moved by changes to the system time.
    start_ = std::chrono::steady_clock::now();
    if (path == "-") {
        // The stream is borrowed, not owned: it must outlive every later write.
        out_ = &standardOutput;
        return true;
    }
    // Truncation discards what an existing file at this path held.
    file_ = std::make_unique<std::ofstream>(path, std::ios::out | std::ios::trunc);
    if (!file_->is_open()) {
        file_.reset();
        *error = "cannot write the log " + path;
        return false;
    }
    // out_ merely points into file_, which owns the stream, so file_ must not be reset while out_
    // still refers to it.
    out_ = file_.get();
    return true;
}

double EventLog::Elapsed() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

void EventLog::Write(const std::string &line) {
    if (out_ == nullptr) return;
    *out_ << line << std::endl;
}

void EventLog::Registration(long frame, const char *role, const char *mode, const LocatedPolygon &polygon,
                            int framesAveraged) {
    // With no log open the method returns before any JSON is built, so callers need not ask IsOpen
    // first. It also keeps Elapsed from being used before Open has set start_.
    if (out_ == nullptr) return;
    const double seconds = Elapsed();
    // nlohmann::json keeps object keys sorted by name, so the order written here is not the order
    // in the output line; readers must go by key.
    Json line = {{"event", "registration"},
                 {"frame", frame},
                 {"time_s", seconds},
                 {"mode", mode},
                 {"role", role},
                 {"corners", Corners(polygon)},
                 {"frames_averaged", framesAveraged}};
    // Without evidence the "sides" key is left out altogether.
    if (!polygon.tvEvidence.empty()) {
        Json sides = Json::array();
        for (const SideEvidence &e : polygon.tvEvidence) {
            Json side = {{"edge_points", e.iPoints},
                         {"inlier_fraction", Number(e.dInlierFraction)},
                         {"rms_px", Number(e.dRmsPx)}};
            // As on the console: only a side beside which a second parallel edge was seen.
            if (e.iSecondEdge == SIDE_FACE_INSIDE || e.iSecondEdge == SIDE_OUTER_OF_BAND)
                side["second_edge"] = {{"distance_px", Number(e.dSecondEdgePx)},
                                       {"taken", e.iSecondEdge == SIDE_FACE_INSIDE ? "face" : "outer"}};
            sides.push_back(side);
        }
        line["sides"] = sides;
    }
    // Each corner has two coordinates, so four corners give n = 8 and a covariance of 8 * 8 = 64
    // values, stored as one flat list.
    const size_t n = 2 * polygon.tvSides.size();
    if (polygon.tvCornerCovariance.size() == n * n) {
        Json sigmas = Json::array();
        // Index i * n + i walks the diagonal, for example 3 * 8 + 3 = 27, where the variances lie;
        // their square roots are the standard deviations. A negative variance would give NaN and
        // so be written as null.
        for (size_t i = 0; i < n; ++i)
            sigmas.push_back(Number(std::sqrt(polygon.tvCornerCovariance[i * n + i])));
        line["corner_sigma_px"] = sigmas;
    }
    // dump without an indent puts the object on one line and escapes line breaks inside strings,
    // which keeps the rule of one object per line.
    Write(line.dump());
}

void EventLog::FailedRegistration(long frame, const char *role, const char *mode, const std::string &reason) {
    if (out_ == nullptr) return;
    const double seconds = Elapsed();
    const Json line = {{"event", "registration_failed"},
                       {"frame", frame},
                       {"time_s", seconds},
                       {"mode", mode},
                       {"role", role},
                       {"reason", reason}};
    Write(line.dump());
}

void EventLog::Report(long frame, const char *event, const char *mode, const ReportFigures &figures) {
    if (out_ == nullptr) return;
    const double seconds = Elapsed();
    Json line = {{"event", event},
                 {"frame", frame},
                 {"time_s", seconds},
                 {"mode", mode},
                 {"x_px", Number(figures.dX)},
                 {"y_px", Number(figures.dY)},
                 {"angle_deg", Number(figures.dAngleDeg)},
                 {"scale", Number(figures.dScale)}};
    // The optional parts are left out when their flag is off, so a missing key means "not given"
    // while null means "not finite".
    if (figures.bResidual) line["residual_px"] = Number(figures.dResidualPx);
    if (figures.bUncertainty)
        line["sigma"] = {{"x_px", Number(figures.dSigmaX)},
                         {"y_px", Number(figures.dSigmaY)},
                         {"angle_deg", Number(figures.dSigmaAngleDeg)},
                         {"scale", Number(figures.dSigmaScale)}};
    if (figures.bMillimetres) {
        line["motion_mm"] = {{"dx", Number(figures.dMotionXmm)}, {"dy", Number(figures.dMotionYmm)}};
        // Nested on purpose: the sigma in millimetres appears only beside the motion it belongs
        // to, even if its own flag is set alone.
        if (figures.bMillimetreSigma)
            line["motion_sigma_mm"] = {{"dx", Number(figures.dSigmaXmm)}, {"dy", Number(figures.dSigmaYmm)}};
    }
    Write(line.dump());
}

void EventLog::FailedReport(long frame, const char *event, const char *mode, const std::string &reason) {
    if (out_ == nullptr) return;
    const double seconds = Elapsed();
    // The event name is derived from the caller's: "report" becomes "report_failed" and "live"
    // becomes "live_failed".
    const std::string failed = std::string(event) + "_failed";
    const Json line = {
        {"event", failed}, {"frame", frame}, {"time_s", seconds}, {"mode", mode}, {"reason", reason}};
    Write(line.dump());
}

void EventLog::Warning(long frame, const std::string &text) {
    if (out_ == nullptr) return;
    const double seconds = Elapsed();
    const Json line = {{"event", "warning"}, {"frame", frame}, {"time_s", seconds}, {"text", text}};
    Write(line.dump());
}
