// scene_real_faults_test.cpp - the faults of real photographs that polyreg-scene renders, each
// against its own truth: the area that rounded corners cut (a closed form) with the straight parts
// untouched, the rim-and-shadow band's levels and the sides it lies along, the contrast of every side
// on white paper, the sleeve's margin and glare, over-exposed ground meeting its side at both poses,
// and the options on the command line with the truth file that records them.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "support/scene_support.h"
#include "tools/scene_geometry.h"
#include "tools/scene_options.h"
#include "tools/scene_real_faults.h"
#include "tools/scene_render.h"

using scene::Quad;
using scene::Vec2;

namespace {

const double kPi = 3.141592653589793;

cv::Mat Grey(const scene::Look &look, const cv::Mat &background, const Quad &pose) {
    cv::Mat grey;
    cv::cvtColor(scene::RenderFrame(look, background, pose, 0), grey, cv::COLOR_BGR2GRAY);
    return grey;
}

cv::Mat Grey(const scene::Look &look, const Quad &pose) {
    return Grey(look, scene::RenderBackground(look, {pose}), pose);
}

double Sum(const cv::Mat &m) {
    return cv::sum(m)[0];
}

// A box on the pixel grid's half-way lines: x 100.5 .. 300.5, y 100.5 .. 220.5.
const Quad kBox = {{{100.5, 100.5}, {300.5, 100.5}, {300.5, 220.5}, {100.5, 220.5}}};

TEST(SceneRealFaults, RoundedCornersCutTheirAreaAndNothingElse) {
    const double radius = 20.0;
    scene::RealFaults faults;
    faults.cornerRadius = radius;
    // Each arc is drawn with 16 straight pieces: it cuts from the corner the square of side r less 16
    // triangles of the r-circle, each of area r^2 sin(pi / 32) / 2.
    const double cut = radius * radius * (1.0 - 8.0 * std::sin(kPi / 32.0));
    const cv::Mat coverage = scene::CoverageMap(scene::ObjectOutline(faults, kBox), 640, 480);
    EXPECT_NEAR(Sum(coverage), 200.0 * 120.0 - 4.0 * cut, 1e-6);

    // On a turned card with print, the picture differs from the card with sharp corners only within
    // the radius of a corner (plus the pixel that the arc's end touches); the crossing of the straight
    // sides lies outside the rounded card, on the ground.
    scene::Look sharp;
    sharp.print = true;
    scene::Look rounded = sharp;
    rounded.faults.cornerRadius = radius;
    const Quad card = scene::CardCorners(300.0, {319.5, 239.5}, 7.0);
    const cv::Mat a = Grey(sharp, card), b = Grey(rounded, card);
    int changed = 0;
    for (int j = 0; j < a.rows; ++j)
        for (int k = 0; k < a.cols; ++k) {
            if (a.at<uint8_t>(j, k) == b.at<uint8_t>(j, k)) continue;
            ++changed;
            double nearest = INFINITY;
            for (const Vec2 &c : card) nearest = std::min(nearest, std::hypot(k - c.x, j - c.y));
            EXPECT_LE(nearest, radius + 1.5) << "pixel " << k << ", " << j;
        }
    EXPECT_GT(changed, 4 * 20);
    for (const Vec2 &c : card)
        EXPECT_EQ(b.at<uint8_t>(static_cast<int>(std::lround(c.y)), static_cast<int>(std::lround(c.x))), 60);
}

TEST(SceneRealFaults, ThicknessBandAlongTheSidesFacingDownAndRight) {
    scene::Look look;
    look.faults.thickness = 6.0;
    const cv::Mat g = Grey(look, kBox);
    const double band = 0.45 * 60.0, across = 6.0 / std::sqrt(2.0);  // 4.24 px beyond x 300.5, y 220.5
    EXPECT_EQ(g.at<uint8_t>(160, 302), std::lround(band));           // beside the right side
    EXPECT_EQ(g.at<uint8_t>(222, 200), std::lround(band));           // below the bottom side
    EXPECT_EQ(g.at<uint8_t>(160, 98), 60);                           // the left and top sides have none
    EXPECT_EQ(g.at<uint8_t>(98, 200), 60);
    EXPECT_EQ(g.at<uint8_t>(160, 200), 200);  // the top face
    // The band's far edge crosses column 305 (x 304.5 .. 305.5) at 300.5 + 4.24: band and ground share
    // it by their exact coverages.
    const double share = 300.5 + across - 304.5;
    EXPECT_EQ(g.at<uint8_t>(160, 305), std::lround(share * band + (1.0 - share) * 60.0));

    // Where band and top face share a pixel, each counts by its own coverage, and the band does not
    // darken the face's edge: on a box whose right side runs through pixel centres, the column of
    // the edge is half face, half band.
    const Quad box = {{{100.5, 100.0}, {300.0, 100.0}, {300.0, 220.5}, {100.5, 220.5}}};
    const cv::Mat h = Grey(look, box);
    EXPECT_EQ(h.at<uint8_t>(160, 300), std::lround(0.5 * 200.0 + 0.5 * band));
    EXPECT_EQ(h.at<uint8_t>(100, 200), std::lround(0.5 * 200.0 + 0.5 * 60.0));  // the top: no band
}

TEST(SceneRealFaults, EverySideHasTheContrastItWasGiven) {
    scene::Look look;
    look.objectLevel = 215.0;
    look.faults.sideContrastGiven = true;
    look.faults.sideContrast = {6.0, 18.0, 8.0, 14.0};
    const cv::Mat ground = scene::GroundUnderObject(look, scene::RenderBackground(look, {kBox}), kBox);
    // Just beside the middle of each side the paper is the object's level less that side's contrast.
    const Vec2 beside[4] = {{200.5, 98.5}, {302.5, 160.5}, {200.5, 222.5}, {98.5, 160.5}};
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        const int x = static_cast<int>(beside[k].x), y = static_cast<int>(beside[k].y);
        EXPECT_NEAR(ground.at<double>(y, x), 215.0 - look.faults.sideContrast[k], 0.1);
    }
    // The paper has no edge of its own: between neighbouring pixels outside the object its level
    // changes by less than half the least contrast of a side (the steepest change is at the corners,
    // where two sides' contrasts meet).
    const cv::Mat coverage = scene::CoverageMap(scene::ObjectOutline(look.faults, kBox), 640, 480);
    double steepest = 0.0;
    for (int j = 0; j + 1 < ground.rows; ++j)
        for (int k = 0; k + 1 < ground.cols; ++k) {
            if (coverage.at<double>(j, k) > 0.0 || coverage.at<double>(j, k + 1) > 0.0) continue;
            steepest = std::max(steepest, std::fabs(ground.at<double>(j, k + 1) - ground.at<double>(j, k)));
        }
    EXPECT_LT(steepest, 3.0);
}

