// frame_source.cpp - opening the camera or a recording with the start-up console lines, and reading
// frames, paced to a recording's own rate where windows show them.
#include "app/frame_source.h"

#include <cmath>
#include <thread>

namespace {

// DirectShow is the camera back-end of Windows; elsewhere OpenCV picks the platform's own.
#ifdef _WIN32
constexpr int kCameraBackend = cv::CAP_DSHOW;
#else
constexpr int kCameraBackend = cv::CAP_ANY;
#endif

// Rates above this are not a recording's real rate but a container's placeholder.
constexpr double kHighestPlausibleFramesPerSecond = 1000.0;

int OpenCamera(int iCameraIndex, FrameSource *source, std::ostream &out, std::ostream &err) {
    try {
        source->tcCapture = cv::VideoCapture(iCameraIndex, kCameraBackend);
    } catch (const cv::Exception &e) {
        err << e.what() << std::endl;
        out << "Camera Not Open  Camera ID : " << iCameraIndex << std::endl;
        return kExitSourceNotOpen;
    }
    if (!source->tcCapture.isOpened()) {
        out << "Camera Not Open  Camera ID : " << iCameraIndex << std::endl;
        return kExitSourceNotOpen;
    }
    out << "Camera Opened  Camera ID : " << iCameraIndex << std::endl;
    return 0;
}

int OpenRecording(const std::string &sPath, bool bPaced, FrameSource *source, std::ostream &out,
                  std::ostream &err) {
    try {
        source->tcCapture = cv::VideoCapture(sPath);
    } catch (const cv::Exception &e) {
        err << e.what() << std::endl;
        out << "Video Not Open  Video Path : " << sPath << std::endl;
        return kExitSourceNotOpen;
    }
    if (!source->tcCapture.isOpened()) {
        out << "Video Not Open  Video Path : " << sPath << std::endl;
        return kExitSourceNotOpen;
    }
    source->bRecording = true;
    source->bPaced = bPaced;
    source->dFramePeriodSec = FramePeriodFor(source->tcCapture.get(cv::CAP_PROP_FPS));
    out << "Video Opened  Video Path : " << sPath << std::endl;
    return 0;
}

}  // namespace

double FramePeriodFor(double dFramesPerSecond) {
    if (!std::isfinite(dFramesPerSecond) || dFramesPerSecond <= 0.0 ||
        dFramesPerSecond > kHighestPlausibleFramesPerSecond)
        dFramesPerSecond = kFallbackFramesPerSecond;
    return 1.0 / dFramesPerSecond;
}

int OpenFrameSource(const ProgramOptions &options, bool bPaced, FrameSource *source, std::ostream &out,
                    std::ostream &err) {
    if (!options.sVideoPath.empty()) return OpenRecording(options.sVideoPath, bPaced, source, out, err);
    return OpenCamera(options.iCameraIndex, source, out, err);
}

bool ReadFrame(FrameSource *source, cv::Mat &tcImage) {
    if (!source->tcCapture.read(tcImage)) return false;
    const auto now = std::chrono::steady_clock::now();
    if (source->iFramesRead == 0) source->tpFirstFrame = now;
    if (source->bPaced) {
        // Frame n is due n periods after the first one, so the time spent on each pass does not add up
        // to a drift; a pass that overran is not waited for.
        const auto due = source->tpFirstFrame +
                         std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                             std::chrono::duration<double>(source->dFramePeriodSec * source->iFramesRead));
        if (due > now) std::this_thread::sleep_until(due);
    }
    ++source->iFramesRead;
    return true;
}
