// two_tone_face_test.cpp - the face edge of a card whose face changes colour along a side, with a dark
// line (its rim, its shadow) outside that side all along: where the first measurement lies aslant,
// on the line's outer edge along the face's dark part and on the face edge along its bright part, the
// face is measured all along the side, at the face's corners.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "outline/face_edge.h"
#include "outline/outline.h"
#include "support/painted_frame.h"

namespace {

struct TwoToneCase {
    std::string name;
    double darkFace, brightFace;  // the face's two parts, left and right of its middle
    double darkLine, brightLine;  // the line outside the bottom side under each part, and its width
    double darkWidth, brightWidth;
    double turnDeg;  // the card turned about its centre
};

const double kGround = 120.0;
const scene::Vec2 kCentre{321.3, 242.7};
const double kWidth = 400.0, kHeight = 200.0;
// The painted edges are exact and blurred slightly, but the face's dark part steps into its rim by a
// fifth of the step from the rim to the ground, and that flank is found to about half a pixel.
const double kCornerTolerancePx = 0.75;

scene::Vec2 Turned(double x, double y, double turnDeg) {
    const double a = turnDeg * 3.141592653589793 / 180.0;
    return {kCentre.x + std::cos(a) * x - std::sin(a) * y, kCentre.y + std::sin(a) * x + std::cos(a) * y};
}

// The box (x0, y0, x1, y1) about the card's centre, turned with it.
std::vector<scene::Vec2> Part(double x0, double y0, double x1, double y1, double turnDeg) {
    return {Turned(x0, y0, turnDeg), Turned(x1, y0, turnDeg), Turned(x1, y1, turnDeg),
            Turned(x0, y1, turnDeg)};
}

cv::Mat Frame(const TwoToneCase &c) {
    const double w = 0.5 * kWidth, h = 0.5 * kHeight;
    return painted::Paint(kGround, {{Part(-w, -h, 0.0, h, c.turnDeg), c.darkFace},
                                    {Part(0.0, -h, w, h, c.turnDeg), c.brightFace},
                                    {Part(-w, h, 0.0, h + c.darkWidth, c.turnDeg), c.darkLine},
                                    {Part(0.0, h, w, h + c.brightWidth, c.turnDeg), c.brightLine}});
}

std::vector<TwoToneCase> Cases() {
    return {
        // In grey an orange strip hardly steps from its dark rim, a white face steeply into its shadow.
        {"orange over a dark rim, white over a shadow line", 73.0, 158.0, 58.0, 89.0, 4.0, 2.5, 0.0},
        {"the same turned", 73.0, 158.0, 58.0, 89.0, 4.0, 2.5, -21.5},
    };
}

// The first measurement takes the strongest step along each part of the bottom side: the dark line's
// outer edge under the dark part, the face edge under the bright one.
TEST(TwoToneFace, ASideTakenAslantIsMeasuredOnTheFaceAllAlong) {
    for (const TwoToneCase &c : Cases()) {
        SCOPED_TRACE(c.name);
        const double w = 0.5 * kWidth, h = 0.5 * kHeight;
        const std::vector<scene::Vec2> face = Part(-w, -h, w, h, c.turnDeg);
        const scene::Vec2 bl = Turned(-w, h + c.darkWidth, c.turnDeg), br = Turned(w, h, c.turnDeg);
        const OutlineQuad examined = {cv::Point2d(face[0].x, face[0].y), cv::Point2d(face[1].x, face[1].y),
                                      cv::Point2d(br.x, br.y), cv::Point2d(bl.x, bl.y)};
        LocatedPolygon outline;
        ASSERT_EQ(RefineOntoFace(Frame(c), examined, RefineOutlineLevels, &outline), DETECT_OK);
        EXPECT_LT(painted::WorstCornerError(outline, face), kCornerTolerancePx);
    }
}

}  // namespace