TEST(SceneRealFaults, SleeveIsAFaintMarginAndTheGlareStaysOnIt) {
    scene::Look clear;
    clear.faults.sleeveMargin = 10.0;
    clear.faults.glareStreaks = 0;
    const cv::Mat background = scene::RenderBackground(clear, {kBox});
    const cv::Mat plain = Grey(clear, background, kBox);
    EXPECT_EQ(plain.at<uint8_t>(160, 95), std::lround(0.92 * 60.0 + 12.0));  // inside the margin
    EXPECT_EQ(plain.at<uint8_t>(160, 80), 60);                               // beyond the sleeve
    EXPECT_GT(plain.at<uint8_t>(160, 91), plain.at<uint8_t>(160, 95));       // its bright rim at 90.5

    scene::Look glossy = clear;
    glossy.faults.glareStreaks = 4;
    const cv::Mat glare = Grey(glossy, background, kBox);
    // Beyond the sleeve nothing changes; every side of the object has a stretch that glare brightens.
    const Quad sleeve = {{{90.5, 90.5}, {310.5, 90.5}, {310.5, 230.5}, {90.5, 230.5}}};
    const cv::Mat onSleeve = scene::CoverageMap(std::vector<Vec2>(sleeve.begin(), sleeve.end()), 640, 480);
    for (int j = 0; j < glare.rows; ++j)
        for (int k = 0; k < glare.cols; ++k)
            if (onSleeve.at<double>(j, k) == 0.0) {
                ASSERT_EQ(glare.at<uint8_t>(j, k), plain.at<uint8_t>(j, k));
            }
    const int along[4][4] = {
        {101, 300, 99, 102}, {298, 302, 101, 220}, {101, 300, 219, 222}, {99, 102, 101, 220}};
    for (int s = 0; s < 4; ++s) {
        SCOPED_TRACE(s);
        int brighter = 0;
        for (int j = along[s][2]; j <= along[s][3]; ++j)
            for (int k = along[s][0]; k <= along[s][1]; ++k)
                brighter += glare.at<uint8_t>(j, k) > plain.at<uint8_t>(j, k) + 20;
        EXPECT_GT(brighter, 10);
    }
}

TEST(SceneRealFaults, OverexposedGroundMeetsItsSideAtEveryPose) {
    scene::Look look;
    look.objectLevel = 230.0;
    look.backgroundLevel = 120.0;
    look.faults.overexposedSide = 1;
    const Quad base = scene::CardCorners(300.0, {319.5, 239.5}, 4.0);
    const scene::Motion motion = {{319.5, 239.5}, {-12.0, 6.0}, -8.0, 1.0};
    const Quad target = scene::ApplyMotion(motion, base);
    const cv::Mat background = scene::RenderBackground(look, {base, target});
    for (const Quad &pose : {base, target}) {
        const cv::Mat g = Grey(look, background, pose);
        auto beside = [&](int k, double out) {
            const Vec2 a = pose[k], b = pose[(k + 1) % 4];
            const Vec2 m = {(a.x + b.x) / 2.0, (a.y + b.y) / 2.0};
            const double dx = b.x - a.x, dy = b.y - a.y, len = std::hypot(dx, dy);
            // Outward: away from the card's centre.
            Vec2 n = {dy / len, -dx / len};
            if (n.x * (m.x - 319.5) + n.y * (m.y - 239.5) < 0.0) n = {-n.x, -n.y};
            return g.at<uint8_t>(static_cast<int>(std::lround(m.y + out * n.y)),
                                 static_cast<int>(std::lround(m.x + out * n.x)));
        };
        EXPECT_EQ(beside(1, 2.0), 255);   // saturated right beside the side
        EXPECT_EQ(beside(3, 2.0), 120);   // the opposite side lies on plain ground
        EXPECT_EQ(beside(1, -3.0), 230);  // the card itself keeps its level
    }
}

