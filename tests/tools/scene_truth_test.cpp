// scene_truth_test.cpp - the scene generator's ground truth: the detector's corner order, the
// reports for every pairing the object's symmetry allows, the JSON file and the command line.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "register/register.h"
#include "support/scene_support.h"
#include "tools/scene_geometry.h"
#include "tools/scene_truth.h"

using scene::Quad;
using scene::Vec2;

namespace {

double WrapDeg(double a) {
    while (a > 180.0) a -= 360.0;
    while (a <= -180.0) a += 360.0;
    return a;
}

// With y growing downwards, ascending atan2 runs clockwise on the screen: the sides come left, top,
// right, bottom, and the list starts at the longest side (the first in that order among equal ones).
TEST(SceneTruth, DetectorOrderStartsAtLongestSideAndRunsClockwise) {
    struct Case {
        const char *name;
        Quad given;
        Quad expected;
    };
    const Case cases[] = {
        {"square: top side first",
         {{{100, 100}, {200, 100}, {200, 200}, {100, 200}}},
         {{{100, 100}, {200, 100}, {200, 200}, {100, 200}}}},
        {"wide box given anticlockwise: top first",
         {{{100, 100}, {100, 150}, {300, 150}, {300, 100}}},
         {{{100, 100}, {300, 100}, {300, 150}, {100, 150}}}},
        {"tall box: right side (angle 0) before left (angle pi)",
         {{{100, 100}, {150, 100}, {150, 300}, {100, 300}}},
         {{{150, 100}, {150, 300}, {100, 300}, {100, 100}}}},
        {"single longest side at the bottom",
         {{{120, 100}, {280, 100}, {300, 200}, {100, 200}}},
         {{{300, 200}, {100, 200}, {120, 100}, {280, 100}}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Quad got = scene::DetectorOrder(c.given);
        for (int i = 0; i < 4; ++i) {
            EXPECT_DOUBLE_EQ(got[i].x, c.expected[i].x) << "corner " << i;
            EXPECT_DOUBLE_EQ(got[i].y, c.expected[i].y) << "corner " << i;
        }
    }
}

// The closed form of the generator and the program's own estimate are two derivations of the same
// least-squares similarity; on noisy corners they must agree to rounding.
TEST(SceneTruth, LeastSquaresReportAgreesWithCalcMatchParam) {
    scene::Random rng(3);
    for (int trial = 0; trial < 50; ++trial) {
        Quad src, dst;
        for (int i = 0; i < 4; ++i) {
            src[i] = {rng.Uniform() * 600, rng.Uniform() * 400};
            dst[i] = {rng.Uniform() * 600, rng.Uniform() * 400};
        }
        const scene::Report r = scene::LeastSquaresReport(dst, src, src[0]);
        PointXY p[4], q[4];
        for (int i = 0; i < 4; ++i) {
            p[i] = {dst[i].x, dst[i].y};
            q[i] = {src[i].x, src[i].y};
        }
        MatchParam m;
        ASSERT_EQ(CalcMatchParam(4, p, q, &q[0], &m), REGISTER_OK);
        EXPECT_NEAR(r.x, m.dX, 1e-9);
        EXPECT_NEAR(r.y, m.dY, 1e-9);
        EXPECT_NEAR(r.angleDeg, m.dAngle * 180.0 / 3.141592653589793, 1e-9);
        EXPECT_NEAR(r.scale, m.dScale, 1e-12);
    }
}

// Which reports the truth allows follows from the object's symmetry: one for a single longest side,
// four (turned by 0 or 180 deg, from either long side) for a card, sixteen for a square.
TEST(SceneTruth, PairingsFollowTheObjectsSymmetry) {
    struct Case {
        const char *name;
        Quad base;
        size_t reports;
        double turnStepDeg;  // the allowed reports differ in angle by multiples of this
    };
    const scene::Motion motion = {{320, 240}, {14.5, -7.25}, 101.3, 0.8};
    const Case cases[] = {
        {"trapezoid", {{{200, 150}, {450, 160}, {430, 330}, {210, 320}}}, 1, 360},
        {"card", scene::CardCorners(300, {320, 240}, 6.0), 4, 180},
        {"square", {{{250, 170}, {390, 170}, {390, 310}, {250, 310}}}, 16, 90},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Quad base = scene::DetectorOrder(c.base);
        const Quad target = scene::DetectorOrder(scene::ApplyMotion(motion, c.base));
        const auto reports = scene::PairingReports(base, target, scene::kPairingTolerance);
        ASSERT_EQ(reports.size(), c.reports);
        for (const scene::PairingReport &p : reports) {
            EXPECT_NEAR(p.report.scale, 0.8, 1e-9);
            const double extra = WrapDeg(p.report.angleDeg - 101.3);
            EXPECT_NEAR(std::remainder(extra, c.turnStepDeg), 0.0, 1e-9) << extra;
            // Each allowed pairing is an exact symmetry of the outline, so its report carries every
            // base corner onto its paired target corner.
            const Vec2 origin = base[p.baseStart];
            const scene::Motion m = {
                origin, {p.report.x - origin.x, p.report.y - origin.y}, p.report.angleDeg, p.report.scale};
            for (int i = 0; i < 4; ++i) {
                const Vec2 carried = scene::ApplyMotion(m, base[(p.baseStart + i) % 4]);
                EXPECT_NEAR(carried.x, target[(p.targetStart + i) % 4].x, 1e-9);
                EXPECT_NEAR(carried.y, target[(p.targetStart + i) % 4].y, 1e-9);
            }
        }
        // The true motion, carrying the first base corner, is among them; with a single longest
        // side it is the only one.
        const Vec2 first = scene::ApplyMotion(motion, base[0]);
        bool found = false;
        for (const scene::PairingReport &p : reports)
            found |= p.baseStart == 0 && std::hypot(p.report.x - first.x, p.report.y - first.y) < 1e-9 &&
                     std::fabs(p.report.angleDeg - 101.3) < 1e-9;
        EXPECT_TRUE(found);
    }
}

TEST(SceneTruth, JsonFileDescribesTheScene) {
    scene_test::ScratchDir dir;
    scene_test::RenderScene(dir, "j",
                            "--frames 4 --card-width 280 --card-angle 2 --rotate -33.3 "
                            "--translate 20,10 --scale 1.25 --origin 300,200 --fps 25");
    const scene_test::Json t = scene_test::ReadJson(dir / "j.json");
    EXPECT_EQ(t["width"].Num(), 640);
    EXPECT_EQ(t["height"].Num(), 480);
    EXPECT_EQ(t["fps"].Num(), 25);
    EXPECT_EQ(t["base_frames"][0].Num(), 1);
    EXPECT_EQ(t["base_frames"][1].Num(), 4);
    EXPECT_EQ(t["target_frames"][0].Num(), 5);
    EXPECT_EQ(t["target_frames"][1].Num(), 8);
    const scene::Motion motion = {{300, 200}, {20, 10}, -33.3, 1.25};
    for (int i = 0; i < 4; ++i) {
        const Vec2 b = {t["base_corners"][i][0].Num(), t["base_corners"][i][1].Num()};
        const Vec2 moved = scene::ApplyMotion(motion, b);
        EXPECT_NEAR(t["target_corners"][i][0].Num(), moved.x, 1e-8);
        EXPECT_NEAR(t["target_corners"][i][1].Num(), moved.y, 1e-8);
    }
    // The card is 280 wide and 280 * 54 / 85.6 high.
    const double w = std::hypot(t["base_corners"][1][0].Num() - t["base_corners"][0][0].Num(),
                                t["base_corners"][1][1].Num() - t["base_corners"][0][1].Num());
    const double h = std::hypot(t["base_corners"][2][0].Num() - t["base_corners"][1][0].Num(),
                                t["base_corners"][2][1].Num() - t["base_corners"][1][1].Num());
    EXPECT_NEAR(w, 280, 1e-8);
    EXPECT_NEAR(h, 280 * 54 / 85.6, 1e-8);
    const Vec2 first = scene::ApplyMotion(motion, Vec2{t["base_corners_detector_order"][0][0].Num(),
                                                       t["base_corners_detector_order"][0][1].Num()});
    EXPECT_NEAR(t["report"]["x"].Num(), first.x, 1e-8);
    EXPECT_NEAR(t["report"]["y"].Num(), first.y, 1e-8);
    EXPECT_NEAR(t["report"]["angle_deg"].Num(), -33.3, 1e-8);
    EXPECT_NEAR(t["report"]["scale"].Num(), 1.25, 1e-10);
    EXPECT_EQ(t["reports"].items.size(), 4u);
}

// Everything in dir but the captured console output of the last run.
std::vector<std::string> WrittenFiles(const scene_test::ScratchDir &dir) {
    std::vector<std::string> out;
    for (const auto &entry : std::filesystem::recursive_directory_iterator(dir.path())) {
        const std::string name = entry.path().filename().string();
        if (name != "run.out" && name != "run.err") out.push_back(entry.path().string());
    }
    return out;
}

// Every number in a JSON document, wherever it sits.
void CollectNumbers(const nlohmann::json &j, std::vector<double> &out) {
    if (j.is_number()) out.push_back(j.get<double>());
    if (j.is_structured())
        for (const auto &item : j) CollectNumbers(item, out);
}

// A bad command line ends the program with exit code 2 and a message naming what is wrong, before
// any file is written. @/ stands for the scratch directory.
TEST(SceneTruth, CommandLineRefusesWhatItCannotRender) {
    const scene_test::ScratchDir scratch;
    const scene_test::RunResult help = scene_test::Run(scene_test::SceneExe() + " --help", scratch);
    EXPECT_EQ(help.exitCode, 0);
    for (const char *option : {"--size", "--corners", "--rotate", "--noise", "--jpeg", "--seed", "--clutter"})
        EXPECT_NE(help.out.find(option), std::string::npos) << option;

    struct Case {
        const char *args;
        const char *message;
        int exitCode;
    };
    const Case cases[] = {
        {"--size 640", "--size", 2},
        {"--size 640x-4", "--size", 2},
        {"--scale 0", "--scale", 2},
        {"--rotate 1e999", "--rotate", 2},
        {"--frames 2.5", "--frames", 2},
        {"--jpeg 101", "--jpeg", 2},
        {"--seed -3", "--seed", 2},
        {"--corners 1,2,3", "--corners", 2},
        {"--corners 100,100,200,200,200,100,100,200", "convex", 2},
        {"--blur", "needs a value", 2},
        {"--wobble 3", "unknown option", 2},
        {"--output @/frames/%04d.jpg", "ends in .png", 2},
        {"--output @/frames/%s.png", "frame pattern", 2},
        // Field widths that printf pads past any file name, or cannot hold in an int at all.
        {"--output @/f%09999d.png", "field width", 2},
        {"--output @/f%2147483648d.png", "field width", 2},
        {"--output @/run%d/f.png", "not in a directory", 2},
        // Numbers whose corners would overflow, lose the object in rounding or leave no truth.
        {"--corners 1e300,1e300,-1e300,1e300,-1e300,-1e300,1e300,-1e300", "--corners", 2},
        {"--card-width 1e300", "--card-width", 2},
        {"--card-width 1e-300", "--card-width", 2},
        {"--card-centre 1e300,1e300", "bad value for --card-centre", 2},
        {"--card-centre 999999,100 --card-width 1000", "--card-centre", 2},
        {"--card-angle 1e308", "--card-angle", 2},
        {"--translate 1e300,-1e300", "--translate", 2},
        {"--origin 1e300,0", "--origin", 2},
        {"--rotate 1e308", "--rotate", 2},
        {"--scale 1e300", "--scale", 2},
        {"--scale 1e-300", "--scale", 2},
        {"--gradient-angle 1e308", "--gradient-angle", 2},
        {"--tilt 20 --corners 100,-3000,400,-3000,400,-2500,100,-2500", "behind the camera", 2},
        {"--tilt 20 --corners 100,-1631.5,500,-1631.5,500,-1600,100,-1600", "--tilt 20 puts", 2},
        {"--tilt 20 --corners 0,999000,100,999000,100,999100,0,999100", "--tilt 20 leaves", 2},
        // The truth records the recording's name, and JSON holds only UTF-8 text.
        {"--output @/\xff.mkv", "--output", 2},
    };
    for (const Case &c : cases) {
        const scene_test::ScratchDir dir;
        std::string args = c.args;
        for (size_t at = args.find("@/"); at != std::string::npos; at = args.find("@/"))
            args.replace(at, 2, dir.path() + "/");
        SCOPED_TRACE(args);
        const scene_test::RunResult r = scene_test::Run(
            scene_test::SceneExe() + " --frames 1 --output '" + (dir / "x.mkv") + "' " + args, dir);
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(WrittenFiles(dir), std::vector<std::string>());
    }
}

// The bounds themselves are accepted, and there the truth is still JSON with finite numbers whose
// report has the motion's scale: far out, rounding must not have swallowed the object (scale 0).
TEST(SceneTruth, ExtremeButValidScenesGiveValidTruth) {
    struct Case {
        const char *args;
        double scale;
    };
    const Case cases[] = {
        {"--corners -1000000,-1000000,1000000,-1000000,1000000,1000000,-1000000,1000000", 1.0},
        {"--card-width 0.002 --scale 0.8", 0.8},
        {"--rotate 1000000 --card-angle -1000000 --gradient-angle 1000000 --gradient 0.1", 1.0},
        {"--translate 999000,-999000 --origin -1000000,1000000", 1.0},
        {"--scale 1000", 1000.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args);
        scene_test::ScratchDir dir;
        scene_test::RenderScene(dir, "x", std::string("--frames 1 ") + c.args);
        nlohmann::json truth;
        ASSERT_NO_THROW(truth = nlohmann::json::parse(scene_test::ReadFile(dir / "x.json")));
        std::vector<double> numbers;
        CollectNumbers(truth, numbers);
        EXPECT_GT(numbers.size(), 50u);
        for (double v : numbers) EXPECT_TRUE(std::isfinite(v)) << v;
        for (const auto &report : truth["reports"])
            EXPECT_NEAR(report["scale"].get<double>(), c.scale, 1e-6 * c.scale);
    }
}

// The writer's own guard: options that never passed the command line's checks still give no
// number JSON cannot hold, and no name that is not text.
TEST(SceneTruth, WriterRefusesWhatJsonCannotHold) {
    scene::SceneOptions valid;
    std::string json;
    ASSERT_TRUE(scene::TruthJson(valid, json));
    EXPECT_NO_THROW(nlohmann::json::parse(json));

    struct Case {
        const char *name;
        void (*spoil)(scene::SceneOptions &);
    };
    const Case cases[] = {
        {"far corners",
         [](scene::SceneOptions &o) {
             o.cornersGiven = true;
             o.corners = {{{1e300, 1e300}, {-1e300, 1e300}, {-1e300, -1e300}, {1e300, -1e300}}};
         }},
        {"huge card", [](scene::SceneOptions &o) { o.cardWidth = 1e300; }},
        {"infinite scale", [](scene::SceneOptions &o) { o.motion.scale = INFINITY; }},
        {"turn past the largest double", [](scene::SceneOptions &o) { o.motion.angleDeg = 1e308; }},
        {"frame rate not a number", [](scene::SceneOptions &o) { o.fps = NAN; }},
        {"name not UTF-8", [](scene::SceneOptions &o) { o.output = "\xc3(.mkv"; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        scene::SceneOptions o;
        c.spoil(o);
        json = "stale";
        EXPECT_FALSE(scene::TruthJson(o, json));
        EXPECT_EQ(json, "");
    }
}

// The recording's name comes back from the truth as it was given, control characters and all.
TEST(SceneTruth, RecordingNameRoundTrips) {
    scene::SceneOptions o;
    o.output = "dir/a\tb\nc\"d\\e\x01 \xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xa5.mkv";
    std::string json;
    ASSERT_TRUE(scene::TruthJson(o, json));
    nlohmann::json truth;
    ASSERT_NO_THROW(truth = nlohmann::json::parse(json));
    EXPECT_EQ(truth["recording"].get<std::string>(), o.output);
}

TEST(SceneTruth, UnwritableOutputIsAnErrorAndLeavesNoTruth) {
    scene_test::ScratchDir dir;
    std::ofstream(dir / "plain-file") << "not a directory";
    struct Case {
        std::string args;
        std::string named;  // the file the message names
        std::string truth;  // must not exist afterwards
    };
    const std::string longName = "f" + std::string(251, '0') + "0.png";  // a byte past the longest file name
    const Case cases[] = {
        {"--output '" + dir / "plain-file/scene.mkv" + "'", dir / "plain-file/scene.mkv",
         dir / "plain-file/scene.json"},
        {"--output '" + dir / "plain-file/%04d.png" + "'", dir / "plain-file/0000.png",
         dir / "plain-file/truth.json"},
        {"--output '" + dir / "f%0252d.png" + "'", dir / longName, dir / "truth.json"},
        {"--output '" + dir / "ok.mkv" + "' --truth '" + dir / "plain-file/t.json" + "'",
         dir / "plain-file/t.json", dir / "plain-file/t.json"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args);
        const scene_test::RunResult r =
            scene_test::Run(scene_test::SceneExe() + " --frames 1 " + c.args, dir);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_NE(r.err.find("cannot write " + c.named), std::string::npos) << r.err;
        EXPECT_FALSE(std::filesystem::exists(c.truth));
    }
}

}  // namespace
