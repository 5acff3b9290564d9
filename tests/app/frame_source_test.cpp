// frame_source_test.cpp - what the program accepts as frames: the check and conversion of each
// frame (depth, channels, size) on images made here and on real files of odd formats, a sequence
// whose frame size changes, a file of a sequence that cannot be read, the image-sequence pattern,
// and the one capture back-end each kind of path is opened with.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "app/frame_source.h"
#include "app_test_helpers.h"

namespace {

using apptest::Lines;
using apptest::QuadFrame;
using apptest::RunPolyreg;

QuadFrame Card(double scale = 1.0) {
    return {false, apptest::PlacedRectangle(320, 240, 256.8, 162, 8.0, scale)};
}

// Writes frames as files name0000.ext, name0001.ext, ... and returns the pattern that names them.
std::string WriteSequence(const apptest::TempDir &dir, const std::string &name, const std::string &ext,
                          const std::vector<cv::Mat> &frames) {
    for (size_t i = 0; i < frames.size(); ++i) {
        char number[32];
        std::snprintf(number, sizeof number, "%04zu", i);
        EXPECT_TRUE(cv::imwrite(dir.File(name + number + ext), frames[i])) << name << number << ext;
    }
    return dir.File(name + "%04d" + ext);
}

std::vector<std::string> OpenedLines(const std::string &path) {
    return {"Program Start", "Video Opened  Video Path : " + path};
}

TEST(ConformFrame, EightBitFramesBecomeBgrAndOtherDepthsAreNamed) {
    const cv::Mat bgr = apptest::DrawQuadFrame(Card());
    cv::Mat grey, bgra;
    cv::cvtColor(bgr, grey, cv::COLOR_BGR2GRAY);
    cv::cvtColor(bgr, bgra, cv::COLOR_BGR2BGRA);
    {
        // An alpha that varies must not leak into the colour.
        std::vector<cv::Mat> planes;
        cv::split(bgra, planes);
        planes[3].setTo(17, grey > 100);
        cv::merge(planes, bgra);
    }
    cv::Mat greyAsBgr;
    cv::merge(std::vector<cv::Mat>{grey, grey, grey}, greyAsBgr);

    struct Accepted {
        const char *name;
        cv::Mat frame, expected;
    };
    const Accepted accepted[] = {
        {"BGR as it is", bgr, bgr},
        {"grey into three equal channels", grey, greyAsBgr},
        {"BGRA without its alpha", bgra, bgr},
    };
    for (const Accepted &c : accepted) {
        SCOPED_TRACE(c.name);
        FrameSource source;
        source.iFramesRead = 1;
        cv::Mat frame = c.frame.clone();
        std::string problem;
        ASSERT_TRUE(ConformFrame(&source, frame, &problem)) << problem;
        ASSERT_EQ(frame.type(), CV_8UC3);
        EXPECT_EQ(cv::norm(frame, c.expected, cv::NORM_INF), 0.0);
        EXPECT_EQ(source.tcFrameSize, bgr.size());
    }

    struct Refused {
        int type;
        const char *problem;
    };
    const Refused refused[] = {
        {CV_16UC1, "frame 3: 16-bit depth is not supported"},
        {CV_16UC3, "frame 3: 16-bit depth is not supported"},
        {CV_16SC1, "frame 3: 16-bit signed depth is not supported"},
        {CV_8SC3, "frame 3: 8-bit signed depth is not supported"},
        {CV_32SC1, "frame 3: 32-bit signed depth is not supported"},
        {CV_32FC3, "frame 3: 32-bit floating-point depth is not supported"},
        {CV_64FC1, "frame 3: 64-bit floating-point depth is not supported"},
        {CV_16FC3, "frame 3: 16-bit floating-point depth is not supported"},
        {CV_8UC2, "frame 3: 2 channels are not supported"},
    };
    for (const Refused &c : refused) {
        SCOPED_TRACE(c.problem);
        FrameSource source;
        source.iFramesRead = 3;
        cv::Mat frame(4, 5, c.type, cv::Scalar::all(1));
        std::string problem;
        EXPECT_FALSE(ConformFrame(&source, frame, &problem));
        EXPECT_EQ(problem.rfind(c.problem, 0), 0u) << problem;
        EXPECT_TRUE(source.tcFrameSize.empty()) << "a refused frame set the size";
    }
}

TEST(ConformFrame, FirstPictureSetsTheSizeThatEveryLaterFrameMustHave) {
    FrameSource source;
    source.bRecording = true;
    std::string problem;
    cv::Mat empty;
    source.iFramesRead = 1;
    ASSERT_TRUE(ConformFrame(&source, empty, &problem));  // an empty frame sets nothing
    EXPECT_TRUE(source.tcFrameSize.empty());
    cv::Mat first(960, 1280, CV_8UC3, cv::Scalar::all(60));
    source.iFramesRead = 2;
    ASSERT_TRUE(ConformFrame(&source, first, &problem));
    EXPECT_EQ(source.tcFrameSize, cv::Size(1280, 960));

    const cv::Size others[] = {{640, 480}, {1280, 959}, {1281, 960}, {960, 1280}};
    for (const cv::Size &size : others) {
        SCOPED_TRACE(size);
        cv::Mat frame(size, CV_8UC1, cv::Scalar(60));  // grey: the size is checked before conversion
        source.iFramesRead = 9;
        EXPECT_FALSE(ConformFrame(&source, frame, &problem));
        EXPECT_EQ(problem, "frame 9 is " + std::to_string(size.width) + " \u00d7 " +
                               std::to_string(size.height) + ", the recording began at 1280 \u00d7 960");
    }
    cv::Mat same(960, 1280, CV_8UC4, cv::Scalar::all(60));
    EXPECT_TRUE(ConformFrame(&source, same, &problem));
}

// Formats that OpenCV's image reader hands over as they are stored: the program converts the 8-bit
// ones and ends on the others with a message and its own exit code, never with an abort.
TEST(OddFrames, EightBitFormatsRunAndOtherDepthsEndWithTheirName) {
    apptest::TempDir dir;
    const cv::Mat card = apptest::DrawQuadFrame(Card());
    cv::Mat grey, bgra;
    cv::cvtColor(card, grey, cv::COLOR_BGR2GRAY);
    cv::cvtColor(card, bgra, cv::COLOR_BGR2BGRA);
    cv::Mat wide;
    card.convertTo(wide, CV_16UC3, 257.0);
    cv::Mat radiance;
    card.convertTo(radiance, CV_32FC3, 1.0 / 255.0);

    struct Case {
        const char *name, *ext;
        cv::Mat frame;
        int exitCode;
        std::string err;
    };
    const Case cases[] = {
        {"grey Sun raster", ".sr", cv::Mat(48, 64, CV_8UC1, cv::Scalar(90)), 0, ""},
        {"grey PNG", ".png", grey, 0, ""},
        {"BGRA PNG", ".png", bgra, 0, ""},
        {"16-bit PNG", ".png", wide, kExitUnusableFrame, "polyreg: frame 1: 16-bit depth is not supported"},
        {"Radiance HDR", ".hdr", radiance, kExitUnusableFrame,
         "polyreg: frame 1: 32-bit floating-point depth is not supported"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = std::string("f") + std::to_string(&c - cases);
        const std::string pattern = WriteSequence(dir, name, c.ext, {c.frame});
        const apptest::RunResult run = RunPolyreg({"--headless", "--video", pattern});
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_EQ(Lines(run.out), OpenedLines(pattern));
        if (c.err.empty()) {
            EXPECT_EQ(run.err, "");
        } else {
            EXPECT_EQ(run.err.rfind(c.err, 0), 0u) << run.err;
            EXPECT_EQ(Lines(run.err).size(), 1u) << run.err;
        }
    }
}

// The converted frames are measured as their colour original is: the same lines, the same report.
TEST(OddFrames, GreyAndAlphaSequencesReportAsTheColourOne) {
    apptest::TempDir dir;
    const std::vector<cv::Mat> colour = {apptest::DrawQuadFrame(Card(1.0)),
                                         apptest::DrawQuadFrame(Card(1.1))};
    std::vector<cv::Mat> grey(2), bgra(2);
    for (int i = 0; i < 2; ++i) {
        cv::cvtColor(colour[i], grey[i], cv::COLOR_BGR2GRAY);
        cv::cvtColor(colour[i], bgra[i], cv::COLOR_BGR2BGRA);
    }
    const std::string colourPattern = WriteSequence(dir, "colour", ".png", colour);
    const apptest::RunResult reference =
        RunPolyreg({"--headless", "--video", colourPattern, "--keys", "1:m,2:t"});
    ASSERT_EQ(reference.exitCode, 0) << reference.err;
    std::vector<std::string> report = Lines(reference.out);
    ASSERT_EQ(report.size(), 9u) << reference.out;
    EXPECT_NEAR(apptest::NumberAfter(report, "Scale : "), 1.1, 0.01) << reference.out;
    report.erase(report.begin(), report.begin() + 2);

    for (const auto &[name, frames] : {std::pair{"grey", grey}, std::pair{"bgra", bgra}}) {
        SCOPED_TRACE(name);
        const std::string pattern = WriteSequence(dir, name, ".png", frames);
        const apptest::RunResult run = RunPolyreg({"--headless", "--video", pattern, "--keys", "1:m,2:t"});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        std::vector<std::string> expected = OpenedLines(pattern);
        expected.insert(expected.end(), report.begin(), report.end());
        EXPECT_EQ(Lines(run.out), expected);
    }
}

// Video decoding would hand over the later frames at the first one's size, scrambled or repeated;
// the image reader gives each file its own size, and a frame of another size ends the run before
// any command sees it.
TEST(SizeChange, FrameOfAnotherSizeEndsTheRunBeforeItIsMeasured) {
    apptest::TempDir dir;
    cv::Mat large;
    cv::resize(apptest::DrawQuadFrame(Card()), large, cv::Size(1280, 960), 0, 0, cv::INTER_LINEAR);
    const cv::Mat small = apptest::DrawQuadFrame(Card(1.1));
    struct Case {
        const char *name;
        cv::Mat first, second;
        const char *message;
    };
    const Case cases[] = {
        {"shrinks", large, small,
         "polyreg: frame 2 is 640 \u00d7 480, the recording began at 1280 \u00d7 960\n"},
        {"grows", small, large,
         "polyreg: frame 2 is 1280 \u00d7 960, the recording began at 640 \u00d7 480\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string pattern = WriteSequence(dir, c.name, ".png", {c.first, c.second});
        const apptest::RunResult run = RunPolyreg({"--headless", "--video", pattern, "--keys", "1:m,2:t"});
        EXPECT_EQ(run.exitCode, kExitUnusableFrame);
        std::vector<std::string> expected = OpenedLines(pattern);
        expected.push_back("Registered Base Position");
        EXPECT_EQ(Lines(run.out), expected);
        EXPECT_EQ(run.err, c.message);
    }
}

// A damaged file inside a sequence is not its end: the run says which file and fails.
TEST(ReadError, UnreadableFileOfASequenceEndsTheRunWithItsName) {
    apptest::TempDir dir;
    const cv::Mat card = apptest::DrawQuadFrame(Card());
    const std::string pattern = WriteSequence(dir, "cut", ".png", {card, card, card});
    const std::string damaged = dir.File("cut0001.png");
    const std::string bytes = apptest::ReadFile(damaged);
    std::ofstream(damaged, std::ios::binary | std::ios::trunc) << bytes.substr(0, bytes.size() / 2);

    const apptest::RunResult run = RunPolyreg({"--headless", "--video", pattern, "--keys", "1:m,3:t"});
    EXPECT_EQ(run.exitCode, kExitReadError);
    std::vector<std::string> expected = OpenedLines(pattern);
    expected.push_back("Registered Base Position");
    EXPECT_EQ(Lines(run.out), expected);
    const std::string message = "polyreg: frame 2 cannot be read from " + damaged +
                                " (the sequence has 3 files)\n"
                                "polyreg: recording ended at frame 1; keys not reached: 3:t\n";
    // The image decoder may say something of its own first.
    ASSERT_GE(run.err.size(), message.size()) << run.err;
    EXPECT_EQ(run.err.substr(run.err.size() - message.size()), message);
}

TEST(FramePattern, OneNumberFieldMakesASequence) {
    struct Case {
        const char *path;
        bool pattern;
        const char *file7;  // the name of file number 7
    };
    const Case cases[] = {
        {"frames/%04d.png", true, "frames/0007.png"},
        {"f%d.png", true, "f7.png"},
        {"f%3d.png", true, "f  7.png"},
        {"f%0d.png", true, "f7.png"},
        {"f%010d.png", true, "f0000000007.png"},
        {"100%/f%04d.png", false, ""},
        {"f%04d-%04d.png", false, ""},
        {"f%s.png", false, ""},
        {"f%04.png", false, ""},
        {"f%-4d.png", false, ""},
        {"f%123d.png", false, ""},
        {"clip.mkv", false, ""},
        {"%", false, ""},
        {"%d", true, "7"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(IsFramePattern(c.path), c.pattern);
        if (c.pattern) {
            EXPECT_EQ(FramePatternFile(c.path, 7), c.file7);
        }
    }
}

// A sequence is read by the image reader, which counts its files; it announces no frame rate of
// its own, so windows play it at the fallback rate.
TEST(OpenRecording, ImageSequenceIsCountedAndPacedAtTheFallbackRate) {
    apptest::TempDir dir;
    const cv::Mat card = apptest::DrawQuadFrame(Card());
    for (const int first : {0, 1}) {
        SCOPED_TRACE(first);
        const std::string name = "from" + std::to_string(first) + "_";
        std::string pattern = WriteSequence(dir, name, ".png", {card, card, card});
        if (first == 1) std::filesystem::remove(dir.File(name + "0000.png"));
        ProgramOptions options;
        options.sVideoPath = pattern;
        FrameSource source;
        std::ostringstream out, err;
        ASSERT_EQ(OpenFrameSource(options, true, &source, out, err), 0) << err.str();
        EXPECT_EQ(source.tcCapture.getBackendName(), "CV_IMAGES");
        EXPECT_EQ(source.iSequenceFiles, 3 - first);
        EXPECT_EQ(source.iSequenceFirst, first);
        EXPECT_DOUBLE_EQ(source.dFramePeriodSec, 1.0 / kFallbackFramesPerSecond);
    }
}

// No path reaches a back-end it was not meant for: a missing file, pattern or a text that reads
// as a GStreamer pipeline all give the not-open line and nothing on standard error.
TEST(OpenRecording, PathsThatDoNotOpenGiveTheNotOpenLineAlone) {
    apptest::TempDir dir;
    const std::string paths[] = {
        dir.File("no such clip.mkv"),
        dir.File("none%04d.png"),
        "fakesrc num-buffers=3 ! appsink",
    };
    for (const std::string &path : paths) {
        SCOPED_TRACE(path);
        const apptest::RunResult run = RunPolyreg({"--video", path, "--headless"});
        EXPECT_EQ(run.exitCode, 254);
        EXPECT_EQ(run.out, "Program Start\nVideo Not Open  Video Path : " + path + "\n");
        EXPECT_EQ(run.err, "");
    }
    // A recording made here still opens with the FFmpeg back-end.
    const std::string clip = dir.File("card.mkv");
    ASSERT_TRUE(apptest::WriteRecording(clip, {Card()}));
    ProgramOptions options;
    options.sVideoPath = clip;
    FrameSource source;
    std::ostringstream out, err;
    ASSERT_EQ(OpenFrameSource(options, false, &source, out, err), 0);
    EXPECT_EQ(source.tcCapture.getBackendName(), "FFMPEG");
}

}  // namespace
