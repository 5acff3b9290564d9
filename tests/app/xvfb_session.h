// xvfb_session.h - the program in real windows on a virtual X display of its own, as the window tests
// drive it: Xvfb on a free display, the built polyreg started on it with the project's leak
// suppressions, its windows found by name, keys sent with xdotool and screenshots taken with import.
#ifndef POLYREG_TESTS_APP_XVFB_SESSION_H
#define POLYREG_TESTS_APP_XVFB_SESSION_H

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <opencv2/imgproc.hpp>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "app_test_helpers.h"

namespace apptest {

// Calls ready() every periodSec until it returns true (true) or timeoutSec have passed (false).
template <typename Ready>
bool WaitUntil(Ready ready, double timeoutSec, double periodSec = 0.05) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSec);
    while (true) {
        if (ready()) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::duration<double>(periodSec));
    }
}

class XvfbSession {
  public:
    // The first of the tools a session needs that is not on the PATH; empty when all are there.
    static std::string MissingTool() {
        for (const char *tool : {"Xvfb", "xdotool", "import"}) {
            if (std::system(("command -v " + std::string(tool) + " > /dev/null 2>&1").c_str()) != 0)
                return tool;
        }
        return "";
    }

    XvfbSession() = default;
    XvfbSession(const XvfbSession &) = delete;
    XvfbSession &operator=(const XvfbSession &) = delete;

    // Kills a polyreg still running and stops the display.
    ~XvfbSession() {
        if (polyreg_ > 0) {
            kill(polyreg_, SIGKILL);
            waitpid(polyreg_, nullptr, 0);
        }
        StopXvfb();
    }

    // Starts Xvfb, which picks a free display itself and writes its number to the descriptor given,
    // and waits until an X client can connect to it: a display named but gone again (Xvfb ending
    // early on a loaded machine) would only show as a program that cannot open its windows. A server
    // that never answers is stopped and started afresh, up to kXvfbAttempts times. False, with what
    // Xvfb said in Error(), when no display came up.
    bool Start() {
        runtimeDir_ = dir_.File("xdg");
        if (mkdir(runtimeDir_.c_str(), 0700) != 0) return false;
        for (int attempt = 0; attempt < kXvfbAttempts; ++attempt) {
            StopXvfb();
            display_.clear();
            std::remove(dir_.File("xvfb.out").c_str());  // a former attempt's number is no answer
            xvfb_ = Spawn("Xvfb", {"-displayfd", "1", "-screen", "0", "1920x1200x24", "-nolisten", "tcp"}, {},
                          dir_.File("xvfb.out"), dir_.File("xvfb.err"));
            WaitUntil(
                [&] {
                    const std::string text = ReadFile(dir_.File("xvfb.out"));
                    if (text.empty() || text.back() != '\n') return false;
                    display_ = ":" + text.substr(0, text.size() - 1);
                    return true;
                },
                kXvfbStartSec, 0.02);
            if (display_.empty()) continue;
            if (WaitUntil([&] { return Tool("xdotool", {"getdisplaygeometry"}).exitCode == 0; },
                          kXvfbStartSec, 0.1))
                return true;
        }
        display_.clear();
        return false;
    }
    std::string Error() const { return "Xvfb did not start: " + ReadFile(dir_.File("xvfb.err")); }

    // The session's own folder (removed with it), for recordings and the like.
    const TempDir &Dir() const { return dir_; }

    // The environment of everything run on the display.
    std::vector<std::string> Env() const {
        return {"DISPLAY=" + display_, "XDG_RUNTIME_DIR=" + runtimeDir_, LeakSuppressionEntry()};
    }

    // Runs an X tool on the display to its end; its exit code and what it printed.
    RunResult Tool(const std::string &tool, const std::vector<std::string> &args) const {
        const pid_t pid = Spawn(tool, args, Env(), dir_.File("tool.out"), dir_.File("tool.err"));
        RunResult result;
        result.exitCode = WaitChild(pid, kToolSec);
        result.out = ReadFile(dir_.File("tool.out"));
        result.err = ReadFile(dir_.File("tool.err"));
        return result;
    }

