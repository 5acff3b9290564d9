// picture_pair_test.cpp - --base and --target on picture files the test writes: a rendered frame pair
// measured as m and t would measure it, exit code 3 with the failure line for a blank picture, and a
// file that is no picture refused before anything is measured.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>

#include "app_test_helpers.h"
#include "support/scene_support.h"

namespace {

// GoogleTest builds a new fixture for each test, so every test renders its own pair into its own
// directory and cannot disturb another's files.
class PicturePair : public ::testing::Test {
  protected:
    void SetUp() override {
        // One frame per pose, numbered through %d: 0.png holds the base pose and 1.png the target
        // pose. The quotes keep the shell from splitting the path.
        const scene_test::RunResult r = scene_test::Run(
            scene_test::SceneExe() + " --output '" + (dir / "f/%d.png") +
                "' --frames 1 --card-width 300 --card-angle 4 --rotate 7 --translate 18,-9 --noise 1",
            dir);
        // A fatal failure in SetUp keeps the test body from running, so no test measures pictures
        // that were never rendered.
        ASSERT_EQ(r.exitCode, 0) << r.err;
        base = dir / "f/0.png";
        target = dir / "f/1.png";
        blank = dir / "blank.png";
        // A valid picture of one even grey: it can be read, but has no edges to find an outline
        // in. That separates exit code 3 from the code for an unreadable file.
        ASSERT_TRUE(cv::imwrite(blank, cv::Mat(480, 640, CV_8UC3, cv::Scalar(90, 90, 90))));
        notPicture = dir / "notes.png";
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the program opens the file.
        std::ofstream(notPicture) << "not a picture\n";
    }
    scene_test::ScratchDir dir;
    std::string base, target, blank, notPicture;
};

TEST_F(PicturePair, TwoPicturesAreMeasuredAsTwoKeyPresses) {
    const scene_test::Json truth = scene_test::ReadJson(dir / "f/truth.json");
    // Both modes run on the same pair, the empty list standing for the default one.
    for (const std::vector<std::string> &mode :
         {std::vector<std::string>{}, std::vector<std::string>{"--fine"}}) {
        std::vector<std::string> args = {"--base", base, "--target", target, "--object-size", "85.6,54"};
        args.insert(args.end(), mode.begin(), mode.end());
        const apptest::RunResult run = apptest::RunPolyreg(args);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const std::vector<std::string> lines = apptest::Lines(run.out);
        ASSERT_GE(lines.size(), 4u);
        EXPECT_EQ(lines[0], "Program Start");
        EXPECT_EQ(lines[1], "Registered Base Position");
        // No recording is involved, so the line that announces one must be absent.
        EXPECT_EQ(run.out.find("Video Opened"), std::string::npos);
        EXPECT_NE(run.out.find("Registered Target Position"), std::string::npos);
        // The motion in millimetres ends the run; under --fine, where both outlines carry their
        // corners' covariance, its uncertainty follows it.
        const bool fine = !mode.empty();
        ASSERT_GE(lines.size(), fine ? 2u : 1u);
        // rfind with position 0 can match only at the start of the line, which makes it a prefix
        // test. Under --fine the motion is the last line but one, otherwise the last.
        EXPECT_EQ(lines[lines.size() - (fine ? 2 : 1)].rfind("Motion (mm) : ", 0), 0u) << run.out;
        if (fine) {
            EXPECT_EQ(lines.back().rfind("Motion Uncertainty (1 sigma) : ", 0), 0u) << run.out;
        }
        const scene_test::PrintedReport report = scene_test::LastReport(run.out);
        ASSERT_TRUE(report.present);
        // The truth lists more than one acceptable report, so the closest one counts. Starting
        // from infinity makes an empty list fail the limit below.
        double nearest = INFINITY;
        for (size_t i = 0; i < truth["reports"].items.size(); ++i) {
            const scene_test::Json &r = truth["reports"][i];
            nearest = std::min(nearest, std::hypot(r["x"].Num() - report.x, r["y"].Num() - report.y));
        }
        EXPECT_LT(nearest, 0.5);
    }
}

TEST_F(PicturePair, AnOutlineNotFoundEndsWithCodeThree) {
    // lastLine tells which of the two registrations failed, as the exit code is 3 for both.
    struct Case {
        const char *name;
        std::string base, target;
        const char *lastLine;
    };
    // Each row pairs the blank picture with a good one, so only the named side can fail.
    const Case cases[] = {{"blank base", blank, target, "Cannot Regist Master"},
                          {"blank target", base, blank, "Cannot Regist Target"}};
    for (const Case &c : cases) {
        for (const std::vector<std::string> &mode :
             {std::vector<std::string>{}, std::vector<std::string>{"--fine"}}) {
            SCOPED_TRACE(std::string(c.name) + (mode.empty() ? "" : " --fine"));
            std::vector<std::string> args = {"--base", c.base, "--target", c.target};
            args.insert(args.end(), mode.begin(), mode.end());
            const apptest::RunResult run = apptest::RunPolyreg(args);
            EXPECT_EQ(run.exitCode, 3);
            const std::vector<std::string> lines = apptest::Lines(run.out);
            ASSERT_FALSE(lines.empty());
            EXPECT_EQ(lines.back(), c.lastLine);
            // No result may be printed once either outline is missing, even when the base was
            // registered.
            EXPECT_EQ(run.out.find("Calculated Matching Data"), std::string::npos);
        }
    }
}

// Three outcomes are told apart: 254 for a picture that cannot be read, 2 for switches that are
// refused, and 0 with a notice for --average, which has no effect on a pair.
TEST_F(PicturePair, FilesThatAreNoPicturesAndSwitchesThatDoNotApply) {
    struct Case {
        const char *name;
        std::vector<std::string> args;
        int exitCode;
        const char *message;  // on standard error
    };
    const Case cases[] = {
        {"base no picture", {"--base", notPicture, "--target", target}, 254, "cannot read the base picture"},
        {"target missing",
         {"--base", base, "--target", dir / "none.png"},
         254,
         "cannot read the target picture"},
        {"base alone", {"--base", base}, 2, "--base and --target go together"},
        {"with a recording", {"--base", base, "--target", target, "--video", "x.mkv"}, 2, "take no --video"},
        {"average ignored",
         {"--base", base, "--target", target, "--average", "4"},
         0,
         "--average 4 is ignored"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const apptest::RunResult run = apptest::RunPolyreg(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        // A run that ends in an error prints its start line and nothing more on standard output.
        // The last row succeeds and prints its measurement, so it is left out.
        if (c.exitCode != 0) {
            EXPECT_EQ(run.out, "Program Start\n");
        }
    }
}

}  // namespace
