// scene_options.cpp - parsing and describing polyreg-scene's command line.
#include "tools/scene_options.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "tools/scene_texture.h"
#include "tools/scene_truth.h"
#include "tools/scene_validity.h"

namespace scene {

namespace {

// A steeper tilt is no longer the mild perspective of a camera held roughly above the object.
const double kMaxTiltDeg = 20.0;

// True when every value lies within limit of zero.
bool Within(const std::vector<double> &values, double limit) {
    for (double v : values)
        if (std::fabs(v) > limit) return false;
    return true;
}

// The bounds are doubles, and std::to_string would show 5 as 5.000000 in a message; this prints it
// as 5.
std::string Whole(double v) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.0f", v);
    return buf;
}

// strtol stops at the first character it cannot use, so the text is a whole number only when
// something was read (end != begin) and nothing is left over: "12a" and an empty text both fail.
// errno is cleared first because strtol sets it on overflow but does not reset it on success. out
// is written even when the result is false, so it may be used only after success.
bool ParseInt(const std::string &text, long lo, long hi, long &out) {
    const char *begin = text.c_str();
    char *end = nullptr;
    errno = 0;
    out = std::strtol(begin, &end, 10);
    return end != begin && *end == '\0' && errno != ERANGE && out >= lo && out <= hi;
}

}  // namespace

// An empty item in the middle, as in "1,,2", fails because strtod reads nothing from it. isfinite
// turns away "inf" and "nan", which strtod accepts. On failure out may hold the numbers read so
// far.
bool ParseNumbers(const std::string &text, std::vector<double> &out) {
    out.clear();
    std::string item;
    std::stringstream in(text);
    while (std::getline(in, item, ',')) {
        const char *begin = item.c_str();
        char *end = nullptr;
        errno = 0;
        const double v = std::strtod(begin, &end);
        if (end == begin || *end != '\0' || errno == ERANGE || !std::isfinite(v)) return false;
        out.push_back(v);
    }
    // getline yields no empty item after a final comma, so "1,2," would pass as two numbers
    // without the test of the last character. out is tested first because back() needs a text that
    // is not empty.
    return !out.empty() && text.back() != ',';
}

std::string SceneUsage() {
    return "Usage: polyreg-scene [options]\n"
           "Renders a recording of a flat four-sided object: the base pose for N frames, then the\n"
           "target pose (the base moved by a similarity) for N frames, and its ground truth as JSON.\n"
           "Edges are rendered by exact area coverage, so the truth holds far below a pixel.\n"
           "\n"
           "  --output PATH          scene.mkv: FFV1 in Matroska; a pattern such as frames/%04d.png\n"
           "                         writes PNG frames numbered from 0 (default scene.mkv)\n"
           "  --truth PATH           ground truth JSON (default: the output with .json, or truth.json\n"
           "                         beside PNG frames)\n"
           "  --size WxH             frame size (default 640x480)\n"
           "  --fps F                frame rate of the recording (default 10)\n"
           "  --frames N             frames per pose (default 10)\n"
           "  --frames-between N     N frames between the two poses in which the object moves on by\n"
           "                         equal steps of the motion, each with its truth (default 0)\n"
           "  --corners x0,y0,...,x3,y3\n"
           "                         base corners in pixels, listed around the outline\n"
           "  --card-width PX        default object: a card of 85.6 x 54 proportions this wide (300)\n"
           "  --card-centre X,Y      its centre (default the frame centre)\n"
           "  --card-angle DEG       its turn, clockwise on the screen (default 0)\n"
           "  --translate DX,DY      motion: translation in pixels (default 0,0)\n"
           "  --rotate DEG           motion: rotation, clockwise on the screen (default 0)\n"
           "  --scale S              motion: scale (default 1)\n"
           "  --origin X,Y           motion: the point it turns and scales about (default the base\n"
           "                         corners' centroid)\n"
           "  --object-level L       object brightness, grey levels (default 200)\n"
           "  --background-level L   background brightness (default 60)\n"
           "  --clutter N            N blobs, bars and rings on the background (default 0)\n"
           "  --clutter-margin PX    clutter keeps this far from the object's outline (default 6)\n"
           "  --stripes N            N long bands across the whole background, also under the\n"
           "                         object's outline (default 0)\n"
           "  --gradient G           illumination changes by the fraction G across the frame (default 0)\n"
           "  --gradient-angle DEG   direction in which the light grows (default 0, to the right)\n"
           "  --blur SIGMA           Gaussian defocus blur in pixels (default 0)\n"
           "  --noise SIGMA          Gaussian sensor noise in grey levels, new every frame (default 0)\n"
           "  --seed S               seed of clutter, stripes and noise (default 1)\n"
           "  --jpeg Q               JPEG-compress every frame at quality Q, 1..100 (default 0: off)\n"
           "  --print                print on the object: text lines, a logo block, a border stripe\n"
           "  --texture KIND         background surface: plain (default), wood or fabric\n"
           "  --uneven-light U       uneven light, 0 (even, default) to 1: darker corners, a bright spot\n"
           "  --tilt DEG             the object's plane tilted about the horizontal centre line, up to\n"
           "                         20 degrees (default 0); the truth gives the tilted corners\n" +
           RealFaultsUsage() +
           "  --help                 this text\n"
           "\n"
           "The same options and seed give the same recording, bit for bit.\n";
}

