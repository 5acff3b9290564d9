// average_spread_test.cpp - --average on a rendered scene whose only error is sensor noise new in
// every frame: the spread of the reports about the truth shrinks by sqrt(N) for N = 4 and 16; and
// what an average does with a frame without the outline, with keys pressed during it and with a
// recording that ends before it is complete.
#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app_test_helpers.h"
#include "support/scene_support.h"

namespace {

using Json = nlohmann::json;

// A card held still, so that every m and t pair is one more report of the same truth.
constexpr const char *kStillNoisyCard = "--size 240x180 --card-width 140 --card-angle 5 --noise 4 --seed 1";

// Reports per N: enough for the spread of each figure to be known to some 10 %.
int FramesFor(int n) {
    return n == 1 ? 400 : n == 4 ? 800 : 1600;
}

// m and t in turn, every n frames from frame 1, while a whole average still fits into frames.
std::string AlternatingKeys(int n, int frames) {
    std::string keys;
    int k = 0;
    for (int f = 1; f + n - 1 <= frames; f += n, ++k)
        keys += (k ? "," : "") + std::to_string(f) + (k % 2 ? ":t" : ":m");
    return keys;
}

std::vector<Json> LogEvents(const std::string &path, const std::string &event) {
    std::vector<Json> events;
    for (const std::string &line : apptest::Lines(apptest::ReadFile(path))) {
        const Json j = Json::parse(line);
        if (j["event"] == event) events.push_back(j);
    }
    return events;
}

TEST(AverageSpread, ReportsSpreadLessBySquareRootOfTheFramesAveraged) {
    const scene_test::ScratchDir dir;
    const std::string video = scene_test::RenderScene(
        dir, "still", std::string(kStillNoisyCard) + " --frames " + std::to_string(FramesFor(16) / 2));
    const scene_test::Json truth = scene_test::ReadJson(dir / "still.json");
    const char *figures[4] = {"x_px", "y_px", "angle_deg", "scale"};
    const char *truthKeys[4] = {"x", "y", "angle_deg", "scale"};
    double variance[3][4];
    const int ns[3] = {1, 4, 16};
    for (int which = 0; which < 3; ++which) {
        const int n = ns[which];
        const std::string log = dir / ("log" + std::to_string(n) + ".jsonl");
        const apptest::RunResult run = apptest::RunPolyreg(
            {"--headless", "--fine", "--video", video, "--keys", AlternatingKeys(n, FramesFor(n)),
             "--average", std::to_string(n), "--log", log},
            {}, 300);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const std::vector<Json> reports = LogEvents(log, "report");
        ASSERT_EQ(static_cast<int>(reports.size()), FramesFor(n) / n / 2);
        for (int f = 0; f < 4; ++f) {
            double sum = 0.0, squares = 0.0;
            for (const Json &r : reports) {
                // The card's two long sides may begin either list: the error is taken from the truth
                // of the pairing the report is nearest.
                double best = INFINITY, error = 0.0;
                for (size_t t = 0; t < truth["reports"].items.size(); ++t) {
                    const scene_test::Json &p = truth["reports"][t];
                    const double turn =
                        std::remainder(r["angle_deg"].get<double>() - p["angle_deg"].Num(), 360.0);
                    const double d = std::hypot(r["x_px"].get<double>() - p["x"].Num(),
                                                r["y_px"].get<double>() - p["y"].Num()) +
                                     std::fabs(turn);
                    if (d < best) {
                        best = d;
                        error = f == 2 ? turn : r[figures[f]].get<double>() - p[truthKeys[f]].Num();
                    }
                }
                sum += error;
                squares += error * error;
            }
            const double k = static_cast<double>(reports.size());
            variance[which][f] = (squares - sum * sum / k) / (k - 1.0);
        }
    }
    for (int which = 1; which < 3; ++which) {
        // Each figure's variance against N = 1, pooled over the four figures.
        double shares = 0.0;
        for (int f = 0; f < 4; ++f) {
            const double ratio = std::sqrt(variance[0][f] / variance[which][f]);
            std::cout << "N = " << ns[which] << ": " << figures[f] << " spread ratio " << ratio << std::endl;
            shares += variance[which][f] / variance[0][f];
        }
        const double pooled = std::sqrt(4.0 / shares);
        std::cout << "N = " << ns[which] << ": pooled spread ratio " << pooled
                  << " (sqrt N = " << std::sqrt(ns[which]) << ")" << std::endl;
        RecordProperty("spread_ratio_" + std::to_string(ns[which]), std::to_string(pooled));
        EXPECT_NEAR(pooled / std::sqrt(ns[which]), 1.0, 0.2) << "N = " << ns[which];
    }
}

// Frames 1-3 the card, frame 4 blank, then the card again.
std::vector<apptest::QuadFrame> CardWithOneBlankFrame() {
    const apptest::QuadFrame card = {false, apptest::PlacedRectangle(320, 240, 256.8, 162, 6, 1)};
    std::vector<apptest::QuadFrame> frames(12, card);
    frames[3] = {true, {}};
    return frames;
}

TEST(AverageSpread, OneFrameWithoutTheOutlineFailsTheWholeRegistration) {
    const apptest::TempDir dir;
    const std::string video = dir.File("gap.mkv"), log = dir.File("log.jsonl");
    ASSERT_TRUE(apptest::WriteRecording(video, CardWithOneBlankFrame()));
    struct Case {
        const char *mode;
        std::vector<std::string> extra;
    };
    for (const Case &c : {Case{"default", {}}, Case{"fine", {"--fine"}}}) {
        SCOPED_TRACE(c.mode);
        // m on frame 2 takes frames 2-5 and meets the blank frame 4; t on 6 takes 6-9, and on 10 the
        // average is still a frame short when the recording ends.
        std::vector<std::string> args = {"--headless", "--video", video,   "--keys", "2:m,3:t,6:t,10:t",
                                         "--average",  "4",       "--log", log};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        const apptest::RunResult run = apptest::RunPolyreg(args);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const std::vector<std::string> lines = apptest::Lines(run.out);
        ASSERT_GE(lines.size(), 4u);
        EXPECT_EQ(lines[2], "Cannot Regist Master");
        EXPECT_EQ(lines[3], "Registered Target Position");
        EXPECT_EQ(lines.back(), "Cannot Regist Target");
        EXPECT_EQ(run.out.find("Registered Base Position"), std::string::npos);
        EXPECT_EQ(run.out.find("Calculated Matching Data"), std::string::npos);
        EXPECT_NE(run.err.find("key t ignored"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("ended after 3 of 4 frames"), std::string::npos) << run.err;
        const std::vector<Json> failed = LogEvents(log, "registration_failed");
        ASSERT_EQ(failed.size(), 2u);
        EXPECT_EQ(failed[0]["frame"], 4);
        EXPECT_EQ(failed[0]["role"], "base");
        EXPECT_EQ(failed[0]["mode"], c.mode);
        EXPECT_EQ(failed[1]["role"], "target");
        const std::vector<Json> registered = LogEvents(log, "registration");
        ASSERT_EQ(registered.size(), 1u);
        EXPECT_EQ(registered[0]["frame"], 9);
        EXPECT_EQ(registered[0]["frames_averaged"], 4);
    }
}

}  // namespace
