// edge_support_scenes_test.cpp - the default mode refuses an outline whose sides are not edges of the
// picture. Over long bands across the background, four strong lines (bands and some of the card's
// sides) can cross in a convex outline inside the frame that passes the plausibility check; without
// the edge-support check it was registered and reported. A card without bands is still measured.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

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

// An outline with a corner this far from every true corner is not the card.
const double kWrongCornerPx = 20.0;

struct SceneCase {
    const char *name;
    const char *options;
    bool refused;
};

const SceneCase kCases[] = {
    {"two bands replace the card's sides", "--card-angle 3.7 --rotate 8.2 --stripes 6 --seed 3", true},
    // Bands that run along most of the wrong outline's sides: more than half of each is backed.
    {"bands back most of a wrong outline", "--card-angle 3.7 --rotate 8.2 --stripes 6 --seed 5", true},
    {"clean card", "--card-angle 3.7 --rotate 8.2", false},
    {"clean card, clutter, blur and noise",
     "--card-angle 1.9 --rotate 22.5 --clutter 40 --blur 0.8 --noise 1.5 --seed 21", false},
};

// Distance from p to the nearest of the true corners.
double NearestCornerPx(const Json &corners, const PointXY &p) {
    double best = INFINITY;
    for (const Json &c : corners.items) best = std::min(best, std::hypot(p.x - c[0].Num(), p.y - c[1].Num()));
    return best;
}

TEST(EdgeSupportScenes, WrongOutlinesRefusedCardsMeasured) {
    for (const SceneCase &c : kCases) {
        SCOPED_TRACE(c.name);
        scene_test::ScratchDir dir;
        const std::string video =
            scene_test::RenderScene(dir, "scene", std::string("--frames 3 ") + c.options);
        const Json truth = scene_test::ReadJson(dir / "scene.json");

        // The second frame of each pose, as m and t below take them.
        cv::VideoCapture cap(video);
        cv::Mat frame, grey, canny, binary;
        for (int i = 0; i < 6; ++i) {
            ASSERT_TRUE(cap.read(frame));
            if (i != 1 && i != 4) continue;
            SCOPED_TRACE(i == 1 ? "base" : "target");
            ComputeEdgeImages(frame, grey, canny, binary);
            const int32_t stride = static_cast<int32_t>(binary.step[0]);
            CollectEdgePixels(binary);
            ASSERT_EQ(DetectPolygonLines(binary.cols, binary.rows, tvPixelList, kPolygonSides), DETECT_OK);
            ASSERT_TRUE(IsPlausiblePolygon(binary.cols, binary.rows, tvLineList));
            double worst = 0.0;
            for (const LineListEntry &side : tvLineList)
                worst = std::max(
                    worst, NearestCornerPx(truth[i == 1 ? "base_corners" : "target_corners"], side.tpStart));
            // The scene does what it is meant to: a wrong outline that the plausibility check passes.
            if (c.refused) {
                EXPECT_GT(worst, kWrongCornerPx);
            }
            EXPECT_EQ(IsEdgeSupported(binary.data, binary.cols, binary.rows, stride, tvLineList), !c.refused);
            LocatedPolygon found;
            EXPECT_EQ(LocateByHough(binary, &found), c.refused ? DETECT_FAILED : DETECT_OK);
        }

        const scene_test::RunResult run = scene_test::Run(
            scene_test::PolyregExe() + " --headless --video '" + video + "' --keys 2:m,5:t", dir);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        if (c.refused) {
            EXPECT_EQ(run.out, "Program Start\nVideo Opened  Video Path : " + video +
                                   "\nCannot Regist Master\nCannot Regist Target\n");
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
