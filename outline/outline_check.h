// outline_check.h - whether the pixels back a located outline as the object's: along the middle of
// every side, in stretches, the step of the levels across the side. The object is set off from its
// surroundings by a step of one sign all round (brighter or darker than what it lies on); a side
// whose step changes sign or dies along its middle, or whose sign is not that of the others, runs
// along print, texture or another object's edge rather than along the object's outline, and the
// fitted model of one face over one ground does not describe it.
#ifndef POLYREG_OUTLINE_OUTLINE_CHECK_H
#define POLYREG_OUTLINE_OUTLINE_CHECK_H

#include <array>
#include <vector>

#include <opencv2/core.hpp>

#include "fitlib/fitlib.h"

// How one side is judged.
enum class SideVerdict {
    kBacked,         // a step of the outline's sign along the whole middle of the side
    kStepChanges,    // along the side's middle the step changes sign or dies
    kOtherPolarity,  // the object is brighter than its surroundings along this side and darker along
                     // another (or the other way round), and the levels just inside differ too: not
                     // the ground but the face changes, so the side runs along something else
};

// What one side shows.
struct SideView {
    double step = 0.0;          // the median of the stretches' steps, grey levels (inside less outside)
    double inside = 0.0;        // the median of the stretches' levels just inside the side
    std::vector<double> steps;  // every stretch's step, from the side's start to its end
    std::vector<double> faces;  // every stretch's level just inside the side, in the same order
    bool againstBand = false;   // judged against the band outside it, not the ground beyond
    bool faceChanges = false;   // the step changes sign where the face changes colour, the ground
                                // beyond staying one surface
    SideVerdict verdict = SideVerdict::kBacked;
};

// Looks along every side of the outline (corners around it, frame pixels) in the CV_32FC1 levels
// and judges each side into *sides. Returns true when every side is backed by the pixels.
bool CheckOutline(const cv::Mat &tcLevels, const std::array<PointXY, 4> &corners,
                  std::array<SideView, 4> *sides);

// As above, where side k lies on the face inside a band bandsPx[k] wide (0 where it does not): such a
// side whose ground beyond gives no step all along it is judged by the step from the face into the
// band, which must hold all along it.
bool CheckOutline(const cv::Mat &tcLevels, const std::array<PointXY, 4> &corners,
                  const std::array<double, 4> &bandsPx, std::array<SideView, 4> *sides);

#endif  // POLYREG_OUTLINE_OUTLINE_CHECK_H
