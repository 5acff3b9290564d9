// literal_hough.h - the Hough table in its plain form, the reference that the detector's count-only
// table is compared with bit for bit and timed against: iRhoMax x 360 separate lists of pixel
// indices, distance-major, every pixel appended to every cell it votes for, and a peak search that
// visits every cell in every pass.
#ifndef POLYREG_TESTS_SUPPORT_LITERAL_HOUGH_H
#define POLYREG_TESTS_SUPPORT_LITERAL_HOUGH_H

#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "detect/detect.h"

namespace literal_hough {

// A chosen cell: its vote count, angle in degrees and distance in pixels.
struct Cell {
    int32_t iVotes, iTheta, iRho;
};

struct Table {
    int32_t iRhoMax = 0;
    std::vector<std::vector<int32_t>> tvVoteTable;  // cell (rho, theta) at rho * 360 + theta
    std::vector<Cell> peaks;                        // in the order they were chosen

    // The pixel indices that voted for a cell, in the order of the pixel list.
    const std::vector<int32_t> &Voters(const Cell &cell) const {
        return tvVoteTable[static_cast<size_t>(cell.iRho) * 360 + static_cast<size_t>(cell.iTheta)];
    }
};

// The peaks' suppression window: a later peak must differ from every earlier one by at least this
// much in distance or in the direction of its line (angles folded to 0..90 degrees).
constexpr int kSuppressRho = 20;
constexpr int kSuppressThetaDeg = 10;

// Votes every pixel into every cell whose rounded distance lies in 0..iRhoMax-1 (iRhoMax the
// rounded diagonal of an iWidth x iHeight frame), then chooses up to iLineNum peaks: in each pass
// the cell with the most votes outside the earlier peaks' windows, the first in angle-major order on
// a tie; a pass that finds no voted cell ends the search.
inline Table Run(int32_t iWidth, int32_t iHeight, const std::vector<PixelPoint> &pixels, int32_t iLineNum) {
    constexpr double kPi = 3.141592653589793;
    Table h;
    const double w = static_cast<double>(iWidth), hh = static_cast<double>(iHeight);
    h.iRhoMax = static_cast<int32_t>(std::round(std::sqrt(w * w + hh * hh)));
    h.tvVoteTable.assign(static_cast<size_t>(h.iRhoMax) * 360, {});
    for (int32_t iEdge = 0; iEdge < static_cast<int32_t>(pixels.size()); ++iEdge) {
        const double x = pixels[static_cast<size_t>(iEdge)].x, y = pixels[static_cast<size_t>(iEdge)].y;
        for (int32_t theta = 0; theta < 360; ++theta) {
            const double t = theta * kPi / 180.0;
            const double rho = std::round(x * std::cos(t) + y * std::sin(t));
            if (rho >= 0 && rho < h.iRhoMax) {
                h.tvVoteTable[static_cast<size_t>(rho) * 360 + static_cast<size_t>(theta)].push_back(iEdge);
            }
        }
    }
    for (int32_t pass = 0; pass < iLineNum; ++pass) {
        Cell best{INT32_MIN, 0, 0};
        bool found = false;
        for (int32_t theta = 0; theta < 360; ++theta) {
            for (int32_t rho = 0; rho < h.iRhoMax; ++rho) {
                const std::vector<int32_t> &cell = h.Voters(Cell{0, theta, rho});
                if (cell.empty()) continue;
                bool suppressed = false;
                for (const Cell &peak : h.peaks) {
                    int dTheta = std::abs(theta - peak.iTheta);
                    if (dTheta > 180) dTheta = 360 - dTheta;
                    if (dTheta > 90) dTheta = 180 - dTheta;
                    if (std::abs(rho - peak.iRho) < kSuppressRho && dTheta < kSuppressThetaDeg) {
                        suppressed = true;
                        break;
                    }
                }
                if (!suppressed && static_cast<int32_t>(cell.size()) > best.iVotes) {
                    best = Cell{static_cast<int32_t>(cell.size()), theta, rho};
                    found = true;
                }
            }
        }
        if (!found) break;
        h.peaks.push_back(best);
    }
    return h;
}

}  // namespace literal_hough

#endif  // POLYREG_TESTS_SUPPORT_LITERAL_HOUGH_H
