// windows_overlay_test.cpp - polyreg in real windows on a virtual display: a recording played at its
// frame rate, m and t sent to "CameraImage" with xdotool during the two poses, and screenshots of
// both windows checked against the scene's ground truth: the red base outline, the green target
// outline, the orange markers, the violet crosses on the target corners, and the edge image.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <thread>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

#include "app/edge_pipeline.h"
#include "support/scene_support.h"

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

bool HaveProgram(const char *name) {
    return std::system(("command -v " + std::string(name) + " >/dev/null 2>&1").c_str()) == 0;
}

void Sleep(double seconds) {
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

// Starts args[0] with the given environment additions, standard output into outPath and standard
// error into outPath.err, in a process group of its own.
pid_t Spawn(const std::vector<std::string> &args, const std::vector<std::string> &env,
            const std::string &outPath) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    setpgid(0, 0);
    for (const std::string &e : env) putenv(const_cast<char *>(e.c_str()));
    const int devnull = open("/dev/null", O_RDWR);
    dup2(devnull, 0);
    if (!outPath.empty()) {
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(out, 1);
        const int err = open((outPath + ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(err, 2);
    } else {
        dup2(devnull, 1);
        dup2(devnull, 2);
    }
    std::vector<char *> argv;
    for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
}

// Waits up to timeout seconds for the process to end; returns its exit code, or -1 if it did not.
int WaitFor(pid_t pid, double timeout) {
    const auto end = Clock::now() + std::chrono::duration<double>(timeout);
    int status = 0;
    while (Clock::now() < end) {
        const pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        Sleep(0.05);
    }
    return -1;
}

// A virtual display of its own (Xvfb picks a free display number and tells it through a pipe),
// stopped by its process id when the test ends.
class VirtualDisplay {
  public:
    VirtualDisplay() {
        int fds[2];
        if (pipe(fds) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            setpgid(0, 0);
            close(fds[0]);
            const int devnull = open("/dev/null", O_RDWR);
            dup2(devnull, 0);
            dup2(devnull, 1);
            dup2(devnull, 2);
            const std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1920x1200x24", "-nolisten",
                   "tcp", static_cast<char *>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        char c;
        while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (!number.empty()) name_ = ":" + number;
    }
    ~VirtualDisplay() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            if (WaitFor(pid_, 5.0) < 0) {
                kill(pid_, SIGKILL);
                waitpid(pid_, nullptr, 0);
            }
        }
    }
    const std::string &name() const { return name_; }

  private:
    pid_t pid_ = -1;
    std::string name_;
};

struct Session {
    std::string display;
    const scene_test::ScratchDir *dir;
    std::string Env() const { return "DISPLAY='" + display + "' XDG_RUNTIME_DIR='" + dir->path() + "/xdg' "; }
    scene_test::RunResult Run(const std::string &command) const {
        return scene_test::Run(Env() + command, *dir);
    }
    std::string WindowId(const std::string &name) const {
        const scene_test::RunResult r = Run("xdotool search --name '^" + name + "$'");
        if (r.exitCode != 0) return "";
        return r.out.substr(0, r.out.find('\n'));
    }
    cv::Mat Screenshot(const std::string &id, const std::string &file) const {
        Run("xdotool windowraise " + id);
        Sleep(0.3);
        if (Run("import -window " + id + " '" + (*dir / file) + "'").exitCode != 0) return cv::Mat();
        return cv::imread(*dir / file, cv::IMREAD_COLOR);
    }
};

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

// The environment entry that lets a sanitized polyreg's leak checker pass over what the window
// system's libraries keep until exit (D-Bus, fontconfig, Qt, GLib): they are not polyreg's to free.
std::string ThirdPartyLeakSuppression(const scene_test::ScratchDir &dir) {
    const std::string path = dir / "lsan.supp";
    std::ofstream(path)
        << "leak:libdbus-1.so\nleak:libfontconfig.so\nleak:libQt5\nleak:libglib-2.0.so\n"
           "leak:libgobject-2.0.so\nleak:libgstreamer-1.0.so\nleak:libusb-1.0.so\nleak:libgphoto2\n";
    const char *existing = std::getenv("LSAN_OPTIONS");
    return "LSAN_OPTIONS=" + std::string(existing != nullptr ? existing : "") + ":suppressions=" + path;
}

TEST(WindowsUnderXvfb, OverlaysLieWhereTheTruthPutsThem) {
    for (const char *tool : {"Xvfb", "xdotool", "import"})
        if (!HaveProgram(tool))
            GTEST_SKIP() << tool << " is not installed (scripts/install-deps.sh installs it)";

    scene_test::ScratchDir dir;
    mkdir((dir / "xdg").c_str(), 0700);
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

    VirtualDisplay display;
    ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
    const Session s{display.name(), &dir};
    const std::string outPath = dir / "polyreg.out";
    // Frame n is shown n frame periods after the first, which cannot come before the start.
    const auto started = Clock::now();
    const pid_t polyreg =
        Spawn({scene_test::PolyregExe(), "--video", video},
              {"DISPLAY=" + display.name(), "XDG_RUNTIME_DIR=" + dir / "xdg", ThirdPartyLeakSuppression(dir)},
              outPath);
    ASSERT_GT(polyreg, 0);
    struct Stopper {
        pid_t pid;
        ~Stopper() {
            if (WaitFor(pid, 0.0) < 0) {
                kill(pid, SIGKILL);
                waitpid(pid, nullptr, 0);
            }
        }
    } stopper{polyreg};

    auto waitFor = [&](auto ready, double timeout) {
        const auto end = Clock::now() + std::chrono::duration<double>(timeout);
        while (Clock::now() < end) {
            if (ready()) return true;
            Sleep(0.2);
        }
        return false;
    };
    std::string camera;
    // A generous limit: the first Qt window on a fresh display can take long on a loaded machine.
    ASSERT_TRUE(waitFor([&] { return !(camera = s.WindowId("CameraImage")).empty(); }, 90.0))
        << "no CameraImage window: " << scene_test::ReadFile(outPath)
        << scene_test::ReadFile(outPath + ".err");

    // m while the base pose plays; a key sent while the window is still settling can be lost, so
    // it is sent again (three tries, 3 s apart, well inside the base pose) until it takes.
    Sleep(1.0);
    bool based = false;
    for (int attempt = 0; attempt < 3 && !based; ++attempt) {
        ASSERT_EQ(s.Run("xdotool key --window " + camera + " m").exitCode, 0);
        based = waitFor(
            [&] {
                return scene_test::ReadFile(outPath).find("Registered Base Position") != std::string::npos;
            },
            3.0);
    }
    ASSERT_TRUE(based) << scene_test::ReadFile(outPath);

    // t once the window shows the target pose (the picture, not the clock, tells when).
    cv::Point at;
    ASSERT_TRUE(waitFor(
        [&] {
            const cv::Mat shot = s.Screenshot(camera, "poll.png");
            cv::Point a, b;
            return LocatePicture(shot, targetPicture, a) > LocatePicture(shot, basePicture, b) + 0.05;
        },
        40.0))
        << "the target pose never showed";
    // The target pose begins 12 s into the recording; a recording played faster than its frame
    // rate would show it at once.
    EXPECT_GT(std::chrono::duration<double>(Clock::now() - started).count(), 11.5);
    bool matched = false;
    for (int attempt = 0; attempt < 3 && !matched; ++attempt) {
        ASSERT_EQ(s.Run("xdotool key --window " + camera + " t").exitCode, 0);
        matched =
            waitFor([&] { return scene_test::ReadFile(outPath).find("Scale : ") != std::string::npos; }, 3.0);
    }
    ASSERT_TRUE(matched) << scene_test::ReadFile(outPath);
    Sleep(0.5);

    const cv::Mat shot = s.Screenshot(camera, "camera.png");
    const std::string cannyId = s.WindowId("CannyImage");
    ASSERT_FALSE(cannyId.empty());
    const cv::Mat cannyShot = s.Screenshot(cannyId, "canny.png");
    EXPECT_EQ(WaitFor(polyreg, 30.0), 0) << scene_test::ReadFile(outPath + ".err");

    // The report is the truth's, so t really fell in the target pose.
    const scene_test::PrintedReport got = scene_test::LastReport(scene_test::ReadFile(outPath));
    ASSERT_TRUE(got.present);
    bool matches = false;
    for (const Json &r : truth["reports"].items)
        matches |= std::hypot(got.x - r["x"].Num(), got.y - r["y"].Num()) < 2.0 &&
                   std::fabs(scene_test::AngleDiffDeg(got.angleDeg, r["angle_deg"].Num())) < 0.4;
    EXPECT_TRUE(matches) << scene_test::ReadFile(outPath);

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
