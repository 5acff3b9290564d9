// app_windows_test.cpp - the program in real windows on a virtual X display (Xvfb): both windows
// appear under their names, a recording plays at its own rate, q sent to "CameraImage" ends the
// program, and m and t pressed during the two poses give the report and a "CameraImage" that shows
// exactly the frame with its overlays, beside a "CannyImage" that shows the edge image.
#include <gtest/gtest.h>

#include <chrono>
#include <sstream>

#include "app/frame_loop.h"
#include "app_test_helpers.h"
#include "detect/detect.h"
#include "xvfb_session.h"

namespace {

using apptest::Lines;
using apptest::QuadFrame;
using Clock = std::chrono::steady_clock;

class RealWindows : public ::testing::Test {
  protected:
    void SetUp() override {
        const std::string missing = apptest::XvfbSession::MissingTool();
        if (!missing.empty()) GTEST_SKIP() << missing << " is not installed";
        ASSERT_TRUE(session.Start()) << session.Error();
    }
    std::string File(const std::string &name) const { return session.Dir().File(name); }

    apptest::XvfbSession session;
};

QuadFrame Card(double angleDeg, double scale, double dx = 0, double dy = 0) {
    return {false, apptest::PlacedRectangle(310 + dx, 235 + dy, 256.8, 162, angleDeg, scale)};
}

// The part of a screenshot that best matches the picture, and the share of its pixels that equal
// the picture exactly.
double ShareShownExactly(const cv::Mat &shot, const cv::Mat &picture) {
    if (shot.empty() || shot.cols < picture.cols || shot.rows < picture.rows) return 0.0;
    cv::Mat score;
    cv::matchTemplate(shot, picture, score, cv::TM_SQDIFF);
    cv::Point best;
    cv::minMaxLoc(score, nullptr, nullptr, &best, nullptr);
    cv::Mat diff, same;
    cv::absdiff(shot(cv::Rect(best, picture.size())), picture, diff);
    cv::cvtColor(diff, diff, cv::COLOR_BGR2GRAY);
    cv::compare(diff, 0, same, cv::CMP_EQ);
    return cv::countNonZero(same) / static_cast<double>(picture.total());
}

TEST_F(RealWindows, BothWindowsAppearAndQuitKeyEndsTheProgram) {
    const std::string video = File("card.mkv");
    ASSERT_TRUE(apptest::WriteRecording(video, std::vector<QuadFrame>(400, Card(8, 1)), 25.0));
    session.StartPolyreg({"--video", video});
    const std::string camera = session.WaitForWindow("CameraImage");
    ASSERT_FALSE(camera.empty()) << "no CameraImage window; the program printed:\n"
                                 << session.PolyregOut() << session.PolyregErr();
    EXPECT_FALSE(session.WaitForWindow("CannyImage").empty()) << "no CannyImage window";
    session.Key(camera, "Q");  // capital: nothing
    EXPECT_TRUE(session.PressUntilPrinted(camera, "q", "Program End"));
    EXPECT_EQ(session.WaitPolyreg(30), 0);
    EXPECT_EQ(
        Lines(session.PolyregOut()),
        (std::vector<std::string>{"Program Start", "Video Opened  Video Path : " + video, "Program End"}));
}

TEST_F(RealWindows, RecordingPlaysAtItsOwnRateAndItsEndEndsTheProgram) {
    const std::string video = File("short.mkv");
    constexpr int kFrames = 15;
    constexpr double kFps = 10.0;
    ASSERT_TRUE(apptest::WriteRecording(video, std::vector<QuadFrame>(kFrames, Card(8, 1)), kFps));
    const auto start = Clock::now();
    session.StartPolyreg({"--video", video});
    EXPECT_EQ(session.WaitPolyreg(60), 0);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    // The last frame is due (kFrames - 1) periods after the first; decoding alone takes far less.
    EXPECT_GE(seconds, (kFrames - 1) / kFps * 0.95);
    EXPECT_EQ(Lines(session.PolyregOut()),
              (std::vector<std::string>{"Program Start", "Video Opened  Video Path : " + video}));
}

TEST_F(RealWindows, MeasuringKeysShowOutlinesMarkersAndCrosses) {
    // Base pose for 15 s, then the moved card for 10 s, at 10 frames a second: the base pose
    // outlasts every resend of a lost m (four tries, 3 s apart) on a loaded machine.
    const std::string video = File("motion.mkv");
    std::vector<QuadFrame> frames(150, Card(8, 1));
    frames.insert(frames.end(), 100, Card(18, 1.1, 20, -10));
    ASSERT_TRUE(apptest::WriteRecording(video, frames, 10.0));

    // What the program must print and show: the same commands run here on the decoded frames.
    const std::vector<cv::Mat> decoded = apptest::ReadRecording(video);
    ASSERT_EQ(decoded.size(), frames.size());
    FrameImages images;
    std::ostringstream expectedOut;
    images.tcImage = decoded[0].clone();
    ASSERT_EQ(RunFramePass(&images, kKeyBase, expectedOut), PassEnd::kShow);
    images.tcImage = decoded[180].clone();
    ASSERT_EQ(RunFramePass(&images, kKeyTarget, expectedOut), PassEnd::kShow);
    const cv::Mat expectedCamera = images.tcImage.clone();
    cv::Mat expectedCanny;
    cv::cvtColor(images.tcCannyImage, expectedCanny, cv::COLOR_GRAY2BGR);
    ASSERT_EQ(tvMatchPointList.size(), 4u);
    tvBaseList.clear();
    tvTargetList.clear();
    tvMatchPointList.clear();

    session.StartPolyreg({"--video", video});
    const std::string camera = session.WaitForWindow("CameraImage");
    ASSERT_FALSE(camera.empty()) << "no CameraImage window; the program printed:\n"
                                 << session.PolyregOut() << session.PolyregErr();
    ASSERT_TRUE(
        session.PressUntilPrinted(camera, "m", "Registered Base Position"));  // the first frames: base pose
    // Wait until the edge image of the target pose is on screen: on a loaded machine the playback
    // may lag behind the clock, so the time alone does not tell the pose.
    const std::string canny = session.WaitForWindow("CannyImage");
    ASSERT_FALSE(canny.empty());
    cv::Mat cannyShot;
    apptest::WaitUntil(
        [&] {
            cannyShot = session.Screenshot(canny, "canny.png");
            return ShareShownExactly(cannyShot, expectedCanny) >= 0.999;
        },
        90);
    ASSERT_TRUE(session.PressUntilPrinted(camera, "t", "Scale : "));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const cv::Mat cameraShot = session.Screenshot(camera, "camera.png");
    EXPECT_TRUE(session.PressUntilPrinted(camera, "q", "Program End"));
    EXPECT_EQ(session.WaitPolyreg(30), 0);

    EXPECT_EQ(session.PolyregOut(), "Program Start\nVideo Opened  Video Path : " + video + "\n" +
                                        expectedOut.str() + "Program End\n");
    // The red base outline, the green target outline, the orange markers and the violet crosses on
    // the target corners, exactly where the commands put them.
    EXPECT_GT(ShareShownExactly(cannyShot, expectedCanny), 0.999) << "the target pose never showed";
    EXPECT_GT(ShareShownExactly(cameraShot, expectedCamera), 0.999);
}

}  // namespace