// Arguments are read from left to right, and a repeated option overwrites its earlier value. The
// first bad argument returns its message at once while o keeps what was already set, so o is
// complete only when the result is empty. Each value is checked here by itself; main hands the
// finished options to SceneProblem afterwards.
std::string ParseSceneOptions(int argc, const char *const *argv, SceneOptions &o) {
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        if (name == "--help") {
            o.help = true;
            continue;
        }
        if (name == "--print") {
            o.look.print = true;
            continue;
        }
        // Options without a value have been dealt with above, so from here on each name uses up
        // two arguments. The value is taken even when it begins with a dash, which is what lets
        // --rotate -5 work.
        if (i + 1 >= argc) return name + " needs a value";
        const std::string value = argv[++i];
        std::vector<double> v;
        long n = 0;
        const std::string bad = "bad value for " + name + ": '" + value + "'";
        // This fills v as well as checking how many numbers there are, so a branch may read v[0]
        // or v[1] only after it has returned true. The || in the tests below keeps that order.
        auto numbers = [&](size_t count) { return ParseNumbers(value, v) && v.size() == count; };
        // Positions and turns beyond these bounds would overflow or drown the object in rounding.
        const std::string farPlace = bad + " (at most " + Whole(kMaxCoordinatePx) + " pixels, either sign)";
        const std::string farTurn = bad + " (at most " + Whole(kMaxAngleDeg) + " degrees, either sign)";

        if (name == "--output") {
            if (value.empty()) return bad;
            if (!IsUtf8Text(value)) return bad + " (the truth records this name, so it must be UTF-8 text)";
            o.output = value;
        } else if (name == "--truth") {
            if (value.empty()) return bad;
            o.truth = value;
        } else if (name == "--size") {
            // For "640x480" the x is at position 3, which gives "640" and "480". A second x stays
            // in the height text, where ParseInt refuses it. The limits also make the later casts
            // to int lossless.
            const size_t x = value.find('x');
            long w = 0, h = 0;
            if (x == std::string::npos || !ParseInt(value.substr(0, x), 16, 8192, w) ||
                !ParseInt(value.substr(x + 1), 16, 8192, h))
                return bad;
            o.look.width = static_cast<int>(w);
            o.look.height = static_cast<int>(h);
        } else if (name == "--fps") {
            if (!numbers(1) || v[0] <= 0.0 || v[0] > 1000.0) return bad;
            o.fps = v[0];
        } else if (name == "--frames") {
            if (!ParseInt(value, 1, 100000, n)) return bad;
            o.framesPerPose = static_cast<int>(n);
        } else if (name == "--frames-between") {
            if (!ParseInt(value, 0, 100000, n)) return bad;
            o.framesBetween = static_cast<int>(n);
        } else if (name == "--corners") {
            // Only the count and the range are checked here, not whether the corners go round the
            // outline. Corner c takes v[2c] and v[2c + 1], so corner 3 takes the last two of the
            // eight numbers.
            if (!numbers(8)) return bad;
            if (!Within(v, kMaxCoordinatePx)) return farPlace;
            for (int c = 0; c < 4; ++c) o.corners[c] = {v[2 * c], v[2 * c + 1]};
            o.cornersGiven = true;
        } else if (name == "--card-width") {
            if (!numbers(1) || v[0] <= 0.0) return bad;
            // The width has a message of its own because farPlace allows either sign, and a width
            // must be above zero.
            if (v[0] > kMaxCoordinatePx) return bad + " (at most " + Whole(kMaxCoordinatePx) + " pixels)";
            o.cardWidth = v[0];
        } else if (name == "--card-centre" || name == "--card-center") {
            if (!numbers(2)) return bad;
            if (!Within(v, kMaxCoordinatePx)) return farPlace;
            o.cardCentre = {v[0], v[1]};
        } else if (name == "--card-angle") {
            if (!numbers(1)) return bad;
            if (!Within(v, kMaxAngleDeg)) return farTurn;
            o.cardAngleDeg = v[0];
        } else if (name == "--translate") {
            if (!numbers(2)) return bad;
            if (!Within(v, kMaxCoordinatePx)) return farPlace;
            o.motion.translation = {v[0], v[1]};
        } else if (name == "--rotate") {
            if (!numbers(1)) return bad;
            if (!Within(v, kMaxAngleDeg)) return farTurn;
            o.motion.angleDeg = v[0];
        } else if (name == "--scale") {
            // Zero and negative scales are refused: zero would shrink the object to a point, and
            // PartOfMotion raises the scale to a fractional power.
            if (!numbers(1) || v[0] <= 0.0) return bad;
            o.motion.scale = v[0];
        } else if (name == "--origin") {
            if (!numbers(2)) return bad;
            if (!Within(v, kMaxCoordinatePx)) return farPlace;
            o.motion.origin = {v[0], v[1]};
            // The flag, not the value, tells ResolvedMotion to keep this origin, so that 0,0 can
            // be asked for explicitly.
            o.originGiven = true;
        } else if (name == "--object-level") {
            if (!numbers(1) || v[0] < 0.0 || v[0] > 255.0) return bad;
            o.look.objectLevel = v[0];
        } else if (name == "--background-level") {
            if (!numbers(1) || v[0] < 0.0 || v[0] > 255.0) return bad;
            o.look.backgroundLevel = v[0];
        } else if (name == "--clutter") {
            if (!ParseInt(value, 0, 10000, n)) return bad;
            o.look.clutter = static_cast<int>(n);
        } else if (name == "--clutter-margin") {
            if (!numbers(1) || v[0] < 0.0) return bad;
            o.look.clutterMargin = v[0];
        } else if (name == "--stripes") {
            if (!ParseInt(value, 0, 10000, n)) return bad;
            o.look.stripes = static_cast<int>(n);
        } else if (name == "--gradient") {
            if (!numbers(1) || std::fabs(v[0]) >= 2.0) return bad;
            o.look.gradient = v[0];
        } else if (name == "--gradient-angle") {
            if (!numbers(1)) return bad;
            if (!Within(v, kMaxAngleDeg)) return farTurn;
            o.look.gradientAngleDeg = v[0];
        } else if (name == "--blur") {
            if (!numbers(1) || v[0] < 0.0 || v[0] > 50.0) return bad;
            o.look.blurSigma = v[0];
        } else if (name == "--noise") {
            if (!numbers(1) || v[0] < 0.0) return bad;
            o.look.noiseSigma = v[0];
        } else if (name == "--seed") {
            const char *begin = value.c_str();
            char *end = nullptr;
            errno = 0;
            // strtoull accepts a minus sign and wraps the result, so "-1" would become the largest
            // seed; the test of the first character refuses it. The seed has the full unsigned
            // range, which is why ParseInt, working in long, is not used.
            const unsigned long long s = std::strtoull(begin, &end, 10);
            if (end == begin || *end != '\0' || errno == ERANGE || value[0] == '-') return bad;
            o.look.seed = s;
        } else if (name == "--texture") {
            if (value == "plain")
                o.look.texture = kTexturePlain;
            else if (value == "wood")
                o.look.texture = kTextureWood;
            else if (value == "fabric")
                o.look.texture = kTextureFabric;
            else
                return bad;
        } else if (name == "--uneven-light") {
            if (!numbers(1) || v[0] < 0.0 || v[0] > 1.0) return bad;
            o.look.unevenLight = v[0];
        } else if (name == "--tilt") {
            if (!numbers(1) || std::fabs(v[0]) > kMaxTiltDeg) return bad;
            o.look.tiltDeg = v[0];
        } else if (std::string error; ParseRealFaultOption(name, value, &o.look.faults, &error)) {
            // This branch is entered when ParseRealFaultOption reports the name as one of its own;
            // error then tells a refused value from an accepted one. When it returns false the
            // chain goes on to the names below.
            if (!error.empty()) return error;
        } else if (name == "--jpeg") {
            if (!ParseInt(value, 0, 100, n)) return bad;
            o.look.jpegQuality = static_cast<int>(n);
        } else {
            return "unknown option " + name + " (see --help)";
        }
    }
    return "";
}