TEST(SceneRealFaults, OptionsTheirErrorsAndTheTruthFile) {
    struct Good {
        std::vector<const char *> args;
        double radius, sleeve, thickness;
        int glare, overexposed;
    };
    const Good goods[] = {
        {{"x", "--corner-radius", "12.5"}, 12.5, 0, 0, 4, -1},
        {{"x", "--sleeve", "8", "--glare", "2"}, 0, 8, 0, 2, -1},
        {{"x", "--thickness", "5", "--overexposed", "3"}, 0, 0, 5, 4, 3},
    };
    for (const Good &g : goods) {
        scene::SceneOptions o;
        EXPECT_EQ(scene::ParseSceneOptions(static_cast<int>(g.args.size()), g.args.data(), o), "");
        EXPECT_EQ(o.look.faults.cornerRadius, g.radius);
        EXPECT_EQ(o.look.faults.sleeveMargin, g.sleeve);
        EXPECT_EQ(o.look.faults.thickness, g.thickness);
        EXPECT_EQ(o.look.faults.glareStreaks, g.glare);
        EXPECT_EQ(o.look.faults.overexposedSide, g.overexposed);
    }
    scene::SceneOptions contrast;
    const char *const four[] = {"x", "--side-contrast", "6,18,-8,14"};
    EXPECT_EQ(scene::ParseSceneOptions(3, four, contrast), "");
    EXPECT_TRUE(contrast.look.faults.sideContrastGiven);
    EXPECT_EQ(contrast.look.faults.sideContrast[2], -8.0);

    const std::vector<std::vector<const char *>> bads = {
        {"x", "--corner-radius", "-1"},    {"x", "--sleeve", "wide"},
        {"x", "--glare", "2.5"},           {"x", "--thickness", "101"},
        {"x", "--side-contrast", "1,2,3"}, {"x", "--side-contrast", "1,2,3,300"},
        {"x", "--overexposed", "4"},       {"x", "--overexposed", "1.5"},
    };
    for (const auto &args : bads) {
        scene::SceneOptions o;
        const std::string error = scene::ParseSceneOptions(static_cast<int>(args.size()), args.data(), o);
        EXPECT_EQ(error.rfind(std::string("bad value for ") + args[1], 0), 0u) << error;
    }

    // A radius that leaves a side no straight part is refused before anything is written; the help
    // names the options; the truth file records them and keeps the corners of the sharp card.
    const scene_test::ScratchDir dir;
    const scene_test::RunResult big = scene_test::Run(
        scene_test::SceneExe() + " --frames 1 --output '" + (dir / "r.mkv") + "' --corner-radius 90", dir);
    EXPECT_EQ(big.exitCode, 2);
    EXPECT_NE(big.err.find("corner radius"), std::string::npos) << big.err;
    const scene_test::RunResult help = scene_test::Run(scene_test::SceneExe() + " --help", dir);
    for (const char *option :
         {"--corner-radius", "--sleeve", "--glare", "--thickness", "--side-contrast", "--overexposed"})
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
    for (const char *extra : {"", " --corner-radius 20 --thickness 4 --side-contrast 5,6,7,8"}) {
        const std::string name = std::string(extra).empty() ? "sharp" : "faults";
        const scene_test::RunResult r = scene_test::Run(
            scene_test::SceneExe() + " --frames 1 --output '" + (dir / (name + ".mkv")) + "'" + extra, dir);
        ASSERT_EQ(r.exitCode, 0) << r.err;
    }
    const scene_test::Json sharp = scene_test::ReadJson(dir / "sharp.json");
    const scene_test::Json faults = scene_test::ReadJson(dir / "faults.json");
    EXPECT_EQ(faults["look"]["corner_radius"].Num(), 20.0);
    EXPECT_EQ(faults["look"]["thickness"].Num(), 4.0);
    EXPECT_EQ(faults["look"]["side_contrast"][3].Num(), 8.0);
    EXPECT_EQ(sharp["look"]["side_contrast"].kind, scene_test::Json::kNull);
    for (int c = 0; c < 4; ++c)
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(faults["base_corners"][c][i].Num(), sharp["base_corners"][c][i].Num());
}

}  // namespace
