// fine_bench.cpp - the cost of m or t in the mode for real scenes (--fine: grey image and
// LocateFineOutline) against the default mode's detection on the same frame (edge images, pixel
// collection and DetectPolygonLines), at 640 x 480 and 1920 x 1080, on a plain card and on a card
// with print on wood grain; and the live reading of --fine --live (the outline refined from the
// previous frame's, its plausibility and the match against the base). Repetitions are interleaved at
// random; at the end the medians are put side by side as the ratios fine / default (goal: at most 3)
// and live / default (goal: at most 1).
//
// Usage: fine_bench [--short] [Google Benchmark flags]. --short runs every benchmark once on the
// 640 x 480 frames only, to show in CI that the program builds and runs; it judges no times.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "app/edge_pipeline.h"
#include "register/register.h"
#include "bench/median_table.h"
#include "outline/outline.h"
#include "app/registration_commands.h"
#include "detect/detect.h"
#include "tools/scene_geometry.h"
#include "tools/scene_render.h"
#include "tools/scene_texture.h"

namespace {

struct Frame {
    std::string name;
    cv::Mat colour;  // the frame as the camera delivers it
};

Frame RenderFrame(int width, int height, bool wood) {
    scene::Look look;
    look.width = width;
    look.height = height;
    if (wood) {
        look.print = true;
        look.texture = scene::kTextureWood;
        look.backgroundLevel = 110;
        look.noiseSigma = 1.0;
        look.blurSigma = 0.7;
    }
    const scene::Vec2 centre = {(width - 1) / 2.0, (height - 1) / 2.0};
    const scene::Quad pose = scene::CardCorners(0.47 * width, centre, 8.0);
    const cv::Mat background = scene::RenderBackground(look, {pose});
    return {std::to_string(width) + "x" + std::to_string(height) + (wood ? " wood, print" : " plain"),
            scene::RenderFrame(look, background, pose, 0)};
}

// The default mode's detection as m and t run it.
void DefaultDetection(benchmark::State &state, const Frame *frame) {
    cv::Mat grey, canny, binary;
    for (auto _ : state) {
        ComputeEdgeImages(frame->colour, grey, canny, binary);
        CollectEdgePixels(binary);
        benchmark::DoNotOptimize(DetectPolygonLines(binary.cols, binary.rows, tvPixelList, kPolygonSides));
    }
}

// The fine mode's location as m and t run it, from the same colour frame.
void FineLocation(benchmark::State &state, const Frame *frame) {
    cv::Mat grey;
    LocatedPolygon outline;
    for (auto _ : state) {
        cv::cvtColor(frame->colour, grey, cv::COLOR_BGR2GRAY);
        benchmark::DoNotOptimize(LocateFineOutline(grey, &outline));
    }
}

// How far the object moves between two frames of the live reading, pixels.
constexpr double kLiveStepPx = 0.7;

// The live reading of --fine --live on one frame, as the measuring session takes it: the grey image,
// the outline refined from the previous frame's (here the frame's own, moved by a frame's step), the
// plausibility check, and the match against the base with its pairing.
void LiveReading(benchmark::State &state, const Frame *frame) {
    cv::Mat grey;
    cv::cvtColor(frame->colour, grey, cv::COLOR_BGR2GRAY);
    LocatedPolygon base;
    if (LocateFineOutline(grey, &base) != DETECT_OK) {
        state.SkipWithError("no outline in the frame");
        return;
    }
    std::array<cv::Point2d, 4> previous;
    std::vector<PointXY> baseCorners;
    for (size_t i = 0; i < previous.size(); ++i) {
        previous[i] =
            cv::Point2d(base.tvSides[i].tpStart.x + kLiveStepPx, base.tvSides[i].tpStart.y - kLiveStepPx);
        baseCorners.push_back(base.tvSides[i].tpStart);
    }
    LocatedPolygon outline;
    for (auto _ : state) {
        cv::cvtColor(frame->colour, grey, cv::COLOR_BGR2GRAY);
        if (RefineOutline(grey, previous, &outline) != DETECT_OK ||
            !IsPlausiblePolygon(grey.cols, grey.rows, outline.tvSides)) {
            state.SkipWithError("the refinement lost the outline");
            return;
        }
        const int shift = ChooseSymmetricPairing(base.tvSides, outline.tvSides);
        std::vector<PointXY> target;
        for (size_t i = 0; i < outline.tvSides.size(); ++i)
            target.push_back(outline.tvSides[(i + shift) % outline.tvSides.size()].tpStart);
        MatchParam param;
        benchmark::DoNotOptimize(
            CalcMatchParam(4, target.data(), baseCorners.data(), &baseCorners[0], &param));
    }
}

// The closing table: fine / default and live / default for every frame.
class RatioReporter : public bench::MedianTable {
    void PrintTable(const std::map<std::string, Row> &rows) override {
        std::printf(
            "\nMedians in ms; the ratios are fine / default (goal: at most 3) and live / default\n"
            "(goal: at most 1).\n");
        std::printf("%-24s %10s %10s %10s %8s %8s\n", "frame", "default", "fine", "live", "fine/def",
                    "live/def");
        for (const auto &row : rows) {
            const double fine = Ms(row.second, "fine"), plain = Ms(row.second, "default");
            const double live = Ms(row.second, "live");
            std::printf("%-24s %10.3f %10.3f %10.3f %8.3f %8.3f\n", row.first.c_str(), plain, fine, live,
                        fine / plain, live / plain);
        }
    }
};

}  // namespace

int main(int argc, char **argv) {
    bool shortMode = false;
    if (!bench::InitializeBenchmarks(argc, argv, &shortMode)) return 1;

    cv::setNumThreads(1);  // the program runs on one thread
    std::vector<Frame> frames;
    for (const auto &size : std::vector<std::pair<int, int>>{{640, 480}, {1920, 1080}}) {
        if (shortMode && size.first > 640) continue;
        for (bool wood : {false, true}) frames.push_back(RenderFrame(size.first, size.second, wood));
    }
    for (const Frame &frame : frames) {
        benchmark::RegisterBenchmark(("default/" + frame.name).c_str(), DefaultDetection, &frame)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark(("fine/" + frame.name).c_str(), FineLocation, &frame)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark(("live/" + frame.name).c_str(), LiveReading, &frame)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
