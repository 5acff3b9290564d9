// command_line.cpp - the argument scan with its two flags (a switch expected, a value expected) and
// the key-script parser.
#include "app/command_line.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

namespace {

// A bad value is quoted in its message up to this many characters, so that a huge argument does not
// bury the message itself.
constexpr size_t kMostQuotedCharacters = 80;

// What the argument being scanned stands for.
enum class Expect {
    // The scan's only state between two arguments: any value other than kSwitch means that the
    // argument before was a switch still owed its value.
    kSwitch,
    kCameraIndex,
    kVideoPath,
    kKeyScript,
    kAverage,
    kObjectSize,
    kLogPath,
    kBasePicture,
    kTargetPicture
};

// Works on a copy, so argv keeps the case of paths, keys and quoted values. The cast to unsigned
// char matters because toupper is undefined for a negative char, which a byte above 127 can be.
std::string UpperCased(const char *arg) {
    std::string sArgc = arg;
    // The program never sets a locale, so toupper maps only a..z and leaves every other byte.
    for (char &c : sArgc) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return sArgc;
}

// Whole decimal number without sign, blanks or junk, in the range of int.
bool ParseFrameNumber(const std::string &text, int *value) {
    // Without this test an empty text would skip the loop and come out as 0. Zero itself passes
    // here; the callers set their own lower bound of 1.
    if (text.empty()) return false;
    // The check after each digit keeps number at or below INT_MAX before the next multiplication,
    // so the 64-bit sum cannot overflow however long the text is. For "2147483648" the first nine
    // digits give 214748364, the tenth gives 2147483648, and that exceeds INT_MAX and is refused.
    long long number = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        number = number * 10 + (c - '0');
        if (number > INT_MAX) return false;
    }
    *value = static_cast<int>(number);
    return true;
}

// An argument of a switch's form: a dash and at least one more character. Anything else where a
// switch is expected is a stray word and passes unremarked.
bool LooksLikeSwitch(const std::string &arg) {
    // A lone "-" is too short and counts as a stray word, while "--" and "-x" both qualify.
    return arg.size() >= 2 && arg[0] == '-';
}

// Shortening happens inside the quotes, so the closing quote is still there when a long value is
// cut.
std::string QuotedValue(const std::string &value) {
    return "'" + ShortenedValue(value) + "'";
}

// A positive, finite decimal number and nothing else.
bool ParseLength(const std::string &text, double *value) {
    const char *begin = text.c_str();
    char *end = nullptr;
    // strtod sets errno on a range error but does not clear it on success, so a value left by an
    // earlier call would make a good number look out of range.
    errno = 0;
    const double v = std::strtod(begin, &end);
    // end == begin means that no number was read, and a character left at end means trailing text,
    // as in "54mm". isfinite is needed because strtod also reads "inf" and "nan".
    if (end == begin || *end != '\0' || errno == ERANGE || !std::isfinite(v) || !(v > 0.0)) return false;
    *value = v;
    return true;
}

// "W,H": the object's two side lengths in millimetres, stored the longer first.
bool ParseObjectSize(const std::string &text, ProgramOptions *options) {
    // Only the first comma splits the text. In "85.6,54,1" the second part is "54,1", where strtod
    // stops at the comma, so the whole value is refused.
    const size_t comma = text.find(',');
    double a = 0.0, b = 0.0;
    if (comma == std::string::npos || !ParseLength(text.substr(0, comma), &a) ||
        !ParseLength(text.substr(comma + 1), &b))
        return false;
    // The options are touched only after both lengths have parsed, so a refused value leaves them
    // as they were.
    options->bObjectSize = true;
    // "54,85.6" and "85.6,54" both store width 85.6 and height 54, so the order typed does not
    // matter.
    options->dObjectWidthMm = std::max(a, b);
    options->dObjectHeightMm = std::min(a, b);
    return true;
}

// The value of a switch that takes a path: any argument but an empty one.
bool TakePath(const char *arg, const char *name, std::string *path, std::string *error) {
    // An empty path has to be refused because ProgramOptions uses the empty string for "not
    // given": an accepted empty --base would look to CheckCombinations as if the switch were
    // absent.
    if (arg[0] == '\0') {
        *error = std::string(name) + " needs a path, not an empty argument";
        return false;
    }
    *path = arg;
    return true;
}

