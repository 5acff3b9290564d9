// hough.h - the detector's Hough stage, shared by its own files and by the tests that check it
// against a plain per-cell implementation: the distance range, the rounding, the angle tables,
// the vote counting, the peak search with neighbourhood suppression and the gathering of the
// pixels of the chosen cells.
//
// The Hough space has 360 whole-degree angles theta (the normal's direction) and iRhoMax whole-pixel
// distances rho = round(x cos t + y sin t), t = theta * pi / 180. A pixel votes at an angle only when
// 0 <= rho < iRhoMax. What counts is which pixel indices fall into which cell, in which order; the
// table here keeps only the counts and the pixels of a chosen cell are found again by re-evaluating
// the very same expression for its angle.
#ifndef POLYREG_DETECT_HOUGH_H
#define POLYREG_DETECT_HOUGH_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "detect/detect.h"

enum : int32_t { HOUGH_ANGLES = 360 };         // whole degrees 0..359
enum : int32_t { HOUGH_SUPPRESS_RHO = 20 };    // a peak hides cells nearer than this in rho ...
enum : int32_t { HOUGH_SUPPRESS_THETA = 10 };  // ... and nearer than this in (folded) theta

// One chosen cell of the Hough table.
struct HoughPeak {
    int32_t iVotes;  // pixels in the cell
    int32_t iTheta;  // 0..359
    int32_t iRho;    // 0..iRhoMax-1
};

// cos t and sin t of every whole angle, t = theta * pi / 180 (multiplied first, divided second).
// Computed once per call; every vote and every re-evaluation reads these same values.
struct HoughAngles {
    double cosTable[HOUGH_ANGLES];
    double sinTable[HOUGH_ANGLES];
};

// Nearest integer of v with halves away from zero (2.5 -> 3, -2.5 -> -3, 0.49999999999999994 -> 0),
// as a double; the same value as std::round.
double RoundHalfAway(double v);

// The number of distance bins, sqrt(w^2 + h^2) rounded; 0 for an empty image. A diagonal beyond the
// int32 range gives INT32_MAX (a table of that size cannot be allocated, and asking for it throws).
int32_t HoughRhoMax(int32_t iWidth, int32_t iHeight);

// Fills the angle tables.
void ComputeHoughAngles(HoughAngles *angles);

// The rounded distance of pixel (x, y) at one angle, exactly as a vote computes it, or -1 when it lies
// outside 0..iRhoMax-1.
int32_t HoughRhoOf(const HoughAngles &angles, int32_t iRhoMax, PixelPoint pixel, int32_t iTheta);

// Folded angular distance of two Hough angles: taken around the circle first (at most 180), then
// folded so that opposite normals are near (at most 90). 5 and 183 give 2; 5 and 355 give 10.
int32_t HoughThetaDistance(int32_t iThetaA, int32_t iThetaB);

// Whether cell (rho, theta) lies inside the suppression window of one of the peaks.
bool IsSuppressed(const std::vector<HoughPeak> &peaks, int32_t iRho, int32_t iTheta);

// The vote counts of every cell, angle-major: cell (rho, theta) is entry theta * iRhoMax + rho, so
// that the peak search, which visits theta outer and rho inner, reads the table front to back. A cell
// can hold at most one vote per pixel, so 16-bit counters suffice below 65536 pixels and halve the
// table; only one of the two arrays is used.
struct HoughCountTable {
    int32_t iRhoMax = 0;
    std::vector<uint16_t> narrow;
    std::vector<int32_t> wide;
};

// Counts the votes of every pixel at every angle into a freshly sized table.
void VoteHoughCounts(const HoughAngles &angles, int32_t iRhoMax, const std::vector<PixelPoint> &pixels,
                     HoughCountTable *table);

// The peak search over a counted table: up to iLineNum passes, each choosing the first cell in the
// order theta 0..359 outer, rho 0..iRhoMax-1 inner, that is not suppressed and holds strictly more
// votes than every earlier eligible cell. Stops early when a pass finds nothing.
std::vector<HoughPeak> SearchHoughPeaks(const HoughCountTable &table, int32_t iLineNum);

// The result of voting and peak search: the chosen cells strongest first (at most iLineNum, fewer
// when every remaining cell is suppressed) and, for each, the indices of its pixels in ascending
// order (the order of the pixel list).
struct HoughResult {
    std::vector<HoughPeak> peaks;
    std::vector<std::vector<int32_t>> cellPixels;
};

// Votes every pixel at every whole angle, chooses up to iLineNum cells one pass at a time (the most
// votes among cells not suppressed by an earlier choice; ties go to the smaller theta, then the smaller
// rho) and gathers their pixels. iLineNum <= 0 chooses nothing. Memory: one counter per cell.
void RunHoughStage(int32_t iWidth, int32_t iHeight, const std::vector<PixelPoint> &pixels, int32_t iLineNum,
                   HoughResult *result);

// The voting and the peak search alone (no gathering), for measuring them.
std::vector<HoughPeak> FindHoughPeaks(int32_t iWidth, int32_t iHeight, const std::vector<PixelPoint> &pixels,
                                      int32_t iLineNum);

// The indices of the pixels whose vote at peak's angle falls into its cell, ascending.
void GatherCellPixels(const HoughAngles &angles, int32_t iRhoMax, const std::vector<PixelPoint> &pixels,
                      const HoughPeak &peak, std::vector<int32_t> *indices);

#endif  // POLYREG_DETECT_HOUGH_H
