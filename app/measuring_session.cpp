// measuring_session.cpp - registrations over one or several frames, the report's figures in pixels
// and millimetres with their uncertainties, the check of the object's proportions, the live reading
// and the log. The console lines of a registration and of its report are those of StoreBase and
// StoreTarget; this file adds only the lines of the switches that ask for them.
#include "app/measuring_session.h"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <sstream>

#include "app/live_panel.h"
#include "app/overlay.h"
#include "app/registration_commands.h"
#include "outline/outline.h"

namespace {

// Decimals of the millimetre lines and of the proportions in the warning.
constexpr int kMillimetreDecimals = 4;

// A figure as the millimetre lines print it: one that rounds to zero is printed without a sign.
double Signless(double value) {
    // The limit is half a unit of the last printed decimal, 0.5 * 10^-4 = 0.00005: -0.00003
    // becomes 0.0 and prints as 0.0000 instead of -0.0000, while -0.00006 is kept and prints as
    // -0.0001.
    return std::fabs(value) < 0.5 * std::pow(10.0, -kMillimetreDecimals) ? 0.0 : value;
}

// Every key but kKeyBase comes out as "target", kNoKey included, so Pass and EndOfStream test for
// a running collection before they ask for its role.
const char *Role(int iKey) {
    return iKey == kKeyBase ? "base" : "target";
}

// Corner i is the start of side i, so the order of the sides carries over; Measure relies on it to
// pair base corner i with target corner i.
std::vector<PointXY> Corners(const std::vector<LineListEntry> &sides) {
    std::vector<PointXY> corners;
    for (const LineListEntry &side : sides) corners.push_back(side.tpStart);
    return corners;
}

// Reads the first four sides without checking the count, so callers must first see that the
// outline has exactly four.
std::array<cv::Point2d, 4> Quad(const LocatedPolygon &outline) {
    std::array<cv::Point2d, 4> quad;
    for (size_t i = 0; i < quad.size(); ++i)
        quad[i] = cv::Point2d(outline.tvSides[i].tpStart.x, outline.tvSides[i].tpStart.y);
    return quad;
}

}  // namespace

// The log is kept as a pointer and the streams as references, so all three must outlive the
// session. A null log is allowed: each use is guarded.
MeasuringSession::MeasuringSession(const ProgramOptions &options, EventLog *log, std::ostream &out,
                                   std::ostream &err)
    : bFine_(options.bFine),
      iAverage_(options.iAverage),
      bObjectSize_(options.bObjectSize),
      dWidthMm_(options.dObjectWidthMm),
      dHeightMm_(options.dObjectHeightMm),
      bLive_(options.bLive),
      log_(log),
      out_(out),
      err_(err) {}

// Used by the registrations from Collect and RegisterPicture. LiveStep chooses its own way of
// locating, since it can start from the outline of an earlier frame.
int32_t MeasuringSession::Locate(const FrameImages &images, LocatedPolygon *found) const {
    // An empty frame has no edge image of its own: the previous frame's must not stand in for it.
    if (images.tcImage.empty()) return DETECT_FAILED;
    return bFine_ ? LocateFineOutline(images.tcGrayImage, images.tcImage, found)
                  : LocateByHough(images.tcBinaryImage, found);
}

