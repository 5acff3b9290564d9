// real_faults_fine_test.cpp - the fine mode on the scenes of real photographs' faults that the
// generator renders with an exact truth (tools/scene_real_faults.h): rounded corners measured at the
// crossing of the straight sides, a card in a glossy sleeve with glare, a thick dark card whose rim
// and shadow lie along two sides measured at its top face, white on white with each side's contrast
// of its own, and over-exposed ground beside one side at a run of poses.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/fine_scene_support.h"

namespace {

using fine_test::Scene;

const scene::Vec2 kCentre = {319.5, 239.5};

scene::Look Noisy(double object, double background) {
    scene::Look l;
    l.objectLevel = object;
    l.backgroundLevel = background;
    l.noiseSigma = 1.0;
    l.blurSigma = 0.7;
    return l;
}

// One class of scene with the bounds its report and its corners keep: X and Y in pixels, the angle in
// degrees, the scale in %, the worst corner (base or target) in pixels.
struct FaultCase {
    Scene scene;
    double xyPx, angleDeg, scalePercent, cornerPx;
};

std::vector<FaultCase> Cases() {
    std::vector<FaultCase> cases;
    {
        // Print near the corners, and a radius that leaves the straight parts three quarters of the
        // short sides: the corners are where those parts cross, 25 * (sqrt 2 - 1) px outside the card.
        scene::Look l = Noisy(200, 60);
        l.print = true;
        l.faults.cornerRadius = 25.0;
        cases.push_back(
            {{"rounded corners, print", l, 300, kCentre, 5, {8, -5}, 7, 1.0}, 0.1, 0.02, 0.02, 0.1});
        scene::Look r = Noisy(190, 80);
        r.faults.cornerRadius = 40.0;
        cases.push_back(
            {{"strongly rounded corners", r, 320, kCentre, -9, {-6, 4}, -12, 0.95}, 0.1, 0.02, 0.02, 0.1});
    }
    {
        scene::Look l = Noisy(200, 110);
        l.faults.sleeveMargin = 10.0;
        cases.push_back({{"sleeve with glare", l, 300, kCentre, -12, {8, 4}, 5, 1.0}, 0.15, 0.03, 0.05, 0.2});
    }
    {
        scene::Look l = Noisy(50, 190);
        l.faults.thickness = 6.0;
        cases.push_back({{"thick dark card", l, 300, kCentre, 7, {8, 4}, 5, 1.0}, 0.1, 0.02, 0.03, 0.15});
        scene::Look w = Noisy(210, 120);
        w.faults.thickness = 5.0;
        cases.push_back(
            {{"thick white card", w, 280, kCentre, -4, {-9, 6}, 10, 1.05}, 0.1, 0.02, 0.03, 0.25});
    }
    {
        scene::Look l = Noisy(215, 200);
        l.faults.sideContrastGiven = true;
        l.faults.sideContrast = {6, 18, 8, 14};
        cases.push_back({{"white on white", l, 300, kCentre, 4, {8, 4}, 5, 1.0}, 0.3, 0.06, 0.1, 0.4});
    }
    {
        scene::Look l = Noisy(230, 120);
        l.faults.overexposedSide = 1;
        cases.push_back({{"over-exposed ground", l, 300, kCentre, 4, {8, 4}, 5, 1.0}, 0.1, 0.02, 0.02, 0.1});
    }
    return cases;
}

TEST(FineRealFaults, EachClassMeasuredWithinItsBounds) {
    for (const FaultCase &c : Cases()) {
        SCOPED_TRACE(c.scene.name);
        const fine_test::Rendered r = fine_test::Render(c.scene);
        const fine_test::Measured m = fine_test::MeasureFine(r);
        ASSERT_TRUE(m.ok) << "refused";
        const fine_test::Errors e = fine_test::Compare(m, r);
        std::printf("%-28s X/Y %.4f px, angle %.4f deg, scale %.4f %%, corner %.4f px\n",
                    c.scene.name.c_str(), e.xy, e.angleDeg, e.scalePercent, e.corner);
        EXPECT_LE(e.xy, c.xyPx);
        EXPECT_LE(e.angleDeg, c.angleDeg);
        EXPECT_LE(e.scalePercent, c.scalePercent);
        EXPECT_LE(e.corner, c.cornerPx);
    }
}

// The thick card's rim and shadow lie along the two sides that face down and to the right: the
// evidence of exactly those sides tells of a second edge outside them, as far out as the band is wide
// across that side, and that the face was taken.
TEST(FineRealFaults, TheThickCardsEvidenceNamesTheBandAndTheFace) {
    scene::Look l = Noisy(50, 190);
    l.faults.thickness = 6.0;
    const Scene s{"thick dark card", l, 300, kCentre, 7, {8, 4}, 5, 1.0};
    const fine_test::Rendered r = fine_test::Render(s);
    LocatedPolygon outline;
    ASSERT_EQ(LocateFineOutline(r.baseGrey, &outline), DETECT_OK);
    const double diagonal = std::sqrt(0.5);
    int banded = 0;
    for (size_t i = 0; i < outline.tvSides.size(); ++i) {
        SCOPED_TRACE(i);
        const LineListEntry &side = outline.tvSides[i];
        // The outward normal of the side: away from the centre of the card.
        double nx = side.tpCoef.a, ny = side.tpCoef.b;
        const double norm = std::hypot(nx, ny);
        nx /= norm;
        ny /= norm;
        if (nx * (side.tpCenter.x - kCentre.x) + ny * (side.tpCenter.y - kCentre.y) < 0.0) {
            nx = -nx;
            ny = -ny;
        }
        const double across = 6.0 * diagonal * (nx + ny);  // the band's width across this side
        const SideEvidence &e = outline.tvEvidence[i];
        if (across > 1.0) {
            ++banded;
            EXPECT_EQ(e.iSecondEdge, SIDE_FACE_INSIDE);
            EXPECT_NEAR(e.dSecondEdgePx, across, 0.3);
        } else {
            EXPECT_EQ(e.iSecondEdge, SIDE_ONE_EDGE);
        }
    }
    EXPECT_EQ(banded, 2);
}

// Over-exposed ground beside one side: the saturated ground and the bright card merge along it, and
// the outline must not depend on the pose; measured at every pose of a run of turns and shifts.
TEST(FineRealFaults, OverexposedGroundAtARunOfPoses) {
    for (int step = -3; step <= 3; ++step) {
        SCOPED_TRACE(step);
        scene::Look l = Noisy(230, 120);
        l.faults.overexposedSide = 1;
        l.seed = 10 + step;
        const Scene s{"over-exposed ground", l, 300, kCentre, 4.0 + step, {3.0 * step, 2.0}, 2.0 * step, 1.0};
        const fine_test::Rendered r = fine_test::Render(s);
        const fine_test::Measured m = fine_test::MeasureFine(r);
        ASSERT_TRUE(m.ok) << "refused";
        const fine_test::Errors e = fine_test::Compare(m, r);
        EXPECT_LE(e.xy, 0.1);
        EXPECT_LE(e.angleDeg, 0.02);
        EXPECT_LE(e.scalePercent, 0.02);
        EXPECT_LE(e.corner, 0.1);
    }
}

// White on white with one side only 5 grey levels above the paper: measured where the noise allows
// it (sigma 0.5), refused rather than measured wrong where it does not (sigma 6 hides the step).
TEST(FineRealFaults, FiveGreyLevelsOfContrastWhereTheNoiseAllows) {
    scene::Look quiet = Noisy(215, 200);
    quiet.noiseSigma = 0.5;
    quiet.faults.sideContrastGiven = true;
    quiet.faults.sideContrast = {5, 12, 7, 10};
    const fine_test::Rendered r =
        fine_test::Render({"5 levels, quiet", quiet, 300, kCentre, 4, {8, 4}, 5, 1.0});
    const fine_test::Measured m = fine_test::MeasureFine(r);
    ASSERT_TRUE(m.ok);
    const fine_test::Errors e = fine_test::Compare(m, r);
    EXPECT_LE(e.xy, 0.3);
    EXPECT_LE(e.corner, 0.4);

    scene::Look loud = quiet;
    loud.noiseSigma = 6.0;
    const fine_test::Rendered n =
        fine_test::Render({"5 levels, loud", loud, 300, kCentre, 4, {8, 4}, 5, 1.0});
    EXPECT_FALSE(fine_test::MeasureFine(n).ok);
}

}  // namespace
