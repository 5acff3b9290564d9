// outline_check.cpp - the located outline judged by its own pixels: each side's middle cut into
// stretches, and across each stretch the mean level just inside the side less the mean level just
// outside it.
#include "outline/outline_check.h"

#include <algorithm>
#include <cmath>

#include "outline/sampling.h"

namespace {

// The corners may be rounded or chipped: the middle of a side leaves out this share of its length
// at each end, and at least kEndTrimPx.
const double kEndTrimFraction = 0.15;
const double kEndTrimPx = 8.0;
// Stretches per side, each read on lines across the side kAlongStepPx apart.
const int kStretches = 8;
const double kAlongStepPx = 1.0;
// The levels either side are read between kFlatNearPx and kFlatFarPx from the side, in steps of
// kAcrossStepPx: beyond the blur of the edge, within the object's face and the ground next to it.
const double kFlatNearPx = 3.0;
const double kFlatFarPx = 6.0;
const double kAcrossStepPx = 0.5;
// A side on the face inside a band (a board edge, a rim, a shadow line) steps from the face into the
// band; where the ground beyond gives no clear step (a soft shadow as dark as the face), the band
// itself is read, from kBandNearPx off the side to kBandNearPx short of its outer edge.
const double kBandNearPx = 1.0;
// A single stretch may lose its step (glare, a chip in the edge, a printed mark touching it); more
// than this many mean the side's step does not hold along it.
const int kStretchesWithoutStep = 1;
// The face inside a side of the other polarity differs from the face inside the other sides when
// their levels differ by more than this share of the other sides' step.
const double kFaceChange = 0.5;

// A face of more than one colour (half black and half white, print running out to the edge) steps
// up from the ground along part of a side and down along the rest, while the ground beyond stays
// one surface. A step of a stretch counts for its sign from kClearStep grey levels; at each change
// of sign the level outside moves by at most kGroundShare of the move of the level inside; and a side
// passes at most kMaxFaceChanges colours of the face.
const double kClearStep = 16.0;
const double kGroundShare = 0.25;
const int kMaxFaceChanges = 2;

double Median(std::vector<double> v) {
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
}

// The steps of the stretches of the side from a to b, the object lying towards inside, and the
// stretches' levels just inside into *faces.
std::vector<double> StretchSteps(const cv::Mat &levels, PointXY a, PointXY b, PointXY inside, double outNear,
                                 double outFar, std::vector<double> *faces) {
    const double length = std::hypot(b.x - a.x, b.y - a.y);
    const double trim = std::max(kEndTrimPx, kEndTrimFraction * length);
    if (!(length - 2.0 * trim > kStretches * kAlongStepPx)) return {};
    const double ux = (b.x - a.x) / length, uy = (b.y - a.y) / length;
    double nx = -uy, ny = ux;
    if (nx * (inside.x - a.x) + ny * (inside.y - a.y) < 0.0) {
        nx = -nx;
        ny = -ny;
    }
    const double stretch = (length - 2.0 * trim) / kStretches;
    std::vector<double> steps;
    for (int s = 0; s < kStretches; ++s) {
        double face = 0.0, ground = 0.0;
        int faceCount = 0, groundCount = 0;
        for (double t = trim + s * stretch; t < trim + (s + 1) * stretch; t += kAlongStepPx) {
            const double x = a.x + t * ux, y = a.y + t * uy;
            for (double d = kFlatNearPx; d <= kFlatFarPx; d += kAcrossStepPx, ++faceCount)
                face += SampleBilinear(levels, x + d * nx, y + d * ny);
            for (double d = outNear; d <= outFar + 1e-9; d += kAcrossStepPx, ++groundCount)
                ground += SampleBilinear(levels, x - d * nx, y - d * ny);
        }
        steps.push_back(face / faceCount - ground / groundCount);
        faces->push_back(face / faceCount);
    }
    return steps;
}

// Whether the steps of a side change sign where its face changes colour and only there: every
// stretch but those next to a change clears the step, and across each change the ground stays.
bool FaceChangesAlong(const std::vector<double> &steps, const std::vector<double> &faces) {
    int previous = -1, changes = 0, unclear = 0;
    for (size_t i = 0; i < steps.size(); ++i) {
        if (std::fabs(steps[i]) < kClearStep) {
            ++unclear;
            continue;
        }
        if (previous >= 0 && steps[i] * steps[previous] < 0.0) {
            const double faceMove = faces[i] - faces[previous];
            const double groundMove = (faces[i] - steps[i]) - (faces[previous] - steps[previous]);
            if (static_cast<int>(i) - previous > 2 ||
                std::fabs(groundMove) > kGroundShare * std::fabs(faceMove))
                return false;
            ++changes;
        }
        previous = static_cast<int>(i);
    }
    return changes > 0 && changes <= kMaxFaceChanges && unclear <= kStretchesWithoutStep + changes;
}

}  // namespace

