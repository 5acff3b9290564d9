// object_size_run_test.cpp - --object-size on rendered scenes whose pixel pitch is known (a card of
// 85.6 x 54 proportions rendered --card-width pixels wide): the motion in millimetres against the
// truth in both modes, its uncertainty only where the report's is known, and the warning for a size
// the outline does not have.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app_test_helpers.h"
#include "support/scene_support.h"

namespace {

constexpr double kCardWidthPx = 300.0;
constexpr const char *kScene =
    "--frames 3 --card-width 300 --card-angle 3 --rotate 6.5 --translate 21,-12 "
    "--scale 1.04 --blur 0.8 --noise 1";

// "Motion (mm) : dX A, dY B" and the like: the two numbers after "dX " and "dY ".
bool MotionFigures(const std::vector<std::string> &lines, const std::string &label, double *dx, double *dy) {
    for (const std::string &line : lines) {
        if (line.rfind(label, 0) != 0) continue;
        const size_t x = line.find("dX "), y = line.find("dY ");
        if (x == std::string::npos || y == std::string::npos) return false;
        *dx = std::stod(line.substr(x + 3));
        *dy = std::stod(line.substr(y + 3));
        return true;
    }
    return false;
}

TEST(ObjectSizeRun, MotionInMillimetresAgainstTheTruth) {
    const scene_test::ScratchDir dir;
    const std::string video = scene_test::RenderScene(dir, "card", kScene);
    const scene_test::Json truth = scene_test::ReadJson(dir / "card.json");
    const double pitch = 85.6 / kCardWidthPx;
    struct Case {
        const char *mode;
        std::vector<std::string> extra;
        double toleranceMm;  // the locator's corner error, as a share of a pixel, times the pitch
    };
    const Case cases[] = {{"default", {}, 0.5 * pitch}, {"fine", {"--fine"}, 0.02 * pitch}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        std::vector<std::string> args = {"--headless", "--video",       video,    "--keys",
                                         "2:m,5:t",    "--object-size", "85.6,54"};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        const apptest::RunResult run = apptest::RunPolyreg(args);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const std::vector<std::string> lines = apptest::Lines(run.out);
        const scene_test::PrintedReport report = scene_test::LastReport(run.out);
        ASSERT_TRUE(report.present) << run.out;
        // The pairing the report took: the truth's report nearest it, and the base corner it carries.
        double best = INFINITY;
        double expectedX = 0.0, expectedY = 0.0;
        for (size_t i = 0; i < truth["reports"].items.size(); ++i) {
            const scene_test::Json &r = truth["reports"][i];
            const double d = std::hypot(r["x"].Num() - report.x, r["y"].Num() - report.y) +
                             std::fabs(std::remainder(r["angle_deg"].Num() - report.angleDeg, 360.0));
            if (d >= best) continue;
            best = d;
            const scene_test::Json &corner =
                truth["base_corners_detector_order"][static_cast<size_t>(r["base_start"].Num())];
            expectedX = (r["x"].Num() - corner[0].Num()) * pitch;
            expectedY = (r["y"].Num() - corner[1].Num()) * pitch;
        }
        double dx = 0.0, dy = 0.0;
        ASSERT_TRUE(MotionFigures(lines, "Motion (mm) : ", &dx, &dy)) << run.out;
        EXPECT_NEAR(dx, expectedX, c.toleranceMm);
        EXPECT_NEAR(dy, expectedY, c.toleranceMm);
        // The motion comes right after the report (and its residual under --fine), and nothing warns.
        const size_t scale = run.out.find("Scale : ");
        const size_t motion = run.out.find("Motion (mm) : ");
        EXPECT_LT(scale, motion);
        EXPECT_EQ(run.out.find("Warning"), std::string::npos) << run.out;
        // An uncertainty in millimetres only beside an uncertainty of the report itself.
        EXPECT_EQ(run.out.find("Motion Uncertainty") != std::string::npos,
                  run.out.find("Uncertainty (1 sigma)") != std::string::npos)
            << run.out;
    }
}

TEST(ObjectSizeRun, ASizeTheOutlineDoesNotHaveIsWarnedOf) {
    const scene_test::ScratchDir dir;
    const std::string video = scene_test::RenderScene(dir, "card", kScene);
    for (const std::vector<std::string> &mode :
         {std::vector<std::string>{}, std::vector<std::string>{"--fine"}}) {
        std::vector<std::string> args = {"--headless", "--video",       video,    "--keys",
                                         "2:m",        "--object-size", "85.6,60"};
        args.insert(args.end(), mode.begin(), mode.end());
        const apptest::RunResult run = apptest::RunPolyreg(args);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const std::vector<std::string> lines = apptest::Lines(run.out);
        // The warning closes the base registration's lines; the ratio measured is the card's.
        ASSERT_FALSE(lines.empty());
        const std::string &warning = lines.back();
        EXPECT_EQ(warning.rfind("Warning : side ratio ", 0), 0u) << run.out;
        EXPECT_NE(warning.find(" does not match the object size 85.6 x 60 mm (1.4267)"), std::string::npos)
            << warning;
        EXPECT_NEAR(std::stod(warning.substr(std::string("Warning : side ratio ").size())), 85.6 / 54, 0.005);
        EXPECT_NE(std::find(lines.begin(), lines.end(), "Registered Base Position"), lines.end());
    }
}

}  // namespace
