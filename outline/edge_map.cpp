// edge_map.cpp - Canny's edge map of an 8-bit grey image in one pass down the image: each row's
// Sobel gradient from the three rows round it, its L1 norm, the thinning of the row above (whose
// neighbours across the edge are then known), and at the end the weak edges joined to the strong.
#include "outline/edge_map.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The gradient's direction falls in one of four sectors (across the rows, along them, or on either
// diagonal), told apart by tan 22.5 degrees in fixed point with this many fraction bits; the same
// integer comparison as cv::Canny makes, so that both thin an edge to the same pixels.
const int kTangentShift = 15;
const int kTan22 = static_cast<int>(0.4142135623730950488 * (1 << kTangentShift) + 0.5);

// A pixel's state while the map is built: it may join an edge (a ridge of the gradient above the
// low threshold), it cannot, or it is on an edge. The frame's border is "cannot", so that the
// joining of weak edges needs no bounds test.
const uint8_t kMaybe = 0;
const uint8_t kNot = 1;
const uint8_t kEdge = 2;

// The ridge test reads whole words of "over the low threshold" flags: on a plain frame nearly all
// of them are clear.
const int kFlagWord = 8;

// The states of every pixel (a border of kNot round the frame, rows of cols + 2) after the
// thinning and the joining of weak edges to strong ones.
std::vector<uint8_t> EdgeStates(const cv::Mat &grey, int low, int high) {
    const int width = grey.cols, height = grey.rows;
    const int step = width + 2;
    std::vector<uint8_t> states(static_cast<size_t>(height + 2) * step, kNot);

    // Rows padded by one value at each end: the column sums and differences repeat their end
    // values (the replicated border), the norms are zero there (no ridge beyond the frame).
    std::vector<int16_t> sums(step), differences(step);
    std::vector<int16_t> norms(3 * step, 0);
    std::vector<int16_t> gx(2 * width), gy(2 * width);
    const int flagsLength = (width + kFlagWord - 1) / kFlagWord * kFlagWord;
    std::vector<uint8_t> over(2 * flagsLength, 0);
    int16_t *previous = norms.data() + 1, *current = previous + step, *next = current + step;
    std::vector<uint8_t *> stack;
    const int16_t low16 = static_cast<int16_t>(std::clamp(low, -1, static_cast<int>(INT16_MAX)));

    // Thins row i (norms in current, its neighbours in previous and next): a pixel over the low
    // threshold stays where its norm is a maximum along the gradient's direction.
    auto thin = [&](int i, const int16_t *rowGx, const int16_t *rowGy, const uint8_t *rowOver) {
        uint8_t *row = states.data() + static_cast<size_t>(i + 1) * step + 1;
        for (int j0 = 0; j0 < width; j0 += kFlagWord) {
            uint64_t word;
            std::memcpy(&word, rowOver + j0, sizeof word);
            if (word == 0) continue;
            const int end = std::min(j0 + kFlagWord, width);
            for (int j = j0; j < end; ++j) {
                if (!rowOver[j]) continue;
                const int m = current[j];
                const int xs = rowGx[j], ys = rowGy[j];
                const int x = std::abs(xs), y = std::abs(ys) << kTangentShift;
                const int tg22x = x * kTan22;
                bool ridge;
                if (y < tg22x) {
                    ridge = m > current[j - 1] && m >= current[j + 1];
                } else if (y > tg22x + (x << (kTangentShift + 1))) {
                    ridge = m > previous[j] && m >= next[j];
                } else {
                    const int s = (xs ^ ys) < 0 ? -1 : 1;
                    ridge = m > previous[j - s] && m > next[j + s];
                }
                if (!ridge) continue;
                if (m > high) {
                    row[j] = kEdge;
                    stack.push_back(row + j);
                } else {
                    row[j] = kMaybe;
                }
            }
        }
    };

    for (int y = 0; y <= height; ++y) {
        // Roll the norms one row on: next is the row being read, current the row being thinned.
        std::swap(previous, current);
        std::swap(current, next);
        int16_t *rowGx = gx.data() + (y & 1) * width, *rowGy = gy.data() + (y & 1) * width;
        uint8_t *rowOver = over.data() + (y & 1) * flagsLength;
        if (y < height) {
            const uint8_t *r0 = grey.ptr<uint8_t>(std::max(y - 1, 0));
            const uint8_t *r1 = grey.ptr<uint8_t>(y);
            const uint8_t *r2 = grey.ptr<uint8_t>(std::min(y + 1, height - 1));
            int16_t *s = sums.data() + 1, *d = differences.data() + 1;
            for (int x = 0; x < width; ++x) {
                s[x] = static_cast<int16_t>(r0[x] + 2 * r1[x] + r2[x]);
                d[x] = static_cast<int16_t>(r2[x] - r0[x]);
            }
            s[-1] = s[0];
            s[width] = s[width - 1];
            d[-1] = d[0];
            d[width] = d[width - 1];
            // Every sum here fits 16 bits (the norm is at most 8 x 255), which lets the loop run
            // on eight pixels at once.
            for (int x = 0; x < width; ++x) {
                const int16_t gxx = static_cast<int16_t>(s[x + 1] - s[x - 1]);
                const int16_t gyy = static_cast<int16_t>(d[x - 1] + 2 * d[x] + d[x + 1]);
                rowGx[x] = gxx;
                rowGy[x] = gyy;
                const int16_t norm = static_cast<int16_t>((gxx < 0 ? -gxx : gxx) + (gyy < 0 ? -gyy : gyy));
                next[x] = norm;
                rowOver[x] = norm > low16;
            }
        } else {
            std::fill(next - 1, next + width + 1, 0);
        }
        if (y > 0) {
            const int back = (y - 1) & 1;
            thin(y - 1, gx.data() + back * width, gy.data() + back * width, over.data() + back * flagsLength);
        }
    }

    // Weak edges joined to strong ones by 8-connected chains of weak edges.
    const std::ptrdiff_t neighbours[8] = {-step - 1, -step, -step + 1, -1, 1, step - 1, step, step + 1};
    while (!stack.empty()) {
        uint8_t *p = stack.back();
        stack.pop_back();
        for (std::ptrdiff_t offset : neighbours) {
            if (p[offset] == kMaybe) {
                p[offset] = kEdge;
                stack.push_back(p + offset);
            }
        }
    }
    return states;
}

}  // namespace