// What the measuring switches cannot be combined with.
bool CheckCombinations(const ProgramOptions &options, std::string *error) {
    // One picture is enough to enter this mode, so that a lone --base or --target reaches the
    // message about the missing partner instead of passing as an ordinary run.
    const bool pictures = !options.sBasePicture.empty() || !options.sTargetPicture.empty();
    if (!pictures) return true;
    if (options.sBasePicture.empty() || options.sTargetPicture.empty()) {
        *error = "--base and --target go together: both pictures are needed";
        return false;
    }
    // An empty tvKeyList is a reliable sign that --keys was absent, since ParseKeyScript succeeds
    // only with at least one key press.
    if (!options.sVideoPath.empty() || !options.tvKeyList.empty() || options.bLive) {
        *error = "--base and --target measure two pictures; they take no --video, --keys or --live";
        return false;
    }
    return true;
}

}  // namespace

std::string ShortenedValue(const std::string &value) {
    size_t characters = 0;
    for (size_t i = 0; i < value.size(); ++i) {
        // A UTF-8 continuation byte belongs to the character before it, so the cut never splits one.
        if ((static_cast<unsigned char>(value[i]) & 0xC0) == 0x80) continue;
        // The test runs at the first byte of a character, before it is counted, so a value of
        // exactly 80 characters is returned whole. With 81 two-byte characters the cut comes at i
        // = 160, which keeps 80 complete ones.
        if (characters == kMostQuotedCharacters) return value.substr(0, i) + "\u2026";
        ++characters;
    }
    return value;
}

bool ParseKeyScript(const std::string &sScript, std::vector<ScriptedKey> *keys, std::string *error) {
    // Clearing first makes a second --keys replace the earlier script instead of adding to it.
    // After a failure the list may hold the items read before the bad one.
    keys->clear();
    if (sScript.empty()) {
        *error = "the key script is empty";
        return false;
    }
    size_t begin = 0;
    while (true) {
        // For the last item find returns npos, the largest size_t, and min turns it into the end
        // of the script. A trailing comma, as in "10:m,", leaves begin at that end, so one more,
        // empty item is read and refused for its missing colon.
        const size_t end = std::min(sScript.find(',', begin), sScript.size());
        const std::string item = sScript.substr(begin, end - begin);
        // The first colon separates frame and key, so "5::" is valid and presses the colon. A
        // comma cannot be a key, because it has already ended the item.
        const size_t colon = item.find(':');
        int iFrame = 0;
        if (colon == std::string::npos) {
            *error = "key script item " + QuotedValue(item) + " is not FRAME:KEY";
            return false;
        }
        if (!ParseFrameNumber(item.substr(0, colon), &iFrame) || iFrame < 1) {
            *error = "key script item " + QuotedValue(item) + " needs a frame number from 1 to " +
                     std::to_string(INT_MAX);
            return false;
        }
        // The key's length is counted in bytes: "10:m" has size 4 and its colon at 2, which leaves
        // 4 - 2 - 1 = 1. A character that takes several bytes in UTF-8 is therefore refused.
        if (item.size() - colon - 1 != 1) {
            *error = "key script item " + QuotedValue(item) + " needs exactly one key character";
            return false;
        }
        // The cast keeps a byte above 127 positive when it is widened to the int iKey.
        keys->push_back({iFrame, static_cast<unsigned char>(item[colon + 1])});
        if (end == sScript.size()) break;
        begin = end + 1;
    }
    // Scripts may be written in any order: "40:t,10:m" becomes 10, 40. Sorting also brings equal
    // frames side by side, which the duplicate check after it relies on.
    std::stable_sort(keys->begin(), keys->end(),
                     [](const ScriptedKey &a, const ScriptedKey &b) { return a.iFrame < b.iFrame; });
    for (size_t i = 1; i < keys->size(); ++i) {
        if ((*keys)[i].iFrame == (*keys)[i - 1].iFrame) {
            *error = "key script names frame " + std::to_string((*keys)[i].iFrame) + " twice";
            return false;
        }
    }
    return true;
}

