// outline_band.h - the pixels near an outline: every pixel whose centre lies within a given distance
// of one of a quadrilateral's four sides, gathered row by row, with its grey level.
#ifndef POLYREG_OUTLINE_OUTLINE_BAND_H
#define POLYREG_OUTLINE_OUTLINE_BAND_H

#include <array>
#include <vector>

#include <opencv2/core.hpp>

#include "fitlib/fitlib.h"

// One pixel of a band: its centre and its grey level.
struct BandPixel {
    float x, y, level;
};

// One row's run of band pixels: columns first .. last of row y.
struct BandRun {
    int y, first, last;
};

// Replaces *runs by the runs of levels' pixels that GatherOutlineBand reads, in its order: for a
// caller that looks at only some of them, or at their places before their levels.
void GatherOutlineRuns(const cv::Mat &levels, const std::array<PointXY, 4> &corners, double reach,
                       std::vector<BandRun> *runs);

// Replaces *pixels by the pixels of the runs, with their levels (CV_32FC1).
void ReadBandRuns(const cv::Mat &levels, const std::vector<BandRun> &runs, std::vector<BandPixel> *pixels);

// Replaces *pixels by the pixels of levels (CV_32FC1) whose centres lie within reach pixels of the
// outline of the quadrilateral (the union of its four sides' stadiums: the segment swept by a disc),
// inside and outside alike, row by row from the top and each row from the left, each pixel once.
void GatherOutlineBand(const cv::Mat &levels, const std::array<PointXY, 4> &corners, double reach,
                       std::vector<BandPixel> *pixels);

#endif  // POLYREG_OUTLINE_OUTLINE_BAND_H
