// hough_stage.cpp - the first half of the detector: vote, choose the cells, gather their pixels.
#include "detect/hough.h"

// Takes the same voting and search steps as RunHoughStage, without gathering pixels, so equal
// input gives equal peaks.
std::vector<HoughPeak> FindHoughPeaks(int32_t iWidth, int32_t iHeight, const std::vector<PixelPoint> &pixels,
                                      int32_t iLineNum) {
    if (iLineNum <= 0) return {};
    HoughAngles angles;
    ComputeHoughAngles(&angles);
    HoughCountTable table;
    VoteHoughCounts(angles, HoughRhoMax(iWidth, iHeight), pixels, &table);
    return SearchHoughPeaks(table, iLineNum);
}

void RunHoughStage(int32_t iWidth, int32_t iHeight, const std::vector<PixelPoint> &pixels, int32_t iLineNum,
                   HoughResult *result) {
    // Cleared before the count is checked, so a reused result comes back empty when iLineNum is 0
    // or negative.
    result->peaks.clear();
    result->cellPixels.clear();
    if (iLineNum <= 0) return;
    HoughAngles angles;
    ComputeHoughAngles(&angles);
    // One range serves both voting and gathering; a 640 x 480 picture gives 800, so rho runs from
    // 0 to 799.
    const int32_t iRhoMax = HoughRhoMax(iWidth, iHeight);
    {
        HoughCountTable table;
        VoteHoughCounts(angles, iRhoMax, pixels, &table);
        result->peaks = SearchHoughPeaks(table, iLineNum);
    }  // the counts are released before the gathering
    // The search may return fewer than iLineNum peaks, so the lists follow its count:
    // cellPixels[k] belongs to peaks[k].
    result->cellPixels.resize(result->peaks.size());
    for (size_t k = 0; k < result->peaks.size(); ++k) {
        GatherCellPixels(angles, iRhoMax, pixels, result->peaks[k], &result->cellPixels[k]);
    }
}
