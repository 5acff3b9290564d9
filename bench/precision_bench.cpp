// precision_bench.cpp - how close polyreg's report comes to the physical limit. Pairs of frames are
// rendered by the scene generator under a grid of conditions (defocus, noise, contrast, light
// gradient, frame size, object shape; one or two varied at a time around a median condition), with
// new sensor noise in every frame and a fixed pose per condition. On the same frames the fine mode,
// the default mode and OpenCV's contour route are measured; for every condition and report figure
// (X, Y, angle, scale) the bias, spread and RMS error over the pairs are set beside the Cramér-Rao
// bound of the report (bench/cramer_rao.h), the least RMS error any unbiased measurer can reach.
// Textured, printed and compressed frames are measured too and reported without a bound, which is
// exact on plain backgrounds only. Prints markdown tables and writes a plot of RMS / bound against
// the blur.
//
// Every method's corners are paired with the true corners by distance, so that only the geometry is
// compared (the pairing rules are judged by the accuracy tests); an accepted outline with a corner
// farther than kWrongOutlinePx from its true corner counts as a wrong outline, not as an error.
//
// Usage: precision_bench [--short] [--pairs N] [--plot PATH]. --short runs two conditions with two
// pairs each to show in CI that the program runs; it judges nothing.
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "app/edge_pipeline.h"
#include "app/registration_commands.h"
#include "bench/contour_route.h"
#include "bench/cramer_rao.h"
#include "bench/ratio_plot.h"
#include "detect/detect.h"
#include "outline/outline.h"
#include "tools/scene_geometry.h"
#include "tools/scene_render.h"
#include "tools/scene_texture.h"

namespace {

using precision::CornerCovariance;
using precision::ReportFigures;

// Frame pairs per condition in a full run and in --short.
const int kFullPairs = 50;
const int kShortPairs = 2;
// An accepted outline with a corner this far from the true one is another outline, not an error.
const double kWrongOutlinePx = 10.0;
const double kPi = 3.141592653589793;

enum Method { kFine, kDefault, kContour, kMethodCount };
const char *const kMethodNames[kMethodCount] = {"`--fine`", "default", "contour route"};
const char *const kMethodPlainNames[kMethodCount] = {"--fine", "default", "contour route"};

enum Figure { kX, kY, kAngle, kScale, kFigureCount };
const char *const kFigureNames[kFigureCount] = {"X (px)", "Y (px)", "angle (deg)", "scale (%)"};
const char *const kFigureShortNames[kFigureCount] = {"X", "Y", "angle", "scale"};
// Report figures are printed in these units: the scale as a percentage.
const double kFigureUnit[kFigureCount] = {1.0, 1.0, 1.0, 100.0};

struct Condition {
    std::string name;
    scene::Look look;
    scene::Quad base;
    scene::Motion motion;
    bool onBlurAxis = false;  // one of the points of the plot against the blur
};

// One frame as a method located it: the corners in its own order, and the covariance of those
// corners (x0, y0, x1, ...) when the method states one.
struct Located {
    bool ok = false;
    scene::Quad corners{};
    bool hasCovariance = false;
    CornerCovariance covariance{};
};

scene::Quad FromPoints(const std::vector<LineListEntry> &sides) {
    scene::Quad q{};
    for (int i = 0; i < 4; ++i) q[i] = {sides[i].tpStart.x, sides[i].tpStart.y};
    return q;
}

// The fine locator, the one place that names it: repoint this adapter when the locator moves.
Located LocateFine(const cv::Mat &colour) {
    cv::Mat grey;
    cv::cvtColor(colour, grey, cv::COLOR_BGR2GRAY);
    LocatedPolygon outline;
    Located out;
    if (LocateFineOutline(grey, &outline) != DETECT_OK || outline.tvSides.size() != 4) return out;
    out.ok = true;
    out.corners = FromPoints(outline.tvSides);
    // The stated uncertainty, where the locator measures one: the covariance of the corners in the
    // order of tvSides' tpStart, which the table of stated uncertainty then judges.
    if (outline.tvCornerCovariance.size() == out.covariance.size()) {
        out.hasCovariance = true;
        std::copy(outline.tvCornerCovariance.begin(), outline.tvCornerCovariance.end(),
                  out.covariance.begin());
    }
    return out;
}

// The default mode's detection as m and t run it, plausibility check included.
Located LocateDefault(const cv::Mat &colour) {
    cv::Mat grey, canny, binary;
    ComputeEdgeImages(colour, grey, canny, binary);
    LocatedPolygon found;
    Located out;
    if (LocateByHough(binary, &found) != DETECT_OK || found.tvSides.size() != 4) return out;
    out.ok = true;
    out.corners = FromPoints(found.tvSides);
    return out;
}

Located LocateContour(const cv::Mat &colour) {
    cv::Mat grey;
    cv::cvtColor(colour, grey, cv::COLOR_BGR2GRAY);
    std::vector<cv::Point2f> corners;
    Located out;
    if (!contour_route::ContourRouteCorners(grey, &corners) || corners.size() != 4) return out;
    out.ok = true;
    for (int i = 0; i < 4; ++i) out.corners[i] = {corners[i].x, corners[i].y};
    return out;
}

Located Locate(Method method, const cv::Mat &colour) {
    switch (method) {
        case kFine:
            return LocateFine(colour);
        case kDefault:
            return LocateDefault(colour);
        default:
            return LocateContour(colour);
    }
}

// For every true corner the index of the located corner nearest to it; false when that is not one
// to one or a corner lies farther than kWrongOutlinePx from its true corner.
bool MatchCorners(const scene::Quad &located, const scene::Quad &truth, std::array<int, 4> *order) {
    bool used[4] = {false, false, false, false};
    for (int i = 0; i < 4; ++i) {
        int best = 0;
        for (int k = 1; k < 4; ++k)
            if (std::hypot(located[k].x - truth[i].x, located[k].y - truth[i].y) <
                std::hypot(located[best].x - truth[i].x, located[best].y - truth[i].y))
                best = k;
        if (used[best] ||
            std::hypot(located[best].x - truth[i].x, located[best].y - truth[i].y) > kWrongOutlinePx)
            return false;
        used[best] = true;
        (*order)[i] = best;
    }
    return true;
}

scene::Quad Reordered(const scene::Quad &q, const std::array<int, 4> &order) {
    scene::Quad out;
    for (int i = 0; i < 4; ++i) out[i] = q[order[i]];
    return out;
}

CornerCovariance Reordered(const CornerCovariance &c, const std::array<int, 4> &order) {
    CornerCovariance out;
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 8; ++j)
            out[i * 8 + j] = c[(2 * order[i / 2] + i % 2) * 8 + 2 * order[j / 2] + j % 2];
    return out;
}

