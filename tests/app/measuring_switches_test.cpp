// measuring_switches_test.cpp - the measuring switches on the argument scan: their values as tables
// of accepted and refused arguments, the combinations --base and --target refuse, and the usage text
// that names every one of them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/command_line.h"

namespace {

// Puts the program name in front, since a real argv[0] holds it and the switches start at index 1.
// The pointers borrow from args, which outlives the call, so nothing is copied; the count passed
// is the only mark of where argv ends.
bool Scan(const std::vector<std::string> &args, ProgramOptions *options, std::string *error) {
    std::vector<const char *> argv = {"polyreg"};
    for (const std::string &a : args) argv.push_back(a.c_str());
    return ScanCommandLine(static_cast<int>(argv.size()), argv.data(), options, error);
}

TEST(MeasuringSwitches, ValuesAsGiven) {
    // The same options object goes through all three scans on purpose: a value left over from an
    // earlier scan would show up in the later checks.
    ProgramOptions o;
    std::string error;
    // The mixed case of --Object-Size must be accepted, and the lone dash after --log must be
    // taken as its value, not as another switch.
    ASSERT_TRUE(Scan({"--average", "16", "--Object-Size", "54,85.6", "--log", "-", "--live"}, &o, &error))
        << error;
    EXPECT_EQ(o.iAverage, 16);
    EXPECT_TRUE(o.bObjectSize);
    EXPECT_EQ(o.dObjectWidthMm, 85.6);  // the longer first, whatever the order given
    EXPECT_EQ(o.dObjectHeightMm, 54.0);
    EXPECT_EQ(o.sLogPath, "-");
    EXPECT_TRUE(o.bLive);
    EXPECT_TRUE(o.tvUnknownSwitches.empty());
    // 1000 and 1 are the two ends of the accepted range, and giving --average twice is no error.
    ASSERT_TRUE(
        Scan({"--base", "a.png", "--target", "b.png", "--average", "1000", "--average", "1"}, &o, &error))
        << error;
    EXPECT_EQ(o.sBasePicture, "a.png");
    EXPECT_EQ(o.sTargetPicture, "b.png");
    EXPECT_EQ(o.iAverage, 1);  // the later one
    // The first scan set this flag in the same object, so false here proves that a scan starts
    // from the defaults.
    EXPECT_FALSE(o.bObjectSize);
    ASSERT_TRUE(Scan({}, &o, &error));
    EXPECT_EQ(o.iAverage, 1);
    EXPECT_FALSE(o.bLive);
    EXPECT_TRUE(o.sLogPath.empty());
}

TEST(MeasuringSwitches, RefusedValuesAndCombinations) {
    struct Case {
        const char *name;
        std::vector<std::string> args;
        // A piece of text the error must contain: the refused value, the switch at fault or the
        // rule broken.
        const char *mentioned;
    };
    // In the last three rows --base and --target are both present, so only the third switch can be
    // the reason for the refusal.
    const Case cases[] = {
        {"average 0", {"--average", "0"}, "'0'"},
        {"average above the most", {"--average", "1001"}, "1 to 1000"},
        {"average not a number", {"--average", "4x"}, "'4x'"},
        {"average without its value", {"--average"}, "--average"},
        {"size with one length", {"--object-size", "85.6"}, "'85.6'"},
        {"size not positive", {"--object-size", "85.6,0"}, "--object-size"},
        {"size with junk", {"--object-size", "85.6mm,54"}, "85.6mm"},
        {"size not finite", {"--object-size", "inf,54"}, "--object-size"},
        {"size three lengths", {"--object-size", "85.6,54,1"}, "--object-size"},
        {"size without its value", {"--object-size"}, "--object-size"},
        {"log empty", {"--log", ""}, "--log"},
        {"log without its path", {"--log"}, "--log"},
        {"base alone", {"--base", "a.png"}, "go together"},
        {"target alone", {"--target", "b.png"}, "go together"},
        {"pictures and a recording", {"--base", "a", "--target", "b", "--video", "v.mkv"}, "--video"},
        {"pictures and keys", {"--base", "a", "--target", "b", "--keys", "1:m"}, "--keys"},
        {"pictures and live", {"--base", "a", "--target", "b", "--live"}, "--live"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh for each row, so a message left by an earlier one cannot satisfy the search below.
        ProgramOptions options;
        std::string error;
        EXPECT_FALSE(Scan(c.args, &options, &error));
        EXPECT_NE(error.find(c.mentioned), std::string::npos) << error;
    }
}

TEST(MeasuringSwitches, TheUsageNamesThem) {
    // The search includes the placeholder after each switch, so a usage text that names --average
    // without its N fails.
    const std::string usage = UsageText();
    for (const char *option :
         {"--average N", "--object-size W,H", "--log PATH", "--live", "--base IMAGE", "--target IMAGE"})
        EXPECT_NE(usage.find(option), std::string::npos) << option;
}

}  // namespace
