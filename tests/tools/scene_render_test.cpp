// scene_render_test.cpp - the scene generator's pictures: exact coverage, levels, determinism, the
// lossless round trip through the recording, and corners found again by an independent route.
#include <gtest/gtest.h>

#include <cmath>

#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

#include "support/scene_support.h"
#include "tools/scene_geometry.h"
#include "tools/scene_render.h"

using scene::Quad;
using scene::Vec2;

namespace {

// Coverage of one pixel by brute force: the fraction of a fine grid of sample points inside the
// polygon (even-odd rule), an estimate independent of the clipping.
double SampledCoverage(const std::vector<Vec2> &poly, int column, int row, int grid) {
    int inside = 0;
    for (int a = 0; a < grid; ++a) {
        for (int b = 0; b < grid; ++b) {
            const double x = column - 0.5 + (a + 0.5) / grid, y = row - 0.5 + (b + 0.5) / grid;
            bool in = false;
            for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
                if ((poly[i].y > y) != (poly[j].y > y) &&
                    x < poly[j].x + (poly[i].x - poly[j].x) * (y - poly[j].y) / (poly[i].y - poly[j].y))
                    in = !in;
            }
            inside += in;
        }
    }
    return static_cast<double>(inside) / (grid * grid);
}

struct PolygonCase {
    const char *name;
    std::vector<Vec2> poly;
};

// A comb whose twenty teeth all cross the same pixels, so that clipping makes many runs of corners.
std::vector<Vec2> Comb() {
    std::vector<Vec2> comb = {{9.6, 13.3}};
    for (int tooth = 0; tooth < 20; ++tooth) {
        const double x = 9.6 + 0.04 * tooth;
        comb.push_back({x, 5.2});
        comb.push_back({x + 0.02, 5.2});
        comb.push_back({x + 0.02, 12.1});
        comb.push_back({x + 0.04, 12.1});
    }
    comb.push_back({10.4, 13.3});
    return comb;
}

const PolygonCase kPolygons[] = {
    {"comb of thin teeth", Comb()},
    {"axis-aligned box, fractional edges", {{10.3, 20.7}, {50.2, 20.7}, {50.2, 41.1}, {10.3, 41.1}}},
    {"turned card", {{177.01, 133.89}, {476.17, 156.38}, {461.98, 345.10}, {162.82, 322.61}}},
    {"counter-clockwise triangle", {{30.5, 30.5}, {12.25, 70.0}, {80.0, 64.4}}},
    {"concave arrow", {{20, 20}, {90, 45.5}, {20, 71}, {41.3, 45.5}}},
    {"inside one pixel", {{5.6, 5.6}, {5.9, 5.7}, {5.8, 5.95}}},
    {"edges on pixel borders", {{9.5, 9.5}, {19.5, 9.5}, {19.5, 14.5}, {9.5, 14.5}}},
};

TEST(SceneCoverage, SumsToPolygonAreaAndStaysInUnitRange) {
    for (const PolygonCase &c : kPolygons) {
        SCOPED_TRACE(c.name);
        const cv::Mat cov = scene::CoverageMap(c.poly, 640, 480);
        double lo = 0.0, hi = 0.0;
        cv::minMaxLoc(cov, &lo, &hi);
        EXPECT_GE(lo, 0.0);
        EXPECT_LE(hi, 1.0);
        EXPECT_NEAR(cv::sum(cov)[0], std::fabs(scene::SignedArea(c.poly)), 1e-9);
    }
}

// An outline that reaches far beyond the frame covers what it covers inside it, and nothing breaks.
TEST(SceneCoverage, FarCornersAreClippedToTheFrame) {
    const std::vector<Vec2> huge = {{-1e12, -1e12}, {1e12, -1e12}, {1e12, 1e12}, {-1e12, 1e12}};
    EXPECT_EQ(cv::sum(scene::CoverageMap(huge, 64, 48))[0], 64.0 * 48.0);
    const std::vector<Vec2> away = {{1e15, 1e15}, {2e15, 1e15}, {2e15, 2e15}};
    EXPECT_EQ(cv::sum(scene::CoverageMap(away, 64, 48))[0], 0.0);
}

