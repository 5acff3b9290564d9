// outline_test.cpp - the outline finder and the side refinement on frames rendered in memory: the
// detector's conventions for order and fields, the evidence of each side, a rough start refined, the
// outermost of nested outlines, a face of two colours, a cast shadow across the ground, the frames it
// must refuse, and a lack of memory in the fits.
#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

#include "app/edge_pipeline.h"
#include "app/registration_commands.h"
#include "support/fine_scene_support.h"
#include "support/painted_frame.h"
#include "support/alloc_sweep.h"

namespace {

using fine_test::Rendered;
using fine_test::Scene;

const scene::Vec2 kCentre = {319.5, 239.5};

Scene PlainCard(double angleDeg, bool print = false) {
    scene::Look look;
    look.print = print;
    return {"card", look, 300, kCentre, angleDeg, {0, 0}, 0, 1.0};
}

// The base frame's grey image and its true corners in the order the detector reports them.
struct Frame {
    cv::Mat grey;
    scene::Quad ordered;
};

Frame RenderBase(const Scene &s) {
    const Rendered r = fine_test::Render(s);
    return {r.baseGrey, scene::DetectorOrder(r.baseTruth)};
}

TEST(FineOutline, SidesInTheDetectorsOrderWithItsFields) {
    for (double angle : {0.0, 7.0, -23.0, 61.0}) {
        SCOPED_TRACE(angle);
        const Frame f = RenderBase(PlainCard(angle));
        LocatedPolygon outline;
        ASSERT_EQ(LocateFineOutline(f.grey, &outline), DETECT_OK);
        ASSERT_EQ(outline.tvSides.size(), 4u);
        ASSERT_EQ(outline.tvEvidence.size(), 4u);
        // The card's two long sides are equally long, so the list may begin at either of them.
        const int start = std::hypot(outline.tvSides[0].tpStart.x - f.ordered[0].x,
                                     outline.tvSides[0].tpStart.y - f.ordered[0].y) < 1.0
                              ? 0
                              : 2;
        for (int i = 0; i < 4; ++i) {
            const LineListEntry &side = outline.tvSides[i], &next = outline.tvSides[(i + 1) % 4];
            // Corner i where the generator's reading of the detector's order puts it.
            EXPECT_NEAR(side.tpStart.x, f.ordered[(i + start) % 4].x, 0.01);
            EXPECT_NEAR(side.tpStart.y, f.ordered[(i + start) % 4].y, 0.01);
            // The polygon closes bit for bit, as the detector's does.
            EXPECT_EQ(std::memcmp(&side.tpEnd, &next.tpStart, sizeof(PointXY)), 0);
            EXPECT_EQ(side.iVotes, outline.tvEvidence[i].iPoints);
            // The normal's direction and distance from the origin, as a Hough cell would name them.
            const double norm = std::hypot(side.tpCoef.a, side.tpCoef.b);
            const double sign = side.tpCoef.c > 0.0 ? -1.0 : 1.0;
            double theta = std::atan2(sign * side.tpCoef.b, sign * side.tpCoef.a) * 180.0 / fine_test::kPi;
            if (theta < 0.0) theta += 360.0;
            EXPECT_EQ(side.iTheta, static_cast<int>(std::lround(theta)) % 360);
            EXPECT_EQ(side.iRho, static_cast<int>(std::lround(-sign * side.tpCoef.c / norm)));
            EXPECT_GE(side.iRho, 0);
        }
        // Longest side first; dAngle ascending from there with one drop where the order wraps.
        int drops = 0;
        for (int i = 0; i < 3; ++i) drops += outline.tvSides[i + 1].dAngle < outline.tvSides[i].dAngle;
        EXPECT_LE(drops, 1);
        const double first = std::hypot(outline.tvSides[0].tpEnd.x - outline.tvSides[0].tpStart.x,
                                        outline.tvSides[0].tpEnd.y - outline.tvSides[0].tpStart.y);
        for (const LineListEntry &side : outline.tvSides)
            EXPECT_GE(first + 1e-9, std::hypot(side.tpEnd.x - side.tpStart.x, side.tpEnd.y - side.tpStart.y));
    }
}

// Both modes on the same plain frame: the same sides in the same order, so that reports compare.
TEST(FineOutline, AgreesWithTheDefaultDetectorOnAPlainCard) {
    const Frame f = RenderBase(PlainCard(12.0));
    cv::Mat colour, g, canny, binary;
    cv::cvtColor(f.grey, colour, cv::COLOR_GRAY2BGR);
    ComputeEdgeImages(colour, g, canny, binary);
    CollectEdgePixels(binary);
    ASSERT_EQ(DetectPolygonLines(binary.cols, binary.rows, tvPixelList, kPolygonSides), DETECT_OK);
    LocatedPolygon outline;
    ASSERT_EQ(LocateFineOutline(f.grey, &outline), DETECT_OK);
    // The card's two long sides are equally long, so either list may begin at either of them.
    const int start = std::hypot(outline.tvSides[0].tpStart.x - tvLineList[0].tpStart.x,
                                 outline.tvSides[0].tpStart.y - tvLineList[0].tpStart.y) < 3.0
                          ? 0
                          : 2;
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const LineListEntry &coarse = tvLineList[i], &fine = outline.tvSides[(i + start) % 4];
        EXPECT_NEAR(fine.tpStart.x, coarse.tpStart.x, 2.0);
        EXPECT_NEAR(fine.tpStart.y, coarse.tpStart.y, 2.0);
        EXPECT_LE(std::abs(fine.iTheta - coarse.iTheta), 1);
        EXPECT_LE(std::abs(fine.iRho - coarse.iRho), 2);
        EXPECT_NEAR(fine.dAngle, coarse.dAngle, 0.02);
    }
}

