// face_edge_test.cpp - the face, not the rim or the shadow: bands beside the sides of an outline,
// drawn by exact coverage of nested polygons, and which edge FindFaceEdges takes for each kind (rim and
// shadow on two sides, a dark line all round where the object lifts off the paper, a faint line on
// the ground, a printed border); and the evidence line that tells which edge was taken.
#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "app/registration_commands.h"
#include "fitlib/fitlib.h"
#include "outline/face_edge.h"
#include "outline/outline.h"
#include "tools/scene_render.h"

namespace {

// A region of the picture and its level; the regions do not overlap.
struct Region {
    std::vector<scene::Vec2> polygon;
    double level;
};

std::vector<scene::Vec2> Box(double x0, double y0, double x1, double y1) {
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

// The levels of the regions on a ground, each pixel shared by them in proportion to their exact
// coverages, then a slight blur.
cv::Mat Paint(double ground, const std::vector<Region> &regions) {
    cv::Mat levels(480, 640, CV_64F, cv::Scalar(ground));
    for (const Region &r : regions) levels += scene::CoverageMap(r.polygon, 640, 480) * (r.level - ground);
    cv::GaussianBlur(levels, levels, cv::Size(0, 0), 0.7);
    cv::Mat out;
    levels.convertTo(out, CV_32F);
    return out;
}

// The ring between the box (x0, y0, x1, y1) and the one inset by width, as four boxes.
std::vector<Region> Ring(double x0, double y0, double x1, double y1, double width, double level) {
    return {{Box(x0, y0, x1, y0 + width), level},
            {Box(x0, y1 - width, x1, y1), level},
            {Box(x0, y0 + width, x0 + width, y1 - width), level},
            {Box(x1 - width, y0 + width, x1, y1 - width), level}};
}

std::vector<Region> With(std::vector<Region> regions, const Region &more) {
    regions.push_back(more);
    return regions;
}

OutlineQuad QuadOf(double x0, double y0, double x1, double y1) {
    return {cv::Point2d(x0, y0), cv::Point2d(x1, y0), cv::Point2d(x1, y1), cv::Point2d(x0, y1)};
}

struct BandCase {
    const char *name;
    cv::Mat levels;
    OutlineQuad examined;        // where the outline was found
    OutlineQuad face;            // where the face is
    bool moved;                  // whether the face lies elsewhere than examined
    std::vector<bool> twoEdges;  // side by side, top, right, bottom, left
    double refinedPx;            // how close the refined corners come to the face's
};

std::vector<BandCase> Cases() {
    std::vector<BandCase> cases;
    // A dark card (50) whose rim and shadow (25) lie 5 px wide along its right and bottom sides, on a
    // light table (190): found on the band's outer edge, where the contrast is strongest.
    cases.push_back(
        {"rim and shadow on two sides",
         Paint(190, {{{{440, 150}, {445, 155}, {445, 305}, {205, 305}, {200, 300}, {440, 300}}, 25},
                     {Box(200, 150, 440, 300), 50}}),
         QuadOf(200, 150, 445, 305),
         QuadOf(200, 150, 440, 300),
         true,
         {false, true, true, false},
         0.05});
    // White on white: a dark line 2 px wide all round where the card lifts off the paper; found on
    // the line's outer flank. Its two edges blur into each other, which moves the face edge that the
    // refinement measures by a few tenths of a pixel.
    cases.push_back({"dark line all round",
                     Paint(200, With(Ring(198, 148, 442, 302, 2, 165), {Box(200, 150, 440, 300), 195})),
                     QuadOf(198, 148, 442, 302),
                     QuadOf(200, 150, 440, 300),
                     true,
                     {true, true, true, true},
                     0.35});
    // The same line narrower and darker along the bottom side (a card seen smaller, its shadow line
    // under the side nearest the light's fall): its flanks lie nearer than two edges of one sense
    // could and are still the two sides of a line, the face inside it.
    cases.push_back({"dark line all round, narrow along one side",
                     Paint(200, {{Box(198, 148, 442, 150), 165},
                                 {Box(198, 300, 442, 300.5), 160},
                                 {Box(198, 300.5, 442, 301), 110},
                                 {Box(198, 301, 442, 301.5), 160},
                                 {Box(198, 150, 200, 300), 165},
                                 {Box(440, 150, 442, 300), 165},
                                 {Box(200, 150, 440, 300), 195}}),
                     QuadOf(198, 148, 442, 301.5),
                     QuadOf(200, 150, 440, 300),
                     true,
                     {true, true, true, true},
                     0.35});
    // A faint line on the table 6 px beside the left side: the card's own edge stays.
    cases.push_back({"faint line on the ground",
                     Paint(100, {{Box(193.5, 100, 194.5, 350), 125}, {Box(200, 150, 440, 300), 200}}),
                     QuadOf(200, 150, 440, 300),
                     QuadOf(200, 150, 440, 300),
                     false,
                     {false, false, false, true},
                     0.05});
    // A border printed 4 px wide along every side, between the table's level and the card's: the
    // outer edge is the card's, though the inner one is stronger.
    cases.push_back({"printed border",
                     Paint(60, With(Ring(200, 150, 440, 300, 4, 120), {Box(204, 154, 436, 296), 200})),
                     QuadOf(200, 150, 440, 300),
                     QuadOf(200, 150, 440, 300),
                     false,
                     {true, true, true, true},
                     0.05});
    // A book's thickness seen at a slant along its right and bottom sides: the dark lower board (40)
    // outside, the bright page block (170) between it and the blue cover (100); on the far sides a
    // bright line printed 6 px inside the cover. Found on the board's outer edge; the face is inside
    // the band's innermost edge, and the printed lines are no edge of it (lying within the
    // refinement's reach, they pull its sides by a few hundredths of a pixel).
    cases.push_back(
        {"layered thickness band on two sides, lines printed on the face",
         Paint(200,
               {{{{440, 150}, {442.5, 152.5}, {442.5, 302.5}, {202.5, 302.5}, {200, 300}, {440, 300}}, 170},
                {{{442.5, 152.5},
                  {446.5, 156.5},
                  {446.5, 306.5},
                  {206.5, 306.5},
                  {202.5, 302.5},
                  {442.5, 302.5}},
                 40},
                {Box(212, 156, 430, 158), 140},
                {Box(206, 162, 208, 290), 140},
                {Box(200, 150, 440, 156), 100},
                {Box(200, 158, 440, 300), 100},
                {Box(208, 156, 212, 158), 100},
                {Box(430, 156, 440, 158), 100}}),
         QuadOf(200, 150, 446.5, 306.5),
         QuadOf(200, 150, 440, 300),
         true,
         {true, true, true, true},
         0.25});
    // A dark book seen from above with a second edge along every side, so that no side shows the
    // cover's level alone: the board's dark edge (40) 3 px wide outside the bottom, the face inside
    // it; a faint line on the table 6 px above the top; the highlight along the rounded spine 4 to 8 px
    // inside the left side; and along the right side a line 2 px wide inside the outline, only a little
    // darker than the cover (the board's edge shading off as it turns from the light). That line's
    // inner flank is too weak to be a line of its own, and the right side stays on the outline.
    cases.push_back({"dark book, a second edge along every side",
                     Paint(200, {{Box(200, 300, 440, 303), 40},
                                 {Box(200, 142.5, 440, 143.5), 175},
                                 {Box(204, 150, 208, 300), 150},
                                 {Box(438, 150, 440, 300), 80},
                                 {Box(200, 150, 204, 300), 100},
                                 {Box(208, 150, 438, 300), 100}}),
                     QuadOf(200, 150, 440, 303),
                     QuadOf(200, 150, 440, 300),
                     true,
                     {true, true, true, true},
                     0.3});
    // The highlight along a rounded spine: a bright stripe 5 to 11 px inside the dark silhouette, the
    // cover as dark beyond it. The silhouette is the outline.
    cases.push_back({"highlight along a rounded spine",
                     Paint(190, {{Box(205, 150, 211, 300), 150},
                                 {Box(200, 150, 205, 300), 50},
                                 {Box(211, 150, 440, 300), 50}}),
                     QuadOf(200, 150, 440, 300),
                     QuadOf(200, 150, 440, 300),
                     false,
                     {false, false, false, true},
                     0.05});
    // A card with a black border (30) on a light table (190), the card's edge catching the light as a
    // band (110) along its right side that narrows from 10 px at the top to 3 px at the bottom (the
    // card lifted at one corner). Found on the band's outer edge, aslant against the face edge: laid
    // parallel to that, the face's right side would miss its corners by 3.5 px.
    cases.push_back(
        {"band narrowing along a side, found aslant",
         Paint(190, {{{{440, 150}, {450, 150}, {443, 300}, {440, 300}}, 110}, {Box(200, 150, 440, 300), 30}}),
         {cv::Point2d(200, 150), cv::Point2d(450, 150), cv::Point2d(443, 300), cv::Point2d(200, 300)},
         QuadOf(200, 150, 440, 300),
         true,
         {false, true, false, false},
         0.1});
    // A card with a black border (30) on a light ground (200), its edge catching the light as a band
    // (120) 5 px wide outside its right side. Found on the face edge at the top and halfway onto the
    // band at the bottom, 2.5 px aslant: the face edge is taken, and laid along the side found it
    // would miss the lower right corner by that much.
    cases.push_back(
        {"face edge taken aslant towards a bright line beside it",
         Paint(200, {{Box(440, 150, 445, 300), 120}, {Box(200, 150, 440, 300), 30}}),
         {cv::Point2d(200, 150), cv::Point2d(440, 150), cv::Point2d(442.5, 300), cv::Point2d(200, 300)},
         QuadOf(200, 150, 440, 300),
         true,
         {false, true, false, false},
         0.25});
    // A book's thickness foreshortened along its right side, nearer the camera at the bottom: the
    // page block (170) widening from 2 to 4 px, the lower board (40) outside it from 2.5 to 4.5 px,
    // beside the blue cover (100). Found on the board's outer edge; the face edge is the band's
    // innermost, aslant against it by 4 px over the side.
    cases.push_back(
        {"layered band widening along a side",
         Paint(200, {{{{440, 150}, {442, 150}, {444, 300}, {440, 300}}, 170},
                     {{{442, 150}, {444.5, 150}, {448.5, 300}, {444, 300}}, 40},
                     {Box(200, 150, 440, 300), 100}}),
         {cv::Point2d(200, 150), cv::Point2d(444.5, 150), cv::Point2d(448.5, 300), cv::Point2d(200, 300)},
         QuadOf(200, 150, 440, 300),
         true,
         {false, true, false, false},
         0.25});
    // A book's thickness along its bottom side (the lower board, 40, outside the page block, 170),
    // and along its top a bevel catching the light: a dark strip (60) and a bright one (135) inside
    // the cover's edge, each 3 px wide. The top's strips step too, but far less against their side's
    // edge than the book's layers do against theirs; thickness shows on one of two opposite sides
    // only, and it is the bottom's. The top stays on the cover's edge.
    cases.push_back({"layered band opposite faint layers of light on the cover",
                     Paint(200, {{Box(200, 300, 440, 303), 170},
                                 {Box(200, 303, 440, 306), 40},
                                 {Box(200, 150, 440, 153), 60},
                                 {Box(200, 153, 440, 156), 135},
                                 {Box(200, 156, 440, 300), 100}}),
                     QuadOf(200, 150, 440, 306),
                     QuadOf(200, 150, 440, 300),
                     true,
                     {true, false, true, false},
                     0.3});
    // A book's thickness seen past its lower right corner through a softer lens: along the right
    // side the lower board (60) outside the page block (200), along the bottom the page block too
    // thin to be seen, the board's edge a band (150) between the table and the cover (110); faint
    // lines on the table beside the top and the left, so that no side shows the cover alone. The
    // bottom's band is the thickness the right side shows, and its face is inside it.
    cases.push_back({"layered band beside a plain band of the same thickness",
                     Paint(200, {{Box(440, 150, 443, 300), 200},
                                 {Box(443, 150, 447, 305), 60},
                                 {Box(200, 300, 443, 305), 150},
                                 {Box(200, 142.5, 447, 143.5), 175},
                                 {Box(193.5, 150, 194.5, 305), 175},
                                 {Box(200, 150, 440, 300), 110}}),
                     QuadOf(200, 150, 447, 305),
                     QuadOf(200, 150, 440, 300),
                     true,
                     {true, true, true, true},
                     0.3});
    // A card of two colours, grey (100) and white (200), split aslant, on a grey board (120), a dark
    // shadow line (80) 5 px wide under its bottom. The sides with one edge each show the face at
    // another level (100, 133 and 200), so none of them tells the bottom's face from its band: the line,
    // darker than the face and the board both, is the shadow, and the face is inside it.
    cases.push_back({"shadow line under a face of two colours",
                     Paint(120, {{{{200, 150}, {360, 150}, {280, 300}, {200, 300}}, 100},
                                 {{{360, 150}, {440, 150}, {440, 300}, {280, 300}}, 200},
                                 {Box(200, 300, 440, 305), 80}}),
                     QuadOf(200, 150, 440, 305),
                     QuadOf(200, 150, 440, 300),
                     true,
                     {false, false, true, false},
                     0.3});
    // A white card (178) on whiter paper (190), a shadow line (120) 2 px wide under its bottom and a
    // rule printed (140) 7 px inside it. The face between the line and the rule is brighter than
    // both, as a highlight between two shades would be; but the line is thin and lies right at the
    // side, so it is the shadow under the card's edge and the face is inside it.
    cases.push_back({"shadow line under a card with a rule printed beside it",
                     Paint(190, {{Box(200, 300, 440, 302), 120},
                                 {Box(200, 291, 440, 295), 140},
                                 {Box(200, 150, 440, 291), 178},
                                 {Box(200, 295, 440, 300), 178}}),
                     QuadOf(200, 150, 440, 302),
                     QuadOf(200, 150, 440, 300),
                     true,
                     {false, false, true, false},
                     0.3});
    return cases;
}

TEST(FaceEdge, EachKindOfBandAndTheEdgeTaken) {
    for (const BandCase &c : Cases()) {
        SCOPED_TRACE(c.name);
        const FaceEdges faces = FindFaceEdges(c.levels, c.examined);
        EXPECT_EQ(faces.moved, c.moved);
        // The face's corners to half a pixel (two edges close together push their gradient peaks
        // apart); the refinement measures from there.
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(faces.sides[k].twoEdges, c.twoEdges[k]) << "side " << k;
            EXPECT_NEAR(faces.quad[k].x, c.face[k].x, 0.5) << "corner " << k;
            EXPECT_NEAR(faces.quad[k].y, c.face[k].y, 0.5) << "corner " << k;
        }
        // The painted copy is handed on only where the refinement must run again.
        EXPECT_EQ(faces.levels.data != c.levels.data, c.moved);
    }
}

// After the measurement (here the profile model's, RefineOutlineLevels) the evidence of each side says
// which edge it lies on, and how far the other one is; the program prints that only where there is a
// second edge.
TEST(FaceEdge, RefinedOntoTheFaceWithEvidenceOfTheBand) {
    const BandCase c = Cases()[0];
    LocatedPolygon outline;
    ASSERT_EQ(RefineOntoFace(c.levels, c.examined, RefineOutlineLevels, &outline), DETECT_OK);
    int banded = 0;
    for (size_t i = 0; i < outline.tvSides.size(); ++i) {
        const LineListEntry &side = outline.tvSides[i];
        SCOPED_TRACE(i);
        const bool right = std::fabs(side.tpCenter.x - 440.0) < 1.0,
                   bottom = std::fabs(side.tpCenter.y - 300.0) < 1.0;
        EXPECT_TRUE(right || bottom || std::fabs(side.tpCenter.x - 200.0) < 1.0 ||
                    std::fabs(side.tpCenter.y - 150.0) < 1.0);
        if (right || bottom) {
            ++banded;
            EXPECT_EQ(outline.tvEvidence[i].iSecondEdge, SIDE_FACE_INSIDE);
            EXPECT_NEAR(outline.tvEvidence[i].dSecondEdgePx, 5.0, 0.3);
        } else {
            EXPECT_EQ(outline.tvEvidence[i].iSecondEdge, SIDE_ONE_EDGE);
        }
    }
    EXPECT_EQ(banded, 2);
}

// Refined from where the outline was found, the corners are the face's, whichever band lies beside
// it: to a few hundredths of a pixel where the band's far edge lies clear of the face edge's blur.
TEST(FaceEdge, RefinedCornersAreTheFacesCorners) {
    for (const BandCase &c : Cases()) {
        SCOPED_TRACE(c.name);
        LocatedPolygon outline;
        ASSERT_EQ(RefineOntoFace(c.levels, c.examined, RefineOutlineLevels, &outline), DETECT_OK);
        for (const LineListEntry &side : outline.tvSides) {
            double nearest = INFINITY;
            for (const cv::Point2d &p : c.face)
                nearest = std::min(nearest, std::hypot(side.tpStart.x - p.x, side.tpStart.y - p.y));
            EXPECT_LT(nearest, c.refinedPx);
        }
    }
}

// A measurement that holds on the frame as it is and fails once the other edges are painted out, as
// on a photo where a band foreshortened along its side smears its layers.
int gMeasurements = 0;
int32_t FailsOnTheFace(const cv::Mat &levels, const OutlineQuad &quad, const SideFlags &atGradientMaximum,
                       LocatedPolygon *outline) {
    return ++gMeasurements == 1 ? RefineOutlineLevels(levels, quad, atGradientMaximum, outline)
                                : DETECT_FAILED;
}

// Where the face cannot be measured again, the first measurement lies on the band's outer edge,
// pixels off the face edge that was followed along the side, and no outline is reported: it would
// put the object by the band's width where the other frame may have its face. Where the face edge
// steps far less than the outer one (a dark rim beside a dark card, as noise beside a faint edge
// would), the first measurement stands; where the face is where the outline was found, nothing is
// measured again.
TEST(FaceEdge, AThicknessWhoseFaceCannotBeMeasuredIsRefused) {
    struct Expectation {
        std::string name;
        int32_t status;
        int measurements;
    };
    for (const Expectation &e :
         {Expectation{"rim and shadow on two sides", DETECT_OK, 2},
          Expectation{"layered thickness band on two sides, lines printed on the face", DETECT_FAILED, 2},
          Expectation{"dark line all round", DETECT_FAILED, 3},
          Expectation{"faint line on the ground", DETECT_OK, 1}}) {
        const std::vector<BandCase> cases = Cases();
        const auto c =
            std::find_if(cases.begin(), cases.end(), [&](const BandCase &b) { return b.name == e.name; });
        ASSERT_NE(c, cases.end());
        SCOPED_TRACE(e.name);
        gMeasurements = 0;
        LocatedPolygon outline;
        EXPECT_EQ(RefineOntoFace(c->levels, c->examined, FailsOnTheFace, &outline), e.status);
        EXPECT_EQ(gMeasurements, e.measurements);
    }
}

// A measurement whose profile model turns the side along x = 440 by kTurnPx end to end once the other
// edges are painted out, as a line of its own hugging a face edge does (a bevel's highlight brightening
// along a book's cover); with gTurnAlways the gradient maximum turns it alike. The first measurement,
// on the frame as found, is left as it is.
int gCalls = 0;
bool gTurnAlways = false;
SideFlags gLastFlags{};
const double kTurnPx = 1.6;
const double kGradientMaximumPx = 0.5;
int32_t TurnsTheRightSide(const cv::Mat &levels, const OutlineQuad &quad, const SideFlags &atGradientMaximum,
                          LocatedPolygon *outline) {
    ++gCalls;
    gLastFlags = atGradientMaximum;
    const int32_t status = RefineOutlineLevels(levels, quad, atGradientMaximum, outline);
    if (status != DETECT_OK || gCalls == 1 || (atGradientMaximum != kNoSides && !gTurnAlways)) return status;
    std::vector<LineListEntry> &sides = outline->tvSides;
    for (size_t i = 0; i < sides.size(); ++i) {
        LineListEntry &side = sides[i];
        if (std::fabs(side.tpCenter.x - 440.0) > 2.0) continue;
        // Each end moved by half the turn, in opposite senses across the side, and the corners laid
        // again where the neighbouring sides cross the turned line.
        const cv::Point2d p(side.tpStart.x, side.tpStart.y), q(side.tpEnd.x, side.tpEnd.y);
        const cv::Point2d along = (q - p) / cv::norm(q - p), across(-along.y, along.x);
        const cv::Point2d a = p + 0.5 * kTurnPx * across, b = q - 0.5 * kTurnPx * across;
        side.tpCoef = LineCoef{b.y - a.y, a.x - b.x, a.y * b.x - a.x * b.y};
        LineListEntry &before = sides[(i + sides.size() - 1) % sides.size()],
                      &after = sides[(i + 1) % sides.size()];
        if (IntersectLine2D(&before.tpCoef, &side.tpCoef, &side.tpStart) != FITLIB_OK ||
            IntersectLine2D(&side.tpCoef, &after.tpCoef, &side.tpEnd) != FITLIB_OK)
            return DETECT_FAILED;
        before.tpEnd = side.tpStart;
        after.tpStart = side.tpEnd;
    }
    return status;
}

// Where the profile model turns a side off the face edge followed along it, the side is measured again
// at the gradient maximum, which stands where it keeps to the followed edge (two measures of the edge
// against one). Where the gradient maximum leaves it too, it is the followed line that is off, and the
// model's measurement stands.
TEST(FaceEdge, ASideTurnedOffItsFollowedFaceEdgeIsMeasuredAtTheGradientMaximum) {
    const std::vector<BandCase> cases = Cases();
    const auto c = std::find_if(cases.begin(), cases.end(), [](const BandCase &b) {
        return b.name == std::string("layered band widening along a side");
    });
    ASSERT_NE(c, cases.end());
    for (const bool turnAlways : {false, true}) {
        SCOPED_TRACE(turnAlways ? "the gradient maximum turned as well" : "the model's side turned");
        gCalls = 0;
        gTurnAlways = turnAlways;
        LocatedPolygon outline;
        ASSERT_EQ(RefineOntoFace(c->levels, c->examined, TurnsTheRightSide, &outline), DETECT_OK);
        EXPECT_EQ(gCalls, 3);
        // Measured again with the right side alone at the gradient maximum.
        EXPECT_EQ(std::count(gLastFlags.begin(), gLastFlags.end(), true), 1);
        // The right side's corners: on the face where the gradient maximum stood (to within its lean
        // beside the band, which the model takes out), turned by half the turn each where the model's
        // measurement stood.
        for (const LineListEntry &side : outline.tvSides) {
            if (side.tpStart.x < 320.0) continue;
            double nearest = INFINITY;
            for (const cv::Point2d &p : c->face)
                nearest = std::min(nearest, std::hypot(side.tpStart.x - p.x, side.tpStart.y - p.y));
            if (turnAlways)
                EXPECT_NEAR(nearest, 0.5 * kTurnPx, c->refinedPx);
            else
                EXPECT_LT(nearest, kGradientMaximumPx);
        }
    }
}

// A measurement that fails on the painted levels unless the sides with two edges are measured at the
// gradient maximum, as the fit to the pixels does where the paint meets a bright ground beyond the band
// in a step stronger than the face edge.
int32_t FailsOnThePaintUnlessAtTheMaximum(const cv::Mat &levels, const OutlineQuad &quad,
                                          const SideFlags &atGradientMaximum, LocatedPolygon *outline) {
    const bool painted = ++gMeasurements > 1;
    if (painted && atGradientMaximum == kNoSides) return DETECT_FAILED;
    return RefineOutlineLevels(levels, quad, atGradientMaximum, outline);
}

// Where the measurement of the painted levels fails, the sides of clear bands (a dark line where the
// card lifts off the paper) are measured again at the gradient maximum, and the face stands.
TEST(FaceEdge, WhereThePaintedMeasurementFailsTheFaceIsMeasuredAtTheGradientMaximum) {
    const std::vector<std::string> names = {"dark line all round",
                                            "dark line all round, narrow along one side"};
    for (const BandCase &c : Cases()) {
        if (std::find(names.begin(), names.end(), c.name) == names.end()) continue;
        SCOPED_TRACE(c.name);
        gMeasurements = 0;
        LocatedPolygon outline;
        ASSERT_EQ(RefineOntoFace(c.levels, c.examined, FailsOnThePaintUnlessAtTheMaximum, &outline),
                  DETECT_OK);
        EXPECT_EQ(gMeasurements, 3);
        for (const LineListEntry &side : outline.tvSides) {
            double nearest = INFINITY;
            for (const cv::Point2d &p : c.face)
                nearest = std::min(nearest, std::hypot(side.tpStart.x - p.x, side.tpStart.y - p.y));
            EXPECT_LT(nearest, kGradientMaximumPx);
        }
    }
}

TEST(FaceEdge, EvidenceLinesSayWhichEdgeWasTaken) {
    SideEvidence one{273, 1.0, 0.0312};
    SideEvidence face = one, outer = one;
    face.iSecondEdge = SIDE_FACE_INSIDE;
    face.dSecondEdgePx = 5.24;
    outer.iSecondEdge = SIDE_OUTER_OF_BAND;
    outer.dSecondEdgePx = 4.06;
    std::ostringstream out;
    WriteSideEvidence({one, face, outer}, out);
    EXPECT_EQ(
        out.str(),
        "Side 0 : Edge Points 273, Inliers 100 %, RMS 0.0312 px\n"
        "Side 1 : Edge Points 273, Inliers 100 %, RMS 0.0312 px, second edge 5.2 px outside, face taken\n"
        "Side 2 : Edge Points 273, Inliers 100 %, RMS 0.0312 px, second edge 4.1 px inside, outer edge "
        "taken\n");
}

}  // namespace