TEST(SceneCoverage, AgreesWithDenseSamplingAlongTheEdges) {
    const int kGrid = 200;  // 40000 samples: the estimate is good to about 1/200 along an edge
    for (const PolygonCase &c : kPolygons) {
        SCOPED_TRACE(c.name);
        const cv::Mat cov = scene::CoverageMap(c.poly, 640, 480);
        int checked = 0;
        for (int j = 0; j < cov.rows && checked < 60; ++j) {
            for (int k = 0; k < cov.cols && checked < 60; ++k) {
                const double v = cov.at<double>(j, k);
                if (v <= 0.0 || v >= 1.0) continue;
                ++checked;
                EXPECT_NEAR(v, SampledCoverage(c.poly, k, j, kGrid), 2.0 / kGrid)
                    << "pixel " << k << "," << j;
            }
        }
        // Only an outline that runs along pixel borders leaves no pixel partly covered.
        EXPECT_EQ(checked == 0, std::string(c.name) == "edges on pixel borders");
    }
}

TEST(SceneRender, LevelsInsideOutsideAndOnTheEdge) {
    scene::Look look;
    const Quad box = {{{100.25, 100.0}, {300.0, 100.0}, {300.0, 200.0}, {100.25, 200.0}}};
    const cv::Mat background = scene::RenderBackground(look, {box});
    const cv::Mat frame = scene::RenderFrame(look, background, box, 0);
    ASSERT_EQ(frame.type(), CV_8UC3);
    EXPECT_EQ(frame.at<cv::Vec3b>(150, 200), cv::Vec3b(200, 200, 200));
    EXPECT_EQ(frame.at<cv::Vec3b>(10, 10), cv::Vec3b(60, 60, 60));
    // Column 100 spans x 99.5..100.5; the edge at 100.25 covers a quarter of it: 60 + 0.25 * 140 = 95.
    EXPECT_EQ(frame.at<cv::Vec3b>(150, 100), cv::Vec3b(95, 95, 95));
    // The edge y = 100 runs through the centres of row 100: half covered, 130.
    EXPECT_EQ(frame.at<cv::Vec3b>(100, 200), cv::Vec3b(130, 130, 130));
}

// The camera's faults have the size their options state, measured on a box whose left edge lies on
// the border between two pixel columns.
TEST(SceneRender, CameraFaultsHaveTheirStatedSize) {
    const Quad box = {{{319.5, 100.0}, {600.0, 100.0}, {600.0, 400.0}, {319.5, 400.0}}};
    auto frameOf = [&box](const scene::Look &look) {
        cv::Mat grey;
        cv::cvtColor(scene::RenderFrame(look, scene::RenderBackground(look, {box}), box, 0), grey,
                     cv::COLOR_BGR2GRAY);
        return grey;
    };

    // Light that grows by half across the frame from left to right: 1 -+ 0.5 * 319.5 / 640 at the sides.
    scene::Look gradient;
    gradient.gradient = 0.5;
    const cv::Mat lit = frameOf(gradient);
    EXPECT_NEAR(lit.at<uint8_t>(20, 0), 60.0 * (1.0 - 0.5 * 319.5 / 640.0), 0.5);
    EXPECT_NEAR(lit.at<uint8_t>(20, 639), 60.0 * (1.0 + 0.5 * 319.5 / 640.0), 0.5);
    EXPECT_NEAR(lit.at<uint8_t>(250, 320), 200.0 * (1.0 + 0.5 * 0.5 / 640.0), 0.5);

    // Defocus: across the edge the profile is the step convolved with a Gaussian, an error function.
    scene::Look blur;
    blur.blurSigma = 1.5;
    const cv::Mat soft = frameOf(blur);
    for (int k = 314; k <= 325; ++k) {
        const double expected = 60.0 + 140.0 * 0.5 * std::erfc(-(k - 319.5) / (1.5 * std::sqrt(2.0)));
        EXPECT_NEAR(soft.at<uint8_t>(250, k), expected, 1.5) << "column " << k;
    }

    // Sensor noise: the spread of a flat patch is sigma (quantisation adds 1/12 to the variance).
    scene::Look noise;
    noise.noiseSigma = 4.0;
    cv::Scalar mean, spread;
    cv::meanStdDev(frameOf(noise)(cv::Rect(20, 20, 200, 200)), mean, spread);
    EXPECT_NEAR(mean[0], 60.0, 0.1);
    EXPECT_NEAR(spread[0], std::sqrt(16.0 + 1.0 / 12.0), 0.1);

    // JPEG changes the picture, but only a little.
    scene::Look jpeg;
    jpeg.jpegQuality = 75;
    const double psnr = cv::PSNR(frameOf(jpeg), frameOf(scene::Look()));
    EXPECT_GT(psnr, 35.0);
    EXPECT_LT(psnr, 100.0);
}

