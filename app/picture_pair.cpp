// picture_pair.cpp - both pictures read first, so that a file that cannot be read stops the run
// before any line of a measurement; then the base and the target registered through the same
// session as the keys use.
#include "app/picture_pair.h"

#include <opencv2/imgcodecs.hpp>

#include "app/frame_loop.h"
#include "app/frame_source.h"
#include "app/measuring_session.h"

namespace {

bool ReadPicture(const std::string &path, const char *role, cv::Mat *picture, std::ostream &err) {
    try {
        *picture = cv::imread(path, cv::IMREAD_COLOR);
    } catch (const cv::Exception &e) {
        err << e.what() << std::endl;
        picture->release();
    }
    if (!picture->empty()) return true;
    err << "polyreg: cannot read the " << role << " picture " << path << std::endl;
    return false;
}

}  // namespace

int RunPicturePair(const ProgramOptions &options, EventLog *log, std::ostream &out, std::ostream &err) {
    FrameImages base, target;
    if (!ReadPicture(options.sBasePicture, "base", &base.tcImage, err) ||
        !ReadPicture(options.sTargetPicture, "target", &target.tcImage, err))
        return kExitSourceNotOpen;
    if (options.iAverage > 1)
        err << "polyreg: --average " << options.iAverage
            << " is ignored with --base and --target: each picture is one frame" << std::endl;
    MeasuringSession session(options, log, out, err);
    PrepareEdgeImages(&base);
    if (session.RegisterPicture(&base, kKeyBase, 1) != Registration::kDone) return kExitOutlineNotFound;
    PrepareEdgeImages(&target);
    if (session.RegisterPicture(&target, kKeyTarget, 2) != Registration::kDone) return kExitOutlineNotFound;
    return 0;
}