// The order within a pass matters: the key's registration comes before the live step, so a base
// stored now is already in place, and the live step comes before the drawing, so the panel shows
// this frame's reading.
PassEnd MeasuringSession::Pass(FrameImages *images, int iKey, long iFrame) {
    if (iKey == kKeyQuit) {
        if (collection_.iKey != kNoKey) {
            err_ << "polyreg: q ends the average of the " << Role(collection_.iKey) << " after "
                 << collection_.tvFrames.size() << " of " << iAverage_ << " frames; nothing is registered"
                 << std::endl;
            if (log_ != nullptr)
                log_->FailedRegistration(iFrame, Role(collection_.iKey), Mode(), "quit during the average");
            // Dropped here rather than through Fail, so a quit writes no failure line of StoreBase
            // or StoreTarget to the console.
            collection_ = Collection();
        }
        return DispatchFrameKey(images, kKeyQuit, out_, bFine_);
    }
    bool failed = false;
    if (collection_.iKey != kNoKey) {
        // Only the key is ignored; the frame it arrived with still goes into the running average.
        if (iKey == kKeyBase || iKey == kKeyTarget)
            err_ << "polyreg: frame " << iFrame << ": key " << static_cast<char>(iKey)
                 << " ignored while the " << Role(collection_.iKey) << " is averaged ("
                 << collection_.tvFrames.size() << " of " << iAverage_ << " frames in)" << std::endl;
        failed = Collect(*images, iFrame) == Registration::kFailed;
    } else if (iKey == kKeyBase || iKey == kKeyTarget) {
        // Setting the key marks the collection as running, and the frame of the key press is the
        // first one collected. With iAverage_ = 1 the Collect call below also finishes the
        // registration, so nothing carries over to the next pass.
        collection_.iKey = iKey;
        collection_.iFirstFrame = iFrame;
        failed = Collect(*images, iFrame) == Registration::kFailed;
    }
    // The strict comparison keeps the base's own frame from being measured against itself. While a
    // new base is being averaged, bBase_ still stands for the previous one, and live readings go
    // on against that.
    if (bLive_ && bBase_ && iFrame > iBaseFrame_) LiveStep(*images, iFrame);
    if (failed || images->tcImage.empty()) return PassEnd::kSkip;
    DrawOverlays(images->tcImage);
    // Storing a base clears live_, so no panel appears until a later frame has been measured.
    if (bLive_ && live_.bTaken) DrawLivePanel(images->tcImage, live_);
    return PassEnd::kShow;
}

Registration MeasuringSession::RegisterPicture(FrameImages *images, int iKey, long iFrame) {
    collection_ = Collection();
    LocatedPolygon found;
    if (Locate(*images, &found) != DETECT_OK) return Fail(iKey, iFrame, "no outline found");
    return Store(iKey, found, iFrame, 1);
}

void MeasuringSession::EndOfStream(long iFramesRead) {
    if (collection_.iKey == kNoKey) return;
    // The key and the count are copied first because Fail empties collection_.
    const int iKey = collection_.iKey;
    const size_t got = collection_.tvFrames.size();
    err_ << "polyreg: the stream ended after " << got << " of " << iAverage_ << " frames of the "
         << Role(iKey) << "'s average; nothing is registered" << std::endl;
    Fail(iKey, iFramesRead,
         "the stream ended after " + std::to_string(got) + " of " + std::to_string(iAverage_) + " frames");
}

// Adds one frame's outline to the average. With iAverage_ = 3 the first two calls return kPending
// and the third averages and stores; a miss on any of them goes to Fail, which discards the
// outlines gathered so far.
Registration MeasuringSession::Collect(const FrameImages &images, long iFrame) {
    const int iKey = collection_.iKey;
    LocatedPolygon found;
    if (Locate(images, &found) != DETECT_OK) {
        std::string reason = images.tcImage.empty() ? "empty frame" : "no outline found";
        // The failing frame was not added, so its number is one more than the count: with 2 of 5
        // in, the text says "(frame 3 of 5)".
        if (iAverage_ > 1)
            reason += " (frame " + std::to_string(collection_.tvFrames.size() + 1) + " of " +
                      std::to_string(iAverage_) + ")";
        return Fail(iKey, iFrame, reason);
    }
    collection_.tvFrames.push_back(found);
    if (static_cast<int>(collection_.tvFrames.size()) < iAverage_) return Registration::kPending;
    LocatedPolygon averaged;
    if (!AveragePolygons(collection_.tvFrames, &averaged))
        return Fail(iKey, iFrame, "the frames' outlines cannot be averaged");
    collection_ = Collection();
    return Store(iKey, averaged, iFrame, iAverage_);
}

// Ends the collection and reports the failure, but leaves base_ and bBase_ alone: after a failed
// m, live readings continue against the previous base.
Registration MeasuringSession::Fail(int iKey, long iFrame, const std::string &reason) {
    collection_ = Collection();
    const LocatedPolygon none;
    if (iKey == kKeyBase)
        StoreBase(DETECT_FAILED, none, out_);
    else
        StoreTarget(DETECT_FAILED, none, bFine_, out_);
    if (log_ != nullptr) log_->FailedRegistration(iFrame, Role(iKey), Mode(), reason);
    return Registration::kFailed;
}

