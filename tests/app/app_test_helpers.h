// app_test_helpers.h - what the program's tests share: running the built polyreg as a child process
// with its output captured, temporary folders, lossless recordings of drawn quadrilaterals, and the
// console lines split and parsed.
#ifndef POLYREG_TESTS_APP_TEST_HELPERS_H
#define POLYREG_TESTS_APP_TEST_HELPERS_H

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

namespace apptest {

// A folder under the system's temporary directory, removed with everything in it at scope exit.
struct TempDir {
    std::filesystem::path path;
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "polyreg-test-XXXXXX").string();
        const char *made = mkdtemp(pattern.data());
        if (made == nullptr) ADD_FAILURE() << "cannot make a temporary folder";
        path = pattern;
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::string File(const std::string &name) const { return (path / name).string(); }
};

inline std::string ReadFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Starts a program with stdin on /dev/null and stdout/stderr into the given files. env entries
// "NAME=VALUE" are set, "NAME" alone unset, in the child only. Returns the child's pid.
inline pid_t Spawn(const std::string &program, const std::vector<std::string> &args,
                   const std::vector<std::string> &env, const std::string &outPath,
                   const std::string &errPath) {
    std::vector<std::string> argvText = {program};
    argvText.insert(argvText.end(), args.begin(), args.end());
    const pid_t pid = fork();
    if (pid == 0) {
        for (const std::string &entry : env) {
            const size_t eq = entry.find('=');
            if (eq == std::string::npos)
                unsetenv(entry.c_str());
            else
                setenv(entry.substr(0, eq).c_str(), entry.substr(eq + 1).c_str(), 1);
        }
        const int in = open("/dev/null", O_RDONLY);
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || out < 0 || err < 0) _exit(127);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        std::vector<char *> argv;
        for (std::string &a : argvText) argv.push_back(a.data());
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

// Waits for a child for at most timeoutSec; kills it when it overruns. Returns the exit status as the
// shell sees it (0..255), or -1 when it was killed or died of a signal.
inline int WaitChild(pid_t pid, double timeoutSec) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSec);
    int status = 0;
    while (true) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        if (done < 0) return -1;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            ADD_FAILURE() << "child " << pid << " did not end within " << timeoutSec << " s";
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The environment entry that gives a sanitized polyreg's leak checker the project's one suppression
// list, .ci/lsan.supp: what the capture back-ends and the window stack keep until the process exits
// is not the program's. Full stack unwinding lets the suppressions see through these libraries'
// frames. Options already in LSAN_OPTIONS come first; the list given here is the one that counts.
// The tests compare standard error, so the checker's table of suppressions used stays unprinted.
inline std::string LeakSuppressionEntry() {
    const char *existing = std::getenv("LSAN_OPTIONS");
    return "LSAN_OPTIONS=" + std::string(existing != nullptr ? existing : "") +
           ":suppressions=" POLYREG_SOURCE_DIR "/.ci/lsan.supp:fast_unwind_on_malloc=0:print_suppressions=0";
}

struct RunResult {
    int exitCode;  // as the shell sees it: -2 is 254
    std::string out;
    std::string err;
};

// Runs the built polyreg with args to its end. The display is taken away unless env brings one.
inline RunResult RunPolyreg(const std::vector<std::string> &args, std::vector<std::string> env = {},
                            double timeoutSec = 120) {
    TempDir dir;
    env.insert(env.begin(), "DISPLAY");
    env.push_back(LeakSuppressionEntry());
    const pid_t pid = Spawn(POLYREG_EXE, args, env, dir.File("out"), dir.File("err"));
    RunResult result;
    result.exitCode = WaitChild(pid, timeoutSec);
    result.out = ReadFile(dir.File("out"));
    result.err = ReadFile(dir.File("err"));
    return result;
}

inline std::vector<std::string> Lines(const std::string &text) {
    std::vector<std::string> lines;
    std::stringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The number after the label of the first line at or after index `from` that starts with label;
// NaN when there is none.
inline double NumberAfter(const std::vector<std::string> &lines, const std::string &label, size_t from = 0) {
    for (size_t i = from; i < lines.size(); ++i)
        if (lines[i].rfind(label, 0) == 0) return std::stod(lines[i].substr(label.size()));
    return std::nan("");
}

// One frame of a test recording: a flat grey background, and a bright filled quadrilateral unless
// the frame is blank (a frame without a single edge).
struct QuadFrame {
    bool blank;
    std::array<cv::Point2d, 4> corners;
};

constexpr int kFrameWidth = 640;
constexpr int kFrameHeight = 480;
constexpr int kBackground = 60;
constexpr int kObject = 200;

// Draws one frame; corners are placed to 1/256 pixel and the edges anti-aliased.
inline cv::Mat DrawQuadFrame(const QuadFrame &frame) {
    cv::Mat image(kFrameHeight, kFrameWidth, CV_8UC3, cv::Scalar::all(kBackground));
    if (frame.blank) return image;
    constexpr int kShift = 8;
    std::vector<cv::Point> pts;
    for (const cv::Point2d &c : frame.corners)
        pts.emplace_back(cvRound(c.x * (1 << kShift)), cvRound(c.y * (1 << kShift)));
    cv::fillConvexPoly(image, pts, cv::Scalar::all(kObject), cv::LINE_AA, kShift);
    return image;
}

// The corners of a w x h rectangle centred on (cx, cy), turned by angleDeg (clockwise on screen,
// since y points down) and scaled by scale.
inline std::array<cv::Point2d, 4> PlacedRectangle(double cx, double cy, double w, double h, double angleDeg,
                                                  double scale) {
    const double a = angleDeg * CV_PI / 180.0, c = std::cos(a), s = std::sin(a);
    const double hx[4] = {-w / 2, w / 2, w / 2, -w / 2}, hy[4] = {-h / 2, -h / 2, h / 2, h / 2};
    std::array<cv::Point2d, 4> out;
    for (int i = 0; i < 4; ++i)
        out[i] = {cx + scale * (hx[i] * c - hy[i] * s), cy + scale * (hx[i] * s + hy[i] * c)};
    return out;
}

// Writes frames losslessly (FFV1 in Matroska) at fps; returns false when the writer cannot open.
inline bool WriteRecording(const std::string &path, const std::vector<QuadFrame> &frames, double fps = 25.0) {
    cv::VideoWriter writer(path, cv::VideoWriter::fourcc('F', 'F', 'V', '1'), fps,
                           cv::Size(kFrameWidth, kFrameHeight), true);
    if (!writer.isOpened()) return false;
    for (const QuadFrame &f : frames) writer.write(DrawQuadFrame(f));
    writer.release();
    return true;
}

// The frames of a recording, decoded the way the program decodes them.
inline std::vector<cv::Mat> ReadRecording(const std::string &path) {
    cv::VideoCapture capture(path);
    std::vector<cv::Mat> frames;
    for (cv::Mat frame; capture.read(frame);) frames.push_back(frame.clone());
    return frames;
}

}  // namespace apptest

#endif  // POLYREG_TESTS_APP_TEST_HELPERS_H
