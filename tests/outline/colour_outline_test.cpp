// colour_outline_test.cpp - the fine locator given the colour frame as well as the grey one, on
// frames painted in colour by exact coverage: where a side of the object does not step from its ground
// in grey but does in a channel of the frame, grey refuses the outline and colour measures it at the
// true corners; a frame whose channels are equal gives the grey result.
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "outline/outline.h"
#include "support/painted_frame.h"

namespace {

// The rectangle w x h about centre, turned by angleDeg; with from and to (shares of the width, 0 at
// the left), only that part of it across its width, and with bottom (a share of the height) only the
// part below it.
std::vector<scene::Vec2> Part(scene::Vec2 centre, double w, double h, double angleDeg, double from = 0.0,
                              double to = 1.0, double bottom = 0.0) {
    const double a = angleDeg * 3.141592653589793 / 180.0, c = std::cos(a), s = std::sin(a);
    const double x0 = -0.5 * w + from * w, x1 = -0.5 * w + to * w, y0 = -0.5 * h + bottom * h, y1 = 0.5 * h;
    std::vector<scene::Vec2> quad;
    for (const scene::Vec2 &p : std::vector<scene::Vec2>{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}})
        quad.push_back({centre.x + c * p.x - s * p.y, centre.y + s * p.x + c * p.y});
    return quad;
}

struct ColourCase {
    std::string name;
    cv::Mat colour;
    std::vector<scene::Vec2> card;  // the true corners
};

const scene::Vec2 kCentre{322.3, 241.6};
const double kWidth = 330.0, kHeight = 200.0, kTurnDeg = 4.0;
// The painted edges are exact: the corners are found to a small part of a pixel.
const double kCornerTolerancePx = 0.35;

std::vector<ColourCase> Cases() {
    const std::vector<scene::Vec2> card = Part(kCentre, kWidth, kHeight, kTurnDeg);
    std::vector<ColourCase> cases;
    // An orange card (grey about 127) on a board whose left half lies in shadow: in grey the card is
    // brighter than the shadowed half and darker than the lit one, with the face one colour, so the
    // step along the long sides changes sign where the ground does; in blue it is darker all round.
    {
        const std::vector<scene::Vec2> lit = painted::Box(320.0, -1.0, 641.0, 481.0);
        cases.push_back({"one hue on a half-shadowed board",
                         painted::PaintColour(cv::Scalar(70, 70, 70), {{lit, cv::Scalar(190, 190, 190)},
                                                                       {card, cv::Scalar(20, 110, 200)}}),
                         card});
    }
    return cases;
}

TEST(ColourOutline, GreyRefusesAndColourMeasuresASideSeenInOneChannel) {
    for (const ColourCase &c : Cases()) {
        SCOPED_TRACE(c.name);
        cv::Mat grey;
        cv::cvtColor(c.colour, grey, cv::COLOR_BGR2GRAY);
        LocatedPolygon found;
        EXPECT_EQ(LocateFineOutline(grey, &found), DETECT_FAILED);
        EXPECT_EQ(LocateFineOutline(grey, cv::Mat(), &found), DETECT_FAILED);
        ASSERT_EQ(LocateFineOutline(grey, c.colour, &found), DETECT_OK);
        EXPECT_LT(painted::WorstCornerError(found, c.card), kCornerTolerancePx);
    }
}

// A grey camera's frame, its three channels equal: colour adds nothing, and grey's refusal stands.
TEST(ColourOutline, EqualChannelsGiveTheGreyResult) {
    for (const ColourCase &c : Cases()) {
        SCOPED_TRACE(c.name);
        cv::Mat grey, equal;
        cv::cvtColor(c.colour, grey, cv::COLOR_BGR2GRAY);
        cv::cvtColor(grey, equal, cv::COLOR_GRAY2BGR);
        LocatedPolygon fromGrey, fromColour;
        EXPECT_EQ(LocateFineOutline(grey, equal, &fromColour), LocateFineOutline(grey, &fromGrey));
    }
}

}  // namespace
