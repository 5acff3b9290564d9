// registration_commands.cpp - pixel collection, the default mode's locator, the registration step
// that both locators' results go through, and the match with its report. A polygon that cannot be
// the object in view (IsPlausiblePolygon, IsEdgeSupported, SidesEndAtCorners) counts as a failed
// detection, so no wrong report is ever printed for it.
#include "app/registration_commands.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iomanip>

#include "detect/detect.h"
#include "fitlib/fitlib.h"
#include "outline/outline.h"
#include "register/register.h"

namespace {

constexpr double kPi = 3.141592653589793;
// The uncertainty line's figures carry two significant digits: the uncertainty of an uncertainty
// estimate from one frame pair is a few per cent.
constexpr int kUncertaintyDigits = 2;

// The registered base as its locator handed it back, its corners' covariance with it; kept so that
// the target's report can state its uncertainty, and only for the base list it was stored as.
LocatedPolygon gBase;

bool SameSides(const std::vector<LineListEntry> &a, const std::vector<LineListEntry> &b) {
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(LineListEntry)) == 0);
}

// Writes "Uncertainty (1 sigma) : X ... px, Y ... px, Angle ... deg, Scale ... %" for the base and the
// target paired with it (its covariance turned with its corners); nothing when either covariance is
// unknown or the propagation fails.
void WriteMatchUncertainty(const LocatedPolygon &paired, std::ostream &out) {
    if (!SameSides(gBase.tvSides, tvBaseList)) return;
    ReportSigmas sigmas;
    if (!PropagateReportCovariance(gBase, paired, 0.0, 0.0, &sigmas)) return;
    std::vector<PointXY> base, target;
    for (const LineListEntry &side : gBase.tvSides) base.push_back(side.tpStart);
    for (const LineListEntry &side : paired.tvSides) target.push_back(side.tpStart);
    MatchParam param = {0.0, 0.0, 0.0, 1.0};
    if (CalcMatchParam(static_cast<int32_t>(base.size()), target.data(), base.data(), &base[0], &param) !=
        REGISTER_OK)
        return;
    const std::streamsize precision = out.precision(kUncertaintyDigits);
    out << "Uncertainty (1 sigma) : X " << sigmas.dX << " px, Y " << sigmas.dY << " px, Angle "
        << ReportDegrees(sigmas.dAngle) << " deg, Scale " << 100.0 * sigmas.dScale / param.dScale << " %"
        << std::endl;
    out.precision(precision);
}

}  // namespace

double ReportDegrees(double dRadians) {
    return dRadians * 180.0 / kPi;
}

void CollectEdgePixels(const cv::Mat &tcBinaryImage) {
    tvPixelList.clear();
    for (int j = 0; j < tcBinaryImage.rows; ++j) {
        const unsigned char *row = tcBinaryImage.ptr<unsigned char>(j);
        for (int k = 0; k < tcBinaryImage.cols; ++k) {
            if (row[k] != 0) {
                const PixelPoint taPixel = {k, j};
                tvPixelList.push_back(taPixel);
            }
        }
    }
}

int32_t LocateByHough(const cv::Mat &tcBinaryImage, LocatedPolygon *found) {
    CollectEdgePixels(tcBinaryImage);
    const int32_t iWidth = tcBinaryImage.cols;
    const int32_t iHeight = tcBinaryImage.rows;
    const int32_t status = DetectPolygonLines(iWidth, iHeight, tvPixelList, kPolygonSides);
    if (status != DETECT_OK) return status;
    if (!IsPlausiblePolygon(iWidth, iHeight, tvLineList)) return DETECT_FAILED;
    // Four strong lines that are not the object's sides can cross in a plausible outline too.
    if (!IsEdgeSupported(tcBinaryImage.data, iWidth, iHeight, static_cast<int32_t>(tcBinaryImage.step[0]),
                         tvLineList))
        return DETECT_FAILED;
    // A line inside the object, crossing its sides short of their ends, makes supported sides too.
    if (!SidesEndAtCorners(tcBinaryImage.data, iWidth, iHeight, static_cast<int32_t>(tcBinaryImage.step[0]),
                           tvLineList))
        return DETECT_FAILED;
    found->tvSides = tvLineList;
    found->tvEvidence.clear();
    found->tvCornerCovariance.clear();
    return DETECT_OK;
}

void WriteSideEvidence(const std::vector<SideEvidence> &evidence, std::ostream &out) {
    for (size_t i = 0; i < evidence.size(); ++i) {
        const SideEvidence &e = evidence[i];
        out << "Side " << i << " : Edge Points " << e.iPoints << ", Inliers " << 100.0 * e.dInlierFraction
            << " %, RMS " << e.dRmsPx << " px";
        // Only where a second parallel edge was seen, so that every other line reads as it always has.
        if (e.iSecondEdge == SIDE_FACE_INSIDE || e.iSecondEdge == SIDE_OUTER_OF_BAND) {
            const std::ios_base::fmtflags flags = out.flags();
            const std::streamsize precision = out.precision();
            out << ", second edge " << std::fixed << std::setprecision(1) << e.dSecondEdgePx << " px "
                << (e.iSecondEdge == SIDE_FACE_INSIDE ? "outside, face taken" : "inside, outer edge taken");
            out.flags(flags);
            out.precision(precision);
        }
        out << std::endl;
    }
}

