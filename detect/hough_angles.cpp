// hough_angles.cpp - the arithmetic every vote shares: the rounding, the distance range, the angle
// tables and the rounded distance of one pixel at one angle.
#include <cmath>
#include <limits>

#include "detect/hough.h"

namespace {
const double kPi = 3.141592653589793;
}

double RoundHalfAway(double v) {
    return std::round(v);
}

int32_t HoughRhoMax(int32_t iWidth, int32_t iHeight) {
    const double w = static_cast<double>(iWidth);
    const double h = static_cast<double>(iHeight);
    const double diagonal = RoundHalfAway(std::sqrt(w * w + h * h));
    // Beyond the int32 range the conversion would be undefined; the largest count stands in, and the
    // table it asks for cannot be allocated.
    if (diagonal > static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(diagonal);
}

void ComputeHoughAngles(HoughAngles *angles) {
    for (int32_t theta = 0; theta < HOUGH_ANGLES; ++theta) {
        const double t = static_cast<double>(theta) * kPi / 180.0;
        angles->cosTable[theta] = std::cos(t);
        angles->sinTable[theta] = std::sin(t);
    }
}

int32_t HoughRhoOf(const HoughAngles &angles, int32_t iRhoMax, PixelPoint pixel, int32_t iTheta) {
    const double x = static_cast<double>(pixel.x);
    const double y = static_cast<double>(pixel.y);
    const double rho = RoundHalfAway(x * angles.cosTable[iTheta] + y * angles.sinTable[iTheta]);
    if (rho >= 0.0 && rho < static_cast<double>(iRhoMax)) return static_cast<int32_t>(rho);
    return -1;
}

int32_t HoughThetaDistance(int32_t iThetaA, int32_t iThetaB) {
    int32_t d = iThetaA > iThetaB ? iThetaA - iThetaB : iThetaB - iThetaA;
    // Around the circle first, so that 359 and 0 are one degree apart ...
    if (d > 180) d = 360 - d;
    // ... then opposite normals describe the same line direction.
    if (d > 90) d = 180 - d;
    return d;
}

bool IsSuppressed(const std::vector<HoughPeak> &peaks, int32_t iRho, int32_t iTheta) {
    for (const HoughPeak &peak : peaks) {
        const int32_t dRho = iRho > peak.iRho ? iRho - peak.iRho : peak.iRho - iRho;
        if (dRho < HOUGH_SUPPRESS_RHO && HoughThetaDistance(iTheta, peak.iTheta) < HOUGH_SUPPRESS_THETA) {
            return true;
        }
    }
    return false;
}
