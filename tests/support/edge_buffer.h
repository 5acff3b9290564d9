// edge_buffer.h - a constructed edge image for the detector's edge checks: a plain byte buffer, rows
// stride bytes apart, the bytes past each row's width set to a padding value, and pixels, rows and
// columns of it set by hand.
#ifndef POLYREG_TESTS_EDGE_BUFFER_H
#define POLYREG_TESTS_EDGE_BUFFER_H

#include <cstddef>
#include <cstdint>
#include <vector>

struct EdgeBuffer {
    int32_t width, height, stride;
    std::vector<uint8_t> bytes;

    EdgeBuffer(int32_t w, int32_t h, int32_t s, uint8_t padding = 0) : width(w), height(h), stride(s) {
        bytes.assign(static_cast<size_t>(s) * static_cast<size_t>(h), 0);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = w; x < s; ++x) bytes[static_cast<size_t>(y) * s + x] = padding;
    }
    void Set(int32_t x, int32_t y, uint8_t v = 255) { bytes[static_cast<size_t>(y) * stride + x] = v; }
    void Row(int32_t y, int32_t x0, int32_t x1, uint8_t v = 255) {
        for (int32_t x = x0; x <= x1; ++x) Set(x, y, v);
    }
    void Column(int32_t x, int32_t y0, int32_t y1) {
        for (int32_t y = y0; y <= y1; ++y) Set(x, y);
    }
};

#endif  // POLYREG_TESTS_EDGE_BUFFER_H