cv::Mat FindEdgeMap(const cv::Mat &grey, int low, int high) {
    CV_Assert(grey.type() == CV_8UC1 && !grey.empty());
    const int width = grey.cols, step = width + 2;
    const std::vector<uint8_t> states = EdgeStates(grey, std::min(low, high), std::max(low, high));
    cv::Mat map(grey.size(), CV_8UC1);
    for (int y = 0; y < grey.rows; ++y) {
        const uint8_t *in = states.data() + static_cast<size_t>(y + 1) * step + 1;
        uint8_t *out = map.ptr<uint8_t>(y);
        for (int x = 0; x < width; ++x) out[x] = static_cast<uint8_t>(-(in[x] >> 1));
    }
    return map;
}

cv::Mat FindClosedEdgeMap(const cv::Mat &grey, int low, int high) {
    CV_Assert(grey.type() == CV_8UC1 && !grey.empty());
    const int width = grey.cols, step = width + 2;
    const std::vector<uint8_t> states = EdgeStates(grey, std::min(low, high), std::max(low, high));
    // The states 0, 1 and 2 have the bit of kEdge set in their bitwise or exactly when one of them is
    // an edge, and the border's kNot never sets it: the 3 x 3 maximum is two passes of ors.
    std::vector<uint8_t> column(step);
    cv::Mat map(grey.size(), CV_8UC1);
    for (int y = 0; y < grey.rows; ++y) {
        const uint8_t *above = states.data() + static_cast<size_t>(y) * step;
        const uint8_t *here = above + step, *below = here + step;
        for (int x = 0; x < step; ++x) column[x] = above[x] | here[x] | below[x];
        uint8_t *out = map.ptr<uint8_t>(y);
        for (int x = 0; x < width; ++x)
            out[x] = static_cast<uint8_t>(-(((column[x] | column[x + 1] | column[x + 2]) & kEdge) >> 1));
    }
    return map;
}
