// expected_frame.cpp - the scene generator's frame without its noise and rounding, and the noise
// that the grey image carries.
#include "bench/expected_frame.h"

#include <cmath>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "tools/scene_texture.h"

namespace precision {

namespace {
const double kPi = 3.141592653589793;
// cv::GaussianBlur spans this many sigmas either side of the centre in a floating-point image.
const double kKernelHalfWidthSigmas = 4.0;
}  // namespace

int RendererBlurKernel(double sigma) {
    return cvRound(sigma * kKernelHalfWidthSigmas * 2.0 + 1.0) | 1;
}

cv::Mat ExpectedLevels(const scene::Look &look, const cv::Mat &background, const scene::Quad &pose,
                       int blurKernel) {
    // Step for step as scene::RenderFrame, so that the two agree to rounding.
    const cv::Mat cov =
        scene::CoverageMap(std::vector<scene::Vec2>(pose.begin(), pose.end()), look.width, look.height);
    cv::Mat image = background.mul(1.0 - cov) + cov * look.objectLevel;
    scene::PaintObjectPrint(look, pose, image);
    scene::ApplyUnevenLight(look, image);
    if (look.gradient != 0.0) {
        const double t = look.gradientAngleDeg * kPi / 180.0;
        const double c = std::cos(t), s = std::sin(t);
        const double extent = std::fabs(look.width * c) + std::fabs(look.height * s);
        const double cx = (look.width - 1) / 2.0, cy = (look.height - 1) / 2.0;
        for (int j = 0; j < image.rows; ++j) {
            double *line = image.ptr<double>(j);
            for (int k = 0; k < image.cols; ++k)
                line[k] *= 1.0 + look.gradient * ((k - cx) * c + (j - cy) * s) / extent;
        }
    }
    if (look.blurSigma > 0.0) {
        const int size = blurKernel > 0 ? blurKernel : RendererBlurKernel(look.blurSigma);
        cv::GaussianBlur(image, image, cv::Size(size, size), look.blurSigma, look.blurSigma,
                         cv::BORDER_REPLICATE);
    }
    return image;
}

double GreyNoiseVariance(const scene::Look &look) {
    // The renderer draws one Gaussian value of deviation noiseSigma per pixel, adds it to the level,
    // rounds to the nearest integer and copies that into all three channels. cv::cvtColor BGR2GRAY
    // weighs the channels by 0.299, 0.587 and 0.114 in 14-bit fixed point (4899 + 9617 + 1868 =
    // 16384) and rounds by adding 8192 before the shift, so equal channels come back unchanged: the
    // grey level is the rounded noisy level itself. Rounding a level whose noise spans more than
    // half a grey level adds an error that is uniform on (-1/2, 1/2) and nearly independent of the
    // level, of variance 1/12, so the variance is noiseSigma^2 + 1/12. (The rounded Gaussian's own
    // Fisher information about its mean is 1 / (noiseSigma^2 + 1/12) to a relative 1e-5 from a
    // deviation of one grey level up.) Were the channels given noise of their own, each rounded, the
    // grey level would average them: (0.299^2 + 0.587^2 + 0.114^2)(noiseSigma^2 + 1/12) + 1/12. The
    // clamp to 0..255 is left out: the scenes keep their levels well inside it.
    return look.noiseSigma * look.noiseSigma + 1.0 / 12.0;
}

}  // namespace precision
