// detect_polygon.cpp - DetectPolygonLines: the Hough stage, one robust line per chosen cell, the sides
// in order around the polygon with their corners, published beginning at the longest side.
#include "detect/hough.h"
#include "detect/polygon_sides.h"

int32_t DetectPolygonLines(int32_t iWidth, int32_t iHeight, const std::vector<PixelPoint> &pixels,
                           int32_t iLineNum) {
    if (iLineNum < 0) return DETECT_FAILED;
    HoughResult hough;
    RunHoughStage(iWidth, iHeight, pixels, iLineNum, &hough);
    if (hough.peaks.size() < static_cast<size_t>(iLineNum)) return DETECT_FAILED;

    std::vector<LineListEntry> tvpLineListTmp(hough.peaks.size());
    for (size_t k = 0; k < hough.peaks.size(); ++k) {
        LineListEntry &side = tvpLineListTmp[k];
        side = LineListEntry{};
        side.iVotes = hough.peaks[k].iVotes;
        side.iTheta = hough.peaks[k].iTheta;
        side.iRho = hough.peaks[k].iRho;
        // A side without a valid line (a one-pixel cell, a failed fit) is never published.
        if (!FitPolygonSide(pixels, hough.cellPixels[k], &side)) return DETECT_FAILED;
    }
    hough = HoughResult{};

    if (!ArrangePolygonSides(&tvpLineListTmp)) return DETECT_FAILED;
    tvLineList.swap(tvpLineListTmp);
    return DETECT_OK;
}
