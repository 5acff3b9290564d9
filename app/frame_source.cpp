// frame_source.cpp - opening the camera or a recording with the start-up console lines, and reading
// frames, each checked and converted to 8-bit BGR, paced to a recording's own rate where windows
// show them.
#include "app/frame_source.h"

#include <cmath>
#include <filesystem>
#include <thread>

#include <opencv2/imgproc.hpp>

namespace {

// DirectShow is the camera back-end of Windows; elsewhere OpenCV picks the platform's own.
#ifdef _WIN32
constexpr int kCameraBackend = cv::CAP_DSHOW;
#else
constexpr int kCameraBackend = cv::CAP_ANY;
#endif

// Rates above this are not a recording's real rate but a container's placeholder.
constexpr double kHighestPlausibleFramesPerSecond = 1000.0;

// The multiplication sign of a frame size, "640 × 480", in UTF-8.
constexpr const char *kTimes = " \u00d7 ";

// Where the number goes in an image-sequence pattern: the text before the '%', the field width and
// its padding, the text after the 'd'.
struct FramePattern {
    std::string sBefore, sAfter;
    int iWidth = 0;
    bool bZeros = false;
};

bool SplitFramePattern(const std::string &sPath, FramePattern *pattern) {
    const size_t percent = sPath.find('%');
    if (percent == std::string::npos || sPath.find('%', percent + 1) != std::string::npos) return false;
    size_t i = percent + 1;
    pattern->bZeros = i < sPath.size() && sPath[i] == '0';
    if (pattern->bZeros) ++i;
    const size_t digits = i;
    pattern->iWidth = 0;
    // A width beyond two digits is no frame number's; it also keeps the sum below from overflowing.
    while (i < sPath.size() && sPath[i] >= '0' && sPath[i] <= '9' && i - digits < 2)
        pattern->iWidth = pattern->iWidth * 10 + (sPath[i++] - '0');
    if (i >= sPath.size() || sPath[i] != 'd') return false;
    pattern->sBefore = sPath.substr(0, percent);
    pattern->sAfter = sPath.substr(i + 1);
    return true;
}

const char *DepthName(int depth) {
    switch (depth) {
        case CV_8S:
            return "8-bit signed";
        case CV_16U:
            return "16-bit";
        case CV_16S:
            return "16-bit signed";
        case CV_32S:
            return "32-bit signed";
        case CV_32F:
            return "32-bit floating-point";
        case CV_64F:
            return "64-bit floating-point";
        case CV_16F:
            return "16-bit floating-point";
        default:
            return "unknown";
    }
}

std::string SizeText(const cv::Size &size) {
    return std::to_string(size.width) + kTimes + std::to_string(size.height);
}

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
    // One named back-end each: trying them all in turn would hand the path to GStreamer's pipeline
    // parser too, which reads it as a pipeline description.
    const bool bSequence = IsFramePattern(sPath);
    try {
        source->tcCapture = cv::VideoCapture(sPath, bSequence ? cv::CAP_IMAGES : cv::CAP_FFMPEG);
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
    if (bSequence) {
        // The reader counts the files that follow one another from 0, or from 1 when there is no 0,
        // and announces a rate of its own that no sequence carries.
        source->sSequencePattern = sPath;
        source->iSequenceFiles = static_cast<long>(source->tcCapture.get(cv::CAP_PROP_FRAME_COUNT));
        std::error_code ignored;
        source->iSequenceFirst = std::filesystem::exists(FramePatternFile(sPath, 0), ignored) ? 0 : 1;
        source->dFramePeriodSec = FramePeriodFor(kFallbackFramesPerSecond);
    } else {
        source->dFramePeriodSec = FramePeriodFor(source->tcCapture.get(cv::CAP_PROP_FPS));
    }
    out << "Video Opened  Video Path : " << sPath << std::endl;
    return 0;
}

}  // namespace

bool IsFramePattern(const std::string &sPath) {
    FramePattern pattern;
    return SplitFramePattern(sPath, &pattern);
}

std::string FramePatternFile(const std::string &sPattern, long iNumber) {
    FramePattern pattern;
    if (!SplitFramePattern(sPattern, &pattern)) return sPattern;
    std::string number = std::to_string(iNumber);
    if (number.size() < static_cast<size_t>(pattern.iWidth))
        number.insert(0, static_cast<size_t>(pattern.iWidth) - number.size(), pattern.bZeros ? '0' : ' ');
    return pattern.sBefore + number + pattern.sAfter;
}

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

bool ConformFrame(FrameSource *source, cv::Mat &tcImage, std::string *problem) {
    if (tcImage.empty()) return true;
    const std::string frame = "frame " + std::to_string(source->iFramesRead);
    if (tcImage.depth() != CV_8U) {
        *problem = frame + ": " + DepthName(tcImage.depth()) + " depth is not supported (8-bit frames only)";
        return false;
    }
    const int channels = tcImage.channels();
    if (channels != 1 && channels != 3 && channels != 4) {
        *problem = frame + ": " + std::to_string(channels) +
                   " channels are not supported (grey, colour or colour with alpha only)";
        return false;
    }
    if (source->tcFrameSize.empty()) {
        source->tcFrameSize = tcImage.size();
    } else if (tcImage.size() != source->tcFrameSize) {
        *problem = frame + " is " + SizeText(tcImage.size()) + ", the " +
                   (source->bRecording ? "recording" : "camera") + " began at " +
                   SizeText(source->tcFrameSize);
        return false;
    }
    if (channels != 3) {
        cv::Mat colour;
        cv::cvtColor(tcImage, colour, channels == 1 ? cv::COLOR_GRAY2BGR : cv::COLOR_BGRA2BGR);
        tcImage = colour;
    }
    return true;
}

FrameRead ReadFrame(FrameSource *source, cv::Mat &tcImage, std::string *problem) {
    const bool bSequence = !source->sSequencePattern.empty();
    // Past its counted files the reader would only look for one more file and warn that it is missing.
    if (bSequence && source->iFramesRead >= source->iSequenceFiles) return FrameRead::kEnd;
    if (!source->tcCapture.read(tcImage)) {
        if (!bSequence) return FrameRead::kEnd;
        *problem = "frame " + std::to_string(source->iFramesRead + 1) + " cannot be read from " +
                   FramePatternFile(source->sSequencePattern, source->iSequenceFirst + source->iFramesRead) +
                   " (the sequence has " + std::to_string(source->iSequenceFiles) + " files)";
        return FrameRead::kReadError;
    }
    const auto now = std::chrono::steady_clock::now();
    if (source->iFramesRead == 0) source->tpFirstFrame = now;
    const long iIndex = source->iFramesRead++;
    if (!ConformFrame(source, tcImage, problem)) return FrameRead::kUnusable;
    if (source->bPaced) {
        // Frame n is due n periods after the first one, so the time spent on each pass does not add up
        // to a drift; a pass that overran is not waited for.
        const auto due =
            source->tpFirstFrame + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                       std::chrono::duration<double>(source->dFramePeriodSec * iIndex));
        if (due > now) std::this_thread::sleep_until(due);
    }
    return FrameRead::kFrame;
}
