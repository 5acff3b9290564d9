// fine_bench.cpp - the cost of m or t in the mode for real scenes (--fine: grey image and
// LocateFineOutline) against the default mode's detection on the same frame (edge images, pixel
// collection and DetectPolygonLines), at 640 x 480 and 1920 x 1080, on a plain card and on a card
// with print on wood grain. Repetitions are interleaved at random; at the end the medians are put
// side by side as the ratio fine / default (goal: at most 2).
//
// Usage: fine_bench [--short] [Google Benchmark flags]. --short runs every benchmark once on the
// 640 x 480 frames only, to show in CI that the program builds and runs; it judges no times.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "app/edge_pipeline.h"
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

// The closing table: fine / default for every frame.
class RatioReporter : public bench::MedianTable {
    void PrintTable(const std::map<std::string, Row> &rows) override {
        std::printf("\nMedians in ms; the ratio is fine / default (goal: at most 2).\n");
        std::printf("%-24s %10s %10s %8s\n", "frame", "default", "fine", "ratio");
        for (const auto &row : rows) {
            const double fine = Ms(row.second, "fine"), plain = Ms(row.second, "default");
            std::printf("%-24s %10.3f %10.3f %8.3f\n", row.first.c_str(), plain, fine, fine / plain);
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
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
