// app_windows_test.cpp - the program in real windows on a virtual X display (Xvfb): both windows
// appear under their names, a recording plays at its own rate, q sent to "CameraImage" ends the
// program, and m and t pressed during the two poses give the report and a "CameraImage" that shows
// exactly the frame with its overlays, beside a "CannyImage" that shows the edge image.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <sstream>

#include <opencv2/imgcodecs.hpp>

#include "app/frame_loop.h"
#include "app_test_helpers.h"
#include "detect/detect.h"

namespace {

using apptest::Lines;
using apptest::QuadFrame;
using Clock = std::chrono::steady_clock;

bool OnPath(const std::string &tool) {
    return std::system(("command -v " + tool + " > /dev/null 2>&1").c_str()) == 0;
}

class RealWindows : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char *tool : {"Xvfb", "xdotool", "import"})
            if (!OnPath(tool)) GTEST_SKIP() << tool << " is not installed";
        // Xvfb picks a free display itself and writes its number to the descriptor given.
        xvfb = apptest::Spawn("Xvfb", {"-displayfd", "1", "-screen", "0", "1920x1200x24", "-nolisten", "tcp"},
                              {}, dir.File("xvfb.out"), dir.File("xvfb.err"));
        const auto deadline = Clock::now() + std::chrono::seconds(20);
        while (Clock::now() < deadline) {
            const std::string text = apptest::ReadFile(dir.File("xvfb.out"));
            if (!text.empty() && text.back() == '\n') {
                display = ":" + text.substr(0, text.size() - 1);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ASSERT_FALSE(display.empty()) << "Xvfb did not start: " << apptest::ReadFile(dir.File("xvfb.err"));
        runtimeDir = dir.File("xdg");
        ASSERT_EQ(mkdir(runtimeDir.c_str(), 0700), 0);
    }
    void TearDown() override {
        if (polyreg > 0) {
            kill(polyreg, SIGKILL);
            waitpid(polyreg, nullptr, 0);
        }
        if (xvfb > 0) {
            kill(xvfb, SIGTERM);
            apptest::WaitChild(xvfb, 10);
        }
    }

    std::vector<std::string> Env() const {
        return {"DISPLAY=" + display, "XDG_RUNTIME_DIR=" + runtimeDir,
                apptest::ThirdPartyLeakSuppression(dir)};
    }

    // Runs an X tool on the display to its end and returns what it printed.
    std::string Tool(const std::string &tool, const std::vector<std::string> &args) {
        const pid_t pid = apptest::Spawn(tool, args, Env(), dir.File("tool.out"), dir.File("tool.err"));
        apptest::WaitChild(pid, 30);
        return apptest::ReadFile(dir.File("tool.out"));
    }

    // The id of the window with exactly this name, waiting for it to appear; empty on timeout.
    // The first window of a Qt program on a fresh display can take long on a loaded machine (its
    // platform and accessibility set-up may wait out a bus timeout), hence the generous limit.
    std::string WaitForWindow(const std::string &name, double timeoutSec = 90) {
        const auto deadline = Clock::now() + std::chrono::duration<double>(timeoutSec);
        while (Clock::now() < deadline) {
            const std::vector<std::string> ids =
                Lines(Tool("xdotool", {"search", "--name", "^" + name + "$"}));
            if (!ids.empty()) return ids.front();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return "";
    }

    void Key(const std::string &window, const std::string &key) {
        Tool("xdotool", {"key", "--window", window, key});
    }

    cv::Mat Screenshot(const std::string &window, const std::string &name) {
        Tool("xdotool", {"windowraise", window});
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        Tool("import", {"-window", window, dir.File(name)});
        return cv::imread(dir.File(name), cv::IMREAD_COLOR);
    }

    void StartPolyreg(const std::string &video) {
        polyreg = apptest::Spawn(POLYREG_EXE, {"--video", video}, Env(), dir.File("polyreg.out"),
                                 dir.File("polyreg.err"));
    }
    int WaitPolyreg(double timeoutSec) {
        const int code = apptest::WaitChild(polyreg, timeoutSec);
        polyreg = -1;
        return code;
    }
    std::string PolyregOut() { return apptest::ReadFile(dir.File("polyreg.out")); }

    // Presses key in the window until polyreg has printed `text` (a key sent before the window takes
    // keyboard input can be lost on a loaded machine); false when it never comes.
    bool PressUntilPrinted(const std::string &window, const std::string &key, const std::string &text) {
        for (int attempt = 0; attempt < 4; ++attempt) {
            Key(window, key);
            const auto deadline = Clock::now() + std::chrono::seconds(3);
            while (Clock::now() < deadline) {
                if (PolyregOut().find(text) != std::string::npos) return true;
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        }
        return false;
    }

    apptest::TempDir dir;
    std::string display, runtimeDir;
    pid_t xvfb = -1, polyreg = -1;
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
    const std::string video = dir.File("card.mkv");
    ASSERT_TRUE(apptest::WriteRecording(video, std::vector<QuadFrame>(400, Card(8, 1)), 25.0));
    StartPolyreg(video);
    const std::string camera = WaitForWindow("CameraImage");
    ASSERT_FALSE(camera.empty()) << "no CameraImage window; the program printed:\n"
                                 << PolyregOut() << apptest::ReadFile(dir.File("polyreg.err"));
    EXPECT_FALSE(WaitForWindow("CannyImage").empty()) << "no CannyImage window";
    Key(camera, "Q");  // capital: nothing
    EXPECT_TRUE(PressUntilPrinted(camera, "q", "Program End"));
    EXPECT_EQ(WaitPolyreg(30), 0);
    EXPECT_EQ(
        Lines(PolyregOut()),
        (std::vector<std::string>{"Program Start", "Video Opened  Video Path : " + video, "Program End"}));
}

TEST_F(RealWindows, RecordingPlaysAtItsOwnRateAndItsEndEndsTheProgram) {
    const std::string video = dir.File("short.mkv");
    constexpr int kFrames = 15;
    constexpr double kFps = 10.0;
    ASSERT_TRUE(apptest::WriteRecording(video, std::vector<QuadFrame>(kFrames, Card(8, 1)), kFps));
    const auto start = Clock::now();
    StartPolyreg(video);
    EXPECT_EQ(WaitPolyreg(60), 0);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    // The last frame is due (kFrames - 1) periods after the first; decoding alone takes far less.
    EXPECT_GE(seconds, (kFrames - 1) / kFps * 0.95);
    EXPECT_EQ(Lines(PolyregOut()),
              (std::vector<std::string>{"Program Start", "Video Opened  Video Path : " + video}));
}

TEST_F(RealWindows, MeasuringKeysShowOutlinesMarkersAndCrosses) {
    // Base pose for 15 s, then the moved card for 10 s, at 10 frames a second: the base pose
    // outlasts every resend of a lost m (four tries, 3 s apart) on a loaded machine.
    const std::string video = dir.File("motion.mkv");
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

    StartPolyreg(video);
    const std::string camera = WaitForWindow("CameraImage");
    ASSERT_FALSE(camera.empty()) << "no CameraImage window; the program printed:\n"
                                 << PolyregOut() << apptest::ReadFile(dir.File("polyreg.err"));
    ASSERT_TRUE(PressUntilPrinted(camera, "m", "Registered Base Position"));  // the first frames: base pose
    // Wait until the edge image of the target pose is on screen: on a loaded machine the playback
    // may lag behind the clock, so the time alone does not tell the pose.
    const std::string canny = WaitForWindow("CannyImage");
    ASSERT_FALSE(canny.empty());
    cv::Mat cannyShot;
    const auto deadline = Clock::now() + std::chrono::seconds(90);
    do {
        cannyShot = Screenshot(canny, "canny.png");
    } while (ShareShownExactly(cannyShot, expectedCanny) < 0.999 && Clock::now() < deadline);
    ASSERT_TRUE(PressUntilPrinted(camera, "t", "Scale : "));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const cv::Mat cameraShot = Screenshot(camera, "camera.png");
    EXPECT_TRUE(PressUntilPrinted(camera, "q", "Program End"));
    EXPECT_EQ(WaitPolyreg(30), 0);

    EXPECT_EQ(PolyregOut(), "Program Start\nVideo Opened  Video Path : " + video + "\n" + expectedOut.str() +
                                "Program End\n");
    // The red base outline, the green target outline, the orange markers and the violet crosses on
    // the target corners, exactly where the commands put them.
    EXPECT_GT(ShareShownExactly(cannyShot, expectedCanny), 0.999) << "the target pose never showed";
    EXPECT_GT(ShareShownExactly(cameraShot, expectedCamera), 0.999);
}

}  // namespace