double AngleDifference(double a, double b) {
    double d = std::fmod(a - b, 360.0);
    if (d > 180.0) d -= 360.0;
    if (d <= -180.0) d += 360.0;
    return d;
}

// What one method gave over a condition's pairs.
struct Tally {
    int refused = 0;  // pairs in which it refused either frame
    int wrong = 0;    // pairs in which either outline was not the object's
    std::array<std::vector<double>, kFigureCount> errors;
    std::array<std::vector<double>, kFigureCount> standardised;  // error / stated sigma
};

struct Stats {
    double bias = NAN, spread = NAN, rms = NAN;
};

Stats Summarise(const std::vector<double> &e) {
    Stats s;
    const size_t n = e.size();
    if (n == 0) return s;
    double sum = 0.0, squares = 0.0;
    for (double v : e) {
        sum += v;
        squares += v * v;
    }
    s.bias = sum / n;
    s.rms = std::sqrt(squares / n);
    if (n > 1) {
        double dev = 0.0;
        for (double v : e) dev += (v - s.bias) * (v - s.bias);
        s.spread = std::sqrt(dev / (n - 1));
    }
    return s;
}

struct Result {
    const Condition *condition;
    int pairs = 0;
    bool bounded = false;
    std::array<double, kFigureCount> bound{};  // 1 sigma, in report units
    std::array<Tally, kMethodCount> tally;
};

