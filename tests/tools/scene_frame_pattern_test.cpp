// scene_frame_pattern_test.cpp - the names of numbered frames: what a frame pattern may hold, and
// that every frame's name is the one printf would give, whole, however long the pattern.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/scene_frame_pattern.h"

namespace {

// printf is the reference for every pattern it can honour; the names must agree with it exactly.
TEST(SceneFramePattern, NamesAgreeWithPrintf) {
    const char *patterns[] = {"%d.png",  "frames/%04d.png", "%4d.png",    "%004d.png",
                              "%0d.png", "a%1d.png",        "x%012d.png", "%d_left.png"};
    const int indices[] = {0, 7, 42, 12345, 199999, -3, INT_MIN, INT_MAX};
    for (const char *text : patterns) {
        scene::FramePattern pattern;
        ASSERT_EQ(scene::ParseFramePattern(text, pattern), "") << text;
        for (int index : indices) {
            std::vector<char> expected(256);
            std::snprintf(expected.data(), expected.size(), text, index);
            EXPECT_EQ(scene::FramePath(pattern, index), expected.data()) << text << " " << index;
        }
    }
}

// The widest field and a long directory keep the whole name, .png included; a fixed buffer once cut it.
TEST(SceneFramePattern, LongNamesStayWhole) {
    scene::FramePattern pattern;
    ASSERT_EQ(scene::ParseFramePattern("f%0255d.png", pattern), "");
    EXPECT_EQ(scene::FramePath(pattern, 7), "f" + std::string(254, '0') + "7.png");

    const std::string directory(5000, 'd');
    ASSERT_EQ(scene::ParseFramePattern(directory + "/%03d.png", pattern), "");
    EXPECT_EQ(scene::FramePath(pattern, 12), directory + "/012.png");
}

TEST(SceneFramePattern, RefusesWhatIsNotOneNumberInAPngName) {
    struct Case {
        const char *text;
        const char *message;
    };
    const Case cases[] = {
        {"f%0256d.png", "field width"},
        {"f%2147483648d.png", "field width"},
        {"f%99999999999999999999999d.png", "field width"},
        {"run%d/f.png", "file name, not in a directory"},
        {"f%d.jpg", "ends in .png"},
        {"f%d", "ends in .png"},
        {"f%s.png", "one %d"},
        {"f%ld.png", "one %d"},
        {"f%-4d.png", "one %d"},
        {"f%+d.png", "one %d"},
        {"f%.3d.png", "one %d"},
        {"f%d%d.png", "one %d"},
        {"f%%d.png", "one %d"},
        {"f%", "one %d"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        scene::FramePattern pattern;
        const std::string message = scene::ParseFramePattern(c.text, pattern);
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
        EXPECT_NE(message.find(c.text), std::string::npos) << message;
    }
}

}  // namespace