// Given corners win over the card options, wherever they stand on the command line. The pose is
// the one in the object's plane, before any tilt, so callers that need what the camera sees pass
// it through TiltQuad.
Quad BasePose(const SceneOptions &o) {
    if (o.cornersGiven) return o.corners;
    Vec2 centre = o.cardCentre;
    // A negative coordinate on either axis selects the frame centre. Pixel centres run from 0 to
    // width - 1, so for 640 x 480 the middle is (319.5, 239.5), not (320, 240).
    if (centre.x < 0.0 || centre.y < 0.0) centre = {(o.look.width - 1) / 2.0, (o.look.height - 1) / 2.0};
    return CardCorners(o.cardWidth, centre, o.cardAngleDeg);
}

// Fills in the default origin, the mean of the four base corners: (0, 0), (4, 0), (4, 2) and (0,
// 2) give (2, 1). It is taken from the untilted pose, because the motion happens in that plane.
// Code that applies the motion needs this result and not o.motion, whose origin may be unset.
Motion ResolvedMotion(const SceneOptions &o) {
    Motion m = o.motion;
    if (!o.originGiven) {
        const Quad base = BasePose(o);
        m.origin = {0.0, 0.0};
        for (const Vec2 &p : base) {
            m.origin.x += p.x / 4.0;
            m.origin.y += p.y / 4.0;
        }
    }
    return m;
}