TEST(SceneRender, SameSeedSamePictureOtherSeedOtherNoise) {
    scene::Look look;
    look.clutter = 15;
    look.stripes = 2;
    look.noiseSigma = 3.0;
    look.blurSigma = 0.8;
    look.gradient = 0.3;
    look.seed = 7;
    const Quad card = scene::CardCorners(300, {320, 240}, 5.0);
    const cv::Mat bg1 = scene::RenderBackground(look, {card}), bg2 = scene::RenderBackground(look, {card});
    EXPECT_EQ(cv::norm(bg1, bg2, cv::NORM_INF), 0.0);
    const cv::Mat f1 = scene::RenderFrame(look, bg1, card, 3), f2 = scene::RenderFrame(look, bg2, card, 3);
    EXPECT_EQ(cv::norm(f1, f2, cv::NORM_INF), 0.0);
    // Noise is new in every frame, and another seed gives other clutter.
    EXPECT_GT(cv::norm(f1, scene::RenderFrame(look, bg1, card, 4), cv::NORM_L1), 0.0);
    scene::Look other = look;
    other.seed = 8;
    EXPECT_GT(cv::norm(bg1, scene::RenderBackground(other, {card}), cv::NORM_L1), 0.0);
}

TEST(SceneRender, ClutterKeepsClearOfTheOutline) {
    scene::Look look;
    look.clutter = 60;
    look.clutterMargin = 6.0;
    const Quad card = scene::CardCorners(300, {320, 240}, 17.0);
    const cv::Mat bg = scene::RenderBackground(look, {card});
    // Every background pixel within the margin of the outline keeps the plain level.
    int changed = 0, checked = 0;
    for (int j = 0; j < 480; ++j) {
        for (int k = 0; k < 640; ++k) {
            double d = INFINITY;
            for (int i = 0; i < 4; ++i) {
                const Vec2 a = card[i], b = card[(i + 1) % 4];
                const double t = std::clamp(((k - a.x) * (b.x - a.x) + (j - a.y) * (b.y - a.y)) /
                                                ((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y)),
                                            0.0, 1.0);
                d = std::min(d, std::hypot(k - a.x - t * (b.x - a.x), j - a.y - t * (b.y - a.y)));
            }
            if (d > look.clutterMargin - 1.0) continue;
            ++checked;
            changed += bg.at<double>(j, k) != look.backgroundLevel;
        }
    }
    EXPECT_GT(checked, 1000);
    EXPECT_EQ(changed, 0);
    EXPECT_GT(cv::norm(bg, cv::Mat(bg.size(), CV_64F, cv::Scalar(60)), cv::NORM_L1), 0.0)
        << "no clutter drawn";
}

// The recording on disk holds exactly the frames the renderer makes, for both kinds of output.
TEST(SceneRecording, RoundTripsBitForBit) {
    scene_test::ScratchDir dir;
    const std::string options = "--frames 3 --rotate 20 --translate 10,5 --clutter 8 --noise 2 --seed 5";
    const std::string video = scene_test::RenderScene(dir, "rt", options);
    const scene_test::RunResult png =
        scene_test::Run(scene_test::SceneExe() + " --output '" + dir / "png/%04d.png" + "' " + options, dir);
    ASSERT_EQ(png.exitCode, 0) << png.err;

    scene::Look look;
    look.clutter = 8;
    look.noiseSigma = 2;
    look.seed = 5;
    const Quad base = scene::CardCorners(300, {319.5, 239.5}, 0.0);
    const Quad target = scene::ApplyMotion({{319.5, 239.5}, {10, 5}, 20, 1}, base);
    const cv::Mat bg = scene::RenderBackground(look, {base, target});

    for (const std::string &source : {video, dir / "png/%04d.png"}) {
        SCOPED_TRACE(source);
        cv::VideoCapture cap(source);
        ASSERT_TRUE(cap.isOpened());
        cv::Mat frame;
        int count = 0;
        while (cap.read(frame)) {
            const cv::Mat expected = scene::RenderFrame(look, bg, count < 3 ? base : target, count);
            ASSERT_EQ(frame.size(), expected.size());
            EXPECT_EQ(cv::norm(frame, expected, cv::NORM_INF), 0.0) << "frame " << count;
            ++count;
        }
        EXPECT_EQ(count, 6);
    }
    EXPECT_TRUE(std::filesystem::exists(dir / "png/truth.json"));
}

