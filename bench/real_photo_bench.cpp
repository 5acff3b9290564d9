// real_photo_bench.cpp - the three ways of measuring the object (--fine, the default mode, OpenCV's
// contour route) on real phone photographs whose corners were annotated by hand. Each photo is
// carried by known similarities (small and larger turns, scales from 0.9 to 1.1, shifts), and each
// mode measures the motion between the photo and its carried copy as the program would. A report
// within 1 px plus the annotation's accuracy in X and Y, 0.05 degrees in angle and 0.05 % in scale
// is measured, a report outside is wrong, no report ("Cannot Regist ...") is refused. Every mode's
// corners on the untouched photo are also compared with the annotation. The photos lie outside the
// repository (their licences are unclear) and are read from a directory given at run time.
//
// Usage: real_photo_bench [--short] [--each] [--blur S] [--noise S] [--jpeg Q] [PHOTO_DIR]. The
// directory is PHOTO_DIR, else $POLYREG_REAL_PHOTOS, else the one named at build time; without
// photos the program says so and exits with 0. --short runs every mode on one photo and one motion
// and judges nothing, to show in CI that the program builds and runs. --each also prints every
// motion's verdict and errors, to find the copies a mode gets wrong. --blur, --noise and --jpeg
// take both frames of every pair through a poorer camera: a Gaussian blur of deviation S pixels,
// Gaussian noise of deviation S grey levels drawn afresh for each frame, and JPEG compression at
// quality Q, in that order.
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "app/edge_pipeline.h"
#include "app/registration_commands.h"
#include "register/register.h"
#include "support/fine_scene_support.h"
#include "tools/scene_geometry.h"
#include "tools/scene_truth.h"

