// edge_pixels.h - the look-up of the edge image shared by the detector's checks on a found outline.
#ifndef POLYREG_DETECT_EDGE_PIXELS_H
#define POLYREG_DETECT_EDGE_PIXELS_H

#include <cstdint>

// Whether a set (non-zero) pixel of the 8-bit edge image lies among the nine pixels around the pixel
// nearest to (x, y): the edge passes within about a pixel of that point. The image is width x height
// pixels, rows stride bytes apart; pixels outside it are not set.
bool EdgeSetNear(const uint8_t *edges, int32_t width, int32_t height, int32_t stride, double x, double y);

#endif  // POLYREG_DETECT_EDGE_PIXELS_H