TEST(FineOutline, EvidenceOfCleanSidesAndOfASideWithABlemish) {
    const Frame clean = RenderBase(PlainCard(5.0));
    LocatedPolygon outline;
    ASSERT_EQ(LocateFineOutline(clean.grey, &outline), DETECT_OK);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const SideEvidence &e = outline.tvEvidence[i];
        const double length = std::hypot(outline.tvSides[i].tpEnd.x - outline.tvSides[i].tpStart.x,
                                         outline.tvSides[i].tpEnd.y - outline.tvSides[i].tpStart.y);
        // One point per column or row crossed, less the ends near the corners.
        EXPECT_GT(e.iPoints, 0.8 * length * 0.99);
        EXPECT_LT(e.iPoints, length);
        EXPECT_DOUBLE_EQ(e.dInlierFraction, 1.0);
        EXPECT_LT(e.dRmsPx, 0.02);
    }

    // A bright bump, as bright as the card, glued 2 px deep to the middle of the first (longest)
    // side for 40 px: the edge points there are outliers of that side alone, and the robust fit keeps
    // the corners where they are.
    const Scene s = PlainCard(0.0);
    Rendered r = fine_test::Render(s);
    const scene::Quad truth = scene::DetectorOrder(r.baseTruth);
    const double x0 = (truth[0].x + truth[1].x) / 2.0 - 20.0, y = truth[0].y;
    const bool above = truth[2].y > y;  // the card lies below its first side
    cv::rectangle(r.baseGrey,
                  cv::Rect(static_cast<int>(x0), static_cast<int>(std::floor(y)) + (above ? -1 : 1), 40, 2),
                  cv::Scalar(200), cv::FILLED);
    ASSERT_EQ(LocateFineOutline(r.baseGrey, &outline), DETECT_OK);
    // Either long side may lead the list; the blemished one is the side whose centre is nearest.
    int blemished = 0;
    for (int i = 1; i < 4; ++i)
        if (std::fabs(outline.tvSides[i].tpCenter.y - y) <
            std::fabs(outline.tvSides[blemished].tpCenter.y - y))
            blemished = i;
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        if (i == blemished) {
            EXPECT_LT(outline.tvEvidence[i].dInlierFraction, 0.9);
            EXPECT_GT(outline.tvEvidence[i].dInlierFraction, 0.75);
        } else {
            EXPECT_DOUBLE_EQ(outline.tvEvidence[i].dInlierFraction, 1.0);
        }
    }
    const int start =
        std::hypot(outline.tvSides[0].tpStart.x - truth[0].x, outline.tvSides[0].tpStart.y - truth[0].y) < 1.0
            ? 0
            : 2;
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(outline.tvSides[i].tpStart.x, truth[(i + start) % 4].x, 0.02);
        EXPECT_NEAR(outline.tvSides[i].tpStart.y, truth[(i + start) % 4].y, 0.02);
    }
}

