// live_reading_test.cpp - --live over a rendered slow turn: one reading per frame after the base,
// each against the truth of its frame (the motion carried out step by step), the console as without
// --live, and t still reporting as before.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app_test_helpers.h"
#include "support/scene_support.h"

namespace {

using Json = nlohmann::json;

constexpr double kPi = 3.141592653589793;
// Both counts and the motion constants below repeat the numbers in the RenderScene arguments. Only
// the frame count is asserted against the JSON, so a change to the motion must be made in both
// places.
constexpr int kFramesPerPose = 3, kFramesBetween = 40;
constexpr double kTurnDeg = 20.0, kScale = 1.05, kMoveX = 30.0, kMoveY = -10.0;

// Corners keep the order of the scene's JSON, which need not be the order the base registration
// lists them in; the test matches the two by distance.
struct Truth {
    std::vector<std::array<double, 2>> baseCorners;  // as the scene was drawn
    double originX, originY;
};

// Corner c carried by the share of the motion done in frame (counted from 1).
std::array<double, 2> Carried(const Truth &t, const std::array<double, 2> &c, int frame, double *turnDeg) {
    // Frames 1 to 3 have share 0, frame 4 has 1/41, frame 43 has 40/41, and frames 44 to 46 have
    // 1.
    const int index = frame - 1;
    double share = 0.0;
    if (index >= kFramesPerPose + kFramesBetween)
        share = 1.0;
    else if (index >= kFramesPerPose)
        share = (index - kFramesPerPose + 1) / static_cast<double>(kFramesBetween + 1);
    *turnDeg = share * kTurnDeg;
    // The scale grows by equal factors, not equal steps: at frame 30 the share is 27/41, giving
    // about 13.17 degrees and 1.05^(27/41), about 1.033.
    const double a = *turnDeg * kPi / 180.0, s = std::pow(kScale, share);
    const double dx = c[0] - t.originX, dy = c[1] - t.originY;
    // Turn and scale act about the origin, and the shift is added afterwards, so it is neither
    // turned nor scaled.
    return {t.originX + share * kMoveX + s * (std::cos(a) * dx - std::sin(a) * dy),
            t.originY + share * kMoveY + s * (std::sin(a) * dx + std::cos(a) * dy)};
}

TEST(LiveReading, EveryFrameAfterTheBaseAgainstItsTruth) {
    const scene_test::ScratchDir dir;
    const std::string video = scene_test::RenderScene(
        dir, "turn",
        "--frames 3 --frames-between 40 --card-width 280 --card-angle 2 --rotate 20 --scale 1.05 "
        "--translate 30,-10 --noise 1 --blur 0.7");
    const scene_test::Json json = scene_test::ReadJson(dir / "turn.json");
    Truth truth;
    for (int i = 0; i < 4; ++i)
        truth.baseCorners.push_back({json["base_corners"][i][0].Num(), json["base_corners"][i][1].Num()});
    truth.originX = json["transform"]["origin"][0].Num();
    truth.originY = json["transform"]["origin"][1].Num();
    const int frames = static_cast<int>(json["frame_count"].Num());
    // 3 + 40 + 3 = 46 frames; with another count, Carried would assign the wrong share to a frame.
    ASSERT_EQ(frames, 2 * kFramesPerPose + kFramesBetween);

    struct Case {
        const char *mode;
        std::vector<std::string> extra;
        double tolerancePx, toleranceDeg;
    };
    const Case cases[] = {{"default", {}, 1.5, 1.0}, {"fine", {"--fine"}, 0.15, 0.02}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        const std::string log = dir / (std::string(c.mode) + ".jsonl");
        // The base is taken at frame 2, while the card still rests at share 0, so its corners can
        // be compared with the drawn ones directly.
        std::vector<std::string> args = {"--headless", "--video", video, "--keys", "2:m,30:t"};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        const apptest::RunResult plain = apptest::RunPolyreg(args);
        // Added only after the plain run, so the two runs differ in nothing but these arguments.
        args.insert(args.end(), {"--live", "--log", log});
        const apptest::RunResult live = apptest::RunPolyreg(args);
        ASSERT_EQ(live.exitCode, 0) << live.err;
        EXPECT_EQ(live.out, plain.out) << "--live adds no console line";

        std::vector<Json> readings, reports;
        Json base;
        for (const std::string &line : apptest::Lines(apptest::ReadFile(log))) {
            const Json j = Json::parse(line);
            if (j["event"] == "live") readings.push_back(j);
            if (j["event"] == "report") reports.push_back(j);
            if (j["event"] == "registration" && j["role"] == "base") base = j;
            EXPECT_NE(j["event"], "live_failed") << line;
        }
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0]["frame"], 30);
        // Readings start at frame 3, the one after the base: 46 - 2 = 44.
        ASSERT_EQ(static_cast<int>(readings.size()), frames - 2);
        // The truth's corner that the base registration lists first.
        size_t first = 0;
        double nearest = INFINITY;
        for (size_t i = 0; i < 4; ++i) {
            const double d = std::hypot(truth.baseCorners[i][0] - base["corners"][0][0].get<double>(),
                                        truth.baseCorners[i][1] - base["corners"][0][1].get<double>());
            if (d < nearest) {
                nearest = d;
                first = i;
            }
        }
        double worstPx = 0.0, worstDeg = 0.0;
        for (size_t k = 0; k < readings.size(); ++k) {
            const Json &r = readings[k];
            // Entry 0 must be frame 3 and entry 43 frame 46, so a skipped or repeated frame shows
            // here.
            ASSERT_EQ(r["frame"], static_cast<int>(k) + 3);
            // A card's two long sides may begin either list: the reading carries the first base corner,
            // or, turned by half a turn more, the corner opposite it onto that corner's place.
            double bestPx = INFINITY, bestDeg = INFINITY;
            // A half of 2 picks the opposite corner and adds 90 * 2 = 180 degrees to the expected
            // angle.
            for (size_t half : {0u, 2u}) {
                double turn = 0.0;
                const std::array<double, 2> p =
                    Carried(truth, truth.baseCorners[(first + half) % 4], r["frame"], &turn);
                const double px = std::hypot(r["x_px"].get<double>() - p[0], r["y_px"].get<double>() - p[1]);
                // The remainder wraps the difference into -180 to 180, so 359.9 against 0 counts
                // as 0.1 degrees off.
                const double deg =
                    std::fabs(std::remainder(r["angle_deg"].get<double>() - turn - 90.0 * half, 360.0));
                // Position and angle are judged as a pair, so a reading cannot take its position
                // from one choice and its angle from the other.
                if (px + deg < bestPx + bestDeg) {
                    bestPx = px;
                    bestDeg = deg;
                }
            }
            worstPx = std::max(worstPx, bestPx);
            worstDeg = std::max(worstDeg, bestDeg);
            // The logarithm turns the scale back into a share of the motion; the bounds admit
            // scales from about 0.995 to 1.055, whatever the frame.
            const double share = std::log(r["scale"].get<double>()) / std::log(kScale);
            EXPECT_GT(share, -0.1);
            EXPECT_LT(share, 1.1);
        }
        // The limits apply to the worst frame, so one bad reading fails the mode.
        EXPECT_LT(worstPx, c.tolerancePx);
        EXPECT_LT(worstDeg, c.toleranceDeg);
    }
}

}  // namespace