namespace {

// What counts as measured: X and Y within this much beyond the annotation's own accuracy, the angle
// and the scale within these bounds. The annotation's error is carried into the copy with the photo,
// so it moves the true X and Y by about its accuracy and leaves the true angle and scale alone.
constexpr double kPositionSlackPx = 1.0;
constexpr double kAngleBoundDeg = 0.05;
constexpr double kScaleBoundPercent = 0.05;
// Every carried corner stays this far plus the annotation's accuracy inside the frame, so that the
// object's outline is whole in the carried copy.
constexpr double kFrameMarginPx = 10.0;
// A motion that does not fit about the object's centre is tried about the frame's centre, and then
// about the frame's centre at this scale.
constexpr double kFallbackScale = 0.9;

struct Photo {
    std::string file;
    cv::Mat colour;     // as the camera delivered it (BGR)
    scene::Quad truth;  // the annotated corners, clockwise from the smallest x + y
    double accuracyPx;
};

// A similarity about the object's centre: turned by turnDeg, scaled, then shifted.
struct Motion {
    double turnDeg;
    double scale;
    scene::Vec2 shift;
};

const std::vector<Motion> &Motions() {
    static const std::vector<Motion> motions = {
        {0.3, 1.0, {2.5, -1.5}},     {-1.7, 1.01, {-6.3, 4.2}},  {4.6, 0.97, {11.4, 7.9}},
        {-9.3, 1.04, {-14.2, -9.6}}, {17.8, 0.93, {8.7, -12.1}}, {-31.5, 1.08, {-5.1, 15.3}},
        {58.0, 0.9, {7.3, -3.8}},    {-96.4, 1.1, {-3.2, -6.6}}, {-0.8, 0.9, {4.1, 3.3}},
        {2.2, 1.1, {-3.7, -2.9}},
    };
    return motions;
}

// The carrying matrix [[s cos, -s sin, tx], [s sin, s cos, ty]] that turns and scales about
// `about` and puts that point at `to`.
cv::Matx23d CarryMatrix(double turnDeg, double scale, scene::Vec2 about, scene::Vec2 to) {
    const double c = scale * std::cos(turnDeg * fine_test::kPi / 180.0);
    const double s = scale * std::sin(turnDeg * fine_test::kPi / 180.0);
    return {c, -s, to.x - (c * about.x - s * about.y), s, c, to.y - (s * about.x + c * about.y)};
}

scene::Quad Carry(const cv::Matx23d &m, const scene::Quad &q) {
    scene::Quad out;
    for (int i = 0; i < 4; ++i)
        out[i] = {m(0, 0) * q[i].x + m(0, 1) * q[i].y + m(0, 2),
                  m(1, 0) * q[i].x + m(1, 1) * q[i].y + m(1, 2)};
    return out;
}

// Pixel centres are at whole coordinates, so the frame spans -0.5 to size - 0.5.
bool InsideFrame(const scene::Quad &q, const cv::Size &size, double margin) {
    for (const scene::Vec2 &p : q)
        if (p.x < -0.5 + margin || p.x > size.width - 0.5 - margin || p.y < -0.5 + margin ||
            p.y > size.height - 0.5 - margin)
            return false;
    return true;
}

// The motion placed on the photo so that the whole object stays in view, or nothing when it cannot.
std::optional<cv::Matx23d> Place(const Photo &photo, const Motion &motion) {
    scene::Vec2 centre = {0.0, 0.0};
    for (const scene::Vec2 &p : photo.truth) centre = {centre.x + p.x / 4.0, centre.y + p.y / 4.0};
    const scene::Vec2 frameCentre = {(photo.colour.cols - 1) / 2.0, (photo.colour.rows - 1) / 2.0};
    const std::array<std::pair<scene::Vec2, double>, 3> tries = {{
        {centre, motion.scale},
        {frameCentre, motion.scale},
        {frameCentre, kFallbackScale},
    }};
    for (const auto &t : tries) {
        const cv::Matx23d m = CarryMatrix(motion.turnDeg, t.second, centre,
                                          {t.first.x + motion.shift.x, t.first.y + motion.shift.y});
        if (InsideFrame(Carry(m, photo.truth), photo.colour.size(), kFrameMarginPx + photo.accuracyPx))
            return m;
    }
    return std::nullopt;
}

// One frame as the program's frame loop prepares it.
struct Frame {
    cv::Mat colour, grey, canny, binary;
};

// A poorer camera than the phone's: blur, noise and compression, each left out at zero.
struct Camera {
    double blurSigma = 0.0;
    double noiseSigma = 0.0;
    int jpegQuality = 0;
};

// The frame as the poorer camera would give it; seed draws its own noise.
cv::Mat ThroughCamera(const cv::Mat &colour, const Camera &camera, uint64_t seed) {
    cv::Mat out = colour.clone();
    if (camera.blurSigma > 0.0) cv::GaussianBlur(out, out, cv::Size(0, 0), camera.blurSigma);
    if (camera.noiseSigma > 0.0) {
        cv::Mat levels;
        out.convertTo(levels, CV_32FC3);
        cv::Mat noise(levels.size(), levels.type());
        cv::RNG rng(seed);
        rng.fill(noise, cv::RNG::NORMAL, cv::Scalar::all(0.0), cv::Scalar::all(camera.noiseSigma));
        levels += noise;
        levels.convertTo(out, CV_8UC3);  // rounded and saturated
    }
    if (camera.jpegQuality > 0) {
        std::vector<uchar> bytes;
        cv::imencode(".jpg", out, bytes, {cv::IMWRITE_JPEG_QUALITY, camera.jpegQuality});
        out = cv::imdecode(bytes, cv::IMREAD_COLOR);
    }
    return out;
}

Frame Prepare(const cv::Mat &colour) {
    Frame f;
    f.colour = colour;
    ComputeEdgeImages(f.colour, f.grey, f.canny, f.binary);
    return f;
}

enum Mode { kFine, kDefault, kContour, kModes };
const char *const kModeNames[kModes] = {"`--fine`", "default", "contour route"};

// The default mode as the program runs it: LocateByHough on both frames, the lists paired as they
// come (this mode has no symmetric pairing).
fine_test::Measured MeasureDefault(const Frame &base, const Frame &target) {
    LocatedPolygon b, t;
    if (LocateByHough(base.binary, &b) != DETECT_OK || LocateByHough(target.binary, &t) != DETECT_OK)
        return {};
    std::array<PointXY, 4> bc, tc;
    for (int i = 0; i < 4; ++i) {
        bc[i] = b.tvSides[i].tpStart;
        tc[i] = t.tvSides[i].tpStart;
    }
    return fine_test::ReportOf(bc, tc);
}

// The default mode's report against the truth of every pairing the object's symmetry allows to it
// (either list may begin at any side within the pairing tolerance of the longest): the nearest
// of those reports, by position plus angle.
fine_test::Errors CompareDefault(const fine_test::Measured &m, const fine_test::Rendered &r) {
    const std::vector<scene::PairingReport> reports = scene::PairingReports(
        scene::DetectorOrder(r.baseTruth), scene::DetectorOrder(r.targetTruth), scene::kPairingTolerance);
    fine_test::Errors best;
    double bestDistance = INFINITY;
    for (const scene::PairingReport &p : reports) {
        double turn = m.angleDeg - p.report.angleDeg;
        turn -= 360.0 * std::round(turn / 360.0);
        const double distance = std::hypot(m.x - p.report.x, m.y - p.report.y) + std::fabs(turn);
        if (distance >= bestDistance) continue;
        bestDistance = distance;
        best.xy = std::max(std::fabs(m.x - p.report.x), std::fabs(m.y - p.report.y));
        best.angleDeg = std::fabs(turn);
        best.scalePercent = 100.0 * std::fabs(m.scale / p.report.scale - 1.0);
    }
    // The corners themselves, each against the nearest true one, as for the other modes.
    best.corner = fine_test::Compare(m, r, false).corner;
    return best;
}

// Worst distance of the located corners from the annotated ones, each to its nearest.
double CornerError(const std::array<PointXY, 4> &found, const scene::Quad &truth) {
    double worst = 0.0;
    for (const PointXY &p : found) {
        const scene::Vec2 &t = truth[fine_test::Nearest(truth, p)];
        worst = std::max(worst, std::hypot(p.x - t.x, p.y - t.y));
    }
    return worst;
}

// The corners each mode finds on one frame, or nothing.
std::optional<std::array<PointXY, 4>> Corners(Mode mode, const Frame &f) {
    std::array<PointXY, 4> out;
    if (mode == kContour) {
        std::vector<cv::Point2f> c;
        if (!contour_route::ContourRouteCorners(f.grey, &c)) return std::nullopt;
        for (int i = 0; i < 4; ++i) out[i] = {c[i].x, c[i].y};
        return out;
    }
    LocatedPolygon found;
    const int32_t status =
        mode == kFine ? LocateFineOutline(f.grey, f.colour, &found) : LocateByHough(f.binary, &found);
    if (status != DETECT_OK) return std::nullopt;
    for (int i = 0; i < 4; ++i) out[i] = found.tvSides[i].tpStart;
    return out;
}

// What one mode did on one photo (or on all of them).
struct Tally {
    int measured = 0, refused = 0, wrong = 0;
    double worstXy = 0.0, worstAngleDeg = 0.0, worstScalePercent = 0.0;  // over every report given
    int photoCorners = 0, photoCornersWithin = 0;                        // untouched photos located
    double worstPhotoCornerPx = 0.0;