// The refinement on its own: corners known only to a few pixels become exact.
TEST(FineOutline, RefinesARoughQuadrilateral) {
    const Frame f = RenderBase(PlainCard(-9.0));
    const double offsets[4][2] = {{2.5, -1.5}, {-2.0, 2.5}, {1.5, 2.0}, {-2.5, -2.0}};
    std::array<cv::Point2d, 4> rough;
    for (int i = 0; i < 4; ++i) rough[i] = {f.ordered[i].x + offsets[i][0], f.ordered[i].y + offsets[i][1]};
    LocatedPolygon outline;
    ASSERT_EQ(RefineOutline(f.grey, rough, &outline), DETECT_OK);
    const int start = std::hypot(outline.tvSides[0].tpStart.x - f.ordered[0].x,
                                 outline.tvSides[0].tpStart.y - f.ordered[0].y) < 1.0
                          ? 0
                          : 2;
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(outline.tvSides[i].tpStart.x, f.ordered[(i + start) % 4].x, 0.01);
        EXPECT_NEAR(outline.tvSides[i].tpStart.y, f.ordered[(i + start) % 4].y, 0.01);
    }
}

// The print's border stripe is a quadrilateral nested in the card, with more contrast than the card
// against its background; the outline is still the card's.
TEST(FineOutline, TakesTheObjectNotItsPrintedFrame) {
    Scene s = PlainCard(4.0, true);
    s.look.backgroundLevel = 130;  // the card contrasts less with the table than the stripe with the card
    const Frame f = RenderBase(s);
    std::array<cv::Point2d, 4> quad;
    ASSERT_TRUE(FindOutlineCandidate(f.grey, &quad));
    for (const cv::Point2d &p : quad) {
        double nearest = INFINITY;
        for (const scene::Vec2 &t : f.ordered) nearest = std::min(nearest, std::hypot(p.x - t.x, p.y - t.y));
        EXPECT_LT(nearest, 3.0);
    }
}

// A card half black and half white on a grey board, with the thin dark shadow line a white card
// casts along its top and bottom sides: along those sides the face is darker than the ground on one
// part and brighter on the other. Taken with one sign all along, the white part's edge would be the
// shadow line's outer flank 2.5 px out, or no edge at all; each part's edge is the one next to the
// face, so edge points cover both parts and lie on one line.
TEST(FineOutline, EdgePointsFollowAFaceOfTwoColours) {
    using painted::Box;
    const std::vector<scene::Vec2> card = Box(160.3, 120.6, 470.2, 340.4);
    const double split = 345.25;  // the black part is the longer, so the sides' majority is its sign
    const cv::Mat levels = painted::Paint(120, {{Box(split, 118.1, 470.2, 342.9), 60},  // shadow line
                                                {card, 40},
                                                {Box(split, 120.6, 470.2, 340.4), 210}});
    cv::Mat grey;
    levels.convertTo(grey, CV_8U);
    const double offsets[4][2] = {{1.5, -1.0}, {-1.0, 1.5}, {1.0, 1.0}, {-1.5, -1.0}};
    std::array<cv::Point2d, 4> rough;
    for (int i = 0; i < 4; ++i) rough[i] = {card[i].x + offsets[i][0], card[i].y + offsets[i][1]};
    LocatedPolygon outline;
    ASSERT_EQ(RefineOutline(grey, rough, &outline), DETECT_OK);
    // An edge point about every pixel along each side's middle, both parts of the long sides included.
    const double kPointsPerPx = 0.75;
    for (size_t k = 0; k < outline.tvSides.size(); ++k) {
        SCOPED_TRACE(k);
        const LineListEntry &side = outline.tvSides[k];
        const double length = std::hypot(side.tpEnd.x - side.tpStart.x, side.tpEnd.y - side.tpStart.y);
        EXPECT_GE(outline.tvEvidence[k].iPoints, kPointsPerPx * length);
        EXPECT_GE(outline.tvEvidence[k].dInlierFraction, 0.95);
        double nearest = INFINITY;
        for (const scene::Vec2 &t : card)
            nearest = std::min(nearest, std::hypot(side.tpStart.x - t.x, side.tpStart.y - t.y));
        EXPECT_LT(nearest, 0.35);
    }
}

