// windows_overlay_test.cpp - polyreg in real windows on a virtual display: a recording played at its
// frame rate, m and t sent to "CameraImage" with xdotool during the two poses, and screenshots of
// both windows checked against the scene's ground truth: the red base outline, the green target
// outline, the orange markers, the violet crosses on the target corners, and the edge image.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

#include "app/edge_pipeline.h"
#include "support/scene_support.h"
#include "xvfb_session.h"

namespace {

using Clock = std::chrono::steady_clock;
using scene_test::Json;

// Colours of the overlays, blue-green-red.
const cv::Vec3b kRed(0, 0, 255), kGreen(0, 255, 0), kOrange(100, 200, 255), kViolet(255, 0, 150);
// A screenshot pixel matches a colour when every channel is within this many levels.
const int kColourTolerance = 40;
// Overlay samples are searched for within this many pixels of where the truth puts them: the
// detected corners are within about a pixel of the truth, and lines are drawn on whole pixels.
const int kSearchRadius = 3;

// Where the picture lies inside the screenshot of its window (the window adds a toolbar and is wider
// than the picture), and how well it matches there.
double LocatePicture(const cv::Mat &shot, const cv::Mat &picture, cv::Point &at) {
    if (shot.empty() || shot.cols < picture.cols || shot.rows < picture.rows) return -1.0;
    cv::Mat shotGrey, pictureGrey, score;
    cv::cvtColor(shot, shotGrey, cv::COLOR_BGR2GRAY);
    if (picture.channels() == 3)
        cv::cvtColor(picture, pictureGrey, cv::COLOR_BGR2GRAY);
    else
        pictureGrey = picture;
    cv::matchTemplate(shotGrey, pictureGrey, score, cv::TM_CCOEFF_NORMED);
    double best = 0.0;
    cv::minMaxLoc(score, nullptr, &best, nullptr, &at);
    return best;
}

bool Near(const cv::Mat &img, cv::Point2d p, const cv::Vec3b &colour) {
    const int x0 = static_cast<int>(std::lround(p.x)), y0 = static_cast<int>(std::lround(p.y));
    for (int dy = -kSearchRadius; dy <= kSearchRadius; ++dy) {
        for (int dx = -kSearchRadius; dx <= kSearchRadius; ++dx) {
            const int x = x0 + dx, y = y0 + dy;
            if (x < 0 || y < 0 || x >= img.cols || y >= img.rows) continue;
            const cv::Vec3b v = img.at<cv::Vec3b>(y, x);
            bool ok = true;
            for (int ch = 0; ch < 3; ++ch) ok &= std::abs(v[ch] - colour[ch]) <= kColourTolerance;
            if (ok) return true;
        }
    }
    return false;
}

cv::Point2d Corner(const Json &corners, int i) {
    return {corners[i % 4][0].Num(), corners[i % 4][1].Num()};
}

// Fraction of sample points along the outline's sides (away from the corners) that show the colour.
double OutlineShown(const cv::Mat &img, const Json &corners, const cv::Vec3b &colour) {
    int found = 0, total = 0;
    for (int side = 0; side < 4; ++side) {
        const cv::Point2d a = Corner(corners, side), b = Corner(corners, side + 1);
        for (double t = 0.15; t < 0.9; t += 0.05, ++total) found += Near(img, a + t * (b - a), colour);
    }
    return static_cast<double>(found) / total;
}

// Fraction of points of the marker's ring (radius 10) around centre that show the marker colour,
// leaving out the diagonals where a cross may lie over it.
double MarkerShown(const cv::Mat &img, cv::Point2d centre) {
    int found = 0, total = 0;
    for (int step = 0; step < 16; ++step) {
        if (step % 4 == 2) continue;
        const double t = step * 3.141592653589793 / 8.0;
        found += Near(img, centre + 10.0 * cv::Point2d(std::cos(t), std::sin(t)), kOrange);
        ++total;
    }
    return static_cast<double>(found) / total;
}

// Fraction of points on the two strokes of a cross centred at centre that show the cross colour.
double CrossShown(const cv::Mat &img, cv::Point2d centre) {
    int found = 0, total = 0;
    for (double d : {5.0, 9.0, 13.0, 17.0})
        for (cv::Point2d dir :
             {cv::Point2d(1, 1), cv::Point2d(-1, -1), cv::Point2d(1, -1), cv::Point2d(-1, 1)}) {
            found += Near(img, centre + d * dir, kViolet);
            ++total;
        }
    return static_cast<double>(found) / total;
}

TEST(WindowsUnderXvfb, OverlaysLieWhereTheTruthPutsThem) {
    const std::string missing = apptest::XvfbSession::MissingTool();
    if (!missing.empty())
        GTEST_SKIP() << missing << " is not installed (scripts/install-deps.sh installs it)";

    scene_test::ScratchDir dir;
    // Twelve seconds per pose at ten frames a second leaves room for a slow machine.
    const int kFramesPerPose = 120, kFps = 10;
    const std::string video = scene_test::RenderScene(
        dir, "card",
        "--frames " + std::to_string(kFramesPerPose) + " --fps " + std::to_string(kFps) +
            " --card-width 300 --card-angle 3.3 --rotate 14.2 --translate 30,-12 --scale 1.08");
    const Json truth = scene_test::ReadJson(dir / "card.json");
    cv::Mat basePicture, targetPicture;
    {
        cv::VideoCapture cap(video);
        cv::Mat f;
        for (int i = 0; i < kFramesPerPose + 1 && cap.read(f); ++i) {
            if (i == 0) basePicture = f.clone();
            if (i == kFramesPerPose) targetPicture = f.clone();
        }
    }
    ASSERT_FALSE(targetPicture.empty());

    apptest::XvfbSession session;
    ASSERT_TRUE(session.Start()) << session.Error();
    // Frame n is shown n frame periods after the first, which cannot come before the start.
    const auto started = Clock::now();
    session.StartPolyreg({"--video", video});
    const std::string camera = session.WaitForWindow("CameraImage");
    ASSERT_FALSE(camera.empty()) << "no CameraImage window: " << session.PolyregOut() << session.PolyregErr();

    // m while the base pose plays; a key sent while the window is still settling can be lost, so
    // it is sent again (three tries, 3 s apart, well inside the base pose) until it takes.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    ASSERT_TRUE(session.PressUntilPrinted(camera, "m", "Registered Base Position", 3))
        << session.PolyregOut();

    // t once the window shows the target pose (the picture, not the clock, tells when).
    cv::Point at;
    ASSERT_TRUE(apptest::WaitUntil(
        [&] {
            const cv::Mat shot = session.Screenshot(camera, "poll.png");
            cv::Point a, b;
            return LocatePicture(shot, targetPicture, a) > LocatePicture(shot, basePicture, b) + 0.05;
        },
        40.0, 0.2))
        << "the target pose never showed";
    // The target pose begins 12 s into the recording; a recording played faster than its frame
    // rate would show it at once.
    EXPECT_GT(std::chrono::duration<double>(Clock::now() - started).count(), 11.5);
    ASSERT_TRUE(session.PressUntilPrinted(camera, "t", "Scale : ", 3)) << session.PolyregOut();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));

    const cv::Mat shot = session.Screenshot(camera, "camera.png");
    const std::string cannyId = session.WaitForWindow("CannyImage", 0);
    ASSERT_FALSE(cannyId.empty());
    const cv::Mat cannyShot = session.Screenshot(cannyId, "canny.png");
    EXPECT_EQ(session.WaitPolyreg(30.0), 0) << session.PolyregErr();

    // The report is the truth's, so t really fell in the target pose.
    const scene_test::PrintedReport got = scene_test::LastReport(session.PolyregOut());
    ASSERT_TRUE(got.present);
    bool matches = false;
    for (const Json &r : truth["reports"].items)
        matches |= std::hypot(got.x - r["x"].Num(), got.y - r["y"].Num()) < 2.0 &&
                   std::fabs(scene_test::AngleDiffDeg(got.angleDeg, r["angle_deg"].Num())) < 0.4;
    EXPECT_TRUE(matches) << session.PolyregOut();

    ASSERT_GT(LocatePicture(shot, targetPicture, at), 0.8) << "the camera picture is not in its window";
    const cv::Mat picture = shot(cv::Rect(at, targetPicture.size())).clone();
    if (const char *keep = std::getenv("POLYREG_KEEP_SCREENSHOT")) cv::imwrite(keep, shot);

    const Json &base = truth["base_corners_detector_order"], &target = truth["target_corners_detector_order"];
    EXPECT_GT(OutlineShown(picture, base, kRed), 0.85);
    EXPECT_GT(OutlineShown(picture, target, kGreen), 0.85);
    // The markers sit on the first corners, which for a card may be the start of either long side.
    double baseMarker = 0.0, targetMarker = 0.0;
    for (int start : {0, 1, 2, 3}) {
        baseMarker = std::max(baseMarker, MarkerShown(picture, Corner(base, start)));
        targetMarker = std::max(targetMarker, MarkerShown(picture, Corner(target, start)));
    }
    EXPECT_GT(baseMarker, 0.7);
    EXPECT_GT(targetMarker, 0.6);
    for (int i = 0; i < 4; ++i) EXPECT_GT(CrossShown(picture, Corner(target, i)), 0.85) << "cross " << i;
    // Where no overlay lies, the picture is the recording's frame.
    EXPECT_EQ(picture.at<cv::Vec3b>(5, 5), targetPicture.at<cv::Vec3b>(5, 5));

    // CannyImage shows the edge image of the frame: found in its window, and black and white only.
    cv::Mat grey, canny, binary;
    ComputeEdgeImages(targetPicture, grey, canny, binary);
    cv::Point cannyAt;
    ASSERT_GT(LocatePicture(cannyShot, canny, cannyAt), 0.9);
    cv::Mat shown;
    cv::cvtColor(cannyShot(cv::Rect(cannyAt, canny.size())), shown, cv::COLOR_BGR2GRAY);
    EXPECT_LT(cv::norm(shown, canny, cv::NORM_L1) / (255.0 * shown.total()), 0.01);
}

}  // namespace
