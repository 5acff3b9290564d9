// app_overlay_test.cpp - the overlay geometry on a blank frame: truncation toward zero, the cross
// strokes, a one-entry list, clipping at the frame, and which element lies over which. Each case's
// expected picture is drawn from the literal integer coordinates the drawing must use.
#include <gtest/gtest.h>

#include <vector>

#include <opencv2/imgproc.hpp>

#include "app/overlay.h"

namespace {

// Channels are in OpenCV's blue, green, red order, so (0, 0, 255) is red.
const cv::Scalar kRed(0, 0, 255), kGreen(0, 255, 0), kOrange(100, 200, 255), kViolet(255, 0, 150);

// List order is corner order, and the first entry is the one that gets the marker. No corners give
// an empty list.
std::vector<LineListEntry> Outline(const std::vector<PointXY> &corners) {
    std::vector<LineListEntry> list(corners.size());
    for (size_t i = 0; i < corners.size(); ++i) {
        list[i] = LineListEntry{};
        list[i].tpStart = corners[i];
        // tpEnd is never drawn; a wrong value here must not show.
        list[i].tpEnd = {-1000.0, -1000.0};
    }
    return list;
}

// The modulo joins the last corner to the first. With a single corner, (0 + 1) % 1 is 0, so the
// line runs from the point to itself and leaves a dot. With none, the loop body and its modulo are
// never reached.
void ExpectOutline(cv::Mat &image, const std::vector<cv::Point> &corners, const cv::Scalar &colour) {
    for (size_t i = 0; i < corners.size(); ++i)
        cv::line(image, corners[i], corners[(i + 1) % corners.size()], colour, 2, cv::LINE_8, 0);
    // Drawn after the sides so that the ring covers them. The guard is needed because corners[0]
    // does not exist in an empty outline.
    if (!corners.empty()) cv::circle(image, corners[0], 10, kOrange, 5, cv::LINE_8, 0);
}

// Takes the four stroke ends as literals instead of a centre, so the expected picture does not
// repeat the offset arithmetic under test.
void ExpectCross(cv::Mat &image, cv::Point a, cv::Point b, cv::Point c, cv::Point d) {
    cv::line(image, a, b, kViolet, 3, cv::LINE_8, 0);
    cv::line(image, c, d, kViolet, 3, cv::LINE_8, 0);
}

// Rows come first: the frame is 160 wide and 120 high, which decides what counts as outside in the
// clipping case.
cv::Mat Blank() {
    return cv::Mat::zeros(120, 160, CV_8UC3);
}

cv::Vec3b Colour(const cv::Scalar &s) {
    return cv::Vec3b(static_cast<uchar>(s[0]), static_cast<uchar>(s[1]), static_cast<uchar>(s[2]));
}

TEST(TruncatedPoint, TruncatesTowardZero) {
    struct Case {
        PointXY in;
        cv::Point out;
    };
    // The signs and fractions tell truncation from its neighbours: 10.9 would round to 11, and
    // -0.999 would floor to -1, but they must give 10 and 0.
    const Case cases[] = {
        {{10.9, -0.5}, {10, 0}}, {{-1.7, 3.2}, {-1, 3}},        {{-0.999, 0.999}, {0, 0}},
        {{2.0, -2.0}, {2, -2}},  {{639.99, 479.5}, {639, 479}}, {{-20000.4, 15000.9}, {-20000, 15000}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(TruncatedPoint(c.in), c.out) << c.in.x << ", " << c.in.y;
    }
}

TEST(DrawOverlayLists, GeometryTable) {
    // A lambda without captures converts to the plain function pointer expect, so each row carries
    // the code that draws its own expected picture.
    struct Case {
        const char *name;
        std::vector<PointXY> base, target, match;
        void (*expect)(cv::Mat &);
    };
    const Case cases[] = {
        {"all lists empty: nothing drawn", {}, {}, {}, [](cv::Mat &) {}},
        {"one-entry base list at (10.9, -0.5): a dot at (10, 0) and its marker",
         {{10.9, -0.5}},
         {},
         {},
         [](cv::Mat &m) {
             ExpectOutline(m, {{10, 0}}, kRed);
         }},
        {"cross of (60.7, 50.2): strokes (40,30)-(80,70) and (80,30)-(40,70)",
         {},
         {},
         {{60.7, 50.2}},
         [](cv::Mat &m) {
             // (60.7, 50.2) truncates to (60, 50), and the stroke ends lie 20 pixels from it on
             // both axes: 60 - 20 = 40, 50 - 20 = 30, and so on.
             ExpectCross(m, {40, 30}, {80, 70}, {80, 30}, {40, 70});
         }},
        {"cross of (-0.5, 5.0): truncated to (0, 5) before the offsets",
         {},
         {},
         {{-0.5, 5.0}},
         [](cv::Mat &m) {
             // The order matters here: adding 20 to -0.5 first gives 19.5, which truncates to 19,
             // while truncating first gives 0 and then 20.
             ExpectCross(m, {-20, -15}, {20, 25}, {20, -15}, {-20, 25});
         }},
        {"four-corner outlines close from the last corner to the first",
         {{20.2, 20.8}, {100.9, 25.1}, {95.5, 90.5}, {15.0, 85.99}},
         {{40.0, 30.0}, {130.7, 40.3}, {120.1, 110.6}, {30.6, 100.0}},
         {},
         [](cv::Mat &m) {
             ExpectOutline(m, {{20, 20}, {100, 25}, {95, 90}, {15, 85}}, kRed);
             ExpectOutline(m, {{40, 30}, {130, 40}, {120, 110}, {30, 100}}, kGreen);
         }},
        {"corners outside the frame still draw their visible parts",
         {{-50.5, -40.2}, {300.0, -10.0}, {140.0, 200.0}, {-30.0, 90.0}},
         {},
         {{170.0, 130.0}},
         [](cv::Mat &m) {
             ExpectOutline(m, {{-50, -40}, {300, -10}, {140, 200}, {-30, 90}}, kRed);
             // The centre (170, 130) is outside the frame, yet the first stroke starts at (150,
             // 110) inside it, so a cross must not be skipped because of its centre.
             ExpectCross(m, {150, 110}, {190, 150}, {190, 110}, {150, 150});
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        cv::Mat drawn = Blank(), expected = Blank();
        DrawOverlayLists(drawn, Outline(c.base), Outline(c.target), c.match);
        c.expect(expected);
        // The infinity norm is the largest difference in any channel of any pixel, so 0 means the
        // pictures are identical.
        EXPECT_EQ(cv::norm(drawn, expected, cv::NORM_INF), 0.0);
    }
}

TEST(DrawOverlayLists, SpotPixelsOfTheCrossStrokes) {
    cv::Mat image = Blank();
    DrawOverlayLists(image, {}, {}, {{60.7, 50.2}});
    const cv::Vec3b violet = Colour(kViolet);
    // The four stroke ends, the centre, and one point partway along each stroke.
    for (const cv::Point p : {cv::Point(40, 30), cv::Point(80, 70), cv::Point(80, 30), cv::Point(40, 70),
                              cv::Point(60, 50), cv::Point(50, 40), cv::Point(70, 40)})
        EXPECT_EQ(image.at<cv::Vec3b>(p), violet) << p;
    // Untruncated or rounded centres would put the strokes a pixel off: (61, 50) lies off both.
    for (const cv::Point p : {cv::Point(36, 26), cv::Point(84, 74), cv::Point(60, 46), cv::Point(64, 50)})
        EXPECT_EQ(image.at<cv::Vec3b>(p), cv::Vec3b(0, 0, 0)) << p;
}

TEST(DrawOverlayLists, LaterElementsCoverEarlierOnes) {
    // Base and target share an edge, and a match point sits on their common first corner.
    const std::vector<PointXY> square = {{30, 30}, {110, 30}, {110, 100}, {30, 100}};
    // Only the lower edge differs, at y 60 instead of 100, so the top edge is common and the base
    // shows alone below y 60.
    const std::vector<PointXY> shifted = {{30, 30}, {110, 30}, {110, 60}, {30, 60}};
    cv::Mat image = Blank();
    // The match point (70, 30) lies midway along the shared top edge, far enough from the corner
    // (30, 30) that the strokes and the marker ring do not touch.
    DrawOverlayLists(image, Outline(square), Outline(shifted), {{70.0, 30.0}});
    // Here at() takes the row first: (30, 90) is x 90, y 30, on the shared edge but clear of the
    // cross and the ring.
    EXPECT_EQ(image.at<cv::Vec3b>(30, 90), Colour(kGreen)) << "target over base on the shared edge";
    EXPECT_EQ(image.at<cv::Vec3b>(100, 70), Colour(kRed)) << "base where only the base lies";
    EXPECT_EQ(image.at<cv::Vec3b>(30, 70), Colour(kViolet)) << "cross over the outlines";
    // x 30, y 40 is 10 pixels below the first corner, which is the ring's radius, and also on the
    // left side of both outlines.
    EXPECT_EQ(image.at<cv::Vec3b>(40, 30), Colour(kOrange)) << "target marker over the target outline";
    EXPECT_EQ(image.at<cv::Vec3b>(30, 40), Colour(kOrange)) << "marker ring on the first corner";

    // The same picture drawn in the required order, step by step.
    cv::Mat expected = Blank();
    ExpectOutline(expected, {{30, 30}, {110, 30}, {110, 100}, {30, 100}}, kRed);
    ExpectOutline(expected, {{30, 30}, {110, 30}, {110, 60}, {30, 60}}, kGreen);
    ExpectCross(expected, {50, 10}, {90, 50}, {90, 10}, {50, 50});
    // The spot checks name what went wrong; this one covers every remaining pixel.
    EXPECT_EQ(cv::norm(image, expected, cv::NORM_INF), 0.0);
}

// DrawOverlays takes its lists from the program's globals, so the test fills them and compares the
// result with DrawOverlayLists given the same data.
TEST(DrawOverlays, DrawsTheProgramListsAndChangesNone) {
    tvBaseList = Outline({{20, 20}, {60, 20}, {60, 50}, {20, 50}});
    tvTargetList = Outline({{80, 30}, {120, 30}, {120, 60}, {80, 60}});
    tvMatchPointList = {{81.2, 29.9}};
    // Copied before the call, so the expected picture does not depend on what the call does to the
    // globals.
    const auto base = tvBaseList, target = tvTargetList;
    cv::Mat image = Blank(), expected = Blank();
    DrawOverlays(image);
    DrawOverlayLists(expected, base, target, {{81.2, 29.9}});
    EXPECT_EQ(cv::norm(image, expected, cv::NORM_INF), 0.0);
    EXPECT_EQ(tvBaseList.size(), 4u);
    EXPECT_EQ(tvTargetList.size(), 4u);
    EXPECT_EQ(tvMatchPointList.size(), 1u);
    // The globals outlive this test, so they are emptied for whatever runs next in the process.
    // The checks above are all EXPECT, so a failure still reaches this point.
    tvBaseList.clear();
    tvTargetList.clear();
    tvMatchPointList.clear();
}

}  // namespace