TEST(SceneRecording, SameOptionsSameFilesOtherSeedOtherFrames) {
    scene_test::ScratchDir dir;
    const std::string options = "--frames 2 --rotate 3.5 --clutter 10 --noise 2.5 --blur 0.7 --jpeg 80";
    scene_test::RenderScene(dir, "a", options + " --seed 11");
    scene_test::RenderScene(dir, "b", options + " --seed 11");
    scene_test::RenderScene(dir, "c", options + " --seed 12");
    auto frames = [](const std::string &path) {
        std::vector<cv::Mat> out;
        cv::VideoCapture cap(path);
        cv::Mat f;
        while (cap.read(f)) out.push_back(f.clone());
        return out;
    };
    const auto a = frames(dir / "a.mkv"), b = frames(dir / "b.mkv"), c = frames(dir / "c.mkv");
    ASSERT_EQ(a.size(), 4u);
    ASSERT_EQ(b.size(), 4u);
    ASSERT_EQ(c.size(), 4u);
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(cv::norm(a[i], b[i], cv::NORM_INF), 0.0);
        EXPECT_GT(cv::norm(a[i], c[i], cv::NORM_L1), 0.0);
    }
    std::string ta = scene_test::ReadFile(dir / "a.json"), tb = scene_test::ReadFile(dir / "b.json");
    // The truth names its own recording; apart from that line the two are the same.
    ta.replace(ta.find("a.mkv"), 5, "x.mkv");
    tb.replace(tb.find("b.mkv"), 5, "x.mkv");
    EXPECT_EQ(ta, tb);
}

// An independent route to the corners: Otsu threshold, the outer contour, its four-corner
// approximation and OpenCV's sub-pixel corner refinement, on the rendered base and target frames.
TEST(SceneRecording, CornersFoundAgainByContourRoute) {
    struct Case {
        const char *name;
        std::string options;
    };
    const Case cases[] = {
        {"plain, turned 31.7 deg", "--card-angle 4.4 --rotate 31.7 --translate 12,-9 --scale 0.9"},
        {"trapezoid, scaled", "--corners 180,150,470,170,430,330,200,320 --rotate -8 --scale 1.15"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        scene_test::ScratchDir dir;
        const std::string video = scene_test::RenderScene(dir, "s", "--frames 1 " + c.options);
        const scene_test::Json truth = scene_test::ReadJson(dir / "s.json");
        cv::VideoCapture cap(video);
        for (const char *pose : {"base_corners", "target_corners"}) {
            SCOPED_TRACE(pose);
            cv::Mat frame, grey, bin;
            ASSERT_TRUE(cap.read(frame));
            cv::cvtColor(frame, grey, cv::COLOR_BGR2GRAY);
            cv::threshold(grey, bin, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
            std::vector<std::vector<cv::Point>> contours;
            cv::findContours(bin, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_NONE);
            ASSERT_EQ(contours.size(), 1u);
            std::vector<cv::Point> approx;
            cv::approxPolyDP(contours[0], approx, 0.02 * cv::arcLength(contours[0], true), true);
            ASSERT_EQ(approx.size(), 4u);
            std::vector<cv::Point2f> found(approx.begin(), approx.end());
            cv::cornerSubPix(grey, found, cv::Size(5, 5), cv::Size(-1, -1),
                             cv::TermCriteria(cv::TermCriteria::EPS + cv::TermCriteria::COUNT, 50, 1e-4));
            for (int i = 0; i < 4; ++i) {
                const double tx = truth[pose][i][0].Num(), ty = truth[pose][i][1].Num();
                double best = INFINITY;
                for (const cv::Point2f &p : found) best = std::min(best, std::hypot(p.x - tx, p.y - ty));
                EXPECT_LT(best, 0.5) << "corner " << i << " at " << tx << "," << ty;
            }
        }
    }
}

}  // namespace
