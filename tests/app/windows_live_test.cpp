// windows_live_test.cpp - --live in a real window on a virtual X display (Xvfb): after the base
// registration "CameraImage" shows the live panel over the frame, exactly as the measuring session
// draws it on the same decoded frames.
#include <gtest/gtest.h>

#include <sstream>

#include "app/live_panel.h"
#include "app/measuring_session.h"
#include "app_test_helpers.h"
#include "detect/detect.h"
#include "xvfb_session.h"

namespace {

// The share of the picture's pixels that the screenshot shows exactly, where the picture fits best.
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

TEST(RealWindowsLive, CameraImageShowsTheLivePanel) {
    const std::string missing = apptest::XvfbSession::MissingTool();
    if (!missing.empty()) GTEST_SKIP() << missing << " is not installed";
    apptest::XvfbSession session;
    ASSERT_TRUE(session.Start()) << session.Error();
    // A card held still: every reading after the base is the same, so is the panel.
    const std::string video = session.Dir().File("still.mkv");
    const apptest::QuadFrame card = {false, apptest::PlacedRectangle(330, 250, 256.8, 162, 8, 1)};
    ASSERT_TRUE(apptest::WriteRecording(video, std::vector<apptest::QuadFrame>(1500, card), 25.0));

    const std::vector<cv::Mat> decoded = apptest::ReadRecording(video);
    ASSERT_GE(decoded.size(), 10u);
    ProgramOptions options;
    options.bFine = true;
    options.bLive = true;
    options.bObjectSize = true;
    options.dObjectWidthMm = 85.6;
    options.dObjectHeightMm = 54;
    std::ostringstream out, err;
    MeasuringSession measuring(options, nullptr, out, err);
    FrameImages images;
    images.tcImage = decoded[2].clone();
    PrepareEdgeImages(&images);
    ASSERT_EQ(measuring.Pass(&images, kKeyBase, 3), PassEnd::kShow);
    images.tcImage = decoded[9].clone();
    PrepareEdgeImages(&images);
    ASSERT_EQ(measuring.Pass(&images, kNoKey, 10), PassEnd::kShow);
    ASSERT_TRUE(measuring.LastLive().bFound);
    const cv::Mat expected = images.tcImage.clone();
    const cv::Rect panel = LivePanelRect(measuring.LastLive(), expected.size());
    ASSERT_GT(panel.area(), 0);
    // The panel covers the frame: the same place without it looks otherwise.
    ASSERT_LT(ShareShownExactly(decoded[9](panel), expected(panel)), 0.5);
    tvBaseList.clear();

    session.StartPolyreg({"--video", video, "--keys", "3:m", "--fine", "--live", "--object-size", "85.6,54"});
    const std::string camera = session.WaitForWindow("CameraImage");
    ASSERT_FALSE(camera.empty()) << "no CameraImage window; the program printed:\n"
                                 << session.PolyregOut() << session.PolyregErr();
    // Both windows open at the same place and the display has no window manager to stack them, so
    // on a loaded machine a raise may not have settled when the screenshot is taken: CannyImage is
    // moved aside instead.
    const std::string canny = session.WaitForWindow("CannyImage");
    if (!canny.empty()) session.Tool("xdotool", {"windowmove", "--sync", canny, "1000", "0"});
    cv::Mat shot;
    apptest::WaitUntil(
        [&] {
            shot = session.Screenshot(camera, "camera.png");
            return ShareShownExactly(shot, expected(panel)) == 1.0;
        },
        60, 0.5);
    EXPECT_TRUE(session.PressUntilPrinted(camera, "q", "Program End"));
    EXPECT_EQ(session.WaitPolyreg(30), 0);
    EXPECT_EQ(ShareShownExactly(shot, expected(panel)), 1.0) << "the live panel never showed";
    EXPECT_GT(ShareShownExactly(shot, expected), 0.999);
}

}  // namespace
