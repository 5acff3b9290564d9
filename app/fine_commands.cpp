// fine_commands.cpp - m and t in the mode for real scenes: the outline located by DetectFineOutline,
// published as the detector publishes its sides, with each side's evidence on the console; the
// target paired with the base by the smallest rotation that the object's symmetry allows.
#include "app/fine_commands.h"

#include <algorithm>

#include "app/registration_commands.h"
#include "detect/detect.h"
#include "register/register.h"

namespace {

// Locates and publishes the outline; DETECT_OK with tvLineList and *evidence set, or DETECT_FAILED
// with neither touched.
int32_t LocateObject(const cv::Mat &tcGrayImage, std::vector<FineSideEvidence> *evidence) {
    FineOutline outline;
    if (DetectFineOutline(tcGrayImage, &outline) != DETECT_OK) return DETECT_FAILED;
    tvLineList = outline.tvSides;
    *evidence = outline.tvEvidence;
    return DETECT_OK;
}

}  // namespace

void WriteSideEvidence(const std::vector<FineSideEvidence> &evidence, std::ostream &out) {
    for (size_t i = 0; i < evidence.size(); ++i) {
        out << "Side " << i << " : Edge Points " << evidence[i].iPoints << ", Inliers "
            << 100.0 * evidence[i].dInlierFraction << " %, RMS " << evidence[i].dRmsPx << " px" << std::endl;
    }
}

int32_t RegisterBaseFine(const cv::Mat &tcGrayImage, std::ostream &out) {
    std::vector<FineSideEvidence> evidence;
    if (LocateObject(tcGrayImage, &evidence) != DETECT_OK) {
        out << "Cannot Regist Master" << std::endl;
        return DETECT_FAILED;
    }
    tvBaseList = tvLineList;
    out << "Registered Base Position" << std::endl;
    WriteSideEvidence(evidence, out);
    return DETECT_OK;
}

int32_t RegisterTargetFine(const cv::Mat &tcGrayImage, std::ostream &out) {
    std::vector<FineSideEvidence> evidence;
    if (LocateObject(tcGrayImage, &evidence) != DETECT_OK) {
        out << "Cannot Regist Target" << std::endl;
        return DETECT_FAILED;
    }
    tvTargetList = tvLineList;
    out << "Registered Target Position" << std::endl;
    WriteSideEvidence(evidence, out);
    if (tvTargetList.empty() || tvBaseList.empty()) return DETECT_OK;

    // The target list then begins at the corner paired with the first base corner, so its marker
    // and the report agree; a card turned by 3 degrees is never reported as turned by 183.
    const int shift = ChooseSymmetricPairing(tvBaseList, tvTargetList);
    std::rotate(tvTargetList.begin(), tvTargetList.begin() + shift, tvTargetList.end());
    if (MatchBaseToTarget(out) != REGISTER_OK) return DETECT_OK;
    std::vector<PointXY> target;
    for (const LineListEntry &side : tvTargetList) target.push_back(side.tpStart);
    const int32_t count = static_cast<int32_t>(std::min(target.size(), tvMatchPointList.size()));
    out << "Similarity Residual(px) : " << SimilarityResidual(count, tvMatchPointList.data(), target.data())
        << std::endl;
    return DETECT_OK;
}