int32_t StoreBase(int32_t status, const LocatedPolygon &found, std::ostream &out) {
    if (status != DETECT_OK) {
        out << "Cannot Regist Master" << std::endl;
        return status;
    }
    tvBaseList = found.tvSides;
    gBase = found;
    out << "Registered Base Position" << std::endl;
    WriteSideEvidence(found.tvEvidence, out);
    return status;
}

int32_t StoreTarget(int32_t status, const LocatedPolygon &found, bool bMeasuring, std::ostream &out) {
    if (status != DETECT_OK) {
        out << "Cannot Regist Target" << std::endl;
        return status;
    }
    tvTargetList = found.tvSides;
    out << "Registered Target Position" << std::endl;
    WriteSideEvidence(found.tvEvidence, out);
    if (tvTargetList.empty() || tvBaseList.empty()) return status;
    if (!bMeasuring) {
        MatchBaseToTarget(out);
        return status;
    }

    // The target list then begins at the corner paired with the first base corner, so its marker
    // and the report agree; a card turned by 3 degrees is never reported as turned by 183.
    const int shift = ChooseSymmetricPairing(tvBaseList, tvTargetList);
    std::rotate(tvTargetList.begin(), tvTargetList.begin() + shift, tvTargetList.end());
    // The covariance follows the corners it belongs to.
    const LocatedPolygon paired = TurnedPolygon(found, shift);
    if (MatchBaseToTarget(out) != REGISTER_OK) return status;
    std::vector<PointXY> target;
    for (const LineListEntry &side : tvTargetList) target.push_back(side.tpStart);
    const int32_t count = static_cast<int32_t>(std::min(target.size(), tvMatchPointList.size()));
    out << "Similarity Residual(px) : " << SimilarityResidual(count, tvMatchPointList.data(), target.data())
        << std::endl;
    WriteMatchUncertainty(paired, out);
    return status;
}

int32_t RegisterBase(const cv::Mat &tcBinaryImage, std::ostream &out) {
    LocatedPolygon found;
    const int32_t status = LocateByHough(tcBinaryImage, &found);
    return StoreBase(status, found, out);
}

int32_t RegisterTarget(const cv::Mat &tcBinaryImage, std::ostream &out) {
    LocatedPolygon found;
    const int32_t status = LocateByHough(tcBinaryImage, &found);
    return StoreTarget(status, found, false, out);
}

int32_t RegisterBaseFine(const cv::Mat &tcGrayImage, const cv::Mat &tcColourImage, std::ostream &out) {
    LocatedPolygon found;
    const int32_t status = LocateFineOutline(tcGrayImage, tcColourImage, &found);
    return StoreBase(status, found, out);
}

int32_t RegisterTargetFine(const cv::Mat &tcGrayImage, const cv::Mat &tcColourImage, std::ostream &out) {
    LocatedPolygon found;
    const int32_t status = LocateFineOutline(tcGrayImage, tcColourImage, &found);
    return StoreTarget(status, found, true, out);
}

int32_t MatchBaseToTarget(std::ostream &out) {
    // Both lists come from accepted detections and hold four corners each; anything else would make
    // the estimate read past the shorter array.
    if (tvBaseList.empty() || tvBaseList.size() != tvTargetList.size()) {
        out << "Cannot Matching" << std::endl;
        return REGISTER_BAD_ARGUMENT;
    }
    const int32_t n = static_cast<int32_t>(tvBaseList.size());
    PointXY *targetCorners = static_cast<PointXY *>(std::malloc(tvTargetList.size() * sizeof(PointXY)));
    PointXY *baseCorners = static_cast<PointXY *>(std::malloc(tvBaseList.size() * sizeof(PointXY)));
    if (targetCorners == nullptr || baseCorners == nullptr) {
        out << "Cannot Matching" << std::endl;
        std::free(baseCorners);
        std::free(targetCorners);
        return FITLIB_NO_MEMORY;
    }
    for (size_t i = 0; i < tvBaseList.size(); ++i) baseCorners[i] = tvBaseList[i].tpStart;
    for (size_t i = 0; i < tvTargetList.size(); ++i) targetCorners[i] = tvTargetList[i].tpStart;
    // A copy: the base array is overwritten by the carried corners below.
    const PointXY tpBase = baseCorners[0];
    MatchParam tpParam = {0.0, 0.0, 0.0, 0.0};

    int32_t status = CalcMatchParam(n, targetCorners, baseCorners, &tpBase, &tpParam);
    if (status != REGISTER_OK) {
        out << "Cannot Matching" << std::endl;
    } else {
        out << "Calculated Matching Data tpParam" << std::endl;
        out << "Base X Coordinate : " << tpParam.dX << std::endl;
        out << "Base Y Coordinate. : " << tpParam.dY << std::endl;
        out << "Rotation Angle(deg) : " << ReportDegrees(tpParam.dAngle) << std::endl;
        out << "Scale : " << tpParam.dScale << std::endl;
        status = ApplyMatchParam(n, baseCorners, &tpBase, &tpParam, baseCorners);
        if (status == REGISTER_OK) {
            tvMatchPointList.clear();
            for (size_t i = 0; i < tvBaseList.size(); ++i) {
                const PointXY taPeak = baseCorners[i];
                tvMatchPointList.push_back(taPeak);
            }
        }
    }
    std::free(baseCorners);
    std::free(targetCorners);
    return status;
}
