// exact_picture.h - a physically exact picture of a blurred polygon, for the fine locator's tests:
// the polygon's area coverage rendered on a grid `factor` times finer, blurred there by a Gaussian so
// many fine pixels wide that its sampled kernel is the continuous one, and averaged back over each
// pixel, as a camera's pixel gathers the blurred light. Independent of the locator's closed forms.
#ifndef POLYREG_TESTS_EXACT_PICTURE_H
#define POLYREG_TESTS_EXACT_PICTURE_H

#include <cmath>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "tools/scene_render.h"

namespace exact_picture {

// The share of every pixel (CV_64F, width x height) that the polygon covers once blurred by a
// Gaussian of deviation blur (pixels; 0 for none). The fine grid's own pixels, sampled at their
// centres before the blur, widen it by nothing that a fit can tell.
inline cv::Mat BlurredShare(const std::vector<scene::Vec2> &polygon, int width, int height, double blur,
                            int factor = 8) {
    std::vector<scene::Vec2> fine;
    for (const scene::Vec2 &p : polygon)
        fine.push_back({(p.x + 0.5) * factor - 0.5, (p.y + 0.5) * factor - 0.5});
    cv::Mat cover = scene::CoverageMap(fine, width * factor, height * factor);
    // The kernel reaches six deviations, where the tails it leaves out are a billionth; OpenCV's own
    // choice stops at four and leaves out six hundred-thousandths.
    const int reach = static_cast<int>(std::ceil(6.0 * blur * factor));
    if (blur > 0.0)
        cv::GaussianBlur(cover, cover, cv::Size(2 * reach + 1, 2 * reach + 1), blur * factor, blur * factor,
                         cv::BORDER_REPLICATE);
    cv::Mat share;
    cv::resize(cover, share, cv::Size(width, height), 0, 0, cv::INTER_AREA);
    return share;
}

// Grey levels (CV_32FC1) of the object at level inside over a background at level outside.
inline cv::Mat Levels(const cv::Mat &share, double inside, double outside) {
    cv::Mat levels;
    cv::Mat(outside + (inside - outside) * share).convertTo(levels, CV_32F);
    return levels;
}

}  // namespace exact_picture

#endif  // POLYREG_TESTS_EXACT_PICTURE_H
