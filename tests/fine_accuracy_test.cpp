// fine_accuracy_test.cpp - the fine mode's report against the exact truth of rendered scenes, plain
// and with print, wood or fabric behind the card and uneven light, beside OpenCV's contour route
// measured on the same frames.
#include <cstdio>

#include <gtest/gtest.h>

#include "fine_scene_support.h"

namespace {

using fine_test::Scene;

// Print, texture, uneven light and background have no defaults, so each scene has to state them.
// Tilt, blur and noise default to 0, which leaves a scene free of them unless it asks, and the
// fixed default seed gives the same look on each run.
scene::Look MakeLook(bool print, int texture, double unevenLight, double background, double tilt = 0.0,
                     double blur = 0.0, double noise = 0.0, uint64_t seed = 1) {
    scene::Look l;
    l.print = print;
    l.texture = texture;
    l.unevenLight = unevenLight;
    l.backgroundLevel = background;
    l.tiltDeg = tilt;
    l.blurSigma = blur;
    l.noiseSigma = noise;
    l.seed = seed;
    return l;
}

std::vector<Scene> Scenes() {
    // (319.5, 239.5) is the middle of a 640 x 480 grid whose pixel centres lie on whole numbers:
    // (640 - 1) / 2 and (480 - 1) / 2.
    const scene::Vec2 c = {319.5, 239.5};
    return {
        {"plain, a small turn", MakeLook(false, 0, 0.0, 60), 300, c, 0, {12, -7}, 3, 1.0},
        {"plain, turned card, 30 deg", MakeLook(false, 0, 0.0, 60), 280, c, 8, {-10, 5}, 30, 1.0},
        {"plain, scale 0.8 and blur", MakeLook(false, 0, 0.0, 60, 0, 1.0, 1.0), 320, c, 5, {4, 3}, -12, 0.8},
        {"print, 100 deg", MakeLook(true, 0, 0.0, 60), 260, c, 2, {6, -4}, 100, 1.05},
        {"print, scale 1.25", MakeLook(true, 0, 0.0, 60), 240, c, -4, {-5, 8}, 7, 1.25},
        {"wood", MakeLook(false, scene::kTextureWood, 0.0, 110), 300, c, 8, {12, -7}, 3, 1.0},
        {"wood, print, noise",
         MakeLook(true, scene::kTextureWood, 0.0, 110, 0, 0.7, 2.0, 3),
         300,
         c,
         8,
         {12, -7},
         3,
         1.0},
        {"fabric, print", MakeLook(true, scene::kTextureFabric, 0.0, 90), 290, c, -6, {-8, 6}, -20, 0.95},
        {"uneven light, print", MakeLook(true, 0, 0.8, 70), 300, c, 4, {10, 10}, 15, 1.0},
        {"wood, print, uneven light",
         MakeLook(true, scene::kTextureWood, 0.8, 110, 0, 0.8, 1.5, 5),
         300,
         c,
         8,
         {12, -7},
         3,
         1.0},
    };
}

// A measuring run rather than a gate: both routes see the same rendered frame, their errors are
// printed side by side, and no bound is asserted here.
TEST(FineAccuracy, Probe) {
    for (const Scene &s : Scenes()) {
        // The name goes out before the render, so if a scene stops the run the last name on stderr
        // tells which one it was.
        std::fprintf(stderr, "== %s\n", s.name.c_str());
        const fine_test::Rendered r = fine_test::Render(s);
        const fine_test::Measured fine = fine_test::MeasureFine(r);
        const fine_test::Measured cv = fine_test::MeasureContourRoute(r);
        // Compare runs only on a measurement that is ok. A failed one gets -1 in all four fields,
        // so its row still appears and the other route's figures are kept.
        const fine_test::Errors ef =
            fine.ok ? fine_test::Compare(fine, r) : fine_test::Errors{-1, -1, -1, -1};
        const fine_test::Errors ec = cv.ok ? fine_test::Compare(cv, r) : fine_test::Errors{-1, -1, -1, -1};
        // The longest scene name has 26 characters and fits the 28 columns; a name over 28 would
        // push its row out of line.
        std::printf(
            "%-28s fine xy %.4f ang %.4f sc%% %.4f cor %.4f | cv xy %.4f ang %.4f sc%% %.4f cor %.4f\n",
            s.name.c_str(), ef.xy, ef.angleDeg, ef.scalePercent, ef.corner, ec.xy, ec.angleDeg,
            ec.scalePercent, ec.corner);
    }
}

}  // namespace
