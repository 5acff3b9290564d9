// detect_plausibility_test.cpp - which detected quadrilaterals can be the object in view of a
// 640 x 480 frame: corners within a quarter of the frame's size outside it, a convex outline in the
// corners' order, no three corners on one line.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "detect/detect.h"
#include "detect_test_helpers.h"

namespace {

// Sides whose start corners are the given points, each ending where the next begins.
std::vector<LineListEntry> SidesFromCorners(const std::vector<PointXY> &corners) {
    std::vector<LineListEntry> sides(corners.size());
    for (size_t k = 0; k < corners.size(); ++k) {
        sides[k] = LineListEntry{};
        sides[k].tpStart = corners[k];
        sides[k].tpEnd = corners[(k + 1) % corners.size()];
    }
    return sides;
}

TEST(PlausiblePolygon, Table) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The frame is 640 x 480, so corners may lie in x -160..800 and y -120..600.
    struct Case {
        const char *name;
        std::vector<PointXY> corners;
        bool plausible;
    };
    const Case cases[] = {
        {"a good card, clockwise on the screen", {{200, 150}, {440, 160}, {430, 330}, {210, 320}}, true},
        {"the same card, counter-clockwise", {{200, 150}, {210, 320}, {430, 330}, {440, 160}}, true},
        {"a card filling the frame", {{0, 0}, {639, 0}, {639, 479}, {0, 479}}, true},
        {"a card reaching out of the frame", {{-100, -50}, {700, -60}, {720, 560}, {-120, 540}}, true},
        {"a corner exactly on the margin", {{-160, -120}, {400, 100}, {800, 600}, {100, 400}}, true},
        {"a corner just inside the left margin", {{-159.9, 100}, {400, 100}, {400, 300}, {100, 300}}, true},
        {"a corner just outside the left margin", {{-160.1, 100}, {400, 100}, {400, 300}, {100, 300}}, false},
        {"a corner just outside the bottom margin",
         {{100, 100}, {400, 100}, {400, 600.1}, {100, 300}},
         false},
        {"a corner just outside the right margin", {{100, 100}, {800.1, 100}, {400, 300}, {100, 300}}, false},
        {"a corner just outside the top margin", {{100, -120.1}, {400, 100}, {400, 300}, {100, 300}}, false},
        {"a far corner", {{10409, -5501}, {400, 100}, {400, 300}, {100, 300}}, false},
        {"a bow-tie order", {{200, 150}, {430, 330}, {440, 160}, {210, 320}}, false},
        {"a concave quadrilateral", {{200, 150}, {440, 160}, {300, 200}, {210, 320}}, false},
        {"three collinear corners", {{200, 150}, {300, 150}, {400, 150}, {300, 300}}, false},
        {"two equal corners", {{200, 150}, {200, 150}, {400, 300}, {200, 300}}, false},
        {"all corners on one point", {{300, 200}, {300, 200}, {300, 200}, {300, 200}}, false},
        {"a corner that is not a number", {{nan, 150}, {440, 160}, {430, 330}, {210, 320}}, false},
        {"an infinite corner", {{200, 150}, {inf, 160}, {430, 330}, {210, 320}}, false},
        {"a triangle", {{200, 150}, {440, 160}, {430, 330}}, false},
        {"five corners", {{200, 150}, {440, 160}, {500, 250}, {430, 330}, {210, 320}}, false},
        {"no corners", {}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsPlausiblePolygon(640, 480, SidesFromCorners(c.corners)), c.plausible);
    }
}

TEST(PlausiblePolygon, MarginScalesWithTheFrame) {
    // A quarter of the width and of the height, separately: in a 100 x 400 frame x may reach -25
    // but y may reach -100.
    const std::vector<LineListEntry> tall = SidesFromCorners({{-24, -99}, {50, 10}, {60, 300}, {10, 290}});
    EXPECT_TRUE(IsPlausiblePolygon(100, 400, tall));
    EXPECT_FALSE(IsPlausiblePolygon(400, 100, tall));
}

TEST(PlausiblePolygon, NearlyStraightCornerFromAThinSliver) {
    // A sliver: one corner bulges a thousandth of a pixel out of the line through its neighbours. That is
    // still a turn, far above rounding, so the outline counts as convex.
    const std::vector<LineListEntry> sliver =
        SidesFromCorners({{100, 100}, {300, 99.999}, {500, 100}, {300, 300}});
    EXPECT_TRUE(IsPlausiblePolygon(640, 480, sliver));
}

TEST(PlausiblePolygon, GrainOutvotingTheCardIsRefused) {
    // A small card on a table whose grain runs in long, nearly parallel streaks across the frame: the
    // four strongest lines are the streaks, and their crossings lie thousands of pixels outside the
    // picture, although the detector itself succeeds. The same card on a plain table passes.
    const std::vector<cv::Point> card{{270, 300}, {370, 296}, {373, 360}, {273, 364}};
    cv::Mat plain(480, 640, CV_8UC1, cv::Scalar(70));
    cv::fillConvexPoly(plain, card, cv::Scalar(220), cv::LINE_AA);
    cv::Mat grain = plain.clone();
    for (int k = 0; k < 4; ++k) {
        const double slope = 0.01 * k;  // streaks about half a degree apart
        const int y0 = 40 + 55 * k;
        cv::line(grain, cv::Point(0, y0), cv::Point(639, y0 + static_cast<int>(639 * slope)), cv::Scalar(150),
                 2, cv::LINE_AA);
    }
    tvLineList.clear();
    ASSERT_EQ(DetectPolygonLines(640, 480, detect_test::ProgramEdgePixels(plain), 4), DETECT_OK);
    EXPECT_TRUE(IsPlausiblePolygon(640, 480, tvLineList));
    ASSERT_EQ(DetectPolygonLines(640, 480, detect_test::ProgramEdgePixels(grain), 4), DETECT_OK);
    EXPECT_FALSE(IsPlausiblePolygon(640, 480, tvLineList));
    tvLineList.clear();
}

}  // namespace