Result Measure(const Condition &c, int pairs) {
    Result r;
    r.condition = &c;
    r.pairs = pairs;
    const scene::Quad target = scene::ApplyMotion(c.motion, c.base);
    const ReportFigures truth = precision::ReportOf(c.base, target);
    CornerCovariance baseBound, targetBound;
    r.bounded = precision::CornerBound(c.look, c.base, &baseBound) &&
                precision::CornerBound(c.look, target, &targetBound);
    if (r.bounded) {
        const precision::ReportCovariance cov =
            precision::ReportBound(c.base, target, baseBound, targetBound);
        for (int f = 0; f < kFigureCount; ++f) r.bound[f] = std::sqrt(cov[f * 4 + f]);
    }
    const cv::Mat background = scene::RenderBackground(c.look, {c.base, target});
    for (int p = 0; p < pairs; ++p) {
        // Frame 2p of the pair's base and 2p + 1 of its target: new noise in every frame.
        const cv::Mat baseFrame = scene::RenderFrame(c.look, background, c.base, 2 * p);
        const cv::Mat targetFrame = scene::RenderFrame(c.look, background, target, 2 * p + 1);
        for (int m = 0; m < kMethodCount; ++m) {
            Tally &t = r.tally[m];
            const Located b = Locate(static_cast<Method>(m), baseFrame);
            const Located tg = Locate(static_cast<Method>(m), targetFrame);
            if (!b.ok || !tg.ok) {
                ++t.refused;
                continue;
            }
            std::array<int, 4> bo, to;
            if (!MatchCorners(b.corners, c.base, &bo) || !MatchCorners(tg.corners, target, &to)) {
                ++t.wrong;
                continue;
            }
            const scene::Quad mb = Reordered(b.corners, bo), mt = Reordered(tg.corners, to);
            ReportFigures measured = precision::ReportOf(mb, mt);
            if (m == kContour) {
                // The route's own similarity, on its corners paired as above.
                std::vector<cv::Point2f> src, dst;
                for (int i = 0; i < 4; ++i) {
                    src.emplace_back(static_cast<float>(mb[i].x), static_cast<float>(mb[i].y));
                    dst.emplace_back(static_cast<float>(mt[i].x), static_cast<float>(mt[i].y));
                }
                contour_route::Report rep;
                if (!contour_route::ContourRouteReport(src, dst, &rep)) {
                    ++t.refused;
                    continue;
                }
                measured = {rep.x, rep.y, rep.angleDeg, rep.scale};
            }
            std::array<double, kFigureCount> err;
            for (int f = 0; f < kFigureCount; ++f) err[f] = measured[f] - truth[f];
            err[kAngle] = AngleDifference(measured[kAngle], truth[kAngle]);
            for (int f = 0; f < kFigureCount; ++f) t.errors[f].push_back(err[f] * kFigureUnit[f]);
            if (b.hasCovariance && tg.hasCovariance) {
                const precision::ReportCovariance stated =
                    precision::ReportBound(mb, mt, Reordered(b.covariance, bo), Reordered(tg.covariance, to));
                for (int f = 0; f < kFigureCount; ++f)
                    t.standardised[f].push_back(err[f] / std::sqrt(stated[f * 4 + f]));
            }
        }
    }
    return r;
}

double Ratio(const Result &r, int m, int f) {
    if (!r.bounded) return NAN;
    return Summarise(r.tally[m].errors[f]).rms / (r.bound[f] * kFigureUnit[f]);
}

std::string Num(double v) {
    if (!std::isfinite(v)) return "";
    char s[32];
    std::snprintf(s, sizeof s, "%.3g", v);
    return s;
}

// The conditions: a median one, the axes varied one at a time around it, a few combined ones, and
// the looks for which there is no exact bound.
scene::Look MedianLook() {
    scene::Look l;
    l.width = 640;
    l.height = 480;
    l.blurSigma = 1.5;
    l.noiseSigma = 3.0;
    l.objectLevel = 200.0;
    l.backgroundLevel = 60.0;
    return l;
}

scene::Look WithContrast(scene::Look l, double contrast) {
    const double mid = (l.objectLevel + l.backgroundLevel) / 2.0;
    l.objectLevel = mid + contrast / 2.0;
    l.backgroundLevel = mid - contrast / 2.0;
    return l;
}

// Corners given about a centre in the object's own frame, turned by angleDeg.
scene::Quad Turned(scene::Vec2 centre, const std::array<scene::Vec2, 4> &local, double angleDeg) {
    const double t = angleDeg * kPi / 180.0, c = std::cos(t), s = std::sin(t);
    scene::Quad q;
    for (int i = 0; i < 4; ++i)
        q[i] = {centre.x + local[i].x * c - local[i].y * s, centre.y + local[i].x * s + local[i].y * c};
    return q;
}