// With 10 frames per pose and 4 between, this gives 24: frames 0 to 9 show the base, 10 to 13 the
// steps and 14 to 23 the target. The parser's limits keep the sum at 300000 or less, well within
// an int.
int FrameCount(const SceneOptions &o) {
    return 2 * o.framesPerPose + o.framesBetween;
}

double MotionShare(const SceneOptions &o, int index) {
    if (index < o.framesPerPose) return 0.0;
    if (index >= o.framesPerPose + o.framesBetween) return 1.0;
    // Dividing by framesBetween + 1 keeps the moving frames strictly between the poses, so neither
    // pose is repeated. With 10 frames per pose and 4 between, frame 10 gets 1/5 and frame 13 gets
    // 4/5; frame 14 is already the target. With no frames between, one of the returns above is
    // taken for every index.
    return (index - o.framesPerPose + 1) / static_cast<double>(o.framesBetween + 1);
}

// The order is fixed: the motion is applied in the object's plane and the tilt comes last, just as
// main builds its base and target. Tilting first would move an outline already in perspective, and
// the result would no longer be a similarity within the plane.
Quad FramePose(const SceneOptions &o, int index) {
    const double share = MotionShare(o, index);
    const Quad plane = BasePose(o);
    // The base and target frames are the poses themselves, not a motion taken by the share 0 or 1.
    if (share == 0.0) return TiltQuad(o.look, plane);
    // Comparing with 1.0 exactly is sound because MotionShare returns that very constant for
    // target frames, and its fractions stay below it.
    const Motion motion = share == 1.0 ? ResolvedMotion(o) : PartOfMotion(ResolvedMotion(o), share);
    return TiltQuad(o.look, ApplyMotion(motion, plane));
}

// An explicit path is used as given. Otherwise the name follows the output: out/%04d.png gives
// out/truth.json, and a pattern without a directory gives truth.json in the current one. The slash
// is kept by taking slash + 1 characters.
std::string TruthPath(const SceneOptions &o) {
    if (!o.truth.empty()) return o.truth;
    if (o.output.find('%') != std::string::npos) {
        const size_t slash = o.output.rfind('/');
        return (slash == std::string::npos ? std::string() : o.output.substr(0, slash + 1)) + "truth.json";
    }
    const size_t dot = o.output.rfind('.');
    // A dot counts as the start of an extension only after the last slash. So out/scene.mkv gives
    // out/scene.json, while run.v2/scene, whose dot belongs to the directory, gives
    // run.v2/scene.json.
    const size_t slash = o.output.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return o.output + ".json";
    return o.output.substr(0, dot) + ".json";
}

}  // namespace scene
