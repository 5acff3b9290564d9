// fine_accuracy_test.cpp - the fine mode's report against the exact truth of rendered scenes, plain
// and with print, wood or fabric behind the card and uneven light, beside OpenCV's contour route
// measured on the same frames.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/edge_pipeline.h"
#include "app/registration_commands.h"
#include "detect/detect.h"
#include "support/fine_scene_support.h"

namespace {

using fine_test::Scene;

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

// The same look with the object darker than its surroundings.
scene::Look Dark(scene::Look l) {
    l.objectLevel = 50;
    return l;
}

std::vector<Scene> Scenes() {
    const scene::Vec2 c = {319.5, 239.5};
    const int wood = scene::kTextureWood, fabric = scene::kTextureFabric;
    return {
        {"plain, a small turn", MakeLook(false, 0, 0.0, 60), 300, c, 0, {12, -7}, 3, 1.0},
        {"plain, turned card, 30 deg", MakeLook(false, 0, 0.0, 60), 280, c, 8, {-10, 5}, 30, 1.0},
        {"plain, 100 deg", MakeLook(false, 0, 0.0, 60), 260, c, 2, {6, -4}, 100, 1.0},
        {"plain, scale 0.8, blur, noise",
         MakeLook(false, 0, 0.0, 60, 0, 1.0, 1.0),
         320,
         c,
         5,
         {4, 3},
         -12,
         0.8},
        {"plain, scale 1.25", MakeLook(false, 0, 0.0, 60), 240, c, -4, {-5, 8}, 7, 1.25},
        {"print", MakeLook(true, 0, 0.0, 60), 300, c, 3, {9, 4}, 7, 1.05},
        {"print, blur, noise", MakeLook(true, 0, 0.0, 60, 0, 0.8, 1.5, 2), 300, c, -6, {-7, 2}, -15, 1.0},
        {"wood", MakeLook(false, wood, 0.0, 110), 300, c, 8, {12, -7}, 3, 1.0},
        {"wood, print, noise", MakeLook(true, wood, 0.0, 110, 0, 0.7, 1.0, 3), 300, c, 8, {12, -7}, 3, 1.0},
        {"fabric, print", MakeLook(true, fabric, 0.0, 90), 290, c, -6, {-8, 6}, -20, 0.95},
        {"fabric, print, noise",
         MakeLook(true, fabric, 0.0, 90, 0, 0.7, 1.5, 4),
         300,
         c,
         12,
         {5, 5},
         40,
         1.1},
        {"uneven light, print", MakeLook(true, 0, 0.8, 70), 300, c, 4, {10, 10}, 15, 1.0},
        {"uneven light, wood, print",
         MakeLook(true, wood, 0.8, 110, 0, 0.7, 1.0, 1),
         300,
         c,
         4,
         {10, 10},
         15,
         1.0},
        {"dark card, light table, print", Dark(MakeLook(true, 0, 0.0, 190)), 300, c, 6, {12, -7}, 5, 1.0},
        {"dark card, light fabric, print",
         Dark(MakeLook(true, fabric, 0.0, 190)),
         300,
         c,
         6,
         {12, -7},
         5,
         1.0},
    };
}

// What the tests compare: the fine mode and the contour route on the same frames.
struct Row {
    std::string name;
    fine_test::Errors fine, contour;
    bool contourOk;
};

Row MeasureScene(const Scene &s) {
    const fine_test::Rendered r = fine_test::Render(s);
    const fine_test::Measured fine = fine_test::MeasureFine(r);
    const fine_test::Measured contour = fine_test::MeasureContourRoute(r);
    Row row{s.name, {}, {}, contour.ok};
    EXPECT_TRUE(fine.ok) << s.name << ": the fine mode found no outline";
    if (fine.ok) row.fine = fine_test::Compare(fine, r);
    // The contour route's corners are paired by the truth, so that only its geometry is judged.
    if (contour.ok) row.contour = fine_test::Compare(contour, r, false);
    return row;
}

void PrintTable(const std::vector<Row> &rows) {
    std::printf(
        "%-32s | fine: X/Y px  angle deg  scale %%  corner px | contour route: X/Y px  angle deg  scale %%  "
        "corner px\n",
        "scene");
    for (const Row &r : rows)
        std::printf("%-32s | %8.4f %9.4f %9.4f %9.4f | %8.4f %9.4f %9.4f %9.4f%s\n", r.name.c_str(),
                    r.fine.xy, r.fine.angleDeg, r.fine.scalePercent, r.fine.corner, r.contour.xy,
                    r.contour.angleDeg, r.contour.scalePercent, r.contour.corner,
                    r.contourOk ? "" : " (no outline)");
}

double Rms(const std::vector<Row> &rows, double fine_test::Errors::*field, bool contour) {
    double sum = 0.0;
    for (const Row &r : rows) {
        const double v = contour ? r.contour.*field : r.fine.*field;
        sum += v * v;
    }
    return std::sqrt(sum / rows.size());
}

// The report's errors within the bounds: X and Y in pixels, the angle in degrees, the scale in %.
void ExpectWithin(const fine_test::Errors &e, double xyPx, double angleDeg, double scalePercent) {
    EXPECT_LE(e.xy, xyPx);
    EXPECT_LE(e.angleDeg, angleDeg);
    EXPECT_LE(e.scalePercent, scalePercent);
}

// The goals: within 0.1 px in X and Y, 0.02 degrees and 0.02 % of the truth on every scene, and at
// least three times better than the contour route on the same frames.
TEST(FineAccuracy, WithinAHundredthOfAPixelClassOnEveryScene) {
    std::vector<Row> rows;
    for (const Scene &s : Scenes()) rows.push_back(MeasureScene(s));
    PrintTable(rows);
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        ExpectWithin(r.fine, 0.1, 0.02, 0.02);
        // Scene by scene on the corners themselves, where the route found an outline at all.
        if (r.contourOk) {
            EXPECT_LE(3.0 * r.fine.corner, r.contour.corner);
        }
    }
    // Over the scenes, on every figure of the report (a failed route counts with its errors as zero,
    // which only favours it).
    for (auto field :
         {&fine_test::Errors::xy, &fine_test::Errors::angleDeg, &fine_test::Errors::scalePercent}) {
        EXPECT_LE(3.0 * Rms(rows, field, false), Rms(rows, field, true));
    }
}