std::vector<Condition> Conditions(bool shortRun) {
    const scene::Vec2 centre = {322.8, 236.9};
    const scene::Quad card = scene::CardCorners(280.0, centre, 12.3);
    const scene::Motion motion = {centre, {11.4, -6.7}, 4.2, 1.03};
    const scene::Look median = MedianLook();
    std::vector<Condition> out;
    auto add = [&](const std::string &name, const scene::Look &look, bool onBlurAxis = false) {
        out.push_back({name, look, card, motion, onBlurAxis});
    };
    auto blur = [&](double sigma) {
        scene::Look l = median;
        l.blurSigma = sigma;
        return l;
    };
    auto noise = [&](double sigma) {
        scene::Look l = median;
        l.noiseSigma = sigma;
        return l;
    };
    if (shortRun) {
        add("median", median, true);
        scene::Look wood = median;
        wood.texture = scene::kTextureWood;
        wood.backgroundLevel = 110.0;
        add("wood grain", wood);
        return out;
    }
    add("median: blur 1.5, noise 3, contrast 140", median, true);
    for (double b : {0.5, 1.0, 2.0, 3.0}) add("blur " + Num(b), blur(b), true);
    for (double n : {1.0, 2.0, 4.5, 6.0}) add("noise " + Num(n), noise(n));
    for (double k : {160.0, 100.0, 70.0, 35.0}) add("contrast " + Num(k), WithContrast(median, k));
    {
        scene::Look l = median;
        l.gradient = 0.3;
        l.gradientAngleDeg = 30.0;
        add("light gradient 30 % at 30 deg", l);
        l.gradient = 0.6;
        l.gradientAngleDeg = 120.0;
        add("light gradient 60 % at 120 deg", l);
    }
    {
        scene::Look dark = median;
        std::swap(dark.objectLevel, dark.backgroundLevel);
        add("dark card on a light ground", dark);
    }
    // Other shapes, turns and scales at the median look.
    out.push_back({"card turned 75 deg, moved by -28 deg and 0.9",
                   median,
                   scene::CardCorners(300.0, {318.2, 241.6}, 75.0),
                   {{318.2, 241.6}, {-7.5, 9.1}, -28.0, 0.9}});
    out.push_back({"card 260 px, turned 90 deg",
                   median,
                   scene::CardCorners(260.0, {320.4, 238.3}, 3.7),
                   {{320.4, 238.3}, {3.2, 4.4}, 90.0, 1.0}});
    out.push_back({"square 230 px at 37 deg, moved by -9 deg",
                   median,
                   Turned({321.3, 240.2}, {{{-115, -115}, {115, -115}, {115, 115}, {-115, 115}}}, 37.0),
                   {{321.3, 240.2}, {-6.3, 5.8}, -9.0, 1.0}});
    out.push_back({"irregular quadrilateral, moved by 21 deg and 0.93",
                   median,
                   Turned({318.7, 238.1}, {{{-150, -95}, {140, -112}, {162, 88}, {-118, 104}}}, 8.0),
                   {{318.7, 238.1}, {9.6, 3.1}, 21.0, 0.93}});
    {
        scene::Look hd = median;
        hd.width = 1920;
        hd.height = 1080;
        const scene::Vec2 c = {961.7, 538.4};
        out.push_back(
            {"1920x1080, card 860 px", hd, scene::CardCorners(860.0, c, 9.7), {c, {24.3, -15.8}, 3.6, 1.02}});
        hd.blurSigma = 3.0;
        hd.noiseSigma = 5.0;
        out.push_back({"1920x1080, card 860 px, blur 3, noise 5",
                       hd,
                       scene::CardCorners(860.0, c, 9.7),
                       {c, {24.3, -15.8}, 3.6, 1.02}});
    }
    // Combined conditions.
    {
        scene::Look l = WithContrast(blur(3.0), 35.0);
        l.noiseSigma = 6.0;
        add("blur 3, noise 6, contrast 35", l);
        l = WithContrast(blur(0.5), 160.0);
        l.noiseSigma = 1.0;
        add("blur 0.5, noise 1, contrast 160", l);
        l = blur(2.0);
        l.noiseSigma = 4.5;
        l.gradient = 0.4;
        l.gradientAngleDeg = -60.0;
        add("blur 2, noise 4.5, gradient 40 %", l);
    }
    // No exact bound: the picture holds more than the unknowns.
    {
        scene::Look l = median;
        l.texture = scene::kTextureWood;
        l.backgroundLevel = 110.0;
        add("wood grain", l);
        l = median;
        l.texture = scene::kTextureFabric;
        l.backgroundLevel = 90.0;
        add("fabric", l);
        l = median;
        l.print = true;
        add("print on the card", l);
        l = median;
        l.jpegQuality = 75;
        add("JPEG quality 75", l);
        l = median;
        l.print = true;
        l.texture = scene::kTextureWood;
        l.backgroundLevel = 110.0;
        l.jpegQuality = 85;
        add("print on wood, JPEG quality 85", l);
    }
    return out;
}

