// outline_check_test.cpp - the pixels' own check of a located outline, on frames painted by exact
// coverage: the object's outline is kept also where the ground beyond one side outshines the object,
// and outlines that the pixels do not show as one object on its ground are refused on the side that
// gives them away (a side on the inner edge of a printed border, a side cut across the object, a
// step that changes sign along a side while the face stays); a face of two colours is kept.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "outline/outline_check.h"
#include "support/painted_frame.h"

namespace {

using painted::Box;
using painted::Paint;
using painted::Region;

std::array<PointXY, 4> Corners(const std::vector<scene::Vec2> &quad) {
    return {PointXY{quad[0].x, quad[0].y}, PointXY{quad[1].x, quad[1].y}, PointXY{quad[2].x, quad[2].y},
            PointXY{quad[3].x, quad[3].y}};
}

struct CheckCase {
    std::string name;
    cv::Mat levels;
    std::vector<scene::Vec2> outline;  // corners around it; side k joins corner k to k + 1
    std::array<SideVerdict, 4> verdicts;
};

const SideVerdict kOk = SideVerdict::kBacked;
// A side whose verdict the case leaves open (the whole outline must still be refused).
const SideVerdict kEither = static_cast<SideVerdict>(-1);

std::vector<CheckCase> Cases() {
    const std::vector<scene::Vec2> card = Box(160.3, 120.6, 470.2, 340.4);
    std::vector<CheckCase> cases;
    cases.push_back({"white card on a grey board", Paint(90, {{card, 200}}), card, {kOk, kOk, kOk, kOk}});
    // Saturated ground past the right side: the step there turns, the card inside does not.
    cases.push_back({"over-exposed ground past one side",
                     Paint(90, {{Box(470.2, 60, 560, 420), 255}, {card, 200}}),
                     card,
                     {kOk, kOk, kOk, kOk}});
    // A card with a black border round bright art on a light table, the left side taken on the
    // border's inner edge: there the art is brighter than the border, elsewhere the card darker than
    // the table.
    const std::vector<scene::Vec2> art = Box(185.1, 145.2, 445.7, 315.9);
    const std::vector<scene::Vec2> onArt = {{185.1, 120.6}, {470.2, 120.6}, {470.2, 340.4}, {185.1, 340.4}};
    cases.push_back({"one side on the inner edge of a printed border",
                     Paint(210, {{card, 35}, {art, 170}}),
                     onArt,
                     {kOk, kOk, kOk, SideVerdict::kOtherPolarity}});
    // A corner cut off: the side from the middle of the top to the middle of the right runs across
    // the card, with the card on both of its sides.
    cases.push_back({"a side cut across the card",
                     Paint(90, {{card, 200}}),
                     {{160.3, 120.6}, {315.0, 120.6}, {470.2, 340.4}, {160.3, 340.4}},
                     {kOk, SideVerdict::kStepChanges, kOk, kOk}});
    // Half black, half white on a mid-grey board: along the top and the bottom the step changes sign
    // halfway where the face changes colour, the board beyond staying one level, and the left and the
    // right side read as the face at the ends of the top and the bottom next to them.
    cases.push_back({"a two-tone card on a mid-grey board",
                     Paint(120, {{card, 30}, {Box(315.25, 120.6, 470.2, 340.4), 220}}),
                     card,
                     {kOk, kOk, kOk, kOk}});
    // One face across the boundary of two grounds: along the top and the bottom the step changes sign
    // where the ground changes, the face staying, as it does along the edge of another object.
    cases.push_back({"a card across the boundary of two grounds",
                     Paint(120, {{Box(315.25, 0, 640, 480), 250}, {card, 185}}),
                     card,
                     {SideVerdict::kStepChanges, kEither, SideVerdict::kStepChanges, kEither}});
    return cases;
}

TEST(OutlineCheck, KeepsTheObjectsOutlineAndNamesTheSideThatGivesAWrongOneAway) {
    for (const CheckCase &c : Cases()) {
        SCOPED_TRACE(c.name);
        std::array<SideView, 4> sides;
        bool backed = true;
        for (SideVerdict v : c.verdicts) backed = backed && v == SideVerdict::kBacked;
        EXPECT_EQ(CheckOutline(c.levels, Corners(c.outline), &sides), backed);
        for (int k = 0; k < 4; ++k)
            if (c.verdicts[k] != kEither) {
                EXPECT_EQ(sides[k].verdict, c.verdicts[k]) << "side " << k;
            }
    }
}

}  // namespace

namespace {

// A dark book (90) on a light table (200), the outline taken on the face: along the bottom the dark
// board edge (35) lies 3 px wide outside the face and a soft shadow as dark as the face beyond it (fading
// along the side), so the ground next to the side gives no step; the step from the face into the band does,
// all along. The band read stands in only where the picture shows the band: across a side cut through the
// face there is face on both sides of it, band or no band.
TEST(OutlineCheck, AFaceInsideABandIsJudgedByItsStepIntoTheBand) {
    const std::vector<scene::Vec2> face = Box(160.3, 120.6, 470.2, 340.4);
    // The shadow fades along the side, from darker than the face at one end to brighter at the other.
    std::vector<Region> regions = {{Box(160.3, 340.4, 470.2, 343.4), 35}, {face, 90}};
    const double shadows[4] = {78, 86, 96, 106};
    for (int s = 0; s < 4; ++s)
        regions.push_back({Box(160.3 + s * 77.475, 343.4, 160.3 + (s + 1) * 77.475, 350.4), shadows[s]});
    const cv::Mat book = Paint(200, regions);
    const std::array<double, 4> none{0.0, 0.0, 0.0, 0.0}, bottom{0.0, 0.0, 3.0, 0.0};
    std::array<SideView, 4> sides;
    EXPECT_FALSE(CheckOutline(book, Corners(face), none, &sides));
    EXPECT_EQ(sides[2].verdict, SideVerdict::kStepChanges);
    EXPECT_TRUE(CheckOutline(book, Corners(face), bottom, &sides));
    EXPECT_TRUE(sides[2].againstBand);
    const cv::Mat card = Paint(90, {{face, 200}});
    const std::array<double, 4> cut{0.0, 3.0, 0.0, 0.0};
    EXPECT_FALSE(CheckOutline(card, Corners({{160.3, 120.6}, {315.0, 120.6}, {470.2, 340.4}, {160.3, 340.4}}),
                              cut, &sides));
    EXPECT_EQ(sides[1].verdict, SideVerdict::kStepChanges);
}

}  // namespace