    void Add(const Tally &o) {
        measured += o.measured;
        refused += o.refused;
        wrong += o.wrong;
        worstXy = std::max(worstXy, o.worstXy);
        worstAngleDeg = std::max(worstAngleDeg, o.worstAngleDeg);
        worstScalePercent = std::max(worstScalePercent, o.worstScalePercent);
        photoCorners += o.photoCorners;
        photoCornersWithin += o.photoCornersWithin;
        worstPhotoCornerPx = std::max(worstPhotoCornerPx, o.worstPhotoCornerPx);
    }
};

using Tallies = std::array<Tally, kModes>;

std::string Fixed(double v, int digits) {
    char s[32];
    std::snprintf(s, sizeof s, "%.*f", digits, v);
    return s;
}

void PrintTable(const Tallies &t, int photos) {
    std::printf(
        "| | measured | refused | wrong | worst X/Y px | worst angle deg | worst scale %% | corners on the "
        "photo%s px |\n|---|---:|---:|---:|---:|---:|---:|---|\n",
        photos > 1 ? "s (within accuracy), worst" : "");
    for (int m = 0; m < kModes; ++m) {
        const Tally &a = t[m];
        const bool reports = a.measured + a.wrong > 0;
        std::string corners = "refused";
        if (a.photoCorners > 0) {
            corners = Fixed(a.worstPhotoCornerPx, 2);
            if (photos > 1)
                corners =
                    std::to_string(a.photoCornersWithin) + " of " + std::to_string(photos) + ", " + corners;
        } else if (photos > 1) {
            corners = "0 of " + std::to_string(photos);
        }
        std::printf("| %s | %d | %d | %d | %s | %s | %s | %s |\n", kModeNames[m], a.measured, a.refused,
                    a.wrong, reports ? Fixed(a.worstXy, 3).c_str() : "",
                    reports ? Fixed(a.worstAngleDeg, 4).c_str() : "",
                    reports ? Fixed(a.worstScalePercent, 4).c_str() : "", corners.c_str());
    }
}

bool LoadPhotos(const std::filesystem::path &dir, std::vector<Photo> *photos) {
    std::ifstream in(dir / "corners.json");
    if (!in) return false;
    const nlohmann::json index = nlohmann::json::parse(in);
    for (const nlohmann::json &entry : index.at("files")) {
        Photo p;
        p.file = entry.at("file").get<std::string>();
        p.colour = cv::imread((dir / p.file).string(), cv::IMREAD_COLOR | cv::IMREAD_IGNORE_ORIENTATION);
        if (p.colour.empty() || p.colour.cols != entry.at("width").get<int>() ||
            p.colour.rows != entry.at("height").get<int>()) {
            std::fprintf(stderr, "real_photo_bench: cannot read %s at its stated size\n", p.file.c_str());
            return false;
        }
        for (int i = 0; i < 4; ++i)
            p.truth[i] = {entry.at("corners").at(i).at(0).get<double>(),
                          entry.at("corners").at(i).at(1).get<double>()};
        p.accuracyPx = entry.at("accuracy_px").get<double>();
        photos->push_back(p);
    }
    return !photos->empty();
}

// The root mean square distance between the target's corners and the base's carried by the reported
// similarity, pixels: how far the two outlines differ in shape.
double Residual(const fine_test::Measured &got) {
    MatchParam p{got.x, got.y, got.angleDeg * fine_test::kPi / 180.0, got.scale};
    std::array<PointXY, 4> carried{};
    if (ApplyMatchParam(4, got.base.data(), &got.base[0], &p, carried.data()) != REGISTER_OK) return NAN;
    return SimilarityResidual(4, carried.data(), got.target.data());
}

// The motion as --each names it in front of a verdict.
std::string MotionName(const Motion &motion) {
    char s[96];
    std::snprintf(s, sizeof s, "  turn %.1f deg, scale %.2f, shift %.1f,%.1f  ", motion.turnDeg, motion.scale,
                  motion.shift.x, motion.shift.y);
    return s;
}

// Whether argv[k] is an option that takes the next argument as its value.
bool TakesValue(const char *arg) {
    return std::strcmp(arg, "--blur") == 0 || std::strcmp(arg, "--noise") == 0 ||
           std::strcmp(arg, "--jpeg") == 0;
}

std::filesystem::path PhotoDir(int argc, char **argv) {
    for (int k = 1; k < argc; ++k) {
        if (TakesValue(argv[k])) {
            ++k;
            continue;
        }
        if (std::strcmp(argv[k], "--short") != 0 && std::strcmp(argv[k], "--each") != 0) return argv[k];
    }
    if (const char *env = std::getenv("POLYREG_REAL_PHOTOS")) return env;
    return POLYREG_REAL_PHOTOS_DEFAULT;
}

// Measures every motion of one photo in every mode into t; with judge false only prints what each
// mode reports, with each true also prints every verdict.
void MeasurePhoto(const Photo &photo, const std::vector<Motion> &motions, const Camera &camera, bool judge,
                  bool each, Tallies *t) {
    uint64_t seed = 1;
    const Frame base = Prepare(ThroughCamera(photo.colour, camera, seed));
    for (int m = 0; m < kModes; ++m) {
        const std::optional<std::array<PointXY, 4>> c = Corners(static_cast<Mode>(m), base);
        if (!c) continue;
        const double e = CornerError(*c, photo.truth);
        (*t)[m].photoCorners = 1;
        (*t)[m].photoCornersWithin = e <= photo.accuracyPx ? 1 : 0;
        (*t)[m].worstPhotoCornerPx = e;
    }
    for (const Motion &motion : motions) {
        const std::optional<cv::Matx23d> carry = Place(photo, motion);
        if (!carry) {
            std::printf("(%s: the motion turning %.1f deg does not fit in the frame)\n", photo.file.c_str(),
                        motion.turnDeg);
            continue;
        }
        cv::Mat carried;
        cv::warpAffine(photo.colour, carried, cv::Mat(*carry), photo.colour.size(), cv::INTER_LINEAR,
                       cv::BORDER_REPLICATE);
        const Frame target = Prepare(ThroughCamera(carried, camera, ++seed));
        const fine_test::Rendered r = {base.grey,   target.grey,  photo.truth, Carry(*carry, photo.truth),
                                       base.colour, target.colour};
        for (int m = 0; m < kModes; ++m) {
            fine_test::Measured got;
            if (m == kFine) got = fine_test::MeasureFine(r);
            if (m == kDefault) got = MeasureDefault(base, target);
            if (m == kContour) got = fine_test::MeasureContourRoute(r);
            Tally &a = (*t)[m];
            if (!got.ok) {
                ++a.refused;
                if (!judge || each)
                    std::printf("%s%s: refused\n", each ? MotionName(motion).c_str() : "", kModeNames[m]);
                continue;
            }
            // The contour route's corners are paired by the truth, so that only its geometry is judged.
            const fine_test::Errors e =
                m == kDefault ? CompareDefault(got, r) : fine_test::Compare(got, r, m == kFine);
            if (!judge) {
                std::printf(
                    "%s: X %.3f Y %.3f angle %.4f deg scale %.5f (errors %.3f px, %.4f deg, %.4f %%)\n",
                    kModeNames[m], got.x, got.y, got.angleDeg, got.scale, e.xy, e.angleDeg, e.scalePercent);
                continue;
            }
            const bool within = e.xy <= kPositionSlackPx + photo.accuracyPx && e.angleDeg <= kAngleBoundDeg &&
                                e.scalePercent <= kScaleBoundPercent;
            ++(within ? a.measured : a.wrong);
            if (each)
                std::printf("%s%s: %s (errors %.3f px, %.4f deg, %.4f %%; residual %.3f px)\n",
                            MotionName(motion).c_str(), kModeNames[m], within ? "measured" : "WRONG", e.xy,
                            e.angleDeg, e.scalePercent, Residual(got));
            a.worstXy = std::max(a.worstXy, e.xy);
            a.worstAngleDeg = std::max(a.worstAngleDeg, e.angleDeg);
            a.worstScalePercent = std::max(a.worstScalePercent, e.scalePercent);
        }
    }
}

}  // namespace

