// corner_ends_scenes_test.cpp - the default mode refuses an outline one of whose sides is a line
// inside the object. On a printed card the border stripe's edge is a strong line parallel to a side;
// taken for that side it crosses the neighbouring sides short of their ends, every side is an edge
// between its corners, and without the corner check the outline was registered with a corner some
// twenty pixels off. Cards whose sides' lines run on past a corner only on one side (a grain line of
// the wood beyond a corner), or along which a rim-and-shadow band lies, are still measured.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include <opencv2/videoio.hpp>

#include "app/edge_pipeline.h"
#include "app/registration_commands.h"
#include "detect/detect.h"
#include "support/scene_support.h"

namespace {

using scene_test::Json;
using scene_test::kMaxAngleErrorDeg;
using scene_test::kMaxPositionErrorPx;
using scene_test::kMaxScaleError;

// An outline with a corner this far from every true corner is not the card; a right one has every
// corner within the other bound.
const double kWrongCornerPx = 10.0;
const double kRightCornerPx = 2.0;

struct SceneCase {
    const char *name;
    const char *options;
    int framesPerPose;
    bool base;        // the base's outline is the one looked at, else the target's
    double runsOnPx;  // some side's line runs on past a corner of that outline at least this far
    bool refused;     // that outline is refused (and the report with it)
};

const SceneCase kCases[] = {
    {"printed border taken for the top side",
     "--print --card-angle 3 --rotate 7 --translate 9,4 --scale 1.05", 3, false, 10.0, true},
    {"wood grain running on past one corner",
     "--texture wood --background-level 110 --card-width 280 --card-angle 12.3 --blur 1.5 --noise 3 "
     "--rotate 4.2 --translate 11.4,-6.7 --scale 1.03 --seed 3",
     1, true, 10.0, false},
    {"rim and shadow band along two sides", "--thickness 6 --card-angle 20 --rotate 8.2", 1, false, 0.0,
     false},
};

double WorstCornerPx(const Json &corners, const std::vector<LineListEntry> &sides) {
    double worst = 0.0;
    for (const LineListEntry &side : sides) {
        double best = INFINITY;
        for (const Json &c : corners.items)
            best = std::min(best, std::hypot(side.tpStart.x - c[0].Num(), side.tpStart.y - c[1].Num()));
        worst = std::max(worst, best);
    }
    return worst;
}

TEST(CornerEndsScenes, InnerLineRefusedCardsMeasured) {
    for (const SceneCase &c : kCases) {
        SCOPED_TRACE(c.name);
        scene_test::ScratchDir dir;
        const std::string video = scene_test::RenderScene(
            dir, "scene", "--frames " + std::to_string(c.framesPerPose) + " " + c.options);
        const Json truth = scene_test::ReadJson(dir / "scene.json");

        // The last frame of the pose, as m and t take them below.
        cv::VideoCapture cap(video);
        cv::Mat frame, grey, canny, binary;
        for (int i = 0; i < (c.base ? 1 : 2) * c.framesPerPose; ++i) ASSERT_TRUE(cap.read(frame));
        ComputeEdgeImages(frame, grey, canny, binary);
        const int32_t stride = static_cast<int32_t>(binary.step[0]);
        CollectEdgePixels(binary);
        ASSERT_EQ(DetectPolygonLines(binary.cols, binary.rows, tvPixelList, kPolygonSides), DETECT_OK);
        // The earlier checks pass either way: only where the edges end tells the outlines apart.
        ASSERT_TRUE(IsPlausiblePolygon(binary.cols, binary.rows, tvLineList));
        ASSERT_TRUE(IsEdgeSupported(binary.data, binary.cols, binary.rows, stride, tvLineList));
        const double worst = WorstCornerPx(truth[c.base ? "base_corners" : "target_corners"], tvLineList);
        double longestRun = 0.0;
        for (const LineListEntry &side : tvLineList)
            longestRun = std::max(
                {longestRun,
                 EdgeRunBeyondCorner(binary.data, binary.cols, binary.rows, stride, side.tpStart, side.tpEnd),
                 EdgeRunBeyondCorner(binary.data, binary.cols, binary.rows, stride, side.tpEnd,
                                     side.tpStart)});
        EXPECT_GE(longestRun, c.runsOnPx);
        if (c.refused) {
            EXPECT_GT(worst, kWrongCornerPx);
        } else {
            EXPECT_LT(worst, kRightCornerPx);
        }
        EXPECT_EQ(SidesEndAtCorners(binary.data, binary.cols, binary.rows, stride, tvLineList), !c.refused);
        LocatedPolygon found;
        EXPECT_EQ(LocateByHough(binary, &found), c.refused ? DETECT_FAILED : DETECT_OK);

        const std::string keys =
            std::to_string(c.framesPerPose) + ":m," + std::to_string(2 * c.framesPerPose) + ":t";
        const scene_test::RunResult run = scene_test::Run(
            scene_test::PolyregExe() + " --headless --video '" + video + "' --keys " + keys, dir);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        if (c.refused) {
            EXPECT_NE(run.out.find(c.base ? "Cannot Regist Master\n" : "Cannot Regist Target\n"),
                      std::string::npos)
                << run.out;
            EXPECT_EQ(run.out.find("Calculated Matching Data"), std::string::npos) << run.out;
            continue;
        }
        const scene_test::PrintedReport got = scene_test::LastReport(run.out);
        ASSERT_TRUE(got.present) << run.out;
        // Any pairing the truth allows; the nearest one is judged.
        scene_test::ReportError e;
        ASSERT_TRUE(scene_test::ErrorAgainstNearestPairing(truth, got, &e));
        EXPECT_LE(std::fabs(e.x), kMaxPositionErrorPx);
        EXPECT_LE(std::fabs(e.y), kMaxPositionErrorPx);
        EXPECT_LE(std::fabs(e.angleDeg), kMaxAngleErrorDeg);
        EXPECT_LE(std::fabs(e.scale), kMaxScaleError);
    }
}

}  // namespace