// Each argument is handled according to expect: a switch with a value moves it away from kSwitch,
// and the value moves it back. A value is taken whatever it looks like, so in "--video --live" the
// path is "--live" and live mode stays off. The options are reset first, so nothing from an
// earlier call survives.
bool ScanCommandLine(int argc, const char *const *argv, ProgramOptions *options, std::string *error) {
    *options = ProgramOptions();
    Expect expect = Expect::kSwitch;
    for (int i = 1; i < argc; ++i) {
        // The folded copy serves to recognise switches and to read the camera index, whose digits
        // it does not change. The other values are read from argv[i] to keep their case.
        const std::string sArgc = UpperCased(argv[i]);
        switch (expect) {
            case Expect::kSwitch:
                // Names must match in full. "--video=a.avi" equals none of them and ends up among
                // the unknown switches, and the argument after it is again read as a switch.
                if (sArgc == "-C") {
                    expect = Expect::kCameraIndex;
                } else if (sArgc == "--VIDEO") {
                    expect = Expect::kVideoPath;
                } else if (sArgc == "--KEYS") {
                    expect = Expect::kKeyScript;
                } else if (sArgc == "--HEADLESS") {
                    options->bHeadless = true;
                } else if (sArgc == "--FINE") {
                    options->bFine = true;
                } else if (sArgc == "--HELP") {
                    options->bHelp = true;
                } else if (sArgc == "--AVERAGE") {
                    expect = Expect::kAverage;
                } else if (sArgc == "--OBJECT-SIZE") {
                    expect = Expect::kObjectSize;
                } else if (sArgc == "--LOG") {
                    expect = Expect::kLogPath;
                } else if (sArgc == "--BASE") {
                    expect = Expect::kBasePicture;
                } else if (sArgc == "--TARGET") {
                    expect = Expect::kTargetPicture;
                } else if (sArgc == "--LIVE") {
                    options->bLive = true;
                } else if (LooksLikeSwitch(sArgc)) {
                    // Stored from argv[i], so that the user sees the spelling that was typed. The
                    // scan goes on, since an unknown switch is not an error here.
                    options->tvUnknownSwitches.push_back(argv[i]);
                }
                break;
            case Expect::kCameraIndex:
                // std::stoi reports failure by throwing; both of its exceptions become messages
                // here, so the caller has only the return value to check.
                try {
                    options->iCameraIndex = std::stoi(sArgc, nullptr, 10);
                } catch (const std::invalid_argument &) {
                    *error = "camera index " + QuotedValue(argv[i]) + " after -C is not a decimal number";
                    return false;
                } catch (const std::out_of_range &) {
                    *error = "camera index " + QuotedValue(argv[i]) + " after -C is out of range";
                    return false;
                }
                expect = Expect::kSwitch;
                break;
            case Expect::kVideoPath:
                if (argv[i][0] == '\0') {
                    *error = "--video needs a path, not an empty argument";
                    return false;
                }
                options->sVideoPath = argv[i];
                expect = Expect::kSwitch;
                break;
            case Expect::kKeyScript:
                // ParseKeyScript has already filled *error when it fails, so the message is passed
                // on unchanged.
                if (!ParseKeyScript(argv[i], &options->tvKeyList, error)) return false;
                expect = Expect::kSwitch;
                break;
            // The braces give frames its own scope; without them the later case labels would jump
            // past its initialisation, which C++ does not allow.
            case Expect::kAverage: {
                int frames = 0;
                // Both bounds are inclusive: 1 and 1000 pass, 0 and 1001 are refused.
                if (!ParseFrameNumber(argv[i], &frames) || frames < 1 || frames > kMostAveragedFrames) {
                    *error = "--average needs a whole number of frames from 1 to " +
                             std::to_string(kMostAveragedFrames) + ", not " + QuotedValue(argv[i]);
                    return false;
                }
                options->iAverage = frames;
                expect = Expect::kSwitch;
                break;
            }
            case Expect::kObjectSize:
                if (!ParseObjectSize(argv[i], options)) {
                    *error = "--object-size needs two positive lengths in millimetres such as 85.6,54, not " +
                             QuotedValue(argv[i]);
                    return false;
                }
                expect = Expect::kSwitch;
                break;
            case Expect::kLogPath:
                if (!TakePath(argv[i], "--log", &options->sLogPath, error)) return false;
                expect = Expect::kSwitch;
                break;
            case Expect::kBasePicture:
                if (!TakePath(argv[i], "--base", &options->sBasePicture, error)) return false;
                expect = Expect::kSwitch;
                break;
            case Expect::kTargetPicture:
                if (!TakePath(argv[i], "--target", &options->sTargetPicture, error)) return false;
                expect = Expect::kSwitch;
                break;
        }
    }
    // Leaving the loop in a state other than kSwitch means that the last argument was a switch
    // with nothing after it. The default branch lets through kSwitch and the states dealt with
    // below.
    switch (expect) {
        case Expect::kAverage:
            *error = "--average needs a number of frames";
            return false;
        case Expect::kObjectSize:
            *error = "--object-size needs the object's size such as 85.6,54";
            return false;
        case Expect::kLogPath:
            *error = "--log needs a path (- for standard output)";
            return false;
        case Expect::kBasePicture:
            *error = "--base needs a picture";
            return false;
        case Expect::kTargetPicture:
            *error = "--target needs a picture";
            return false;
        default:
            break;
    }
    // A trailing -C leaves the index as it was; the other two switches cannot do without their value.
    if (expect == Expect::kVideoPath) {
        *error = "--video needs a path";
        return false;
    }
    if (expect == Expect::kKeyScript) {
        *error = "--keys needs a script such as 10:m,40:t,60:q";
        return false;
    }
    // Combinations are judged only after the whole line has been read, so the result does not
    // depend on the order of the switches.
    return CheckCombinations(*options, error);
}