Registration MeasuringSession::Store(int iKey, const LocatedPolygon &found, long iFrame, int framesAveraged) {
    if (iKey == kKeyBase) {
        StoreBase(DETECT_OK, found, out_);
        base_ = found;
        bBase_ = true;
        iBaseFrame_ = iFrame;
        // The base outline is the first starting place for the live search under --fine; with
        // another number of sides LiveStep searches the whole frame.
        bLiveQuad_ = found.tvSides.size() == 4;
        if (bLiveQuad_) liveQuad_ = Quad(found);
        // The old reading was taken against the previous base and must not be shown with the new
        // one.
        live_ = LiveReading();
        if (log_ != nullptr) log_->Registration(iFrame, "base", Mode(), found, framesAveraged);
        // The scale is fitted anew for each base and never from a target. pitch_ may be used only
        // while bPitch_ is true, because a failed fit leaves no valid value in it.
        bPitch_ = bObjectSize_ && FitObjectSize(found, dWidthMm_, dHeightMm_, &pitch_);
        CheckProportions(found, iFrame);
        return Registration::kDone;
    }
    // StoreTarget pairs the corners itself; the same choice here gives the target's covariance the
    // order of its corners in the report.
    StoreTarget(DETECT_OK, found, bFine_, out_);
    if (log_ != nullptr) log_->Registration(iFrame, "target", Mode(), found, framesAveraged);
    Registration result = Registration::kDone;
    // With an empty tvBaseList there is nothing to match, so t ends as kDone without a report.
    if (!tvBaseList.empty()) {
        ReportFigures figures;
        int shift = 0;
        if (Measure(found, &figures, &shift)) {
            WriteMillimetres(figures);
            if (log_ != nullptr) log_->Report(iFrame, "report", Mode(), figures);
        } else {
            result = Registration::kNoReport;
            if (log_ != nullptr)
                log_->FailedReport(iFrame, "report", Mode(), "the similarity cannot be estimated");
        }
    }
    CheckProportions(found, iFrame);
    return result;
}

void MeasuringSession::CheckProportions(const LocatedPolygon &outline, long iFrame) {
    if (!bObjectSize_) return;
    ObjectSizeFit fit;
    if (!FitObjectSize(outline, dWidthMm_, dHeightMm_, &fit) || ObjectSizeAgrees(fit)) return;
    std::ostringstream line;
    // The line is built in its own stream, so the number formats do not stick to out_. Ratios get
    // four fixed decimals, the sizes up to six significant digits: 40 prints as "40", 12.5 as
    // "12.5".
    line << "Warning : side ratio " << std::fixed << std::setprecision(kMillimetreDecimals)
         << fit.dMeasuredRatio << std::defaultfloat << std::setprecision(6)
         << " does not match the object size " << dWidthMm_ << " x " << dHeightMm_ << " mm (" << std::fixed
         << std::setprecision(kMillimetreDecimals) << fit.dGivenRatio << ")";
    out_ << line.str() << std::endl;
    // The log takes the text after the first colon and its space, so it begins at "side ratio"
    // without the "Warning : " prefix.
    if (log_ != nullptr) log_->Warning(iFrame, line.str().substr(line.str().find(':') + 2));
}