int main(int argc, char **argv) {
    bool shortMode = false, each = false;
    Camera camera;
    for (int k = 1; k < argc; ++k) {
        shortMode = shortMode || std::strcmp(argv[k], "--short") == 0;
        each = each || std::strcmp(argv[k], "--each") == 0;
        if (!TakesValue(argv[k])) continue;
        char *end = nullptr;
        const double value = k + 1 < argc ? std::strtod(argv[k + 1], &end) : 0.0;
        if (k + 1 >= argc || end == argv[k + 1] || *end != '\0' || !(value >= 0.0) || value > 100.0) {
            std::fprintf(stderr, "real_photo_bench: %s takes a number from 0 to 100\n", argv[k]);
            return 2;
        }
        if (std::strcmp(argv[k], "--blur") == 0) camera.blurSigma = value;
        if (std::strcmp(argv[k], "--noise") == 0) camera.noiseSigma = value;
        if (std::strcmp(argv[k], "--jpeg") == 0) camera.jpegQuality = static_cast<int>(std::lround(value));
        ++k;
    }
    const std::filesystem::path dir = PhotoDir(argc, argv);
    std::vector<Photo> photos;
    if (!std::filesystem::exists(dir / "corners.json")) {
        std::printf(
            "real_photo_bench: no photos in %s (give the directory as the argument or in "
            "POLYREG_REAL_PHOTOS); skipped\n",
            dir.string().c_str());
        return 0;
    }
    try {
        if (!LoadPhotos(dir, &photos)) return 1;
    } catch (const nlohmann::json::exception &e) {
        std::fprintf(stderr, "real_photo_bench: %s: %s\n", (dir / "corners.json").string().c_str(), e.what());
        return 1;
    }
    cv::setNumThreads(1);  // the program runs on one thread

    if (shortMode) {
        Tallies t{};
        std::printf("%s, one motion, not judged:\n", photos[0].file.c_str());
        MeasurePhoto(photos[0], {Motions()[1]}, camera, false, false, &t);
        return 0;
    }
    std::printf(
        "Bounds: X/Y within %.0f px plus the annotation's accuracy, angle %.2f deg, scale %.2f %%; "
        "corners on the photo within the annotation's accuracy.\n\n",
        kPositionSlackPx, kAngleBoundDeg, kScaleBoundPercent);
    if (camera.blurSigma > 0.0 || camera.noiseSigma > 0.0 || camera.jpegQuality > 0)
        std::printf(
            "Both frames of each pair through a poorer camera: blur %.2f px, noise %.2f levels, JPEG "
            "quality %d (0: none).\n\n",
            camera.blurSigma, camera.noiseSigma, camera.jpegQuality);
    Tallies total{};
    for (const Photo &photo : photos) {
        Tallies t{};
        if (each) std::printf("%s\n", photo.file.c_str());
        MeasurePhoto(photo, Motions(), camera, true, each, &t);
        std::printf("%s (accuracy %.1f px, %d motions)\n\n", photo.file.c_str(), photo.accuracyPx,
                    t[0].measured + t[0].refused + t[0].wrong);
        PrintTable(t, 1);
        std::printf("\n");
        for (int m = 0; m < kModes; ++m) total[m].Add(t[m]);
    }
    std::printf("All %zu photos\n\n", photos.size());
    PrintTable(total, static_cast<int>(photos.size()));
    return 0;
}