// The limits, defaults and exit codes in this text are typed by hand, so a change to
// kMostAveragedFrames or to a default in ProgramOptions must be repeated here. The text contains
// "%04d" and must be printed as plain data, not used as a printf format.
std::string UsageText() {
    return "Usage: polyreg [-C INDEX] [--video PATH] [--keys SCRIPT] [--headless] [--fine] [--average N]\n"
           "               [--object-size W,H] [--log PATH] [--live] [--help]\n"
           "       polyreg --base IMAGE --target IMAGE [--fine] [--object-size W,H] [--log PATH]\n"
           "Measures how a flat four-sided object moves in front of a camera.\n"
           "  -C INDEX       camera index (default 0)\n"
           "  --video PATH   read a recording (video file or image sequence such as frames/%04d.png)\n"
           "                 instead of the camera\n"
           "  --keys SCRIPT  replay key presses: FRAME:KEY pairs separated by commas, frames counted\n"
           "                 from 1 (for example 10:m,40:t,60:q)\n"
           "  --headless     show no window and poll no keyboard\n"
           "  --fine         measure real scenes: the outline found robustly, each side fitted to\n"
           "                 sub-pixel edge points, with the evidence of each side and the residual\n"
           "  --average N    m and t register from N consecutive frames (1 to 1000, default 1) from\n"
           "                 the key press on, their corners averaged\n"
           "  --object-size W,H\n"
           "                 the object's side lengths in millimetres: the motion of the first base\n"
           "                 corner is also printed in millimetres, and proportions that do not\n"
           "                 match the size are warned of\n"
           "  --log PATH     write every registration, report and live reading as one JSON object\n"
           "                 per line to PATH (- for standard output, beside the console lines)\n"
           "  --live         once a base is registered, measure every later frame against it: the\n"
           "                 reading is shown over the frame and written to the log\n"
           "  --base IMAGE --target IMAGE\n"
           "                 measure two pictures, as m on the first and t on the second, and exit\n"
           "                 (0, or 3 when an outline is not found)\n"
           "  --help         print this text and exit\n"
           "Keys in the windows: m registers the base, t the target and prints the match, q quits.\n";
}
