// command_line.h - the program's command line: the camera index switch -C, the recording, the key
// script, the headless switch and the usage text.
#ifndef POLYREG_APP_COMMAND_LINE_H
#define POLYREG_APP_COMMAND_LINE_H

#include <string>
#include <vector>

// One scripted key press: at the iFrame-th frame read (counted from 1) the key poll's result is
// replaced by iKey.
struct ScriptedKey {
    int iFrame;
    int iKey;
};

// What the command line asks for. Defaults: camera 0, no recording, no script, windows shown.
struct ProgramOptions {
    int iCameraIndex = 0;
    std::string sVideoPath;              // empty: read the camera
    std::vector<ScriptedKey> tvKeyList;  // sorted by frame, one key per frame
    bool bHeadless = false;
    bool bHelp = false;
    bool bFine = false;  // --fine: m and t locate the object by its sub-pixel outline (app/fine_outline.h)
    int iAverage = 1;    // --average: consecutive frames that m and t register from
    bool bObjectSize = false;  // --object-size given: the object's side lengths in millimetres
    double dObjectWidthMm = 0.0, dObjectHeightMm = 0.0;  // the longer, the shorter
    std::string sLogPath;                                // --log: empty for none, "-" standard output
    std::string sBasePicture, sTargetPicture;            // --base and --target: two pictures to measure
    bool bLive = false;  // --live: every frame after the base registration is measured against it
    std::vector<std::string> tvUnknownSwitches;  // dashed arguments that name no switch, as given
};

// Exit code of a command line that cannot be understood, or of a log that cannot be written.
constexpr int kExitBadCommandLine = 2;

// The frames that --average may take.
constexpr int kMostAveragedFrames = 1000;

// Scans argv[1..argc-1]. Every argument is upper-cased byte by byte before it is compared; where a
// switch is expected, "-C" takes the next argument as the camera index (std::stoi, base 10: leading
// blanks, a sign and trailing junk are accepted), "--VIDEO" and "--KEYS" take the next argument as
// given, "--HEADLESS", "--FINE" and "--HELP" stand alone, and every other argument is ignored; an
// ignored one that starts with a dash and has more after it is listed, as given, in
// options->tvUnknownSwitches. The measuring switches: "--AVERAGE" takes a whole number
// 1..kMostAveragedFrames, "--OBJECT-SIZE" two positive numbers W,H (stored longer first), "--LOG",
// "--BASE" and "--TARGET" a path, "--LIVE" stands alone; --base and --target go together and take no
// --video, --keys or --live. A later switch of the same kind overrides an earlier one. Returns true
// with *options filled, or false with a message naming the offending value in *error (a -C value
// std::stoi rejects, a malformed key script, a switch that lacks its value); *options is then
// unspecified.
bool ScanCommandLine(int argc, const char *const *argv, ProgramOptions *options, std::string *error);

// Parses a key script "FRAME:KEY,FRAME:KEY,...": FRAME a decimal number from 1 to INT_MAX, KEY
// exactly one character. Returns true with the presses sorted by frame, or false with a message in
// *error for an empty script or item, a missing colon, a frame that is not a positive int, a key
// that is not one character, or a frame given twice.
bool ParseKeyScript(const std::string &sScript, std::vector<ScriptedKey> *keys, std::string *error);

// value as a message shows it: its first 80 characters (UTF-8 characters, not bytes), and an
// ellipsis in place of the rest when there is more.
std::string ShortenedValue(const std::string &value);

// The usage text printed by --help.
std::string UsageText();

#endif  // POLYREG_APP_COMMAND_LINE_H
