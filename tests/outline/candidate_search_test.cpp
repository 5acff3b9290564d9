// candidate_search_test.cpp - the approximate outline from hypotheses that no single threshold
// decides: a faint card beside a saturated strip of light, which blinds both contour sources while
// the straight edges still bound it; the contour source's corners handed on where both sources agree;
// a side that runs on past its corner scored down; and no outline at all where straight texture
// fills the frame without an object.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "outline/candidate_search.h"
#include "outline/edge_field.h"
#include "outline/outline.h"
#include "outline/side_support.h"
#include "support/fine_scene_support.h"
#include "tools/scene_render.h"

namespace {

const scene::Vec2 kCentre = {319.5, 239.5};

double WorstCorner(const OutlineQuad &quad, const scene::Quad &truth) {
    double worst = 0.0;
    for (const cv::Point2d &p : quad) {
        double nearest = INFINITY;
        for (const scene::Vec2 &t : truth) nearest = std::min(nearest, std::hypot(p.x - t.x, p.y - t.y));
        worst = std::max(worst, nearest);
    }
    return worst;
}

CandidateSearch Search(const cv::Mat &grey) {
    cv::Mat levels;
    grey.convertTo(levels, CV_32F);
    return SearchOutlineCandidates(grey, levels);
}

// A card 12 grey levels above its table, and far from it a saturated strip of light along the
// frame's edge: Otsu's threshold splits the strip from everything else, and the card's edges are too
// faint for the closed edge map, so the contour source has no outline of the card; its four straight
// edges still bound it.
TEST(CandidateSearch, StraightEdgesFindACardThatNoThresholdSeparates) {
    scene::Look look;
    look.objectLevel = 132;
    look.backgroundLevel = 120;
    look.noiseSigma = 1.0;
    look.blurSigma = 0.7;
    fine_test::Rendered r = fine_test::Render({"faint card", look, 280, kCentre, 6, {9, -5}, 4, 1.0});
    for (cv::Mat *grey : {&r.baseGrey, &r.targetGrey})
        cv::rectangle(*grey, cv::Rect(0, 0, 60, 480), 255, cv::FILLED);

    const CandidateSearch search = Search(r.baseGrey);
    ASSERT_GE(search.chosen, 0);
    EXPECT_EQ(search.hypotheses[search.chosen].source, HypothesisSource::kEdgeLines);
    EXPECT_LT(WorstCorner(search.hypotheses[search.chosen].quad, r.baseTruth), 2.0);
    if (search.contourChoice >= 0) {
        EXPECT_GT(WorstCorner(search.hypotheses[search.contourChoice].quad, r.baseTruth), 5.0);
    }
    const fine_test::Measured m = fine_test::MeasureFine(r);
    ASSERT_TRUE(m.ok);
    const fine_test::Errors e = fine_test::Compare(m, r);
    EXPECT_LE(e.xy, 0.1);
    EXPECT_LE(e.angleDeg, 0.02);
    EXPECT_LE(e.corner, 0.15);
}

// A card with a black printed border, one sixteenth of its shorter side wide, on a ground as dark as
// the border around one corner: there the card's outer edge does not show, and of the border's two
// edges only the inner one closes into a ring of straight edges. The outline is the card's outer
// edge; the hypotheses moved out from the border's inner edge by its width, where the band between
// is of one level, hold it.
TEST(CandidateSearch, ACardsOuterEdgeIsFoundWhereOnlyItsPrintedBordersInnerEdgeCloses) {
    const double turn = 4.0 * 3.14159265358979 / 180.0, half[2] = {150.0, 100.0}, border = 12.5;
    const auto box = [&](double inset) {
        std::vector<scene::Vec2> q;
        for (const auto &c : {std::array<double, 2>{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}) {
            const double x = c[0] * (half[0] - inset), y = c[1] * (half[1] - inset);
            q.push_back({kCentre.x + x * std::cos(turn) - y * std::sin(turn),
                         kCentre.y + x * std::sin(turn) + y * std::cos(turn)});
        }
        return q;
    };
    const double ground = 120.0, ink = 30.0, face = 210.0;
    cv::Mat levels(480, 640, CV_64F, cv::Scalar(ground));
    // The dark ground round the card's upper left corner, then the card, its border, its white face.
    levels += scene::CoverageMap({{100, 60}, {280, 60}, {280, 200}, {100, 200}}, 640, 480) * (ink - ground);
    const cv::Mat card = scene::CoverageMap(box(0.0), 640, 480);
    levels = levels.mul(1.0 - card) + card * ink;
    levels += scene::CoverageMap(box(border), 640, 480) * (face - ink);
    cv::GaussianBlur(levels, levels, cv::Size(0, 0), 0.8);
    cv::Mat noise(levels.size(), CV_64F);
    cv::randn(noise, 0.0, 1.5);
    levels += noise;
    cv::Mat grey;
    levels.convertTo(grey, CV_8U);

    scene::Quad outer;
    const std::vector<scene::Vec2> corners = box(0.0);
    std::copy(corners.begin(), corners.end(), outer.begin());
    const CandidateSearch search = Search(grey);
    ASSERT_GE(search.chosen, 0);
    EXPECT_LT(WorstCorner(search.hypotheses[search.chosen].quad, outer), 3.0);
}

// Where the edge lines' best hypothesis is the outline that the contour source chose too, the contour's
// corners are handed on, so that the refinement starts from where it always started.
TEST(CandidateSearch, WhereBothSourcesAgreeTheContoursCornersAreHandedOn) {
    for (bool print : {false, true}) {
        SCOPED_TRACE(print);
        scene::Look look;
        look.print = print;
        const fine_test::Rendered r = fine_test::Render({"card", look, 300, kCentre, 8, {0, 0}, 0, 1.0});
        const CandidateSearch search = Search(r.baseGrey);
        ASSERT_GE(search.contourChoice, 0);
        EXPECT_EQ(search.chosen, search.contourChoice);
        EXPECT_LT(WorstCorner(search.hypotheses[search.chosen].quad, r.baseTruth), 3.0);
        bool lines = false;
        for (const OutlineHypothesis &h : search.hypotheses)
            lines =
                lines || (h.source == HypothesisSource::kEdgeLines && WorstCorner(h.quad, r.baseTruth) < 2.0);
        EXPECT_TRUE(lines) << "the edge lines did not bound the card";
    }
}

// A quadrilateral whose side lies on a line that runs on past its corner (a long bar crossing the
// card's corner region) is a crossing of lines, not a corner: the support says so.
TEST(CandidateSearch, ASideThatRunsOnPastItsCornerIsNoCorner) {
    cv::Mat grey(480, 640, CV_8UC1, cv::Scalar(60));
    cv::rectangle(grey, cv::Rect(200, 150, 240, 150), 200, cv::FILLED);  // the card, x 199.5 .. 439.5
    cv::Mat levels;
    grey.convertTo(levels, CV_32F);
    const EdgeField field = BuildEdgeField(grey);
    const OutlineQuad card = {cv::Point2d(199.5, 149.5), cv::Point2d(439.5, 149.5), cv::Point2d(439.5, 299.5),
                              cv::Point2d(199.5, 299.5)};
    const QuadSupport clean = MeasureQuadSupport(field, card);
    for (const SideSupport &s : clean.sides) {
        EXPECT_GT(s.support, 0.95);
        EXPECT_EQ(s.beyond, 0.0);
    }
    // The same card with its top side's line carried on both ways by a bright bar of the card's level.
    cv::rectangle(grey, cv::Rect(100, 150, 440, 20), 200, cv::FILLED);
    const QuadSupport crossed = MeasureQuadSupport(BuildEdgeField(grey), card);
    EXPECT_GT(crossed.sides[0].beyond, 0.8);
    EXPECT_LT(crossed.score, 0.3 * clean.score);
}

// A large, soft, noisy card: the thresholded contour's corners wander by several pixels, and one
// corner cut too wide makes a larger hypothesis with every side still supported, which would score
// highest by its area and start the refinement too far off one side. The side it turns off the edge
// steps far less than the card's own sides, so the hypothesis on the edges is taken and every noise
// draw is measured.
TEST(CandidateSearch, ACornerCutTooWideByNoiseIsNotTaken) {
    for (uint64_t seed : {7, 8, 31, 32}) {
        SCOPED_TRACE(seed);
        scene::Look look;
        look.width = 1920;
        look.height = 1080;
        look.blurSigma = 3.0;
        look.noiseSigma = 5.0;
        look.seed = seed;
        const fine_test::Rendered r =
            fine_test::Render({"large soft card", look, 860, {961.7, 538.4}, 9.7, {24.3, -15.8}, 3.6, 1.02});
        const fine_test::Measured m = fine_test::MeasureFine(r);
        ASSERT_TRUE(m.ok);
        EXPECT_LT(fine_test::Compare(m, r).corner, 0.1);
    }
}

// Frames of three hard looks, each with the noise draw that once led the fine outline astray: a
// corner of the traced contour bent 15 to 23 px out on a large soft card or under a light gradient
// (the refinement's band then missed the edge), and on a faint soft card wiggles of the mean profile
// taken for a second edge, or a face measurement that did not land on the face edge. Every corner
// is found within a fraction of a pixel.
TEST(CandidateSearch, HardLooksMeasuredOnTheNoiseThatMisledThem) {
    struct Case {
        const char *name;
        scene::Look look;
        scene::Quad card;
        scene::Motion motion;
        std::vector<int> frames;  // noise draws (frame indices); odd ones show the moved card
    };
    std::vector<Case> cases;
    {
        scene::Look l;
        l.blurSigma = 3.0;
        l.noiseSigma = 6.0;
        l.objectLevel = 147.5;
        l.backgroundLevel = 112.5;
        cases.push_back({"blur 3, noise 6, contrast 35",
                         l,
                         scene::CardCorners(280.0, {322.8, 236.9}, 12.3),
                         {{322.8, 236.9}, {11.4, -6.7}, 4.2, 1.03},
                         {47, 67}});
        l = scene::Look();
        l.width = 1920;
        l.height = 1080;
        l.blurSigma = 3.0;
        l.noiseSigma = 5.0;
        cases.push_back({"1920 x 1080, blur 3, noise 5",
                         l,
                         scene::CardCorners(860.0, {961.7, 538.4}, 9.7),
                         {{961.7, 538.4}, {24.3, -15.8}, 3.6, 1.02},
                         {84, 88}});
        l = scene::Look();
        l.blurSigma = 2.0;
        l.noiseSigma = 4.5;
        l.gradient = 0.4;
        l.gradientAngleDeg = -60.0;
        cases.push_back({"blur 2, noise 4.5, gradient 40 %",
                         l,
                         scene::CardCorners(280.0, {322.8, 236.9}, 12.3),
                         {{322.8, 236.9}, {11.4, -6.7}, 4.2, 1.03},
                         {26}});
    }
    for (const Case &c : cases) {
        const scene::Quad moved = scene::ApplyMotion(c.motion, c.card);
        const cv::Mat background = scene::RenderBackground(c.look, {c.card, moved});
        for (int frame : c.frames) {
            SCOPED_TRACE(std::string(c.name) + ", frame " + std::to_string(frame));
            const scene::Quad &truth = frame % 2 == 0 ? c.card : moved;
            cv::Mat grey;
            cv::cvtColor(scene::RenderFrame(c.look, background, truth, frame), grey, cv::COLOR_BGR2GRAY);
            LocatedPolygon outline;
            ASSERT_EQ(LocateFineOutline(grey, &outline), DETECT_OK);
            OutlineQuad found;
            for (int k = 0; k < 4; ++k)
                found[k] = cv::Point2d(outline.tvSides[k].tpStart.x, outline.tvSides[k].tpStart.y);
            EXPECT_LT(WorstCorner(found, truth), 0.5);
        }
    }
}

// Straight texture and no object: wood grain, long bands across the frame, both with noise. No
// hypothesis may be refined into an outline.
TEST(CandidateSearch, StraightTextureWithoutAnObjectGivesNoOutline) {
    for (int kind = 0; kind < 2; ++kind) {
        SCOPED_TRACE(kind);
        scene::Look look;
        look.noiseSigma = 1.0;
        look.blurSigma = 0.7;
        if (kind == 0) {
            look.texture = scene::kTextureWood;
            look.backgroundLevel = 110;
        } else {
            look.stripes = 12;
        }
        const cv::Mat reflectance = scene::RenderBackground(look, {});
        cv::Mat grey;
        reflectance.convertTo(grey, CV_8U);
        LocatedPolygon outline;
        EXPECT_EQ(LocateFineOutline(grey, &outline), DETECT_FAILED);
    }
}

}  // namespace
