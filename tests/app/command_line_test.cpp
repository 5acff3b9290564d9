// command_line_test.cpp - the argument scan (camera index, recording, key script, headless,
// help) as tables on the scan routine, and the start-up lines and exit codes of the running
// program, which finds no camera on a test machine.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app_test_helpers.h"

namespace {

// Builds an argument vector shaped like the one main gets, with the program name in slot 0. The
// pointers borrow the strings in args, and no null pointer ends the array, so the count passed
// along is the only bound on the scan.
bool Scan(const std::vector<std::string> &args, ProgramOptions *options, std::string *error) {
    std::vector<const char *> argv = {"polyreg"};
    for (const std::string &a : args) argv.push_back(a.c_str());
    return ScanCommandLine(static_cast<int>(argv.size()), argv.data(), options, error);
}

// Each row is a whole command line and the index it must leave behind. Rows that never give a
// usable pair expect 0, which is also the index without any arguments.
TEST(ScanCommandLine, CameraIndexFollowsTheSwitchRules) {
    struct Case {
        const char *name;
        std::vector<std::string> args;
        int index;
    };
    // Pairs are consumed from left to right. In "-C 5 -C" the first pair sets 5 and the last
    // switch has no value, so 5 stays. In "1 -C 3" the stray 1 is passed over alone; were it
    // skipped together with its neighbour, -C would be lost and 3 never read. "0x1f" gives 0
    // because the number ends at the x.
    const Case cases[] = {
        {"no arguments", {}, 0},
        {"lower-case switch", {"-c", "1"}, 1},
        {"upper-case switch", {"-C", "1"}, 1},
        {"other arguments ignored", {"x", "-C", "2", "y"}, 2},
        {"later pair wins", {"-C", "1", "-C", "3"}, 3},
        {"switch alone", {"-C"}, 0},
        {"trailing switch keeps the index", {"-C", "5", "-C"}, 5},
        {"-CX is not the switch and 1 is ignored", {"-CX", "1"}, 0},
        {"a number where a switch is expected is ignored", {"1", "-C", "3"}, 3},
        {"trailing junk stops the number", {"-C", "2x"}, 2},
        {"plus sign", {"-C", "+4"}, 4},
        {"negative index passed on", {"-C", "-1"}, -1},
        {"leading blanks skipped", {"-C", " \t7"}, 7},
        {"leading zeros", {"-C", "007"}, 7},
        {"largest int", {"-C", "2147483647"}, INT_MAX},
        {"smallest int", {"-C", "-2147483648"}, INT_MIN},
        {"value of -C upper-cased is still a number", {"-c", "0x1f"}, 0},
        {"a switch-like value after --video is the path", {"--video", "-C", "4"}, 0},
        {"-C inside other switches", {"--headless", "-c", "6", "--keys", "1:q"}, 6},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh for each row, so an index set by one command line cannot make the next row pass.
        ProgramOptions options;
        std::string error;
        ASSERT_TRUE(Scan(c.args, &options, &error)) << error;
        EXPECT_EQ(options.iCameraIndex, c.index);
    }
}

// One options object serves every scan here on purpose: each scan has to start again from the
// defaults, and a value left over from the call before would show up in the checks.
TEST(ScanCommandLine, OtherSwitchesTakeTheirValueAsGiven) {
    ProgramOptions options;
    std::string error;
    ASSERT_TRUE(Scan({"--Video", "Clips/Card.MKV", "--HEADLESS"}, &options, &error)) << error;
    EXPECT_EQ(options.sVideoPath, "Clips/Card.MKV");  // not upper-cased
    EXPECT_TRUE(options.bHeadless);
    EXPECT_FALSE(options.bHelp);
    EXPECT_EQ(options.iCameraIndex, 0);

    // The later --video replaces the earlier one. The headless flag set by the previous scan must
    // be gone again, which the last check of this group confirms.
    ASSERT_TRUE(Scan({"--video", "a.mkv", "--video", "frames/%04d.png", "--help"}, &options, &error));
    EXPECT_EQ(options.sVideoPath, "frames/%04d.png");
    EXPECT_TRUE(options.bHelp);
    EXPECT_FALSE(options.bHeadless);

    // The word after --video is taken as its path whatever it looks like, so -C does not act as a
    // switch here and the index stays at its default.
    ASSERT_TRUE(Scan({"--video", "-C"}, &options, &error));
    EXPECT_EQ(options.sVideoPath, "-C");
    EXPECT_EQ(options.iCameraIndex, 0);

    ASSERT_TRUE(Scan({"--keys", "10:m,40:t,60:q"}, &options, &error)) << error;
    ASSERT_EQ(options.tvKeyList.size(), 3u);
    EXPECT_EQ(options.tvKeyList[1].iFrame, 40);
    EXPECT_EQ(options.tvKeyList[1].iKey, 't');

    // A switch is only a switch where one is expected: the value after -C is always the index.
    EXPECT_FALSE(Scan({"-C", "--headless"}, &options, &error));
}

// The message is checked only for the offending text, so its wording may change freely, but it
// must repeat the value in its own case: "cam" must not come back as "CAM".
TEST(ScanCommandLine, MalformedValuesAreRefusedWithTheirText) {
    struct Case {
        const char *name;
        std::vector<std::string> args;
        const char *mentioned;  // the message must contain this
    };
    // The two limits are probed from outside: 2147483648 is one more than INT_MAX, and the
    // twenty-digit negative number does not fit 64 bits either, so a conversion that overflows
    // must be noticed and not wrapped. In "-C -C" the second word is the value of the first and
    // fails as a number.
    const Case cases[] = {
        {"-C -C", {"-C", "-C"}, "-C"},
        {"no leading digit", {"-C", "abc"}, "abc"},
        {"lower-case value named as given", {"-c", "cam"}, "cam"},
        {"empty value", {"-C", ""}, "''"},
        {"sign only", {"-C", "-"}, "'-'"},
        {"above int", {"-C", "2147483648"}, "2147483648"},
        {"far below int", {"-C", "-99999999999999999999"}, "-99999999999999999999"},
        {"--video without its path", {"--video"}, "--video"},
        {"--video with an empty path", {"--video", ""}, "--video"},
        {"--keys without its script", {"-C", "1", "--keys"}, "--keys"},
        {"bad key script", {"--keys", "3:mm"}, "3:mm"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ProgramOptions options;
        std::string error;
        EXPECT_FALSE(Scan(c.args, &options, &error));
        EXPECT_NE(error.find(c.mentioned), std::string::npos) << error;
    }
}

// The script is given out of order, 40 before 10, and must come back in ascending frame order with
// each key still attached to its own frame.
TEST(ParseKeyScript, AcceptsFramePairsSortedByFrame) {
    std::vector<ScriptedKey> keys;
    std::string error;
    ASSERT_TRUE(ParseKeyScript("40:t,10:m,60:q", &keys, &error)) << error;
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_EQ(keys[0].iFrame, 10);
    // The codes are written as numbers to pin the character values themselves: 109 is m, 116 is t
    // and 113 is q.
    EXPECT_EQ(keys[0].iKey, 109);
    EXPECT_EQ(keys[1].iFrame, 40);
    EXPECT_EQ(keys[1].iKey, 116);
    EXPECT_EQ(keys[2].iFrame, 60);
    EXPECT_EQ(keys[2].iKey, 113);

    // In "2::" the first colon separates frame and key and the second one is the key, so a parser
    // must not split at the last colon or treat the key as punctuation.
    ASSERT_TRUE(ParseKeyScript("1:Q,2::,999999999:x", &keys, &error)) << error;
    EXPECT_EQ(keys[0].iKey, 'Q');  // kept as its own code: the loop compares codes whole
    EXPECT_EQ(keys[1].iKey, ':');
    EXPECT_EQ(keys[2].iFrame, 999999999);

    // Where char is signed, the byte 0xe9 converts straight to int as -23. It has to pass through
    // unsigned char to arrive as 233.
    ASSERT_TRUE(ParseKeyScript("3:\xe9", &keys, &error));
    EXPECT_EQ(keys[0].iKey, 0xe9);  // a byte above 127 is not a negative key code
}

TEST(ParseKeyScript, RefusesMalformedScripts) {
    // The rows cover empty items (a comma first, last or doubled), a missing frame or key, more
    // than one character after the colon, blanks and signs around the number, and frame 0, since
    // frames count from 1. "3:m,3:t" is refused because one frame can carry only one key.
    const char *scripts[] = {
        "",
        ",",
        "3",
        "3:",
        "3:mm",
        "0:m",
        "-1:m",
        "x:m",
        ":m",
        "3:m,",
        ",3:m",
        "3:m,,4:t",
        " 3:m",
        "+3:m",
        "3 :m",
        "3:m,3:t",
        "2147483648:m",
        "3:m;4:t",
        "99999999999999999999:m",
    };
    for (const char *script : scripts) {
        SCOPED_TRACE(script);
        std::vector<ScriptedKey> keys;
        std::string error;
        EXPECT_FALSE(ParseKeyScript(script, &keys, &error));
        EXPECT_FALSE(error.empty());
    }
}

// Every frame number an int holds is a frame the loop can reach; the refusal says where the range
// really ends.
TEST(ParseKeyScript, FrameNumbersRunToTheLargestInt) {
    std::vector<ScriptedKey> keys;
    std::string error;
    // Leading zeros are accepted, so "0001" is frame 1 and sorts first although it is written
    // last. INT_MAX itself is still inside the range.
    ASSERT_TRUE(ParseKeyScript("2147483647:m,1234567890:t,0001:q", &keys, &error)) << error;
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_EQ(keys[0].iFrame, 1);
    EXPECT_EQ(keys[1].iFrame, 1234567890);
    EXPECT_EQ(keys[2].iFrame, INT_MAX);

    // 4294967297 is 2^32 + 1 and would turn into a valid frame 1 if it were cut to 32 bits before
    // the range check.
    for (const char *script : {"2147483648:m", "0:m", "4294967297:m"}) {
        SCOPED_TRACE(script);
        EXPECT_FALSE(ParseKeyScript(script, &keys, &error));
        EXPECT_NE(error.find("needs a frame number from 1 to 2147483647"), std::string::npos) << error;
    }
}

// The limit counts characters, not bytes, and the ellipsis comes on top of the eighty characters
// kept. A value of exactly eighty is returned unmarked.
TEST(ShortenedValue, KeepsEightyCharactersAndMarksTheCut) {
    const std::string e = "\xc3\xa9";  // one character, two bytes
    std::string eighty;
    // Eighty characters in 160 bytes: a limit that counted bytes would cut this string in half.
    for (int i = 0; i < 80; ++i) eighty += e;
    struct Case {
        const char *name;
        std::string value, shown;
    };
    // In the 128 KiB row the 79 a's leave room for a single b before the mark. In the last row the
    // cut falls after byte 160, between two characters, so the result stays valid UTF-8.
    const Case cases[] = {
        {"empty", "", ""},
        {"80 characters whole", std::string(80, 'a'), std::string(80, 'a')},
        {"81 characters cut", std::string(81, 'a'), std::string(80, 'a') + "\u2026"},
        {"128 KiB cut", std::string(79, 'a') + std::string(128 * 1024, 'b'),
         std::string(79, 'a') + "b\u2026"},
        {"80 two-byte characters whole", eighty, eighty},
        {"cut between characters, not inside one", eighty + "x", eighty + "\u2026"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ShortenedValue(c.value), c.shown);
    }
}

TEST(ScanCommandLine, BadValuesAreQuotedShortened) {
    // Eighty digits followed by a long tail of x. As an index the digits alone already overflow
    // int, so the value is refused for its range and not for its tail, and the shortened form is
    // exactly the eighty digits.
    const std::string huge = std::string(80, '7') + std::string(128 * 1024, 'x');
    const std::string shown = "'" + std::string(80, '7') + "\u2026'";
    struct Case {
        const char *name;
        std::vector<std::string> args;
    };
    const Case cases[] = {
        {"-C out of range", {"-C", huge}},
        {"-C not a number", {"-C", "x" + huge}},
        {"key script item", {"--keys", huge + ":m"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ProgramOptions options;
        std::string error;
        EXPECT_FALSE(Scan(c.args, &options, &error));
        // The quoted part takes at most 85 bytes here: eighty characters, three bytes of ellipsis
        // and two quotes. The rest of the bound is room for the wording.
        EXPECT_LT(error.size(), 200u) << error.substr(0, 200);
        // The row that begins with x shortens to x and 79 sevens, which the expected text does not
        // match, so only its length is checked.
        if (c.args[1][0] != 'x') {
            EXPECT_NE(error.find(shown), std::string::npos) << error.substr(0, 200);
        }
    }
}

// A dashed argument that names no switch is ignored like any other stray argument, but listed so
// that the program can say so; a lone dash and the values of switches are not switches.
TEST(ScanCommandLine, UnknownSwitchesAreListedAsGiven) {
    struct Case {
        const char *name;
        std::vector<std::string> args;
        std::vector<std::string> unknown;
    };
    // Position decides: "-1" where a switch is expected is listed, while "-3" after -C and
    // "--vidoe" after --video are values and are not. The word following an unknown switch is not
    // taken as its value; it is scanned as an argument of its own.
    const Case cases[] = {
        {"mistyped --video", {"--vidoe", "x.mkv"}, {"--vidoe"}},
        {"made up, in their own case", {"--Bogus", "--headless", "-z"}, {"--Bogus", "-z"}},
        {"-CX is not -C", {"-CX", "1"}, {"-CX"}},
        {"a negative number where a switch is expected", {"-1"}, {"-1"}},
        {"known switches in any case", {"--HeadLess", "-c", "1", "--FINE", "--Help"}, {}},
        {"stray words and a lone dash", {"x", "-", "clip.mkv"}, {}},
        {"values that look like switches", {"--video", "--vidoe", "-C", "-3", "--keys", "1:m"}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ProgramOptions options;
        std::string error;
        // An unknown switch must not fail the scan; it only adds to the list, which is compared in
        // order and in the spelling given.
        ASSERT_TRUE(Scan(c.args, &options, &error)) << error;
        EXPECT_EQ(options.tvUnknownSwitches, c.unknown);
    }
}

// The running program: with no camera on the machine the index shows in the not-open line.
TEST(PolyregStartUp, CameraIndexShowsInTheNotOpenLine) {
    struct Case {
        const char *name;
        std::vector<std::string> args;
        const char *index;
    };
    // A selection of the scan table again, this time through the whole program, to show that the
    // scanned index is the one the camera is opened with.
    const Case cases[] = {
        {"no arguments", {}, "0"},
        {"-c 1", {"-c", "1"}, "1"},
        {"x -C 2 y", {"x", "-C", "2", "y"}, "2"},
        {"-C 1 -C 3", {"-C", "1", "-C", "3"}, "3"},
        {"-C alone", {"-C"}, "0"},
        {"-CX 1", {"-CX", "1"}, "0"},
        {"-C 2x", {"-C", "2x"}, "2"},
        {"-C +4", {"-C", "+4"}, "4"},
        {"-C -1", {"-C", "-1"}, "-1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const apptest::RunResult run = apptest::RunPolyreg(c.args);
        EXPECT_EQ(run.exitCode, 254);
        // The whole output is compared, so an extra line fails the test as much as a wrong index
        // does.
        EXPECT_EQ(apptest::Lines(run.out),
                  (std::vector<std::string>{"Program Start",
                                            std::string("Camera Not Open  Camera ID : ") + c.index}));
    }
}

TEST(PolyregStartUp, NoCameraGivesExactlyTwoLinesAndNothingOfOurOwnOnStandardError) {
    const apptest::RunResult run = apptest::RunPolyreg({});
    EXPECT_EQ(run.exitCode, 254);
    EXPECT_EQ(run.out, "Program Start\nCamera Not Open  Camera ID : 0\n");
    // Whatever the capture library says there is its own; the program adds nothing.
    EXPECT_EQ(run.err.find("polyreg"), std::string::npos) << run.err;
}

TEST(PolyregStartUp, BadValuesEndBeforeAnySourceIsOpened) {
    struct Case {
        const char *name;
        std::vector<std::string> args;
        const char *mentioned;
    };
    // In "3:q,x" the first item is well formed and the second is not; the script is refused as a
    // whole and the message names the bad item.
    const Case cases[] = {
        {"-C abc", {"-C", "abc"}, "abc"},
        {"-C -C", {"-C", "-C"}, "-C"},
        {"-C out of range", {"-C", "99999999999"}, "99999999999"},
        {"--keys malformed", {"--keys", "3:q,x"}, "x"},
        {"--keys missing", {"--headless", "--keys"}, "--keys"},
        {"--video missing", {"--video"}, "--video"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const apptest::RunResult run = apptest::RunPolyreg(c.args);
        EXPECT_EQ(run.exitCode, kExitBadCommandLine);
        EXPECT_EQ(run.out, "Program Start\n");  // no camera line: nothing was opened
        EXPECT_NE(run.err.find(c.mentioned), std::string::npos) << run.err;
        // The C++ runtime commonly prints this word when an exception leaves the program, so its
        // absence tells an orderly exit from a crash.
        EXPECT_EQ(run.err.find("terminate"), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("WARN"), std::string::npos) << "a capture was tried: " << run.err;
    }
}

// Because --vidoe is unknown, x.mkv is a stray word and not a recording, and the run falls through
// to camera 0.
TEST(PolyregStartUp, UnknownSwitchIsNamedAndTheRunGoesOn) {
    const apptest::RunResult run = apptest::RunPolyreg({"--vidoe", "x.mkv", "--bogus"});
    EXPECT_EQ(run.exitCode, 254);
    EXPECT_EQ(run.out, "Program Start\nCamera Not Open  Camera ID : 0\n");
    // A search from position 0 that must return 0 is a prefix test: the two notices come first and
    // in order, and whatever the capture library writes after them is allowed.
    EXPECT_EQ(run.err.rfind("polyreg: ignoring unknown switch --vidoe (see --help)\n"
                            "polyreg: ignoring unknown switch --bogus (see --help)\n",
                            0),
              0u)
        << run.err;

    // Named before a bad value ends the run, and shortened like a value.
    const apptest::RunResult bad = apptest::RunPolyreg({"--" + std::string(200, 'z'), "-C", "abc"});
    EXPECT_EQ(bad.exitCode, kExitBadCommandLine);
    // The two dashes count towards the eighty characters, which leaves 78 of the 200 z's before
    // the mark.
    EXPECT_EQ(apptest::Lines(bad.err).at(0),
              "polyreg: ignoring unknown switch --" + std::string(78, 'z') + "\u2026 (see --help)");
    EXPECT_NE(apptest::Lines(bad.err).at(1).find("'abc'"), std::string::npos) << bad.err;
}

// A valid index stands beside the help switch, so only the precedence of help can keep the camera
// from being tried.
TEST(PolyregStartUp, HelpPrintsTheUsageAndOpensNothing) {
    const apptest::RunResult run = apptest::RunPolyreg({"--HELP", "-C", "3"});
    EXPECT_EQ(run.exitCode, 0);
    const std::vector<std::string> lines = apptest::Lines(run.out);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Program Start");
    for (const char *option : {"-C INDEX", "--video PATH", "--keys SCRIPT", "--headless", "--help"})
        EXPECT_NE(run.out.find(option), std::string::npos) << option;
    // This also binds the usage text, which must not contain the capitalised word itself.
    EXPECT_EQ(run.out.find("Camera"), std::string::npos);
    EXPECT_EQ(run.err, "");
}

TEST(PolyregStartUp, RecordingThatCannotBeOpenedEndsLikeAMissingCamera) {
    apptest::TempDir dir;
    const std::string missing = dir.File("no such clip.mkv");
    const std::string garbage = dir.File("garbage.mkv");
    { std::ofstream(garbage) << "this is not a video"; }
    // One path names nothing and the other a file whose content is not a video. Both must end
    // alike, with the path printed whole, blanks included, and with the exit code of a missing
    // camera.
    for (const std::string &path : {missing, garbage}) {
        SCOPED_TRACE(path);
        const apptest::RunResult run = apptest::RunPolyreg({"--video", path, "--headless"});
        EXPECT_EQ(run.exitCode, 254);
        EXPECT_EQ(run.out, "Program Start\nVideo Not Open  Video Path : " + path + "\n");
    }
}

}  // namespace