    // The id of the window with exactly this name, waiting for it to appear; empty on timeout. The
    // first window of a Qt program on a fresh display can take long on a loaded machine (its
    // platform and accessibility set-up may wait out a bus timeout), hence the generous default.
    std::string WaitForWindow(const std::string &name, double timeoutSec = 90) const {
        std::string id;
        WaitUntil(
            [&] {
                const std::vector<std::string> ids =
                    Lines(Tool("xdotool", {"search", "--name", "^" + name + "$"}).out);
                if (!ids.empty()) id = ids.front();
                return !ids.empty();
            },
            timeoutSec);
        return id;
    }

    bool Key(const std::string &window, const std::string &key) const {
        return Tool("xdotool", {"key", "--window", window, key}).exitCode == 0;
    }

    // The window raised and captured into the session's folder as file; empty when the capture failed.
    cv::Mat Screenshot(const std::string &window, const std::string &file) const {
        Tool("xdotool", {"windowraise", window});
        std::this_thread::sleep_for(std::chrono::milliseconds(kRaiseSettleMs));
        if (Tool("import", {"-window", window, dir_.File(file)}).exitCode != 0) return cv::Mat();
        return cv::imread(dir_.File(file), cv::IMREAD_COLOR);
    }

    // Starts the built polyreg on the display, its output kept in the session's folder.
    void StartPolyreg(const std::vector<std::string> &args) {
        polyreg_ = Spawn(POLYREG_EXE, args, Env(), dir_.File("polyreg.out"), dir_.File("polyreg.err"));
    }
    // Waits for polyreg to end; its exit status as WaitChild gives it.
    int WaitPolyreg(double timeoutSec) {
        const int code = WaitChild(polyreg_, timeoutSec);
        polyreg_ = -1;
        return code;
    }
    std::string PolyregOut() const { return ReadFile(dir_.File("polyreg.out")); }
    std::string PolyregErr() const { return ReadFile(dir_.File("polyreg.err")); }

    // Presses key in the window until polyreg has printed text, at most attempts times 3 s apart (a
    // key sent before the window takes keyboard input can be lost on a loaded machine); false when
    // the text never comes.
    bool PressUntilPrinted(const std::string &window, const std::string &key, const std::string &text,
                           int attempts = 4) const {
        for (int attempt = 0; attempt < attempts; ++attempt) {
            Key(window, key);
            if (WaitUntil([&] { return PolyregOut().find(text) != std::string::npos; }, kKeyAnswerSec))
                return true;
        }
        return false;
    }

  private:
    void StopXvfb() {
        if (xvfb_ <= 0) return;
        kill(xvfb_, SIGTERM);
        if (!WaitUntil([&] { return waitpid(xvfb_, nullptr, WNOHANG) != 0; }, kXvfbStopSec)) {
            kill(xvfb_, SIGKILL);
            waitpid(xvfb_, nullptr, 0);
        }
        xvfb_ = -1;
    }

    static constexpr int kXvfbAttempts = 3;
    static constexpr double kXvfbStartSec = 20;
    static constexpr double kXvfbStopSec = 10;
    static constexpr double kToolSec = 30;
    static constexpr double kKeyAnswerSec = 3;
    static constexpr int kRaiseSettleMs = 300;  // a raised window is redrawn before the capture

    TempDir dir_;
    std::string display_, runtimeDir_;
    pid_t xvfb_ = -1, polyreg_ = -1;
};

// The part of a screenshot that best matches the picture, and the share of its pixels that equal
// the picture exactly.
inline double ShareShownExactly(const cv::Mat &shot, const cv::Mat &picture) {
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

}  // namespace apptest

#endif  // POLYREG_TESTS_APP_XVFB_SESSION_H
