// accuracy_scenes_test.cpp - polyreg end to end on rendered scenes, headless: the report printed
// after m in the base pose and t in the target pose, against the scene's ground truth. A card has
// two equally long long sides, so the report may describe the motion from either of them (turned
// by 180 deg); any pairing the truth allows is accepted, and the test counts which occurred.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>

#include <opencv2/videoio.hpp>

#include "app/edge_pipeline.h"
#include "detect/detect.h"
#include "support/scene_support.h"

namespace {

using scene_test::Json;
using scene_test::kMaxAngleErrorDeg;
using scene_test::kMaxPositionErrorPx;
using scene_test::kMaxScaleError;

struct SceneCase {
    std::string name;
    std::string options;
};

std::vector<SceneCase> Scenes() {
    std::vector<SceneCase> cases = {
        {"unmoved", "--card-angle 2.6"},
        {"translation only", "--card-angle 2.6 --translate 23.4,-11.7"},
        {"rotation 3.4 deg", "--card-angle 2.2 --rotate 3.4 --translate 5,4"},
        {"rotation 31.7 deg", "--card-angle 4.3 --rotate 31.7 --translate -6,3"},
        {"rotation 100.3 deg", "--card-width 250 --card-angle 1.3 --rotate 100.3"},
        {"rotation -57.9 deg", "--card-width 260 --card-angle 0.4 --rotate -57.9 --translate 9,-4"},
        {"scale 0.8", "--card-angle 3.1 --rotate 2 --scale 0.8"},
        {"scale 1.25", "--card-width 260 --card-angle 2.7 --rotate -4 --scale 1.25"},
        {"defocus blur 1.2 px", "--card-angle 3.7 --rotate 8.2 --translate 10,5 --blur 1.2"},
        {"light gradient 50 %",
         "--card-angle 3.7 --rotate 8.2 --translate 10,5 --gradient 0.5 --gradient-angle 30"},
        {"blur, noise and gradient",
         "--card-angle 3.7 --rotate 8.2 --blur 1 --noise 2 --gradient 0.4 --seed 9"},
        {"cluttered background", "--card-angle 3.7 --rotate 8.2 --translate -12,7 --clutter 30 --seed 3"},
        {"clutter, blur and noise",
         "--card-angle 1.9 --rotate 22.5 --clutter 40 --blur 0.8 --noise 1.5 --seed 21"},
        {"JPEG quality 75", "--card-angle 3.7 --rotate 8.2 --jpeg 75"},
        {"JPEG quality 50 with noise", "--card-angle 5.2 --rotate -13.6 --jpeg 50 --noise 1 --seed 2"},
        {"dark card on bright ground",
         "--card-angle 2.4 --rotate 17.3 --object-level 50 --background-level 210"},
        {"trapezoid, rotation 14.6 deg",
         "--corners 170,140,470,160,440,330,200,320 --rotate 14.6 --translate -8,6"},
        {"trapezoid, rotation 97.2 deg, scale 0.9",
         "--corners 170,140,470,160,440,330,200,320 --rotate 97.2 --scale 0.9"},
        {"trapezoid, clutter, blur and noise",
         "--corners 170,140,470,160,440,330,200,320 --rotate -36.4 --translate 6,-5 --clutter 30 --blur 0.8 "
         "--noise 2 --seed 8"},
        {"trapezoid, rotation 178.3 deg, gradient",
         "--corners 170,140,470,160,440,330,200,320 --rotate 178.3 --scale 1.05 --gradient 0.4 "
         "--gradient-angle 120"},
        {"irregular, rotation -28.3 deg, scale 1.1",
         "--corners 200,120,470,160,430,350,180,330 --rotate -28.3 --scale 1.1"},
        {"irregular with noise and JPEG",
         "--corners 190,130,475,150,445,340,175,315 --rotate 41.2 --noise 2 --jpeg 80 --seed 5"},
        // Two long sides only 1 % apart, within the pairing tolerance: either may start the list.
        {"near-rectangle, long sides 1 % apart", "--corners 200,120,450,160,430,350,180,330 --rotate 24.1"},
    };
    // Which long side of a card starts the list is decided by noise: repeat one scene over seeds.
    for (int seed = 1; seed <= 6; ++seed)
        cases.push_back(
            {"noise 3, seed " + std::to_string(seed),
             "--card-angle 3.7 --rotate 8.2 --translate 10,5 --noise 3 --seed " + std::to_string(seed)});
    return cases;
}

struct Measured {
    double dx, dy, da, dsPercent;
    int turnDeg;  // the pairing's extra turn against the true motion, a multiple of 90 deg
    size_t allowed;
};

// Index of the allowed report nearest to the printed one (position in pixels plus angle in degrees).
size_t NearestReport(const Json &reports, const scene_test::PrintedReport &got) {
    size_t best = 0;
    double bestDistance = INFINITY;
    for (size_t i = 0; i < reports.items.size(); ++i) {
        const Json &r = reports[i];
        const double d = std::hypot(got.x - r["x"].Num(), got.y - r["y"].Num()) +
                         std::fabs(scene_test::AngleDiffDeg(got.angleDeg, r["angle_deg"].Num()));
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

TEST(AccuracyEndToEnd, ReportWithinBoundsOnEveryScene) {
    std::map<std::string, int> pairings;
    std::string table;
    for (const SceneCase &c : Scenes()) {
        SCOPED_TRACE(c.name);
        scene_test::ScratchDir dir;
        const std::string video = scene_test::RenderScene(dir, "scene", "--frames 3 " + c.options);
        const Json truth = scene_test::ReadJson(dir / "scene.json");
        // Frames count from 1: m on the second base frame, t on the second target frame.
        const scene_test::RunResult run = scene_test::Run(
            scene_test::PolyregExe() + " --headless --video '" + video + "' --keys 2:m,5:t", dir);
        ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
        EXPECT_NE(run.out.find("Registered Base Position"), std::string::npos) << run.out;
        const scene_test::PrintedReport got = scene_test::LastReport(run.out);
        ASSERT_TRUE(got.present) << run.out;

        const Json &reports = truth["reports"];
        const Json &want = reports[NearestReport(reports, got)];
        // The pairing's extra turn against the true motion: 0, or 180 deg when the two lists of a card
        // begin at opposite long sides.
        const double extra =
            scene_test::AngleDiffDeg(want["angle_deg"].Num(), truth["transform"]["rotation_deg"].Num());
        const Measured m = {got.x - want["x"].Num(),
                            got.y - want["y"].Num(),
                            scene_test::AngleDiffDeg(got.angleDeg, want["angle_deg"].Num()),
                            100.0 * (got.scale / want["scale"].Num() - 1.0),
                            static_cast<int>(std::lround(extra / 90.0)) * 90,
                            reports.items.size()};
        EXPECT_LE(std::fabs(m.dx), kMaxPositionErrorPx);
        EXPECT_LE(std::fabs(m.dy), kMaxPositionErrorPx);
        EXPECT_LE(std::fabs(m.da), kMaxAngleErrorDeg);
        EXPECT_LE(std::fabs(m.dsPercent), 100.0 * kMaxScaleError);

        const std::string kind = m.allowed == 1 ? "single longest side"
                                                : "equal long sides, " + std::to_string(m.turnDeg) + " deg";
        ++pairings[kind];
        char row[256];
        std::snprintf(row, sizeof row, "| %-42s | %+6.2f | %+6.2f | %+6.3f | %+6.3f | %s |\n", c.name.c_str(),
                      m.dx, m.dy, m.da, m.dsPercent, kind.c_str());
        table += row;
    }
    std::printf(
        "| scene | X error (px) | Y error (px) | angle error (deg) | scale error (%%) | pairing |\n%s",
        table.c_str());
    for (const auto &p : pairings) std::printf("pairing %s: %d\n", p.first.c_str(), p.second);
}

// A background of long straight bands (like wood grain) outvotes the card's sides: the detector
// returns four lines whose crossings cannot be the object, and polyreg refuses to register them.
TEST(AccuracyEndToEnd, ImplausibleDetectionIsRefused) {
    scene_test::ScratchDir dir;
    const std::string video = scene_test::RenderScene(
        dir, "bands", "--frames 3 --card-angle 3.7 --rotate 8.2 --stripes 12 --seed 1");

    // The detector itself succeeds on these frames; only the plausibility check can refuse them.
    cv::VideoCapture cap(video);
    cv::Mat frame, grey, canny, binary;
    for (int i = 0; i < 6; ++i) {
        ASSERT_TRUE(cap.read(frame));
        if (i != 1 && i != 4) continue;
        ComputeEdgeImages(frame, grey, canny, binary);
        std::vector<PixelPoint> pixels;
        for (int j = 0; j < binary.rows; ++j)
            for (int k = 0; k < binary.cols; ++k)
                if (binary.at<uint8_t>(j, k) != 0) pixels.push_back({k, j});
        ASSERT_EQ(DetectPolygonLines(binary.cols, binary.rows, pixels, 4), DETECT_OK) << "frame " << i;
        EXPECT_FALSE(IsPlausiblePolygon(binary.cols, binary.rows, tvLineList)) << "frame " << i;
    }

    const scene_test::RunResult run =
        scene_test::Run(scene_test::PolyregExe() + " --headless --video '" + video + "' --keys 2:m,5:t", dir);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("Cannot Regist Master\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Cannot Regist Target\n"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("Registered"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("Calculated Matching Data"), std::string::npos) << run.out;
}

// Bands that spoil only the target pose: the base registers, the target is refused, no report.
TEST(AccuracyEndToEnd, ImplausibleTargetLeavesNoReport) {
    scene_test::ScratchDir dir;
    const std::string video =
        scene_test::RenderScene(dir, "bands", "--frames 3 --card-angle 3.7 --rotate 40 --stripes 3 --seed 5");
    const scene_test::RunResult run =
        scene_test::Run(scene_test::PolyregExe() + " --headless --video '" + video + "' --keys 2:m,5:t", dir);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("Registered Base Position\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Cannot Regist Target\n"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("Calculated Matching Data"), std::string::npos) << run.out;
}

}  // namespace
