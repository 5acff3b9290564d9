// frame_loop_test.cpp - the frame loop on recordings made here, headless: the open line, the end
// of the stream, scripted keys and those the stream ended before; one pass on its own (edge images,
// quit, an empty frame); errors raised on a frame; the pixel collection; and the pacing rate of a
// recording.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <sstream>
#include <stdexcept>

#include <opencv2/imgcodecs.hpp>

#include "app/edge_pipeline.h"
#include "app/frame_loop.h"
#include "app/frame_source.h"
#include "app/registration_commands.h"
#include "app_test_helpers.h"
#include "detect/detect.h"

namespace {

using apptest::Lines;
using apptest::QuadFrame;
using apptest::RunPolyreg;

QuadFrame Card() {
    return {false, apptest::PlacedRectangle(320, 240, 256.8, 162, 8.0, 1.0)};
}

class RecordingRun : public ::testing::Test {
  protected:
    void SetUp() override {
        path = dir.File("card.mkv");
        ASSERT_TRUE(apptest::WriteRecording(path, std::vector<QuadFrame>(kFrames, Card())));
    }
    static constexpr int kFrames = 6;
    apptest::TempDir dir;
    std::string path;
};

TEST_F(RecordingRun, EndOfStreamEndsTheLoopSilentlyWithExitZero) {
    const apptest::RunResult run = RunPolyreg({"--video", path, "--headless"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(Lines(run.out),
              (std::vector<std::string>{"Program Start", "Video Opened  Video Path : " + path}));
    EXPECT_EQ(run.err, "");
}

TEST_F(RecordingRun, ScriptedKeysQuitOrDoNothing) {
    struct Case {
        const char *name;
        std::string script;
        std::vector<std::string> tail;  // lines after the open line
    };
    const Case cases[] = {
        {"q at frame 3", "3:q", {"Program End"}},
        {"q at the last frame", "6:q", {"Program End"}},
        {"capital letters do nothing", "1:Q,2:M,3:T", {}},
        {"other keys do nothing, then q", "1:x,2: ,4:q", {"Program End"}},
        {"nothing after q is read", "2:q,4:m", {"Program End"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const apptest::RunResult run = RunPolyreg({"--headless", "--keys", c.script, "--video", path});
        EXPECT_EQ(run.exitCode, 0);
        std::vector<std::string> expected = {"Program Start", "Video Opened  Video Path : " + path};
        expected.insert(expected.end(), c.tail.begin(), c.tail.end());
        EXPECT_EQ(Lines(run.out), expected);
        EXPECT_EQ(run.err, "");
    }
}

// A script that reaches past the recording was meant for a longer one: the run names what it
// missed and fails, with the console lines of a normal run.
TEST_F(RecordingRun, KeysAfterTheLastFrameAreNamedAndFailTheRun) {
    struct Case {
        const char *name;
        std::string script;
        const char *missed;
    };
    const Case cases[] = {
        {"q after the last frame never comes", "7:q", "7:q"},
        {"only the keys after the end", "1:x,6:y,7:t,2147483647:q", "7:t,2147483647:q"},
        {"a long list is cut", "7:a,8:b,9:c,10:d,11:e,12:f,13:g,14:h,15:i,16:j,17:k,18:l",
         "7:a,8:b,9:c,10:d,11:e,12:f,13:g,14:h,15:i,16:j and 2 more"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const apptest::RunResult run = RunPolyreg({"--headless", "--keys", c.script, "--video", path});
        EXPECT_EQ(run.exitCode, kExitKeysNotReached);
        EXPECT_EQ(Lines(run.out),
                  (std::vector<std::string>{"Program Start", "Video Opened  Video Path : " + path}));
        EXPECT_EQ(run.err, "polyreg: recording ended at frame " + std::to_string(kFrames) +
                               "; keys not reached: " + c.missed + "\n");
    }
}

TEST_F(RecordingRun, ImageSequenceIsReadByName) {
    const std::vector<cv::Mat> frames = apptest::ReadRecording(path);
    ASSERT_EQ(frames.size(), static_cast<size_t>(kFrames));
    for (size_t i = 0; i < frames.size(); ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "frame%04zu.png", i);
        ASSERT_TRUE(cv::imwrite(dir.File(name), frames[i]));
    }
    const std::string pattern = dir.File("frame%04d.png");
    const apptest::RunResult run = RunPolyreg({"--video", pattern, "--headless", "--keys", "5:q"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(Lines(run.out), (std::vector<std::string>{
                                  "Program Start", "Video Opened  Video Path : " + pattern, "Program End"}));
}

// The recording round-trips bit for bit, so the test sees the frames the program sees.
TEST_F(RecordingRun, FramesRoundTripLosslessly) {
    const std::vector<cv::Mat> frames = apptest::ReadRecording(path);
    ASSERT_EQ(frames.size(), static_cast<size_t>(kFrames));
    EXPECT_EQ(cv::norm(frames[0], apptest::DrawQuadFrame(Card()), cv::NORM_INF), 0.0);
}

class FramePass : public ::testing::Test {
  protected:
    void SetUp() override {
        tvPixelList.clear();
        tvLineList.clear();
        tvBaseList.clear();
        tvTargetList.clear();
        tvMatchPointList.clear();
    }
    void TearDown() override { SetUp(); }
};

TEST_F(FramePass, EdgeImagesAreCannyAndItsOtsuThreshold) {
    FrameImages images;
    images.tcImage = apptest::DrawQuadFrame(Card());
    std::ostringstream out;
    ASSERT_EQ(RunFramePass(&images, kNoKey, out), PassEnd::kShow);
    // The edge pipeline's steps written out, with its own thresholds: the one test of what the edge
    // images are, where every other test takes them from ComputeEdgeImages.
    cv::Mat grey, canny;
    cv::cvtColor(apptest::DrawQuadFrame(Card()), grey, cv::COLOR_BGR2GRAY);
    cv::Canny(grey, canny, kCannyLowThreshold, kCannyHighThreshold, kCannyAperture, false);
    EXPECT_EQ(cv::norm(images.tcGrayImage, grey, cv::NORM_INF), 0.0);
    EXPECT_EQ(cv::norm(images.tcCannyImage, canny, cv::NORM_INF), 0.0);
    // The edge image holds only 0 and 255, so Otsu's threshold keeps every edge.
    EXPECT_EQ(cv::norm(images.tcBinaryImage, canny, cv::NORM_INF), 0.0);
    EXPECT_GT(cv::countNonZero(canny), 500);
    EXPECT_EQ(out.str(), "");
    // With nothing registered the frame stays as it was read.
    EXPECT_EQ(cv::norm(images.tcImage, apptest::DrawQuadFrame(Card()), cv::NORM_INF), 0.0);
}

TEST_F(FramePass, QuitWritesProgramEndClearsThePixelsAndDrawsNothing) {
    FrameImages images;
    images.tcImage = apptest::DrawQuadFrame(Card());
    std::ostringstream out;
    ASSERT_EQ(RunFramePass(&images, kKeyBase, out), PassEnd::kShow);
    ASSERT_FALSE(tvPixelList.empty());
    ASSERT_EQ(tvBaseList.size(), 4u);

    images.tcImage = apptest::DrawQuadFrame(Card());
    out.str("");
    EXPECT_EQ(RunFramePass(&images, kKeyQuit, out), PassEnd::kQuit);
    EXPECT_EQ(out.str(), "Program End\n");
    EXPECT_TRUE(tvPixelList.empty());
    EXPECT_EQ(tvBaseList.size(), 4u);
    EXPECT_EQ(cv::norm(images.tcImage, apptest::DrawQuadFrame(Card()), cv::NORM_INF), 0.0)
        << "quit frame drawn";
}

// A frame that the source delivers as read but empty: no image operation runs on it (they would
// throw), nothing is drawn or shown, m and t fail as on a frame without edges, and q still quits.
TEST_F(FramePass, EmptyFrameIsSkippedWithoutTouchingTheRegisteredState) {
    FrameImages images;
    images.tcImage = apptest::DrawQuadFrame(Card());
    std::ostringstream out;
    ASSERT_EQ(RunFramePass(&images, kKeyBase, out), PassEnd::kShow);
    const std::vector<LineListEntry> base = tvBaseList;
    const cv::Mat previousBinary = images.tcBinaryImage.clone();

    struct Case {
        int key;
        PassEnd end;
        const char *text;
    };
    const Case cases[] = {
        {kNoKey, PassEnd::kSkip, ""},
        {kKeyBase, PassEnd::kSkip, "Cannot Regist Master\n"},
        {kKeyTarget, PassEnd::kSkip, "Cannot Regist Target\n"},
        {'Q', PassEnd::kSkip, ""},
        {kKeyQuit, PassEnd::kQuit, "Program End\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        images.tcImage.release();
        out.str("");
        EXPECT_EQ(RunFramePass(&images, c.key, out), c.end);
        EXPECT_EQ(out.str(), c.text);
        EXPECT_TRUE(images.tcImage.empty());
        ASSERT_EQ(tvBaseList.size(), base.size());
        EXPECT_EQ(std::memcmp(tvBaseList.data(), base.data(), base.size() * sizeof(LineListEntry)), 0);
        EXPECT_TRUE(tvTargetList.empty());
        EXPECT_TRUE(tvMatchPointList.empty());
    }
    EXPECT_EQ(cv::norm(images.tcBinaryImage, previousBinary, cv::NORM_INF), 0.0);
}

TEST_F(FramePass, PixelsAreCollectedRowByRowFromTheBinaryImage) {
    cv::Mat binary = cv::Mat::zeros(7, 9, CV_8UC1);
    const cv::Point set[] = {{8, 6}, {0, 0}, {3, 2}, {1, 2}, {8, 0}, {0, 6}, {4, 4}};
    for (const cv::Point &p : set) binary.at<unsigned char>(p) = 255;
    binary.at<unsigned char>(5, 5) = 1;  // any non-zero value counts
    std::vector<cv::Point> expected;
    cv::findNonZero(binary, expected);  // OpenCV lists them row-major as well
    tvPixelList.assign(3, PixelPoint{99, 99});
    CollectEdgePixels(binary);
    ASSERT_EQ(tvPixelList.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(tvPixelList[i].x, expected[i].x) << i;
        EXPECT_EQ(tvPixelList[i].y, expected[i].y) << i;
    }

    // A strided view (a region of a larger image) is read through its rows, not as one block.
    cv::Mat big = cv::Mat::zeros(20, 30, CV_8UC1);
    big.at<unsigned char>(12, 17) = 255;
    CollectEdgePixels(big(cv::Rect(10, 10, 9, 7)));
    ASSERT_EQ(tvPixelList.size(), 1u);
    EXPECT_EQ(tvPixelList[0].x, 7);
    EXPECT_EQ(tvPixelList[0].y, 2);

    CollectEdgePixels(cv::Mat::zeros(4, 4, CV_8UC1));
    EXPECT_TRUE(tvPixelList.empty());
}

// Whatever a frame's handling raises ends the run with the frame's number and the error's text,
// never with an abort.
TEST(GuardFrame, ErrorsRaisedOnAFrameBecomeAMessageAndTheExitCode) {
    struct Case {
        const char *name;
        std::function<int()> step;
        int result;
        const char *err;
    };
    const Case cases[] = {
        {"a normal step passes its result", [] { return 17; }, 17, ""},
        {"an OpenCV error",
         [] {
             cv::Mat edges, floating(8, 8, CV_32FC1, cv::Scalar(0));
             cv::Canny(floating, edges, 50, 255);
             return 0;
         },
         kExitUnusableFrame, "polyreg: frame 7: OpenCV("},
        {"a standard exception", []() -> int { throw std::runtime_error("disk gone"); }, kExitUnusableFrame,
         "polyreg: frame 7: disk gone\n"},
        {"anything else", []() -> int { throw 42; }, kExitUnusableFrame,
         "polyreg: frame 7: an error of unknown kind\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::ostringstream err;
        EXPECT_EQ(GuardFrame(7, err, c.step), c.result);
        EXPECT_EQ(err.str().rfind(c.err, 0), 0u) << err.str();
        if (*c.err == '\0') {
            EXPECT_EQ(err.str(), "");
        } else {
            // One line however the text ended: OpenCV's end in a line break of their own.
            EXPECT_EQ(apptest::Lines(err.str()).size(), 1u) << err.str();
        }
    }
}

TEST(FramePeriod, RecordingRateOrAFallbackForMissingRates) {
    struct Case {
        double fps, period;
    };
    const Case cases[] = {
        {25.0, 0.04},
        {10.0, 0.1},
        {1000.0, 0.001},
        {0.0, 1.0 / kFallbackFramesPerSecond},
        {-30.0, 1.0 / kFallbackFramesPerSecond},
        {std::nan(""), 1.0 / kFallbackFramesPerSecond},
        {1e9, 1.0 / kFallbackFramesPerSecond},
        {INFINITY, 1.0 / kFallbackFramesPerSecond},
    };
    for (const Case &c : cases) EXPECT_DOUBLE_EQ(FramePeriodFor(c.fps), c.period) << c.fps;
}

}  // namespace
