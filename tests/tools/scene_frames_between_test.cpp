// scene_frames_between_test.cpp - polyreg-scene's frames between the two poses: their count and
// numbering, the truth of each against the motion taken in equal steps (closed form), the pictures
// against their truth, and the two poses themselves as they are without frames between.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "support/scene_support.h"
#include "tools/scene_geometry.h"

using scene::Vec2;

namespace {

constexpr const char *kScene =
    "--frames 2 --card-width 260 --card-angle 4 --rotate 12 --translate 16,-8 --scale 1.08 --origin 300,230";

TEST(SceneFramesBetween, EachFrameOnTheWayCarriesItsShareOfTheMotion) {
    const scene_test::ScratchDir dir;
    const scene_test::RunResult r = scene_test::Run(
        scene_test::SceneExe() + " --output '" + (dir / "f/%02d.png") + "' --frames-between 3 " + kScene,
        dir);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const scene_test::Json t = scene_test::ReadJson(dir / "f/truth.json");
    EXPECT_EQ(t["frame_count"].Num(), 7);
    EXPECT_EQ(t["base_frames"][1].Num(), 2);
    EXPECT_EQ(t["target_frames"][0].Num(), 6);
    EXPECT_EQ(t["target_frames"][1].Num(), 7);
    ASSERT_EQ(t["between"].items.size(), 3u);
    for (int k = 0; k < 7; ++k)
        EXPECT_FALSE(cv::imread(dir / ("f/0" + std::to_string(k) + ".png")).empty()) << "frame file " << k;

    for (int k = 1; k <= 3; ++k) {
        SCOPED_TRACE(k);
        const scene_test::Json &step = t["between"][k - 1];
        const double share = k / 4.0;
        EXPECT_EQ(step["frame"].Num(), 2 + k);
        EXPECT_NEAR(step["share"].Num(), share, 1e-12);
        // The pose is the base turned by share * 12 degrees about the origin, scaled by 1.08^share and
        // moved by share * (16, -8).
        const double a = share * 12.0 * M_PI / 180.0, s = std::pow(1.08, share);
        for (int i = 0; i < 4; ++i) {
            const double bx = t["base_corners"][i][0].Num() - 300, by = t["base_corners"][i][1].Num() - 230;
            EXPECT_NEAR(step["corners"][i][0].Num(),
                        300 + 16 * share + s * (std::cos(a) * bx - std::sin(a) * by), 1e-8);
            EXPECT_NEAR(step["corners"][i][1].Num(),
                        230 - 8 * share + s * (std::sin(a) * bx + std::cos(a) * by), 1e-8);
        }
        EXPECT_NEAR(step["report"]["angle_deg"].Num(), share * 12.0, 1e-8);
        EXPECT_NEAR(step["report"]["scale"].Num(), s, 1e-10);

        // The picture shows that pose: the bright card's centre and area as its corners give them.
        const cv::Mat frame =
            cv::imread(dir / ("f/0" + std::to_string(1 + k) + ".png"), cv::IMREAD_GRAYSCALE);
        cv::Mat level;
        frame.convertTo(level, CV_64F, 1.0 / (200.0 - 60.0), -60.0 / (200.0 - 60.0));
        const cv::Moments m = cv::moments(level);
        std::vector<cv::Point2f> corners;
        for (int i = 0; i < 4; ++i)
            corners.emplace_back(static_cast<float>(step["corners"][i][0].Num()),
                                 static_cast<float>(step["corners"][i][1].Num()));
        const cv::Moments truth = cv::moments(corners);
        EXPECT_NEAR(m.m00, std::fabs(truth.m00), 0.5);
        EXPECT_NEAR(m.m10 / m.m00, truth.m10 / truth.m00, 0.01);
        EXPECT_NEAR(m.m01 / m.m00, truth.m01 / truth.m00, 0.01);
    }
}

TEST(SceneFramesBetween, BothPosesAreAsWithoutFramesBetween) {
    const scene_test::ScratchDir dir;
    for (const std::string between : {"0", "5"}) {
        const scene_test::RunResult r =
            scene_test::Run(scene_test::SceneExe() + " --output '" + (dir / ("b" + between + "/%02d.png")) +
                                "' --frames-between " + between + " " + kScene,
                            dir);
        ASSERT_EQ(r.exitCode, 0) << r.err;
    }
    const scene_test::Json plain = scene_test::ReadJson(dir / "b0/truth.json");
    const scene_test::Json moving = scene_test::ReadJson(dir / "b5/truth.json");
    EXPECT_EQ(plain["between"].items.size(), 0u);
    for (const char *key : {"base_corners", "target_corners"})
        for (int i = 0; i < 4; ++i)
            for (int c = 0; c < 2; ++c) EXPECT_EQ(plain[key][i][c].Num(), moving[key][i][c].Num()) << key;
    // Noise-free frames: the base frames and the target frames are the same pictures.
    const auto same = [&](const std::string &a, const std::string &b) {
        const cv::Mat x = cv::imread(dir / a, cv::IMREAD_UNCHANGED),
                      y = cv::imread(dir / b, cv::IMREAD_UNCHANGED);
        return !x.empty() && x.size() == y.size() && cv::norm(x, y, cv::NORM_INF) == 0.0;
    };
    EXPECT_TRUE(same("b0/00.png", "b5/00.png"));
    EXPECT_TRUE(same("b0/02.png", "b5/07.png"));
    EXPECT_TRUE(same("b0/03.png", "b5/08.png"));
    const scene_test::RunResult bad = scene_test::Run(
        scene_test::SceneExe() + " --output '" + (dir / "x.mkv") + "' --frames-between -1", dir);
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_NE(bad.err.find("--frames-between"), std::string::npos);
}

}  // namespace
