// side_fit.cpp - the centre and the robust line of one side, from the pixels of its Hough cell.
#include "detect/polygon_sides.h"

namespace {
const unsigned int kSideFitMethod = 1;  // Tukey-biweight reweighting: stray pixels in the cell lose weight
const double kSideFitTuning = 2.7;      // cut-off about four times the median absolute residual
}  // namespace

bool FitPolygonSide(const std::vector<PixelPoint> &pixels, const std::vector<int32_t> &cellPixels,
                    LineListEntry *side) {
    const size_t count = cellPixels.size();
    std::vector<double> points(2 * count);
    double sumX = 0.0, sumY = 0.0;
    for (size_t k = 0; k < count; ++k) {
        const PixelPoint &pixel = pixels[static_cast<size_t>(cellPixels[k])];
        points[2 * k] = static_cast<double>(pixel.x);
        points[2 * k + 1] = static_cast<double>(pixel.y);
        sumX += points[2 * k];
        sumY += points[2 * k + 1];
    }
    side->tpCenter.x = sumX / static_cast<double>(count);
    side->tpCenter.y = sumY / static_cast<double>(count);
    LineCoef tpLine{0.0, 0.0, 0.0};
    const int status =
        FitLine2D(static_cast<int>(count), points.data(), kSideFitMethod, kSideFitTuning, &tpLine);
    if (status != FITLIB_OK) return false;
    side->tpCoef = tpLine;
    return true;
}
