// polygon_average_test.cpp - AveragePolygons on outlines built from known corners: frames whose lists
// begin at different corners, the mean's covariance and evidence, and what it refuses.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "register/register.h"

namespace {

LocatedPolygon Outline(const std::vector<PointXY> &corners, size_t firstCorner) {
    LocatedPolygon p;
    const size_t n = corners.size();
    for (size_t i = 0; i < n; ++i) {
        LineListEntry side{};
        side.tpStart = corners[(i + firstCorner) % n];
        side.tpEnd = corners[(i + 1 + firstCorner) % n];
        side.iVotes = static_cast<int32_t>(100 + i);
        p.tvSides.push_back(side);
    }
    return p;
}

TEST(AveragePolygons, AlignsListsThatBeginAtOtherCornersAndAveragesThem) {
    const std::vector<PointXY> truth = {{100, 100}, {400, 110}, {390, 300}, {95, 290}};
    // Each frame: the truth moved by a known offset per corner, listed from some corner.
    const double offsets[3][2] = {{0.3, -0.1}, {-0.1, 0.2}, {-0.2, -0.1}};
    const size_t firsts[3] = {0, 2, 1};
    std::vector<LocatedPolygon> frames;
    for (int f = 0; f < 3; ++f) {
        std::vector<PointXY> moved = truth;
        for (PointXY &c : moved) c = {c.x + offsets[f][0], c.y + offsets[f][1]};
        frames.push_back(Outline(moved, firsts[f]));
    }
    LocatedPolygon average;
    ASSERT_TRUE(AveragePolygons(frames, &average));
    ASSERT_EQ(average.tvSides.size(), 4u);
    // The offsets sum to zero, so the mean is the truth, in the first frame's order.
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(average.tvSides[i].tpStart.x, truth[i].x, 1e-12);
        EXPECT_NEAR(average.tvSides[i].tpStart.y, truth[i].y, 1e-12);
        const LineListEntry &s = average.tvSides[i];
        EXPECT_EQ(s.tpEnd.x, average.tvSides[(i + 1) % 4].tpStart.x);
        EXPECT_EQ(s.tpEnd.y, average.tvSides[(i + 1) % 4].tpStart.y);
        // The side's line passes through both of its corners.
        EXPECT_NEAR(s.tpCoef.a * s.tpStart.x + s.tpCoef.b * s.tpStart.y + s.tpCoef.c, 0.0, 1e-9);
        EXPECT_NEAR(s.tpCoef.a * s.tpEnd.x + s.tpCoef.b * s.tpEnd.y + s.tpCoef.c, 0.0, 1e-9);
        EXPECT_NEAR(std::hypot(s.tpCoef.a, s.tpCoef.b), 1.0, 1e-12);
    }
    EXPECT_TRUE(average.tvCornerCovariance.empty());
    EXPECT_TRUE(average.tvEvidence.empty());
}

TEST(AveragePolygons, CovarianceOfTheMeanFollowsTheAlignment) {
    const std::vector<PointXY> corners = {{0, 0}, {10, 0}, {10, 5}, {0, 5}};
    std::vector<LocatedPolygon> frames = {Outline(corners, 0), Outline(corners, 1)};
    // Frame 0: corner k has variance k + 1 in x and 10 (k + 1) in y. Frame 1 lists from corner 1,
    // so its entry j is corner j + 1 and carries that corner's variances.
    for (int f = 0; f < 2; ++f) {
        frames[f].tvCornerCovariance.assign(64, 0.0);
        for (int j = 0; j < 4; ++j) {
            const int corner = (j + f) % 4;
            frames[f].tvCornerCovariance[(2 * j) * 8 + 2 * j] = corner + 1.0;
            frames[f].tvCornerCovariance[(2 * j + 1) * 8 + 2 * j + 1] = 10.0 * (corner + 1.0);
        }
        frames[f].tvEvidence = {{100, 1.0, 0.1}, {50, 0.5, 0.2}, {100, 1.0, 0.1}, {50, 0.5, 0.2}};
    }
    LocatedPolygon average;
    ASSERT_TRUE(AveragePolygons(frames, &average));
    ASSERT_EQ(average.tvCornerCovariance.size(), 64u);
    for (int k = 0; k < 4; ++k) {
        // Two equal variances v of independent frames: the mean has (v + v) / 4.
        EXPECT_DOUBLE_EQ(average.tvCornerCovariance[(2 * k) * 8 + 2 * k], (k + 1.0) / 2.0);
        EXPECT_DOUBLE_EQ(average.tvCornerCovariance[(2 * k + 1) * 8 + 2 * k + 1], 10.0 * (k + 1.0) / 2.0);
    }
    ASSERT_EQ(average.tvEvidence.size(), 4u);
    // Side 0 of the average is side 0 of frame 0 (100 points) and side 1 of frame 1 (50 points).
    EXPECT_EQ(average.tvEvidence[0].iPoints, 150);
    EXPECT_DOUBLE_EQ(average.tvEvidence[0].dInlierFraction, 0.75);
}

