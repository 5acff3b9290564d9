// event_log_run_test.cpp - --log on a rendered recording: every line is one JSON object whose fields
// are the figures the console printed, with --log - the JSON lines stand apart from the console lines
// (which are those of a run without the log), and a log that cannot be written ends the run before
// any source is opened.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app_test_helpers.h"
#include "support/scene_support.h"

namespace {

using Json = nlohmann::json;

// By the key numbers used below, frames 1 to 4 show the base pose and 5 to 8 the target, so 2:m
// and 6:t each fall inside their own pose. The card width of 280 px is repeated in the pitch
// worked out in the first test; change both together.
constexpr const char *kScene =
    "--frames 4 --card-width 280 --card-angle 4 --rotate 9 --translate 15,-7 --noise 1";

// The console prints six significant digits.
void ExpectPrinted(const std::vector<std::string> &lines, const std::string &label, const Json &value) {
    // NaN stands for a label with no number to read. The ASSERT leaves only this helper, so the
    // calling test still goes on to its other figures.
    const double printed = apptest::NumberAfter(lines, label);
    ASSERT_FALSE(std::isnan(printed)) << label;
    // Rounding to six digits moves a value by at most 5e-6 of its size: 123.456 may be off by
    // 0.0005 and is allowed about 0.0006. Below 1 the bound stays at 5e-6, so a figure near zero
    // is not held to a vanishing tolerance.
    EXPECT_NEAR(value.get<double>(), printed, 5e-6 * std::max(1.0, std::fabs(printed))) << label;
}

TEST(EventLogRun, EveryLineParsesAndMatchesTheConsole) {
    const scene_test::ScratchDir dir;
    const std::string video = scene_test::RenderScene(dir, "card", kScene);
    const std::string log = dir / "run.jsonl";
    const apptest::RunResult run = apptest::RunPolyreg({"--headless", "--fine", "--video", video, "--keys",
                                                        "2:m,6:t", "--object-size", "85.6,54", "--log", log});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // Kept in printed order because the side lines are looked up by position: the two start lines
    // and the base's registration line take 0 to 2, sides 0 to 3 take 3 to 6.
    const std::vector<std::string> console = apptest::Lines(run.out);
    std::vector<Json> events;
    for (const std::string &line : apptest::Lines(apptest::ReadFile(log))) {
        // A malformed line throws in parse before anything is stored, so the test must stop here,
        // ahead of the call to back().
        ASSERT_NO_THROW(events.push_back(Json::parse(line))) << line;
        ASSERT_TRUE(events.back().is_object()) << line;
    }
    // One registration per key plus one report, in that order; the references below index on this
    // count.
    ASSERT_EQ(events.size(), 3u);
    const Json &base = events[0], &target = events[1], &report = events[2];
    EXPECT_EQ(base["event"], "registration");
    EXPECT_EQ(base["role"], "base");
    EXPECT_EQ(base["frame"], 2);
    EXPECT_EQ(target["role"], "target");
    EXPECT_EQ(target["frame"], 6);
    for (const Json *r : {&base, &target}) {
        EXPECT_EQ((*r)["mode"], "fine");
        EXPECT_EQ((*r)["frames_averaged"], 1);
        EXPECT_EQ((*r)["corners"].size(), 4u);
        ASSERT_EQ((*r)["sides"].size(), 4u);
        EXPECT_GE((*r)["time_s"].get<double>(), 0.0);
    }
    // The evidence lines of the base come right after its registration line.
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(console[3 + i].rfind("Side " + std::to_string(i) + " : Edge Points " +
                                           std::to_string(base["sides"][i]["edge_points"].get<int>()) + ",",
                                       0),
                  0u)
            << console[3 + i];
    EXPECT_EQ(report["event"], "report");
    EXPECT_EQ(report["frame"], 6);
    ExpectPrinted(console, "Base X Coordinate : ", report["x_px"]);
    ExpectPrinted(console, "Base Y Coordinate. : ", report["y_px"]);
    ExpectPrinted(console, "Rotation Angle(deg) : ", report["angle_deg"]);
    ExpectPrinted(console, "Scale : ", report["scale"]);
    ExpectPrinted(console, "Similarity Residual(px) : ", report["residual_px"]);
    // Formatted to four decimals like the console line, so the whole line can be searched for as
    // exact text.
    char motion[96];
    std::snprintf(motion, sizeof motion, "Motion (mm) : dX %.4f, dY %.4f",
                  report["motion_mm"]["dx"].get<double>(), report["motion_mm"]["dy"].get<double>());
    EXPECT_NE(std::find(console.begin(), console.end(), motion), console.end()) << motion << "\n" << run.out;
    // The base's corner 0 is where X and Y were measured from.
    const double pitch = 85.6 / 280.0;
    // The pitch is about 0.3057 mm per pixel, so a difference of 15 px gives about 4.586 mm. The
    // 0.002 mm allowed is less than a hundredth of a pixel.
    EXPECT_NEAR(report["motion_mm"]["dx"].get<double>(),
                (report["x_px"].get<double>() - base["corners"][0][0].get<double>()) * pitch, 0.002);
}

TEST(EventLogRun, OnStandardOutputTheJsonLinesStandApart) {
    const scene_test::ScratchDir dir;
    const std::string video = scene_test::RenderScene(dir, "card", kScene);
    const std::vector<std::string> args = {"--headless", "--video", video, "--keys", "1:t,2:m,6:t"};
    std::vector<std::string> logged = args;
    logged.insert(logged.end(), {"--log", "-"});
    // Both runs get the same arguments apart from the log, so the plain output is the reference
    // for what remains once the JSON is taken out.
    const apptest::RunResult plain = apptest::RunPolyreg(args), both = apptest::RunPolyreg(logged);
    ASSERT_EQ(both.exitCode, 0) << both.err;
    std::string console;
    int json = 0;
    for (const std::string &line : apptest::Lines(both.out)) {
        if (!line.empty() && line[0] == '{') {
            EXPECT_NO_THROW(Json::parse(line)) << line;
            ++json;
        } else {
            // Line ends are put back so that the text, including its order, can be compared whole
            // with the plain run.
            console += line + "\n";
        }
    }
    // t before any base: a registration but no report; then m, then t with its report.
    EXPECT_EQ(json, 4);
    EXPECT_EQ(console, plain.out);
}

TEST(EventLogRun, AFailedRegistrationIsLoggedWithItsReason) {
    const apptest::TempDir dir;
    const std::string video = dir.File("blank.mkv"), log = dir.File("log.jsonl");
    ASSERT_TRUE(apptest::WriteRecording(video, std::vector<apptest::QuadFrame>(3, {true, {}})));
    const apptest::RunResult run =
        apptest::RunPolyreg({"--headless", "--video", video, "--keys", "2:m", "--log", log});
    // A registration that fails does not fail the run: the exit code stays 0 and the log carries
    // the reason.
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::vector<std::string> lines = apptest::Lines(apptest::ReadFile(log));
    ASSERT_EQ(lines.size(), 1u);
    const Json failed = Json::parse(lines[0]);
    EXPECT_EQ(failed["event"], "registration_failed");
    EXPECT_EQ(failed["role"], "base");
    EXPECT_EQ(failed["frame"], 2);
    EXPECT_EQ(failed["mode"], "default");
    EXPECT_EQ(failed["reason"], "no outline found");
}

TEST(EventLogRun, ALogThatCannotBeWrittenEndsTheRunFirst) {
    const apptest::TempDir dir;
    const apptest::RunResult run = apptest::RunPolyreg(
        {"--headless", "--video", dir.File("none.mkv"), "--log", dir.File("no/such/dir/log")});
    // The video was never created either, so the order shows: the error names the log, and the
    // output stops before any line about the video.
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.out, "Program Start\n");
    EXPECT_NE(run.err.find("cannot write the log"), std::string::npos) << run.err;
}

}  // namespace
