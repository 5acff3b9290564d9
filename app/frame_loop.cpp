// frame_loop.cpp - the per-frame pass, and the frame loop with how it ends: q, the end of the
// stream, keys of the script never reached, a frame that cannot be used or an error raised on one.
#include "app/frame_loop.h"

#include <algorithm>
#include <cctype>
#include <exception>

#include <opencv2/highgui.hpp>

#include "app/edge_pipeline.h"
#include "app/measuring_session.h"
#include "app/overlay.h"
#include "app/registration_commands.h"
#include "detect/detect.h"

namespace {

// The list of keys that a recording ended before names this many and counts the rest.
constexpr size_t kMostKeysListed = 10;

PassEnd Quit(std::ostream &out) {
    out << "Program End" << std::endl;
    tvPixelList.clear();
    return PassEnd::kQuit;
}

// An empty frame has no edge pixel, so a measuring key on it is a failed detection; the images of
// the previous frame must not stand in for it.
PassEnd EmptyFramePass(int iKey, std::ostream &out) {
    if (iKey == kKeyQuit) return Quit(out);
    if (iKey == kKeyBase) out << "Cannot Regist Master" << std::endl;
    if (iKey == kKeyTarget) out << "Cannot Regist Target" << std::endl;
    return PassEnd::kSkip;
}

// The keys of the script after frame iFramesRead as the script writes them ("25:t,30:q"), at most
// kMostKeysListed of them and a count of the rest; empty when there are none.
std::string UnreachedKeysText(const std::vector<ScriptedKey> &keys, long iFramesRead) {
    size_t first = 0;
    while (first < keys.size() && keys[first].iFrame <= iFramesRead) ++first;
    if (first == keys.size()) return "";
    std::string text;
    const size_t listed = std::min(keys.size() - first, kMostKeysListed);
    for (size_t i = first; i < first + listed; ++i) {
        if (i > first) text += ',';
        text += std::to_string(keys[i].iFrame) + ':' + static_cast<char>(keys[i].iKey);
    }
    if (keys.size() - first > listed)
        text += " and " + std::to_string(keys.size() - first - listed) + " more";
    return text;
}

}  // namespace

void PrepareEdgeImages(FrameImages *images) {
    if (images->tcImage.empty()) return;
    ComputeEdgeImages(images->tcImage, images->tcGrayImage, images->tcCannyImage, images->tcBinaryImage);
}

PassEnd DispatchFrameKey(FrameImages *images, int iKey, std::ostream &out, bool bFine) {
    if (images->tcImage.empty()) return EmptyFramePass(iKey, out);
    if (iKey == kKeyQuit) return Quit(out);
    if (bFine) {
        if (iKey == kKeyBase && RegisterBaseFine(images->tcGrayImage, images->tcImage, out) != DETECT_OK)
            return PassEnd::kSkip;
        if (iKey == kKeyTarget && RegisterTargetFine(images->tcGrayImage, images->tcImage, out) != DETECT_OK)
            return PassEnd::kSkip;
        DrawOverlays(images->tcImage);
        return PassEnd::kShow;
    }
    if (iKey == kKeyBase && RegisterBase(images->tcBinaryImage, out) != DETECT_OK) return PassEnd::kSkip;
    if (iKey == kKeyTarget && RegisterTarget(images->tcBinaryImage, out) != DETECT_OK) return PassEnd::kSkip;
    DrawOverlays(images->tcImage);
    return PassEnd::kShow;
}

PassEnd RunFramePass(FrameImages *images, int iKey, std::ostream &out, bool bFine) {
    PrepareEdgeImages(images);
    return DispatchFrameKey(images, iKey, out, bFine);
}

int GuardFrame(long iFrame, std::ostream &err, const std::function<int()> &step) {
    std::string text;
    try {
        return step();
    } catch (const std::exception &e) {
        text = e.what();
    } catch (...) {
        text = "an error of unknown kind";
    }
    // OpenCV's texts end in a line break of their own.
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
    err << "polyreg: frame " << iFrame << ": " << text << std::endl;
    return kExitUnusableFrame;
}

int RunFrameLoop(FrameSource *source, const ProgramOptions &options, std::ostream &out, std::ostream &err,
                 EventLog *log) {
    FrameImages images;
    MeasuringSession session(options, log, out, err);
    size_t nextScripted = 0;  // the script is sorted by frame
    FrameRead read = FrameRead::kFrame;
    std::string problem;
    // One frame: read, pass, show. kKeepReading goes on to the next frame, anything else is the exit
    // code of the loop.
    constexpr int kKeepReading = -1;
    const auto step = [&]() {
        read = ReadFrame(source, images.tcImage, &problem);
        if (read == FrameRead::kUnusable) {
            err << "polyreg: " << problem << std::endl;
            return kExitUnusableFrame;
        }
        if (read != FrameRead::kFrame) return 0;
        PrepareEdgeImages(&images);
        int iKey = options.bHeadless ? kNoKey : cv::waitKey(kKeyPollMs);
        const long iFrame = source->iFramesRead;
        while (nextScripted < options.tvKeyList.size() && options.tvKeyList[nextScripted].iFrame < iFrame)
            ++nextScripted;
        if (nextScripted < options.tvKeyList.size() && options.tvKeyList[nextScripted].iFrame == iFrame)
            iKey = options.tvKeyList[nextScripted].iKey;

        const PassEnd end = session.Pass(&images, iKey, iFrame);
        if (end == PassEnd::kQuit) {
            if (!options.bHeadless) {
                cv::destroyWindow(kCameraWindow);
                cv::destroyWindow(kCannyWindow);
            }
            source->tcCapture.release();
            return 0;
        }
        if (end == PassEnd::kShow && !options.bHeadless) ShowWindows(images.tcImage, images.tcCannyImage);
        return kKeepReading;
    };
    int status = kKeepReading;
    while (status == kKeepReading) status = GuardFrame(source->iFramesRead + 1, err, step);
    if (status != 0 || read == FrameRead::kFrame) return status;

    // The stream ended, cleanly or on a file it could not read.
    session.EndOfStream(source->iFramesRead);
    int exitCode = 0;
    if (read == FrameRead::kReadError) {
        err << "polyreg: " << problem << std::endl;
        exitCode = kExitReadError;
    }
    const std::string unreached = UnreachedKeysText(options.tvKeyList, source->iFramesRead);
    if (!unreached.empty()) {
        err << "polyreg: " << (source->bRecording ? "recording ended" : "camera stopped");
        if (source->iFramesRead == 0)
            err << " before its first frame";
        else
            err << " at frame " << source->iFramesRead;
        err << "; keys not reached: " << unreached << std::endl;
        if (exitCode == 0) exitCode = kExitKeysNotReached;
    }
    return exitCode;
}