bool CheckOutline(const cv::Mat &tcLevels, const std::array<PointXY, 4> &corners,
                  std::array<SideView, 4> *sides) {
    return CheckOutline(tcLevels, corners, {0.0, 0.0, 0.0, 0.0}, sides);
}

bool CheckOutline(const cv::Mat &tcLevels, const std::array<PointXY, 4> &corners,
                  const std::array<double, 4> &bandsPx, std::array<SideView, 4> *sides) {
    PointXY inside{0.0, 0.0};
    for (const PointXY &c : corners) {
        inside.x += 0.25 * c.x;
        inside.y += 0.25 * c.y;
    }
    int brighter = 0, judged = 0;
    bool twoTone = false;
    for (int k = 0; k < 4; ++k) {
        SideView &side = (*sides)[k];
        side = SideView{};
        auto judge = [&](double outNear, double outFar) {
            side.faces.clear();
            side.steps = StretchSteps(tcLevels, corners[k], corners[(k + 1) % 4], inside, outNear, outFar,
                                      &side.faces);
            if (side.steps.empty()) return -1;
            side.step = Median(side.steps);
            side.inside = Median(side.faces);
            return static_cast<int>(std::count_if(side.steps.begin(), side.steps.end(),
                                                  [&](double s) { return s * side.step <= 0.0; }));
        };
        int without = judge(kFlatNearPx, kFlatFarPx);
        if (without < 0) continue;  // too short to judge in stretches
        // The band read stands in for the ground only where it shows a step all along the side: its
        // sides are not counted for the object's polarity, which is that of the object on its ground.
        const double bandFar = bandsPx[k] - kBandNearPx;
        if (without > kStretchesWithoutStep && bandFar >= kBandNearPx) {
            const std::vector<double> groundSteps = side.steps, groundFaces = side.faces;
            const double groundStep = side.step, groundInside = side.inside;
            const int bandWithout = judge(kBandNearPx, bandFar);
            if (bandWithout <= kStretchesWithoutStep &&
                std::all_of(side.steps.begin(), side.steps.end(),
                            [&](double s) { return std::fabs(s) >= kClearStep; })) {
                side.againstBand = true;
                continue;
            }
            side.steps = groundSteps;
            side.faces = groundFaces;
            side.step = groundStep;
            side.inside = groundInside;
        }
        if (without > kStretchesWithoutStep) {
            side.faceChanges = FaceChangesAlong(side.steps, side.faces);
            if (!side.faceChanges) side.verdict = SideVerdict::kStepChanges;
        }
        twoTone = twoTone || side.faceChanges;
        if (side.faceChanges) continue;  // of both polarities
        brighter += side.step > 0.0 ? 1 : 0;
        ++judged;
    }
    // The object's polarity is that of most sides; where two and two disagree, all four are off. A
    // side of the other polarity is still the object's where its face reads as the other sides' do
    // (ground brighter than the object beside one side only: glare, a lamp, over-exposure), or, on a
    // face of more than one colour, as the face at the nearer end of a neighbouring side that crosses
    // from one colour to the other: the face runs on round the corner.
    std::vector<double> majorityFaces, majoritySteps;
    auto other = [&](const SideView &side) {
        return side.step > 0.0 ? 2 * brighter <= judged : 2 * brighter >= judged;
    };
    for (const SideView &side : *sides)
        if (!side.steps.empty() && !side.faceChanges && !side.againstBand && !other(side)) {
            majorityFaces.push_back(side.inside);
            majoritySteps.push_back(std::fabs(side.step));
        }
    auto runsOnRound = [&](int k) {
        const SideView &side = (*sides)[k], &before = (*sides)[(k + 3) % 4], &after = (*sides)[(k + 1) % 4];
        const double near = kFaceChange * std::fabs(side.step);
        return (before.faceChanges && std::fabs(before.faces.back() - side.inside) <= near) ||
               (after.faceChanges && std::fabs(after.faces.front() - side.inside) <= near);
    };
    bool backed = true;
    for (int k = 0; k < 4; ++k) {
        SideView &side = (*sides)[k];
        if (side.steps.empty()) continue;
        if (!side.faceChanges && other(side) && side.verdict == SideVerdict::kBacked &&
            (majorityFaces.empty() ||
             std::fabs(side.inside - Median(majorityFaces)) > kFaceChange * Median(majoritySteps)) &&
            !(twoTone && runsOnRound(k)))
            side.verdict = SideVerdict::kOtherPolarity;
        backed = backed && side.verdict == SideVerdict::kBacked;
    }
    return backed;
}
