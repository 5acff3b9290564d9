// cell_pixels.cpp - finds again the pixels of one chosen Hough cell by re-evaluating each pixel's
// distance at the cell's angle, with the same tables and the same expression as its vote.
#include "detect/hough.h"

void GatherCellPixels(const HoughAngles &angles, int32_t iRhoMax, const std::vector<PixelPoint> &pixels,
                      const HoughPeak &peak, std::vector<int32_t> *indices) {
    indices->clear();
    indices->reserve(static_cast<size_t>(peak.iVotes));
    const int32_t count = static_cast<int32_t>(pixels.size());
    for (int32_t index = 0; index < count; ++index) {
        if (HoughRhoOf(angles, iRhoMax, pixels[index], peak.iTheta) == peak.iRho) indices->push_back(index);
    }
}