// A mild perspective tilt of the table: the corners stay exact, and the report is the least-squares
// similarity of the tilted corners, which the fine mode reproduces; hence bounds tighter than the
// goals.
TEST(FineAccuracy, MildPerspectiveTilt) {
    const scene::Vec2 c = {319.5, 239.5};
    const std::vector<Scene> scenes = {
        {"tilt 4, plain", MakeLook(false, 0, 0.0, 60, 4), 300, c, 0, {12, -7}, 3, 1.0},
        {"tilt 8, print", MakeLook(true, 0, 0.0, 60, 8), 300, c, 5, {-6, 4}, 10, 1.0},
        {"tilt -10, fabric, print",
         MakeLook(true, scene::kTextureFabric, 0.0, 90, -10),
         300,
         c,
         -5,
         {12, -7},
         20,
         1.0},
        {"tilt 12, uneven light, noise",
         MakeLook(true, 0, 0.6, 70, 12, 0.7, 1.0, 6),
         280,
         c,
         3,
         {8, 8},
         -8,
         1.1},
    };
    std::vector<Row> rows;
    for (const Scene &s : scenes) rows.push_back(MeasureScene(s));
    PrintTable(rows);
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        ExpectWithin(r.fine, 0.05, 0.01, 0.01);
        if (r.contourOk) {
            EXPECT_LE(3.0 * r.fine.corner, r.contour.corner);
        }
    }
}

// Scenes whose wood grain (the boards of seeds 5 and 7) runs within a few degrees of the card's long
// sides, a grain line right at an edge, with and without blur and noise.
std::vector<Scene> GrainAlongASideScenes() {
    const scene::Vec2 c = {319.5, 239.5};
    const int wood = scene::kTextureWood;
    return {
        {"grain along the long sides",
         MakeLook(true, wood, 0.0, 110, 0, 0.0, 0.0, 5),
         300,
         c,
         8,
         {12, -7},
         3,
         1.0},
        {"grain along, blur, noise",
         MakeLook(true, wood, 0.0, 110, 0, 0.8, 1.5, 5),
         300,
         c,
         8,
         {12, -7},
         3,
         1.0},
        {"grain along, other boards",
         MakeLook(true, wood, 0.0, 110, 0, 0.0, 0.0, 7),
         300,
         c,
         8,
         {12, -7},
         3,
         1.0},
        {"grain along, others, blur, noise",
         MakeLook(true, wood, 0.0, 110, 0, 0.8, 1.5, 7),
         300,
         c,
         8,
         {12, -7},
         3,
         1.0},
    };
}

// Wood grain that runs within a few degrees of a side, with a bright grain line right at the edge:
// the grey level of the surface changes steeply exactly where the card's edge lies, and the gradient
// maximum would lean by about that slope over the edge's contrast all along such a side, beyond the
// goals. The profile model takes the slope out: the same goals as on every other scene, corners
// within 0.3 px and at least three times closer than the contour route's.
TEST(FineAccuracy, WoodGrainAlongASide) {
    const std::vector<Scene> scenes = GrainAlongASideScenes();
    std::vector<Row> rows;
    for (const Scene &s : scenes) rows.push_back(MeasureScene(s));
    PrintTable(rows);
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        ExpectWithin(r.fine, 0.1, 0.02, 0.02);
        EXPECT_LE(r.fine.corner, 0.3);
        EXPECT_LE(3.0 * r.fine.corner, r.contour.corner);
    }
}

// Whether the default mode accepts the frame: its edge images, pixel collection, Hough detector and
// plausibility check, as the m command runs them.
bool DefaultModeAccepts(const cv::Mat &grey) {
    cv::Mat colour, g, canny, binary;
    cv::cvtColor(grey, colour, cv::COLOR_GRAY2BGR);
    ComputeEdgeImages(colour, g, canny, binary);
    CollectEdgePixels(binary);
    return DetectPolygonLines(binary.cols, binary.rows, tvPixelList, kPolygonSides) == DETECT_OK &&
           IsPlausiblePolygon(binary.cols, binary.rows, tvLineList);
}

// On wood and fabric the grain and the weave win the default mode's vote and it refuses; the fine
// mode measures the same frames within the goals.
TEST(FineAccuracy, TexturedScenesWhereTheDefaultModeRefuses) {
    std::vector<Scene> scenes = Scenes();
    for (const Scene &s : GrainAlongASideScenes()) scenes.push_back(s);
    for (const Scene &s : scenes) {
        if (s.look.texture == scene::kTexturePlain) continue;
        SCOPED_TRACE(s.name);
        const fine_test::Rendered r = fine_test::Render(s);
        EXPECT_FALSE(DefaultModeAccepts(r.baseGrey));
        EXPECT_FALSE(DefaultModeAccepts(r.targetGrey));
        const fine_test::Measured fine = fine_test::MeasureFine(r);
        ASSERT_TRUE(fine.ok);
        ExpectWithin(fine_test::Compare(fine, r), 0.1, 0.02, 0.02);
    }
}

}  // namespace
