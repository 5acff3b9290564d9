// pixel_fit.h - the outline measured from the pixels themselves: the model of the blurred object
// over its background fitted to every pixel of a band round the whole outline, corners included,
// by robust maximum likelihood, for the corners, the camera's blur and both surfaces' levels, with
// the covariance of the corners.
#ifndef POLYREG_OUTLINE_PIXEL_FIT_H
#define POLYREG_OUTLINE_PIXEL_FIT_H

#include <array>
#include <cstdint>

#include <opencv2/core.hpp>

#include "fitlib/fitlib.h"

// What the fit measures; the corners in the order of its start.
struct PixelFit {
    std::array<PointXY, 4> corners;
    // Covariance of the corners, row-major 8 x 8 over x0, y0, x1, y1, ..., x3, y3, pixels squared.
    std::array<double, 64> cornerCovariance;
    double blurSigma;        // deviation of the camera's Gaussian blur, pixels
    double noiseSigma;       // robust deviation of the residuals, grey levels
    double objectLevel;      // the object's level at the outline's centre, grey levels
    double backgroundLevel;  // the background's level there
    int32_t pixels;          // pixels in the band
    double inlierShare;      // share of them kept at half weight or more by the robust weights
};

// How a fit to the pixels ended.
enum class PixelFitOutcome {
    kMeasured,  // the fit holds the measurement
    kNotPlain,  // far from the edge the residuals hold more than noise (texture, uneven light) while
                // the blur is small: the planes do not describe the surroundings, and edge points
                // with their local levels are the better measure
    kFailed,    // too few pixels, singular equations, or corners that do not settle within the band
    kNoMemory,  // a solver could not allocate its work space
};

// Fits the model of the blurred outline to the pixels of levels (CV_32FC1, one grey level per
// pixel, pixel (k, j) the unit square centred on (k, j)) in a band of a few blur widths round it:
// grey = B + (O - B) P + s^2 grad(O - B) . grad P, with B and O planes (uneven light), P the share of
// the pixel that the quadrilateral covers once blurred by a Gaussian of deviation s (sides in closed
// form, corners as the orthant of the sides' normal scores) and the last term what the blur makes of
// light that changes across the edge. The unknowns are the 8 corner coordinates, s and the two
// planes; Gauss-Newton with Levenberg-Marquardt damping, first with Huber's weights on every fourth
// pixel, then with Tukey's on every pixel, on a noise scale taken from the residuals far from the
// edge; the band widened with the blur as it is measured. start: the corners around the outline,
// within about a pixel; startBlur: a first guess of s in pixels. Writes *fit only for kMeasured.
PixelFitOutcome FitOutlineToPixels(const cv::Mat &levels, const std::array<PointXY, 4> &start,
                                   double startBlur, PixelFit *fit);

#endif  // POLYREG_OUTLINE_PIXEL_FIT_H
