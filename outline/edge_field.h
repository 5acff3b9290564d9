// edge_field.h - the grey image's gradient at the working scale of the candidate search: the frame
// halved until it is small enough to search quickly (which also averages the sensor noise down), the
// gradient of each working pixel, and the level below which a gradient counts as noise on this frame.
#ifndef POLYREG_OUTLINE_EDGE_FIELD_H
#define POLYREG_OUTLINE_EDGE_FIELD_H

#include <opencv2/core.hpp>

struct EdgeField {
    double scale = 1.0;       // frame pixels per working pixel; working (u, v) is frame (scale u, scale v)
    cv::Mat levels;           // CV_32FC1 grey levels of the working image
    cv::Mat gx, gy;           // CV_32FC1 gradient, grey levels per working pixel
    cv::Mat magnitude;        // CV_32FC1 Euclidean norm of (gx, gy)
    double noiseLevel = 0.0;  // gradients below this are noise or texture of this frame
};

// Builds the field of the 8-bit grey image (at least 8 x 8): halved by the Gaussian pyramid while its
// longer side exceeds the search's working size, the Sobel gradient, and a noise level from the
// median gradient (a robust spread of the frame's gradients, edges being a small share of its
// pixels), never below a floor that keeps the 8-bit quantisation out.
EdgeField BuildEdgeField(const cv::Mat &tcGrayImage);

// The same from the frame's grey levels as CV_32FC1 (at least 8 x 8), which a caller that has them
// converts only once.
EdgeField BuildEdgeFieldLevels(const cv::Mat &tcLevels);

// Where working point (u, v) lies in the frame, and the other way round.
inline cv::Point2d FramePoint(const EdgeField &field, cv::Point2d working) {
    return working * field.scale;
}
inline cv::Point2d WorkingPoint(const EdgeField &field, cv::Point2d frame) {
    return frame * (1.0 / field.scale);
}

#endif  // POLYREG_OUTLINE_EDGE_FIELD_H
