// detect_drawn_polygons_test.cpp - DetectPolygonLines on polygons drawn with OpenCV whose corners are
// known: rectangles, rotated rectangles and irregular convex quadrilaterals, as one-pixel outlines
// and as filled shapes seen through the program's Canny and Otsu steps, plain, with stray pixels and
// with clutter strokes. The corners found must lie within about a pixel of the drawn ones, in
// the drawn order (clockwise on the screen), beginning at a longest side.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "detect/detect.h"
#include "detect/hough.h"
#include "detect_test_helpers.h"

namespace {

const int kWidth = 320, kHeight = 240;
const int kShift = 4;  // corners drawn to a sixteenth of a pixel

struct Quad {
    const char *name;
    double x[4], y[4];  // clockwise on the screen (y downwards)
};

// A rectangle of the given size, turned by degrees about (cx, cy); corners clockwise on the screen.
Quad RotatedRectangle(const char *name, double cx, double cy, double w, double h, double degrees) {
    Quad q{name, {}, {}};
    const double a = degrees * 3.141592653589793 / 180.0;
    const double ux[4] = {-w / 2, w / 2, w / 2, -w / 2}, uy[4] = {-h / 2, -h / 2, h / 2, h / 2};
    for (int k = 0; k < 4; ++k) {
        q.x[k] = cx + ux[k] * std::cos(a) - uy[k] * std::sin(a);
        q.y[k] = cy + ux[k] * std::sin(a) + uy[k] * std::cos(a);
    }
    return q;
}

std::vector<Quad> TestQuads() {
    return {
        RotatedRectangle("axis-aligned rectangle", 160, 120, 170, 110, 0),
        RotatedRectangle("tall rectangle", 160, 120, 60, 180, 0),
        RotatedRectangle("rectangle turned 7 degrees", 158, 121, 180, 115, 7),
        RotatedRectangle("rectangle turned 30 degrees", 161, 118, 160, 100, 30),
        RotatedRectangle("square turned 45 degrees", 160, 120, 130, 130, 45),
        RotatedRectangle("rectangle turned 63.4 degrees", 162, 122, 170, 105, 63.4),
        RotatedRectangle("rectangle turned -88.6 degrees", 160, 120, 180, 120, -88.6),
        RotatedRectangle("rectangle turned 121.7 degrees", 157, 119, 165, 110, 121.7),
        {"irregular quadrilateral", {62.3, 251.8, 270.1, 48.6}, {41.7, 58.2, 201.4, 188.9}},
        {"kite-like quadrilateral", {160.4, 268.2, 171.3, 55.9}, {18.6, 104.1, 224.7, 131.2}},
        {"trapezoid", {101.2, 219.6, 281.4, 39.3}, {52.8, 49.1, 196.6, 202.3}},
    };
}

std::vector<cv::Point> FixedPointCorners(const Quad &q) {
    std::vector<cv::Point> pts;
    for (int k = 0; k < 4; ++k) {
        pts.emplace_back(static_cast<int>(std::lround(q.x[k] * (1 << kShift))),
                         static_cast<int>(std::lround(q.y[k] * (1 << kShift))));
    }
    return pts;
}

// Short strokes in random places: each much shorter than a side, so it never outvotes one.
void DrawClutter(cv::Mat *image, std::mt19937 *rng, int count, const cv::Scalar &colour) {
    std::uniform_real_distribution<double> ux(0, kWidth), uy(0, kHeight), ua(0, 6.283185307179586),
        ul(15, 35);
    for (int k = 0; k < count; ++k) {
        const double x = ux(*rng), y = uy(*rng), a = ua(*rng), l = ul(*rng);
        cv::line(*image, cv::Point(static_cast<int>(x), static_cast<int>(y)),
                 cv::Point(static_cast<int>(x + l * std::cos(a)), static_cast<int>(y + l * std::sin(a))),
                 colour, 1);
    }
}

enum class Noise { kNone, kStrayPixels, kClutterStrokes };

// The one-pixel outline of the quadrilateral, as the set pixels of a binary image.
std::vector<PixelPoint> OutlinePixels(const Quad &q, Noise noise, unsigned seed) {
    cv::Mat binary(kHeight, kWidth, CV_8UC1, cv::Scalar(0));
    std::mt19937 rng(seed);
    if (noise == Noise::kClutterStrokes) DrawClutter(&binary, &rng, 12, cv::Scalar(255));
    if (noise == Noise::kStrayPixels) {
        std::uniform_int_distribution<int> ux(0, kWidth - 1), uy(0, kHeight - 1);
        for (int k = 0; k < 400; ++k) binary.at<uint8_t>(uy(rng), ux(rng)) = 255;
    }
    const std::vector<std::vector<cv::Point>> polys{FixedPointCorners(q)};
    cv::polylines(binary, polys, true, cv::Scalar(255), 1, cv::LINE_8, kShift);
    return detect_test::SetPixels(binary);
}

// The filled quadrilateral on a darker background, through the program's edge steps. The shape is
// drawn at eight times the size and shrunk by area averaging, so that every pixel's grey value is its
// true coverage and the intensity step lies on the drawn boundary.
std::vector<PixelPoint> CannyPixels(const Quad &q, Noise noise, unsigned seed) {
    const int scale = 8;
    cv::Mat fine(kHeight * scale, kWidth * scale, CV_8UC1, cv::Scalar(45));
    Quad big = q;
    for (int k = 0; k < 4; ++k) {
        // A fine pixel's centre at (i, j) covers the coarse area around ((i + 0.5) / 8 - 0.5, ...).
        big.x[k] = (q.x[k] + 0.5) * scale - 0.5;
        big.y[k] = (q.y[k] + 0.5) * scale - 0.5;
    }
    const std::vector<std::vector<cv::Point>> polys{FixedPointCorners(big)};
    cv::fillPoly(fine, polys, cv::Scalar(205), cv::LINE_8, kShift);
    cv::Mat grey;
    cv::resize(fine, grey, cv::Size(kWidth, kHeight), 0, 0, cv::INTER_AREA);
    std::mt19937 rng(seed);
    if (noise == Noise::kClutterStrokes) DrawClutter(&grey, &rng, 12, cv::Scalar(120));
    if (noise == Noise::kStrayPixels) {
        std::uniform_int_distribution<int> ux(0, kWidth - 1), uy(0, kHeight - 1), uv(0, 255);
        for (int k = 0; k < 150; ++k) grey.at<uint8_t>(uy(rng), ux(rng)) = static_cast<uint8_t>(uv(rng));
    }
    return detect_test::ProgramEdgePixels(grey);
}

// The largest distance between the published corners and the reference ones, matched in order after
// the rotation that brings them closest.
double CornerDistance(const double (&x)[4], const double (&y)[4]) {
    double best = INFINITY;
    for (int shift = 0; shift < 4; ++shift) {
        double worst = 0;
        for (int k = 0; k < 4; ++k) {
            const PointXY &p = tvLineList[k].tpStart;
            worst = std::fmax(worst, std::hypot(p.x - x[(k + shift) % 4], p.y - y[(k + shift) % 4]));
        }
        best = std::fmin(best, worst);
    }
    return best;
}

// Detects the quadrilateral and returns its corner error against the drawn corners; infinity when the
// detection fails. Also checks that the list begins at a longest side and passes the plausibility check.
double CornerError(const Quad &q, const std::vector<PixelPoint> &pixels) {
    tvLineList.clear();
    if (DetectPolygonLines(kWidth, kHeight, pixels, 4) != DETECT_OK || tvLineList.size() != 4)
        return INFINITY;
    for (int k = 1; k < 4; ++k) {
        const auto length = [](const LineListEntry &s) {
            const double dx = s.tpStart.x - s.tpEnd.x, dy = s.tpStart.y - s.tpEnd.y;
            return std::sqrt(dx * dx + dy * dy);  // as the detector measures it
        };
        EXPECT_GE(length(tvLineList[0]), length(tvLineList[k])) << "the first side is not a longest one";
    }
    EXPECT_TRUE(IsPlausiblePolygon(kWidth, kHeight, tvLineList));
    return CornerDistance(q.x, q.y);
}

struct Scene {
    const char *name;
    std::vector<PixelPoint> (*render)(const Quad &, Noise, unsigned);
    Noise noise;
    // Largest corner error allowed, in pixels. A chosen cell is a strip one pixel wide at a whole
    // degree, so for a side at a fractional angle it holds only the stretch of the side that the strip
    // crosses, and the pixels it keeps at both ends of that stretch lie on the strip's side of the
    // line: the fitted line leans towards the cell's angle by a fraction of the half degree, and each
    // corner extrapolates it from the stretch's middle. Canny adds up to half a pixel of its own by
    // marking the edge on one side of the intensity step.
    double tolerance;
};

TEST(DrawnPolygons, CornersWithinAPixelOfTheDrawnOnes) {
    const Scene scenes[] = {
        {"outline", OutlinePixels, Noise::kNone, 1.0},
        {"outline with stray pixels", OutlinePixels, Noise::kStrayPixels, 1.0},
        {"outline with clutter strokes", OutlinePixels, Noise::kClutterStrokes, 1.0},
        {"Canny edges", CannyPixels, Noise::kNone, 1.2},
        {"Canny edges with stray pixels", CannyPixels, Noise::kStrayPixels, 1.2},
        {"Canny edges with clutter strokes", CannyPixels, Noise::kClutterStrokes, 1.2},
    };
    for (const Scene &scene : scenes) {
        double worst = 0;
        for (const Quad &q : TestQuads()) {
            SCOPED_TRACE(std::string(scene.name) + ", " + q.name);
            const double error = CornerError(q, scene.render(q, scene.noise, 17));
            EXPECT_LE(error, scene.tolerance);
            worst = std::fmax(worst, error);
        }
        std::printf("%-34s worst corner error %.3f px\n", scene.name, worst);
    }
    tvLineList.clear();
}

// The same cells' pixels fitted by OpenCV's least-squares line, ordered by the direction of their
// centres and intersected by Cramer's rule: an independent route to the corners. On clean outlines
// every pixel of a cell is an inlier, so the robust fit can differ only by its down-weighting of the
// pixels farthest from the line. What the detector's corners miss of the
// drawn ones is thus the choice of pixels, not the fit.
TEST(DrawnPolygons, CornersAgreeWithOpenCVLineFitsOfTheSameCells) {
    for (const Quad &q : TestQuads()) {
        SCOPED_TRACE(q.name);
        const std::vector<PixelPoint> pixels = OutlinePixels(q, Noise::kNone, 17);
        HoughResult hough;
        RunHoughStage(kWidth, kHeight, pixels, 4, &hough);
        ASSERT_EQ(hough.peaks.size(), 4u);
        struct Side {
            double a, b, c, cx, cy, angle;
        };
        std::vector<Side> sides;
        for (const std::vector<int32_t> &cell : hough.cellPixels) {
            std::vector<cv::Point2f> pts;
            double cx = 0, cy = 0;
            for (int32_t index : cell) {
                pts.emplace_back(static_cast<float>(pixels[index].x), static_cast<float>(pixels[index].y));
                cx += pixels[index].x;
                cy += pixels[index].y;
            }
            cv::Vec4f line;
            cv::fitLine(pts, line, cv::DIST_L2, 0, 0.01, 0.01);
            const double a = line[1], b = -line[0];
            sides.push_back(Side{a, b, -(a * line[2] + b * line[3]), cx / cell.size(), cy / cell.size(), 0});
        }
        double mx = 0, my = 0;
        for (const Side &s : sides) {
            mx += s.cx / 4;
            my += s.cy / 4;
        }
        for (Side &s : sides) s.angle = std::atan2(s.cy - my, s.cx - mx);
        std::sort(sides.begin(), sides.end(), [](const Side &l, const Side &r) { return l.angle < r.angle; });
        double x[4], y[4];
        for (int k = 0; k < 4; ++k) {
            const Side &p = sides[(k + 3) % 4], &s = sides[k];
            const double det = p.a * s.b - p.b * s.a;
            x[k] = (p.b * s.c - s.b * p.c) / det;
            y[k] = (s.a * p.c - p.a * s.c) / det;
        }
        tvLineList.clear();
        ASSERT_EQ(DetectPolygonLines(kWidth, kHeight, pixels, 4), DETECT_OK);
        EXPECT_LE(CornerDistance(x, y), 0.1);
    }
    tvLineList.clear();
}

}  // namespace
