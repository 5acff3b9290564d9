// scene_render.cpp - exact-coverage rasterisation of the object and the camera's faults.
#include "tools/scene_render.h"

#include <algorithm>
#include <cmath>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "tools/scene_texture.h"

namespace scene {

namespace {
const double kPi = 3.141592653589793;
// Circles of clutter are drawn as regular polygons with this many corners.
const int kCircleCorners = 48;
// Clutter blobs and rings have radii in this range, in pixels.
const double kClutterMinRadius = 8.0;
const double kClutterMaxRadius = 40.0;
// Attempts per clutter item to find a place clear of the object before it is left out.
const int kClutterPlacementTries = 200;
// Stripes are this wide, in pixels.
const double kStripeMinWidth = 3.0;
const double kStripeMaxWidth = 14.0;

// One clip line turns n corners into at most 1.5 n + 1 (each run of dropped corners, at most n / 2
// of them, gives way to two crossings), so four lines give fewer than 6 n + 8. Polygons that fit
// are clipped in fixed buffers on the stack (the per-pixel hot path), larger ones on the heap.
const size_t kStackCorners = 512;

// Keeps the part of the polygon in[0..n) on the side of an axis-parallel line where keep(p) holds;
// cut(a, b) gives the crossing of segment a-b with the line. Returns the corner count of out.
template <typename Keep, typename Cut>
size_t ClipAgainst(const Vec2 *in, size_t n, Vec2 *out, Keep keep, Cut cut) {
    size_t m = 0;
    for (size_t i = 0; i < n; ++i) {
        const Vec2 &a = in[i], &b = in[(i + 1) % n];
        const bool ka = keep(a), kb = keep(b);
        if (ka) out[m++] = a;
        if (ka != kb) out[m++] = cut(a, b);
    }
    return m;
}

// Calls visit(column, row, coverage) for every pixel of the frame inside the polygon's bounding box.
template <typename Visit>
void ForEachCoveredPixel(const std::vector<Vec2> &polygon, int width, int height, Visit visit) {
    if (polygon.size() < 3) return;
    double minX = INFINITY, maxX = -INFINITY, minY = INFINITY, maxY = -INFINITY;
    for (const Vec2 &p : polygon) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    // Clamped to the frame in double first: corners far outside it must not overflow the cast.
    auto column = [width](double x) {
        return static_cast<int>(std::clamp(x, -1.0, static_cast<double>(width)));
    };
    auto row = [height](double y) {
        return static_cast<int>(std::clamp(y, -1.0, static_cast<double>(height)));
    };
    const int k0 = std::max(0, column(std::floor(minX + 0.5)));
    const int k1 = std::min(width - 1, column(std::ceil(maxX - 0.5)));
    const int j0 = std::max(0, row(std::floor(minY + 0.5)));
    const int j1 = std::min(height - 1, row(std::ceil(maxY - 0.5)));
    for (int j = j0; j <= j1; ++j)
        for (int k = k0; k <= k1; ++k) visit(k, j, PixelCoverage(polygon, k, j));
}

double DistanceToSegment(Vec2 p, Vec2 a, Vec2 b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len2 = dx * dx + dy * dy;
    double t = len2 > 0.0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

double DistanceToOutline(Vec2 p, const Quad &quad) {
    double d = INFINITY;
    for (int i = 0; i < 4; ++i) d = std::min(d, DistanceToSegment(p, quad[i], quad[(i + 1) % 4]));
    return d;
}

std::vector<Vec2> RegularPolygon(Vec2 centre, double radius) {
    std::vector<Vec2> poly(kCircleCorners);
    for (int i = 0; i < kCircleCorners; ++i) {
        const double t = 2.0 * kPi * i / kCircleCorners;
        poly[i] = {centre.x + radius * std::cos(t), centre.y + radius * std::sin(t)};
    }
    return poly;
}

std::vector<Vec2> Bar(Vec2 centre, double length, double width, double angle) {
    const double c = std::cos(angle), s = std::sin(angle);
    const double hl = length / 2.0, hw = width / 2.0;
    const Vec2 local[4] = {{-hl, -hw}, {hl, -hw}, {hl, hw}, {-hl, hw}};
    std::vector<Vec2> poly(4);
    for (int i = 0; i < 4; ++i)
        poly[i] = {centre.x + local[i].x * c - local[i].y * s, centre.y + local[i].x * s + local[i].y * c};
    return poly;
}

// Paints level into the reflectance image wherever the polygon covers it, in proportion to coverage.
void Paint(cv::Mat &reflectance, const std::vector<Vec2> &polygon, double level) {
    ForEachCoveredPixel(polygon, reflectance.cols, reflectance.rows, [&](int k, int j, double c) {
        double &v = reflectance.at<double>(j, k);
        v = v * (1.0 - c) + level * c;
    });
}

uint64_t SplitMix(uint64_t &state) {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}
}  // namespace

Random::Random(uint64_t seed) : state_(seed) {}

double Random::Uniform() {
    return (SplitMix(state_) >> 11) * (1.0 / 9007199254740992.0);
}

double Random::Gaussian() {
    // 1 - Uniform() lies in (0, 1], so the logarithm is finite.
    const double u1 = 1.0 - Uniform(), u2 = Uniform();
    return std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * kPi * u2);
}

double PixelCoverage(const std::vector<Vec2> &polygon, int column, int row) {
    const double x0 = column - 0.5, x1 = column + 0.5, y0 = row - 0.5, y1 = row + 0.5;
    const size_t capacity = 6 * polygon.size() + 8;
    Vec2 stackA[kStackCorners], stackB[kStackCorners];
    std::vector<Vec2> heapA, heapB;
    Vec2 *a = stackA, *b = stackB;
    if (capacity > kStackCorners) {
        heapA.resize(capacity);
        heapB.resize(capacity);
        a = heapA.data();
        b = heapB.data();
    }
    auto atX = [](double x) {
        return [x](const Vec2 &p, const Vec2 &q) {
            return Vec2{x, p.y + (q.y - p.y) * (x - p.x) / (q.x - p.x)};
        };
    };
    auto atY = [](double y) {
        return [y](const Vec2 &p, const Vec2 &q) {
            return Vec2{p.x + (q.x - p.x) * (y - p.y) / (q.y - p.y), y};
        };
    };
    size_t n = ClipAgainst(
        polygon.data(), polygon.size(), a, [x0](const Vec2 &p) { return p.x >= x0; }, atX(x0));
    n = ClipAgainst(
        a, n, b, [x1](const Vec2 &p) { return p.x <= x1; }, atX(x1));
    n = ClipAgainst(
        b, n, a, [y0](const Vec2 &p) { return p.y >= y0; }, atY(y0));
    n = ClipAgainst(
        a, n, b, [y1](const Vec2 &p) { return p.y <= y1; }, atY(y1));
    if (n < 3) return 0.0;
    double twice = 0.0;
    for (size_t i = 0; i < n; ++i) twice += b[i].x * b[(i + 1) % n].y - b[(i + 1) % n].x * b[i].y;
    return std::min(1.0, std::fabs(twice) / 2.0);
}

cv::Mat CoverageMap(const std::vector<Vec2> &polygon, int width, int height) {
    cv::Mat cov = cv::Mat::zeros(height, width, CV_64F);
    ForEachCoveredPixel(polygon, width, height, [&cov](int k, int j, double c) { cov.at<double>(j, k) = c; });
    return cov;
}

cv::Mat RenderBackground(const Look &look, const std::vector<Quad> &keepClear) {
    cv::Mat reflectance(look.height, look.width, CV_64F, cv::Scalar(look.backgroundLevel));
    Random rng(look.seed * 0x2545F4914F6CDD1Dull + 17);
    const double diagonal = std::hypot(look.width, look.height);
    PaintSurfaceTexture(look, reflectance);

    for (int i = 0; i < look.stripes; ++i) {
        const Vec2 through = {rng.Uniform() * look.width, rng.Uniform() * look.height};
        const double angle = rng.Uniform() * kPi;
        const double width = kStripeMinWidth + rng.Uniform() * (kStripeMaxWidth - kStripeMinWidth);
        const double level = 20.0 + rng.Uniform() * 215.0;
        Paint(reflectance, Bar(through, 2.0 * diagonal, width, angle), level);
    }

    for (int i = 0; i < look.clutter; ++i) {
        const int kind = static_cast<int>(rng.Uniform() * 3.0);
        const double radius = kClutterMinRadius + rng.Uniform() * (kClutterMaxRadius - kClutterMinRadius);
        const double level = 20.0 + rng.Uniform() * 215.0;
        const double angle = rng.Uniform() * kPi;
        Vec2 centre = {0.0, 0.0};
        bool placed = false;
        for (int attempt = 0; attempt < kClutterPlacementTries && !placed; ++attempt) {
            centre = {rng.Uniform() * look.width, rng.Uniform() * look.height};
            placed = true;
            for (const Quad &q : keepClear)
                if (DistanceToOutline(centre, q) < radius + look.clutterMargin) placed = false;
        }
        if (!placed) continue;
        if (kind == 0) {
            Paint(reflectance, RegularPolygon(centre, radius), level);
        } else if (kind == 1) {
            // A bar no longer than the blob's diameter, so its bounding circle is the blob's.
            Paint(reflectance, Bar(centre, 2.0 * radius, 0.3 * radius, angle), level);
        } else {
            Paint(reflectance, RegularPolygon(centre, radius), level);
            Paint(reflectance, RegularPolygon(centre, 0.6 * radius), look.backgroundLevel);
        }
    }
    PaintOverexposedGround(look.faults, keepClear, reflectance);
    return reflectance;
}

cv::Mat RenderFrame(const Look &look, const cv::Mat &background, const Quad &pose, int frameIndex) {
    const cv::Mat cov = CoverageMap(ObjectOutline(look.faults, pose), look.width, look.height);
    const cv::Mat ground = GroundUnderObject(look, background, pose);
    cv::Mat image = ground.mul(1.0 - cov) + cov * look.objectLevel;
    PaintObjectPrint(look, pose, image);
    PaintOverObject(look, pose, cov, ground, image);
    ApplyUnevenLight(look, image);

    if (look.gradient != 0.0) {
        // Light grows linearly along the gradient direction, by `gradient` relative from one side
        // of the frame to the other, and is 1 at the frame centre.
        const double t = look.gradientAngleDeg * kPi / 180.0;
        const double c = std::cos(t), s = std::sin(t);
        const double extent = std::fabs(look.width * c) + std::fabs(look.height * s);
        const double cx = (look.width - 1) / 2.0, cy = (look.height - 1) / 2.0;
        for (int j = 0; j < image.rows; ++j) {
            double *line = image.ptr<double>(j);
            for (int k = 0; k < image.cols; ++k)
                line[k] *= 1.0 + look.gradient * ((k - cx) * c + (j - cy) * s) / extent;
        }
    }
    if (look.blurSigma > 0.0)
        cv::GaussianBlur(image, image, cv::Size(0, 0), look.blurSigma, look.blurSigma, cv::BORDER_REPLICATE);
    if (look.noiseSigma > 0.0) {
        Random rng(look.seed * 0x9E3779B97F4A7C15ull +
                   static_cast<uint64_t>(frameIndex) * 0xD1B54A32D192ED03ull + 1);
        for (int j = 0; j < image.rows; ++j) {
            double *line = image.ptr<double>(j);
            for (int k = 0; k < image.cols; ++k) line[k] += look.noiseSigma * rng.Gaussian();
        }
    }

    cv::Mat grey(image.rows, image.cols, CV_8U);
    for (int j = 0; j < image.rows; ++j) {
        const double *in = image.ptr<double>(j);
        uint8_t *out = grey.ptr<uint8_t>(j);
        for (int k = 0; k < image.cols; ++k)
            out[k] = static_cast<uint8_t>(std::clamp(std::lround(in[k]), 0L, 255L));
    }
    cv::Mat frame;
    cv::cvtColor(grey, frame, cv::COLOR_GRAY2BGR);
    if (look.jpegQuality > 0) {
        std::vector<uint8_t> bytes;
        cv::imencode(".jpg", frame, bytes, {cv::IMWRITE_JPEG_QUALITY, look.jpegQuality});
        frame = cv::imdecode(bytes, cv::IMREAD_COLOR);
    }
    return frame;
}

}  // namespace scene
