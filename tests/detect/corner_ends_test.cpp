// corner_ends_test.cpp - where the edges end at the corners of a polygon, on small constructed edge
// images. A square object has its sides along rows 10 and 110 and columns 10 and 110; the polygon
// is given by its corners, so that each case says which lines the detector took for its sides.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "detect/detect.h"
#include "support/edge_buffer.h"

namespace {

constexpr int32_t kSize = 130;

struct Edges : EdgeBuffer {
    Edges() : EdgeBuffer(kSize, kSize, kSize) {}
    double Run(PointXY from, PointXY corner) const {
        return EdgeRunBeyondCorner(bytes.data(), width, height, stride, from, corner);
    }
    bool Ends(const std::vector<PointXY> &corners) const {
        std::vector<LineListEntry> sides;
        for (size_t i = 0; i < corners.size(); ++i) {
            LineListEntry side{};
            side.tpStart = corners[i];
            side.tpEnd = corners[(i + 1) % corners.size()];
            sides.push_back(side);
        }
        return SidesEndAtCorners(bytes.data(), width, height, stride, sides);
    }
    // The square object's outline, each edge drawn between its corners only.
    void Square() {
        Row(10, 10, 110);
        Row(110, 10, 110);
        Column(10, 10, 110);
        Column(110, 10, 110);
    }
};

// The run along row 10 beyond the corner at x = 20, walked from x = 0: sample t lies at x = 20 + t
// and is backed while a set pixel lies within one column of it.
TEST(EdgeRunBeyondCorner, LengthOfTheEdgeRunningOnPastTheCorner) {
    struct Case {
        const char *name;
        int32_t lastSet;                           // row 10 set from x = 0 to here
        std::vector<std::pair<int, int>> cleared;  // stretches cleared again, inclusive
        double run;
    };
    const Case cases[] = {
        {"the edge ends at the corner: only the first sample sees its last pixel", 20, {}, 1.0},
        {"nothing at or beyond the corner", 18, {}, 0.0},
        {"the edge runs on to x = 60", 60, {}, 41.0},
        // A cleared stretch of n pixels leaves n - 2 samples without a set pixel near them.
        {"a break of two samples is bridged", 60, {{30, 33}}, 41.0},
        {"a break of three samples ends the run", 60, {{30, 34}}, 10.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Edges e;
        e.Row(10, 0, c.lastSet);
        for (const auto &gap : c.cleared) e.Row(10, gap.first, gap.second, 0);
        EXPECT_DOUBLE_EQ(e.Run({0.0, 10.0}, {20.0, 10.0}), c.run);
    }
    // The run is measured along the line through both points, whatever their distance.
    Edges e;
    e.Row(10, 0, 60);
    EXPECT_DOUBLE_EQ(e.Run({19.0, 10.0}, {20.0, 10.0}), 41.0);
    // Walked the other way, from x = 60 through x = 40, it runs on to x = 0 and one sample beyond.
    EXPECT_DOUBLE_EQ(e.Run({60.0, 10.0}, {40.0, 10.0}), 41.0);
}

TEST(EdgeRunBeyondCorner, PointsThatAreEqualOrNotNumbers) {
    Edges e;
    e.Row(10, 0, 60);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(e.Run({20.0, 10.0}, {20.0, 10.0}), INFINITY);
    EXPECT_EQ(e.Run({nan, 10.0}, {20.0, 10.0}), INFINITY);
    EXPECT_EQ(e.Run({0.0, 10.0}, {20.0, nan}), INFINITY);
    // Far outside the picture nothing is set.
    EXPECT_EQ(e.Run({-1000.0, 10.0}, {-900.0, 10.0}), 0.0);
}

const std::vector<PointXY> kSquare = {{10.0, 10.0}, {110.0, 10.0}, {110.0, 110.0}, {10.0, 110.0}};

TEST(SidesEndAtCorners, OutlinesThatAreTheObjectAreKept) {
    struct Case {
        const char *name;
        void (*draw)(Edges *);
    };
    const Case cases[] = {
        {"the square alone", [](Edges *) {}},
        // A table edge along the top side reaches past both of its corners: only one of the sides
        // next to the left and to the right side runs on.
        {"a background line continuing the top side across the picture",
         [](Edges *e) { e->Row(10, 0, kSize - 1); }},
        // A rim or shadow band swept down and to the right: its ends leave the corners along the
        // sweep, not along the neighbouring sides.
        {"a band along the bottom and right sides",
         [](Edges *e) {
             e->Row(116, 16, 116);
             e->Column(116, 16, 116);
             for (int32_t k = 1; k <= 6; ++k) {
                 e->Set(10 + k, 110 + k);
                 e->Set(110 + k, 10 + k);
             }
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Edges e;
        e.Square();
        c.draw(&e);
        EXPECT_TRUE(e.Ends(kSquare));
    }
}

// A line inside the object parallel to its left side, d px in (a spine's hinge, a printed border),
// taken for the left side: the top and bottom sides run on past it by d px to the object's side.
// Within the reach of the corners' own pixels it is the side; beyond it the outline is refused.
TEST(SidesEndAtCorners, LineInsideTheObjectTakenForASide) {
    const struct {
        int32_t inset;
        bool kept;
    } cases[] = {{3, true}, {4, true}, {5, false}, {20, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.inset);
        Edges e;
        e.Square();
        const double x = 10.0 + c.inset;
        e.Column(static_cast<int32_t>(x), 10, 110);
        const std::vector<PointXY> taken = {{x, 10.0}, {110.0, 10.0}, {110.0, 110.0}, {x, 110.0}};
        EXPECT_EQ(e.Ends(taken), c.kept);
        // The sides are walked in either direction and from any corner.
        EXPECT_EQ(e.Ends({taken[2], taken[1], taken[0], taken[3]}), c.kept);
        // The object's own outline is kept with the inner line in it.
        EXPECT_TRUE(e.Ends(kSquare));
    }
    // Only one neighbour running on past the inner line is a line beyond the object, not the object.
    Edges e;
    e.Square();
    e.Column(30, 10, 110);
    e.Row(110, 10, 29, 0);
    EXPECT_TRUE(e.Ends({{30.0, 10.0}, {110.0, 10.0}, {110.0, 110.0}, {30.0, 110.0}}));
}

TEST(SidesEndAtCorners, TooFewSidesOrCornersNotNumbers) {
    Edges e;
    e.Square();
    EXPECT_FALSE(e.Ends({}));
    EXPECT_FALSE(e.Ends({{10.0, 10.0}, {110.0, 10.0}}));
    std::vector<PointXY> corners = kSquare;
    corners[2].y = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(e.Ends(corners));
}

}  // namespace
