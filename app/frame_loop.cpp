// frame_loop.cpp - the per-frame pass and the frame loop.
#include "app/frame_loop.h"

#include <opencv2/highgui.hpp>

#include "app/edge_pipeline.h"
#include "app/registration_commands.h"
#include "app/overlay.h"
#include "app/registration_commands.h"
#include "detect/detect.h"

namespace {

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

}  // namespace

void PrepareEdgeImages(FrameImages *images) {
    if (images->tcImage.empty()) return;
    ComputeEdgeImages(images->tcImage, images->tcGrayImage, images->tcCannyImage, images->tcBinaryImage);
}

PassEnd DispatchFrameKey(FrameImages *images, int iKey, std::ostream &out, bool bFine) {
    if (images->tcImage.empty()) return EmptyFramePass(iKey, out);
    if (iKey == kKeyQuit) return Quit(out);
    if (bFine) {
        if (iKey == kKeyBase && RegisterBaseFine(images->tcGrayImage, out) != DETECT_OK)
            return PassEnd::kSkip;
        if (iKey == kKeyTarget && RegisterTargetFine(images->tcGrayImage, out) != DETECT_OK)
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

int RunFrameLoop(FrameSource *source, const ProgramOptions &options, std::ostream &out) {
    FrameImages images;
    size_t nextScripted = 0;  // the script is sorted by frame
    while (ReadFrame(source, images.tcImage)) {
        PrepareEdgeImages(&images);
        int iKey = options.bHeadless ? kNoKey : cv::waitKey(kKeyPollMs);
        const long iFrame = source->iFramesRead;
        while (nextScripted < options.tvKeyList.size() && options.tvKeyList[nextScripted].iFrame < iFrame)
            ++nextScripted;
        if (nextScripted < options.tvKeyList.size() && options.tvKeyList[nextScripted].iFrame == iFrame)
            iKey = options.tvKeyList[nextScripted].iKey;

        const PassEnd end = DispatchFrameKey(&images, iKey, out, options.bFine);
        if (end == PassEnd::kQuit) {
            if (!options.bHeadless) {
                cv::destroyWindow(kCameraWindow);
                cv::destroyWindow(kCannyWindow);
            }
            source->tcCapture.release();
            break;
        }
        if (end == PassEnd::kShow && !options.bHeadless) ShowWindows(images.tcImage, images.tcCannyImage);
    }
    return 0;
}
