// scene_files_test.cpp - writing a scene's files: a failure, whether OpenCV returns it or throws
// it, comes back as a message naming the file, never as an exception.
#include <gtest/gtest.h>

#include <fstream>

#include <opencv2/core.hpp>

#include "support/scene_support.h"
#include "tools/scene_files.h"

namespace {

TEST(SceneFiles, FailuresAreMessagesNamingTheFile) {
    scene_test::ScratchDir dir;
    std::ofstream(dir / "plain-file") << "not a directory";
    const cv::Mat frame(8, 8, CV_8UC3, cv::Scalar(10, 20, 30));
    struct Case {
        const char *name;
        std::string path;
    };
    const Case cases[] = {
        // OpenCV throws for a name it has no encoder for, and returns false for one it cannot open.
        {"no encoder for the extension", dir / "frame.unknown"},
        {"directory is a plain file", dir / "plain-file/frame.png"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string message;
        EXPECT_NO_THROW(message = scene::WriteFrameFile(c.path, frame));
        EXPECT_NE(message.find("cannot write " + c.path), std::string::npos) << message;
    }
    const std::string truth = dir / "plain-file/truth.json";
    EXPECT_EQ(scene::WriteTextFile(truth, "{}\n"), "cannot write " + truth);
    const std::string recording = dir / "plain-file/scene.mkv";
    EXPECT_NE(scene::WriteRecording(recording, 10.0, frame.size(), 1, [&](int) { return frame; })
                  .find("cannot write " + recording),
              std::string::npos);

    EXPECT_EQ(scene::WriteFrameFile(dir / "frame.png", frame), "");
    EXPECT_TRUE(std::filesystem::exists(dir / "frame.png"));
}

}  // namespace
