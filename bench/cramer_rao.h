// cramer_rao.h - the physical limit of a measurement from one frame: the Cramér-Rao bound, the least
// covariance that any unbiased measurer can reach for the unknowns of a picture seen through
// independent Gaussian noise, for the object's corners and for the report built from two frames.
#ifndef POLYREG_BENCH_CRAMER_RAO_H
#define POLYREG_BENCH_CRAMER_RAO_H

#include <array>
#include <functional>
#include <vector>

#include <opencv2/core.hpp>

#include "tools/scene_geometry.h"
#include "tools/scene_render.h"

namespace precision {

// A noise-free picture (CV_64F grey levels) as a function of its unknowns.
using PictureModel = std::function<cv::Mat(const std::vector<double> &theta)>;

// Covariances, row-major: the corners as x0, y0, x1, y1, ... in the order of the pose's corners, and
// the report as X, Y, angle (degrees), scale.
using CornerCovariance = std::array<double, 64>;
using ReportCovariance = std::array<double, 16>;
using ReportFigures = std::array<double, 4>;

// The bound on the unknowns theta of a picture whose every pixel carries independent noise of the
// given variance: the inverse of the Fisher information J^T J / noiseVariance, J the derivatives of
// every pixel's level by central differences of the model with the given steps. Writes the n x n
// covariance and returns true, or returns false when the information is singular (an unknown that
// the picture does not show).
bool CramerRaoBound(const PictureModel &model, const std::vector<double> &theta,
                    const std::vector<double> &steps, double noiseVariance, std::vector<double> *covariance);

// Whether the bound of CornerBound is exact for frames of the look: a plain background (no texture,
// clutter or stripes), no print, no uneven light and no compression, so that the picture is known
// up to its unknowns.
bool BoundIsExact(const scene::Look &look);

// The bound on the corners of an object at the given pose, rendered with the look over a plain
// background: the 8 x 8 corner block of the bound on every unknown that a measurer must estimate
// from the frame: the corners, the object's and the background's level, the blur width (when the
// look blurs) and the light gradient's strength and direction (when the look has one). Returns false
// for a look whose bound is not exact (BoundIsExact) or whose information is singular.
bool CornerBound(const scene::Look &look, const scene::Quad &pose, CornerCovariance *bound);

// The report for base and target corners paired by index, as polyreg computes it: CalcMatchParam of
// the target onto the base about the first base corner; X, Y, angle in degrees, scale.
ReportFigures ReportOf(const scene::Quad &base, const scene::Quad &target);

// The derivatives of ReportOf (4 x 16, row-major) by the base corners (x0, y0, ... x3, y3), then
// the target corners, by central differences.
std::array<double, 64> ReportJacobian(const scene::Quad &base, const scene::Quad &target);

// The report's covariance G C G^T for corners of covariance baseCov and targetCov measured in two
// independent frames, G the report's Jacobian at base and target.
ReportCovariance ReportBound(const scene::Quad &base, const scene::Quad &target,
                             const CornerCovariance &baseCov, const CornerCovariance &targetCov);

}  // namespace precision

#endif  // POLYREG_BENCH_CRAMER_RAO_H