// A shadow cast across the ground, its soft edge leaning across the card's left side near a corner
// (the frame dimmed by a logistic step along a line), as when half a desk lies in the shade. The
// light there is no plane, and a fit of planes leans the side towards the shadow by pixels; the
// edges themselves stay sharp and straight, so the outline stays on them.
TEST(FineOutline, ACastShadowAcrossTheGroundDoesNotLeanASide) {
    struct Shadow {
        double angleDeg, softPx;  // the shadow edge's direction and the width of its soft step
    };
    for (const Shadow &shadow : {Shadow{60.0, 5.0}, Shadow{60.0, 20.0}, Shadow{75.0, 5.0}}) {
        SCOPED_TRACE(shadow.angleDeg);
        SCOPED_TRACE(shadow.softPx);
        scene::Look look;
        look.width = 800;
        look.height = 600;
        look.objectLevel = 40;
        look.backgroundLevel = 210;
        look.blurSigma = 1.2;
        look.noiseSigma = 2.0;
        const Frame f = RenderBase({"dark card", look, 420, {399.5, 299.5}, 90.5, {0, 0}, 0, 1.0});
        const double a = shadow.angleDeg * fine_test::kPi / 180.0;
        const double nx = -std::sin(a), ny = std::cos(a);
        const double kDepth = 0.45, kThroughX = 250.0, kThroughY = 300.0;  // the shadow's darkest share
        cv::Mat shaded = f.grey.clone();
        for (int y = 0; y < shaded.rows; ++y)
            for (int x = 0; x < shaded.cols; ++x) {
                const double d = (x - kThroughX) * nx + (y - kThroughY) * ny;
                const double light = 1.0 - kDepth / (1.0 + std::exp(d / shadow.softPx));
                shaded.at<uchar>(y, x) = cv::saturate_cast<uchar>(shaded.at<uchar>(y, x) * light);
            }
        LocatedPolygon outline;
        ASSERT_EQ(LocateFineOutline(shaded, &outline), DETECT_OK);
        for (const LineListEntry &side : outline.tvSides) {
            double nearest = INFINITY;
            for (const scene::Vec2 &t : f.ordered)
                nearest = std::min(nearest, std::hypot(side.tpStart.x - t.x, side.tpStart.y - t.y));
            EXPECT_LT(nearest, 0.15);
        }
    }
}

TEST(FineOutline, RefusesFramesWithoutAPlausibleOutline) {
    LocatedPolygon outline;
    outline.tvSides.resize(2);  // must stay as it is on failure
    auto refused = [&](const cv::Mat &grey) { return LocateFineOutline(grey, &outline) == DETECT_FAILED; };
    EXPECT_TRUE(refused(cv::Mat()));
    EXPECT_TRUE(refused(cv::Mat(480, 640, CV_8UC1, cv::Scalar(90))));
    EXPECT_TRUE(refused(cv::Mat(4, 4, CV_8UC1, cv::Scalar(90))));
    const Frame card = RenderBase(PlainCard(0.0));
    cv::Mat colour;
    cv::cvtColor(card.grey, colour, cv::COLOR_GRAY2BGR);
    EXPECT_TRUE(refused(colour));  // the grey image is expected, not the colour frame

    cv::Mat triangle(480, 640, CV_8UC1, cv::Scalar(60));
    const std::vector<cv::Point> corners = {{200, 100}, {450, 380}, {150, 360}};
    cv::fillConvexPoly(triangle, corners, cv::Scalar(200), cv::LINE_AA);
    EXPECT_TRUE(refused(triangle));

    // The card half out of the frame: what is left is cut by the border.
    Scene cut = PlainCard(3.0);
    cut.cardCentre = {40.0, 239.5};
    EXPECT_TRUE(refused(RenderBase(cut).grey));
    EXPECT_EQ(outline.tvSides.size(), 2u);
}

// The fits' working memory comes from fitlib: with any of its allocations failing the outline is
// refused as a failed detection, and nothing leaks.
TEST(FineOutline, LackOfMemoryInTheFitsIsAFailedDetection) {
    const Frame f = RenderBase(PlainCard(6.0));
    LocatedPolygon outline;
    const long allocations = SweepAllocationFailures(
        [&] { return static_cast<int>(LocateFineOutline(f.grey, &outline)); }, DETECT_FAILED);
    EXPECT_GT(allocations, 0);
}

}  // namespace
