// scene_texture.cpp - print, surface textures, uneven light and tilt for rendered scenes.
#include "tools/scene_texture.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <opencv2/imgproc.hpp>

namespace scene {

namespace {

const double kPi = 3.141592653589793;
// Wood: dark grain lines about this far apart, nearly straight across the frame (real boards are),
// their contrast relative to the surface level, and fine fibre noise in grey levels.
const double kGrainMinPeriodPx = 9.0;
const double kGrainMaxPeriodPx = 15.0;
const double kGrainContrast = 0.45;
const double kFibreNoise = 4.0;
// Fabric: a twill weave of threads this far apart and its relative contrast.
const double kThreadPeriodPx = 6.0;
const double kWeaveContrast = 0.35;
// Print levels relative to the object's level: ink of text and logo, and the border stripe.
const double kInkLevel = 0.22;
const double kStripeLevel = 0.45;
// Uneven light at strength 1: the corners get this much darker, the spot this much brighter.
const double kLightFallOff = 0.45;
const double kSpotGain = 0.35;
const double kSpotRadiusFraction = 0.3;

// The projective map that carries the unit square's corners (0,0), (1,0), (1,1), (0,1) onto the
// quadrilateral's corners 0, 1, 2, 3 (Heckbert's closed form for the square-to-quad map).
struct SquareMap {
    double a, b, c, d, e, f, g, h;
    Vec2 operator()(double u, double v) const {
        const double w = g * u + h * v + 1.0;
        return {(a * u + b * v + c) / w, (d * u + e * v + f) / w};
    }
};

SquareMap MapUnitSquare(const Quad &q) {
    const double sx = q[0].x - q[1].x + q[2].x - q[3].x, sy = q[0].y - q[1].y + q[2].y - q[3].y;
    const double dx1 = q[1].x - q[2].x, dx2 = q[3].x - q[2].x, dy1 = q[1].y - q[2].y, dy2 = q[3].y - q[2].y;
    const double den = dx1 * dy2 - dx2 * dy1;
    const double g = (sx * dy2 - dx2 * sy) / den, h = (dx1 * sy - sx * dy1) / den;
    return {q[1].x - q[0].x + g * q[1].x,
            q[3].x - q[0].x + h * q[3].x,
            q[0].x,
            q[1].y - q[0].y + g * q[1].y,
            q[3].y - q[0].y + h * q[3].y,
            q[0].y,
            g,
            h};
}

// A rectangle [u0, u1] x [v0, v1] of the object's coordinates as an image polygon.
std::vector<Vec2> MappedRect(const SquareMap &map, double u0, double v0, double u1, double v1) {
    return {map(u0, v0), map(u1, v0), map(u1, v1), map(u0, v1)};
}

// Blends level into the image by the polygon's exact coverage of each pixel of its bounding box.
void PaintPolygon(cv::Mat &image, const std::vector<Vec2> &polygon, double level) {
    double minX = INFINITY, maxX = -INFINITY, minY = INFINITY, maxY = -INFINITY;
    for (const Vec2 &p : polygon) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    const int k0 = std::max(0, static_cast<int>(std::floor(minX + 0.5)));
    const int k1 = std::min(image.cols - 1, static_cast<int>(std::ceil(maxX - 0.5)));
    const int j0 = std::max(0, static_cast<int>(std::floor(minY + 0.5)));
    const int j1 = std::min(image.rows - 1, static_cast<int>(std::ceil(maxY - 0.5)));
    for (int j = j0; j <= j1; ++j)
        for (int k = k0; k <= k1; ++k) {
            const double c = PixelCoverage(polygon, k, j);
            if (c <= 0.0) continue;
            double &v = image.at<double>(j, k);
            v = v * (1.0 - c) + level * c;
        }
}

}  // namespace

void PaintSurfaceTexture(const Look &look, cv::Mat &reflectance) {
    if (look.texture == kTexturePlain) return;
    Random rng(look.seed * 0x94D049BB133111EBull + 5);
    const double level = look.backgroundLevel;
    if (look.texture == kTextureWood) {
        const double angle = (rng.Uniform() - 0.5) * 0.6;  // the boards run roughly across the frame
        const double period = kGrainMinPeriodPx + rng.Uniform() * (kGrainMaxPeriodPx - kGrainMinPeriodPx);
        const double phase1 = rng.Uniform() * 2.0 * kPi, phase2 = rng.Uniform() * 2.0 * kPi;
        const double c = std::cos(angle), s = std::sin(angle);
        for (int j = 0; j < reflectance.rows; ++j) {
            double *row = reflectance.ptr<double>(j);
            for (int k = 0; k < reflectance.cols; ++k) {
                const double along = k * c + j * s, across = -k * s + j * c;
                // Slow waves keep the grain lines long and nearly straight, as in a real board.
                const double warp =
                    1.5 * std::sin(along / 97.0 + phase1) + 0.8 * std::sin(along / 31.0 + phase2);
                const double ring = 0.5 + 0.5 * std::sin(2.0 * kPi * (across + warp) / period);
                const double grain = ring * ring * ring;
                row[k] = level * (1.0 + kGrainContrast * (grain - 0.3)) + kFibreNoise * (rng.Uniform() - 0.5);
            }
        }
    } else {
        for (int j = 0; j < reflectance.rows; ++j) {
            double *row = reflectance.ptr<double>(j);
            for (int k = 0; k < reflectance.cols; ++k) {
                // Twill: warp and weft threads, the crossing pattern shifting by one thread per row.
                const double warp = 0.5 + 0.5 * std::sin(2.0 * kPi * k / kThreadPeriodPx);
                const double weft = 0.5 + 0.5 * std::sin(2.0 * kPi * (j + k / 3.0) / kThreadPeriodPx);
                row[k] = level * (1.0 + kWeaveContrast * (warp * weft - 0.25)) +
                         kFibreNoise * (rng.Uniform() - 0.5);
            }
        }
    }
}

void PaintObjectPrint(const Look &look, const Quad &pose, cv::Mat &image) {
    if (!look.print) return;
    const SquareMap map = MapUnitSquare(pose);
    const double ink = kInkLevel * look.objectLevel, stripe = kStripeLevel * look.objectLevel;
    // Border stripe: a band a little inside the outline, as on many business cards.
    PaintPolygon(image, MappedRect(map, 0.04, 0.06, 0.96, 0.94), stripe);
    PaintPolygon(image, MappedRect(map, 0.06, 0.095, 0.94, 0.905), look.objectLevel);
    // Logo block: a filled square with a round hole.
    PaintPolygon(image, MappedRect(map, 0.10, 0.18, 0.30, 0.50), ink);
    std::vector<Vec2> hole;
    for (int i = 0; i < 32; ++i) {
        const double t = 2.0 * kPi * i / 32;
        hole.push_back(map(0.20 + 0.05 * std::cos(t), 0.34 + 0.08 * std::sin(t)));
    }
    PaintPolygon(image, hole, look.objectLevel);
    // Text lines: words of random length, beside the logo and across the lower half.
    Random rng(look.seed * 0xBF58476D1CE4E5B9ull + 11);
    const struct {
        double u0, u1, v;
    } lines[] = {{0.36, 0.88, 0.22}, {0.36, 0.80, 0.32}, {0.36, 0.70, 0.42},
                 {0.10, 0.86, 0.60}, {0.10, 0.74, 0.70}, {0.10, 0.82, 0.80}};
    for (const auto &line : lines) {
        for (double u = line.u0; u < line.u1;) {
            const double word = 0.03 + 0.08 * rng.Uniform();
            const double end = std::min(u + word, line.u1);
            PaintPolygon(image, MappedRect(map, u, line.v, end, line.v + 0.055), ink);
            u = end + 0.02;
        }
    }
}

void ApplyUnevenLight(const Look &look, cv::Mat &image) {
    if (look.unevenLight <= 0.0) return;
    const double cx = (image.cols - 1) / 2.0, cy = (image.rows - 1) / 2.0;
    const double r2max = cx * cx + cy * cy;
    const double spotX = 0.3 * image.cols, spotY = 0.3 * image.rows;
    const double spotR = kSpotRadiusFraction * image.cols;
    for (int j = 0; j < image.rows; ++j) {
        double *row = image.ptr<double>(j);
        for (int k = 0; k < image.cols; ++k) {
            const double r2 = ((k - cx) * (k - cx) + (j - cy) * (j - cy)) / r2max;
            const double d2 = ((k - spotX) * (k - spotX) + (j - spotY) * (j - spotY)) / (spotR * spotR);
            row[k] *= (1.0 - look.unevenLight * kLightFallOff * r2) *
                      (1.0 + look.unevenLight * kSpotGain * std::exp(-d2));
        }
    }
}

double TiltDepth(const Look &look, Vec2 p) {
    const double t = look.tiltDeg * kPi / 180.0, f = static_cast<double>(look.width);
    const double cy = (look.height - 1) / 2.0;
    // The plane point (x, y), taken from the frame centre, lies at (x, y cos t, f + y sin t) in
    // camera coordinates.
    return f + (p.y - cy) * std::sin(t);
}

Vec2 TiltPoint(const Look &look, Vec2 p) {
    if (look.tiltDeg == 0.0) return p;
    const double t = look.tiltDeg * kPi / 180.0, f = static_cast<double>(look.width);
    const double cx = (look.width - 1) / 2.0, cy = (look.height - 1) / 2.0;
    const double x = p.x - cx, y = p.y - cy;
    const double depth = TiltDepth(look, p);
    return {cx + f * x / depth, cy + f * y * std::cos(t) / depth};
}

Quad TiltQuad(const Look &look, const Quad &quad) {
    Quad out;
    for (int i = 0; i < 4; ++i) out[i] = TiltPoint(look, quad[i]);
    return out;
}

}  // namespace scene