// The second edge beside a side (the face taken inside a rim or shadow) is what the user reads in
// the evidence line, so the average keeps it, also of one frame alone: told of where at least half the
// frames saw one, of the kind most of them saw, at the mean distance of those.
TEST(AveragePolygons, KeepsTheSecondEdgeThatMostFramesSaw) {
    const std::vector<PointXY> corners = {{0, 0}, {10, 0}, {10, 5}, {0, 5}};
    struct Case {
        const char *name;
        std::vector<std::pair<int32_t, double>> seen;  // per frame: kind and distance on side 0
        int32_t kind;
        double distance;
    };
    const Case cases[] = {
        {"one frame, face taken", {{SIDE_FACE_INSIDE, 5.2}}, SIDE_FACE_INSIDE, 5.2},
        {"one frame, outer edge", {{SIDE_OUTER_OF_BAND, 3.0}}, SIDE_OUTER_OF_BAND, 3.0},
        {"half of the frames", {{SIDE_FACE_INSIDE, 5.0}, {SIDE_ONE_EDGE, 0.0}}, SIDE_FACE_INSIDE, 5.0},
        {"a few of the frames",
         {{SIDE_FACE_INSIDE, 5.0}, {SIDE_ONE_EDGE, 0.0}, {SIDE_ONE_EDGE, 0.0}},
         SIDE_ONE_EDGE,
         0.0},
        {"mostly the face",
         {{SIDE_FACE_INSIDE, 5.0}, {SIDE_FACE_INSIDE, 6.0}, {SIDE_OUTER_OF_BAND, 2.0}},
         SIDE_FACE_INSIDE,
         5.5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<LocatedPolygon> frames;
        for (const auto &seen : c.seen) {
            LocatedPolygon f = Outline(corners, 0);
            f.tvEvidence.assign(4, SideEvidence{100, 1.0, 0.1});
            f.tvEvidence[0].iSecondEdge = seen.first;
            f.tvEvidence[0].dSecondEdgePx = seen.second;
            frames.push_back(f);
        }
        LocatedPolygon average;
        ASSERT_TRUE(AveragePolygons(frames, &average));
        ASSERT_EQ(average.tvEvidence.size(), 4u);
        EXPECT_EQ(average.tvEvidence[0].iSecondEdge, c.kind);
        EXPECT_DOUBLE_EQ(average.tvEvidence[0].dSecondEdgePx, c.distance);
        for (int k = 1; k < 4; ++k) EXPECT_EQ(average.tvEvidence[k].iSecondEdge, SIDE_ONE_EDGE);
    }
}

TEST(AveragePolygons, RefusesWhatCannotBeAveraged) {
    LocatedPolygon out;
    out.tvSides.resize(1);
    EXPECT_FALSE(AveragePolygons({}, &out));
    const std::vector<PointXY> four = {{0, 0}, {10, 0}, {10, 5}, {0, 5}};
    const std::vector<PointXY> three = {{0, 0}, {10, 0}, {10, 5}};
    EXPECT_FALSE(AveragePolygons({Outline(four, 0), Outline(three, 0)}, &out));
    EXPECT_FALSE(AveragePolygons({Outline({{0, 0}, {1, 1}}, 0)}, &out));
    EXPECT_EQ(out.tvSides.size(), 1u);  // untouched
}

}  // namespace