bool MeasuringSession::Measure(const LocatedPolygon &outline, ReportFigures *figures, int *shift) const {
    const std::vector<PointXY> base = Corners(base_.tvSides);
    // Two corners are the least that fix a similarity: its four unknowns, shift in x and y, angle
    // and scale, need two coordinates from each of two points. The test also guards base[0] below.
    if (!bBase_ || base.size() < 2 || outline.tvSides.size() != base.size()) return false;
    // The pairing of t: the detector's order in the default mode, the least turn the object's symmetry
    // allows under --fine.
    *shift = bFine_ ? ChooseSymmetricPairing(base_.tvSides, outline.tvSides) : 0;
    const LocatedPolygon paired = TurnedPolygon(outline, *shift);
    const std::vector<PointXY> target = Corners(paired.tvSides);
    const int32_t n = static_cast<int32_t>(base.size());
    MatchParam param{0.0, 0.0, 0.0, 1.0};
    if (CalcMatchParam(n, target.data(), base.data(), &base[0], &param) != REGISTER_OK) return false;
    // The figures are gathered in a local and copied out only at the end, so a failed estimate
    // leaves the caller's figures unchanged.
    ReportFigures f;
    f.dX = param.dX;
    f.dY = param.dY;
    f.dAngleDeg = ReportDegrees(param.dAngle);
    f.dScale = param.dScale;
    if (bFine_) {
        std::vector<PointXY> carried(base.size());
        if (ApplyMatchParam(n, base.data(), &base[0], &param, carried.data()) == REGISTER_OK) {
            f.bResidual = true;
            f.dResidualPx = SimilarityResidual(n, carried.data(), target.data());
        }
    }
    if (bPitch_) {
        f.bMillimetres = true;
        // dX is where the first base corner lands, so its motion is the difference from where it
        // was: from x = 100 to 112 at 0.05 mm per pixel gives 0.6 mm.
        f.dMotionXmm = (param.dX - base[0].x) * pitch_.dMillimetresPerPixel;
        f.dMotionYmm = (param.dY - base[0].y) * pitch_.dMillimetresPerPixel;
    }
    ReportSigmas sigmas;
    // Takes the turned outline, not the original, so that the uncertainties belong to the same
    // corner pairs as the estimate. Sizes of 0 are passed when no pitch is known, and the
    // millimetre sigmas are then not used.
    if (bFine_ && PropagateReportCovariance(base_, paired, bPitch_ ? dWidthMm_ : 0.0,
                                            bPitch_ ? dHeightMm_ : 0.0, &sigmas)) {
        f.bUncertainty = true;
        f.dSigmaX = sigmas.dX;
        f.dSigmaY = sigmas.dY;
        f.dSigmaAngleDeg = ReportDegrees(sigmas.dAngle);
        f.dSigmaScale = sigmas.dScale;
        if (bPitch_) {
            f.bMillimetreSigma = true;
            f.dSigmaXmm = sigmas.dMotionXmm;
            f.dSigmaYmm = sigmas.dMotionYmm;
        }
    }
    *figures = f;
    return true;
}

void MeasuringSession::WriteMillimetres(const ReportFigures &figures) {
    if (!figures.bMillimetres) return;
    std::ostringstream lines;
    lines << std::fixed << std::setprecision(kMillimetreDecimals) << "Motion (mm) : dX "
          << Signless(figures.dMotionXmm) << ", dY " << Signless(figures.dMotionYmm) << "\n";
    if (figures.bMillimetreSigma)
        lines << "Motion Uncertainty (1 sigma) : dX " << figures.dSigmaXmm << " mm, dY " << figures.dSigmaYmm
              << " mm\n";
    out_ << lines.str() << std::flush;
}

void MeasuringSession::LiveStep(const FrameImages &images, long iFrame) {
    live_.bTaken = true;
    live_.iFrame = iFrame;
    // Set before the search, so every way of failing below leaves the panel saying that no outline
    // was found, even though figures may still hold older values.
    live_.bFound = false;
    LocatedPolygon outline;
    int32_t status = DETECT_FAILED;
    if (!images.tcImage.empty()) {
        if (bFine_) {
            // While the object is held, the last outline is where this frame's is looked for; only when
            // that fails does the whole frame get searched.
            if (bLiveQuad_ && RefineOutline(images.tcGrayImage, liveQuad_, &outline) == DETECT_OK &&
                IsPlausiblePolygon(images.tcGrayImage.cols, images.tcGrayImage.rows, outline.tvSides))
                status = DETECT_OK;
            else
                status = LocateFineOutline(images.tcGrayImage, images.tcImage, &outline);
        } else {
            status = LocateByHough(images.tcBinaryImage, &outline);
        }
    }
    int shift = 0;
    if (status == DETECT_OK && Measure(outline, &live_.figures, &shift)) {
        live_.bFound = true;
        // Only an outline that was also matched becomes the next starting place; after a miss
        // liveQuad_ keeps the last good one.
        if (outline.tvSides.size() == 4) {
            liveQuad_ = Quad(outline);
            bLiveQuad_ = true;
        }
        if (log_ != nullptr) log_->Report(iFrame, "live", Mode(), live_.figures);
        return;
    }
    // Reaching this point with DETECT_OK means Measure failed. An empty frame was never searched,
    // keeps DETECT_FAILED and is logged as "no outline found".
    if (log_ != nullptr)
        log_->FailedReport(iFrame, "live", Mode(),
                           status == DETECT_OK ? "the similarity cannot be estimated" : "no outline found");
}
