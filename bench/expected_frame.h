// expected_frame.h - the noise-free picture that a locator sees: the scene generator's frame in double
// precision, before sensor noise and rounding to 8 bits, and the variance of the grey level about it.
#ifndef POLYREG_BENCH_EXPECTED_FRAME_H
#define POLYREG_BENCH_EXPECTED_FRAME_H

#include <opencv2/core.hpp>

#include "tools/scene_geometry.h"
#include "tools/scene_render.h"

namespace precision {

// The width and height of the Gaussian kernel that cv::GaussianBlur chooses for a double-precision
// image blurred by sigma when asked for none: the odd integer nearest to 8 sigma + 1.
int RendererBlurKernel(double sigma);

// The grey levels (CV_64F) of the frame that scene::RenderFrame renders for the look, background and
// pose, before noise, rounding and compression: the same steps in the same order. blurKernel > 0
// fixes the blur kernel's size, so that the picture is a smooth function of the blur near a sigma
// at which the renderer's own choice would jump; 0 takes the renderer's choice.
cv::Mat ExpectedLevels(const scene::Look &look, const cv::Mat &background, const scene::Quad &pose,
                       int blurKernel = 0);

// The variance of the grey level that the locator reads (cv::cvtColor BGR2GRAY of the rendered frame)
// about ExpectedLevels, in grey levels squared, for a frame without compression.
double GreyNoiseVariance(const scene::Look &look);

}  // namespace precision

#endif  // POLYREG_BENCH_EXPECTED_FRAME_H
