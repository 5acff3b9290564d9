// detect_test_helpers.h - what the detector's tests share: comparing published side lists exactly, and
// the edge pixels of a grey picture as the program's edge pipeline and pixel collection give them.
#ifndef POLYREG_TESTS_DETECT_TEST_HELPERS_H
#define POLYREG_TESTS_DETECT_TEST_HELPERS_H

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "app/edge_pipeline.h"
#include "detect/detect.h"

namespace detect_test {

// Field by field, every double to the bit (the record's padding bytes are not part of its value).
inline bool SameSides(const std::vector<LineListEntry> &a, const std::vector<LineListEntry> &b) {
    if (a.size() != b.size()) return false;
    for (size_t k = 0; k < a.size(); ++k) {
        const LineListEntry &x = a[k], &y = b[k];
        const double dx[] = {x.dAngle,   x.tpCenter.x, x.tpCenter.y, x.tpCoef.a, x.tpCoef.b,
                             x.tpCoef.c, x.tpStart.x,  x.tpStart.y,  x.tpEnd.x,  x.tpEnd.y};
        const double dy[] = {y.dAngle,   y.tpCenter.x, y.tpCenter.y, y.tpCoef.a, y.tpCoef.b,
                             y.tpCoef.c, y.tpStart.x,  y.tpStart.y,  y.tpEnd.x,  y.tpEnd.y};
        if (x.iVotes != y.iVotes || x.iTheta != y.iTheta || x.iRho != y.iRho ||
            std::memcmp(dx, dy, sizeof(dx)) != 0) {
            return false;
        }
    }
    return true;
}

// The set pixels of an 8-bit image, row by row, as the program collects them.
inline std::vector<PixelPoint> SetPixels(const cv::Mat &binary) {
    std::vector<PixelPoint> pixels;
    for (int y = 0; y < binary.rows; ++y) {
        const uint8_t *row = binary.ptr<uint8_t>(y);
        for (int x = 0; x < binary.cols; ++x) {
            if (row[x] != 0) pixels.push_back(PixelPoint{x, y});
        }
    }
    return pixels;
}

// The pixels the program hands to the detector for a grey picture: the picture as a colour frame
// through the program's own edge pipeline (grey, Canny, Otsu), then collected row by row.
inline std::vector<PixelPoint> ProgramEdgePixels(const cv::Mat &grey) {
    cv::Mat colour, programGrey, canny, binary;
    cv::cvtColor(grey, colour, cv::COLOR_GRAY2BGR);
    ComputeEdgeImages(colour, programGrey, canny, binary);
    // Equal channels convert back to the same grey level, so the edges are the given picture's.
    EXPECT_EQ(cv::norm(programGrey, grey, cv::NORM_INF), 0.0);
    return SetPixels(binary);
}

}  // namespace detect_test

#endif  // POLYREG_TESTS_DETECT_TEST_HELPERS_H