void PrintConditions(const std::vector<Result> &results) {
    std::printf("\n### Conditions, bounds and refusals\n\n");
    std::printf(
        "Bound: the Cramér-Rao bound of the report (1 sigma). Refused / wrong outline: pairs in which\n");
    std::printf("a method refused a frame / accepted an outline that is not the object's.\n\n");
    std::printf("| condition | pairs | bound X (px) | bound Y (px) | bound angle (deg) | bound scale (%%) |");
    for (int m = 0; m < kMethodCount; ++m) std::printf(" %s refused / wrong |", kMethodNames[m]);
    std::printf("\n|---|---:|---:|---:|---:|---:|");
    for (int m = 0; m < kMethodCount; ++m) std::printf("---:|");
    std::printf("\n");
    for (const Result &r : results) {
        std::printf("| %s | %d |", r.condition->name.c_str(), r.pairs);
        for (int f = 0; f < kFigureCount; ++f)
            std::printf(" %s |", r.bounded ? Num(r.bound[f] * kFigureUnit[f]).c_str() : "no bound");
        for (int m = 0; m < kMethodCount; ++m)
            std::printf(" %d / %d |", r.tally[m].refused, r.tally[m].wrong);
        std::printf("\n");
    }
}

void PrintFigure(const std::vector<Result> &results, int f) {
    std::printf("\n### %s: bias, spread (std), RMS error and RMS / bound\n\n", kFigureNames[f]);
    std::printf("| condition | bound |");
    for (int m = 0; m < kMethodCount; ++m)
        std::printf(" %s bias | std | RMS | RMS / bound |", kMethodNames[m]);
    std::printf("\n|---|---:|");
    for (int m = 0; m < kMethodCount; ++m) std::printf("---:|---:|---:|---:|");
    std::printf("\n");
    for (const Result &r : results) {
        std::printf("| %s | %s |", r.condition->name.c_str(),
                    r.bounded ? Num(r.bound[f] * kFigureUnit[f]).c_str() : "");
        for (int m = 0; m < kMethodCount; ++m) {
            const Stats s = Summarise(r.tally[m].errors[f]);
            std::printf(" %s | %s | %s | %s |", Num(s.bias).c_str(), Num(s.spread).c_str(),
                        Num(s.rms).c_str(), Num(Ratio(r, m, f)).c_str());
        }
        std::printf("\n");
    }
}

