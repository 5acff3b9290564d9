// scene_truth_test.cpp - the scene generator's ground truth: the detector's corner order, the
// reports for every pairing the object's symmetry allows, the JSON file and the command line.
#include <gtest/gtest.h>

#include <cmath>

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

TEST(SceneTruth, CommandLineRefusesWhatItCannotRender) {
    scene_test::ScratchDir dir;
    const std::string exe = scene_test::SceneExe() + " --output '" + (dir / "x.mkv") + "' ";
    const scene_test::RunResult help = scene_test::Run(scene_test::SceneExe() + " --help", dir);
    EXPECT_EQ(help.exitCode, 0);
    for (const char *option : {"--size", "--corners", "--rotate", "--noise", "--jpeg", "--seed", "--clutter"})
        EXPECT_NE(help.out.find(option), std::string::npos) << option;

    struct Case {
        const char *args;
        const char *message;
    };
    const Case cases[] = {
        {"--size 640", "--size"},
        {"--size 640x-4", "--size"},
        {"--scale 0", "--scale"},
        {"--rotate 1e999", "--rotate"},
        {"--frames 2.5", "--frames"},
        {"--jpeg 101", "--jpeg"},
        {"--seed -3", "--seed"},
        {"--corners 1,2,3", "--corners"},
        {"--corners 100,100,200,200,200,100,100,200", "convex"},
        {"--blur", "needs a value"},
        {"--wobble 3", "unknown option"},
        {"--output frames/%04d.jpg", "ends in .png"},
        {"--output frames/%s.png", "frame pattern"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args);
        const scene_test::RunResult r = scene_test::Run(exe + c.args, dir);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_FALSE(std::filesystem::exists(dir / "x.json"));
    }
}

TEST(SceneTruth, UnwritableOutputIsAnErrorAndLeavesNoTruth) {
    scene_test::ScratchDir dir;
    std::ofstream(dir / "plain-file") << "not a directory";
    for (const std::string &output : {dir / "plain-file/scene.mkv", dir / "plain-file/%04d.png"}) {
        SCOPED_TRACE(output);
        const scene_test::RunResult r =
            scene_test::Run(scene_test::SceneExe() + " --frames 1 --output '" + output + "'", dir);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_NE(r.err.find("cannot write"), std::string::npos) << r.err;
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "plain-file/scene.json"));
}

}  // namespace