double Median(std::vector<double> v) {
    if (v.empty()) return NAN;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

void PrintSummary(const std::vector<Result> &results) {
    std::printf("\n### RMS / bound over the conditions with a bound\n\n");
    std::printf("| method | figure | median | worst | worst condition |\n|---|---|---:|---:|---|\n");
    for (int m = 0; m < kMethodCount; ++m)
        for (int f = 0; f < kFigureCount; ++f) {
            std::vector<double> ratios;
            double worst = -INFINITY;
            std::string where;
            for (const Result &r : results) {
                const double q = Ratio(r, m, f);
                if (!std::isfinite(q)) continue;
                ratios.push_back(q);
                if (q > worst) {
                    worst = q;
                    where = r.condition->name;
                }
            }
            std::printf("| %s | %s | %s | %s | %s |\n", kMethodNames[m], kFigureShortNames[f],
                        Num(Median(ratios)).c_str(), Num(worst).c_str(), where.c_str());
        }
}

// The honesty of a stated uncertainty: RMS of error / stated sigma, 1 for an honest one.
void PrintStatedUncertainty(const std::vector<Result> &results) {
    bool any = false;
    for (const Result &r : results)
        for (int m = 0; m < kMethodCount; ++m) any = any || !r.tally[m].standardised[kX].empty();
    std::printf("\n### Stated uncertainty\n\n");
    if (!any) {
        std::printf("No method states the covariance of its corners.\n");
        return;
    }
    std::printf("RMS of error / stated sigma (1 when the stated uncertainty is honest).\n\n");
    std::printf(
        "| condition | method | pairs | X | Y | angle | scale |\n|---|---|---:|---:|---:|---:|---:|\n");
    for (const Result &r : results)
        for (int m = 0; m < kMethodCount; ++m) {
            const Tally &t = r.tally[m];
            if (t.standardised[kX].empty()) continue;
            std::printf("| %s | %s | %zu |", r.condition->name.c_str(), kMethodNames[m],
                        t.standardised[kX].size());
            for (int f = 0; f < kFigureCount; ++f)
                std::printf(" %s |", Num(Summarise(t.standardised[f]).rms).c_str());
            std::printf("\n");
        }
}

bool WritePlot(const std::vector<Result> &results, const std::string &path) {
    const cv::Scalar colours[kMethodCount] = {{200, 80, 0}, {30, 30, 220}, {40, 150, 40}};
    std::vector<precision::PlotSeries> series;
    for (int m = 0; m < kMethodCount; ++m)
        for (int f = 0; f < kFigureCount; ++f) {
            precision::PlotSeries s;
            s.label = std::string(kMethodPlainNames[m]) + " " + kFigureShortNames[f];
            s.colour = colours[m];
            s.marker = f;
            for (const Result &r : results)
                if (r.condition->onBlurAxis && r.bounded)
                    s.points.emplace_back(r.condition->look.blurSigma, Ratio(r, m, f));
            std::sort(s.points.begin(), s.points.end(),
                      [](const cv::Point2d &a, const cv::Point2d &b) { return a.x < b.x; });
            series.push_back(s);
        }
    const cv::Mat plot = precision::DrawRatioPlot(
        "RMS error / Cramer-Rao bound against defocus (640 x 480 card, noise 3, contrast 140)",
        "blur sigma (px)", "RMS / bound", series);
    std::error_code ec;
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    return cv::imwrite(path, plot);
}

}  // namespace

int main(int argc, char **argv) {
    bool shortRun = false;
    int pairs = 0;
    std::string plotPath = "build/bench/precision.png";
    for (int k = 1; k < argc; ++k) {
        if (std::strcmp(argv[k], "--short") == 0) {
            shortRun = true;
        } else if (std::strcmp(argv[k], "--pairs") == 0 && k + 1 < argc) {
            pairs = std::atoi(argv[++k]);
        } else if (std::strcmp(argv[k], "--plot") == 0 && k + 1 < argc) {
            plotPath = argv[++k];
        } else {
            std::fprintf(stderr, "usage: %s [--short] [--pairs N] [--plot PATH]\n", argv[0]);
            return 2;
        }
    }
    if (pairs <= 0) pairs = shortRun ? kShortPairs : kFullPairs;
    cv::setNumThreads(1);  // the program runs on one thread

    const auto start = std::chrono::steady_clock::now();
    const std::vector<Condition> conditions = Conditions(shortRun);
    std::vector<Result> results;
    for (const Condition &c : conditions) {
        results.push_back(Measure(c, pairs));
        std::fprintf(stderr, "%s: done\n", c.name.c_str());
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    std::printf("## Precision against the Cramér-Rao bound\n\n");
    std::printf(
        "%d frame pairs per condition, a fixed pose per condition and new noise in every frame; "
        "corners paired by the truth.\n",
        pairs);
    PrintConditions(results);
    for (int f = 0; f < kFigureCount; ++f) PrintFigure(results, f);
    PrintSummary(results);
    PrintStatedUncertainty(results);
    const bool written = WritePlot(results, plotPath);
    std::printf("\nPlot of RMS / bound against the blur: %s%s\n", plotPath.c_str(),
                written ? "" : " (not written)");
    std::printf("Run time: %.1f s\n", seconds);
    return written ? 0 : 1;
}
