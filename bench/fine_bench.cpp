// fine_bench.cpp - the cost of m or t in the mode for real scenes (--fine: grey image and
// DetectFineOutline) against the default mode's detection on the same frame (edge images, pixel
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
#include "app/fine_outline.h"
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
    FineOutline outline;
    for (auto _ : state) {
        cv::cvtColor(frame->colour, grey, cv::COLOR_BGR2GRAY);
        benchmark::DoNotOptimize(DetectFineOutline(grey, &outline));
    }
}

class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run> &runs) override {
        for (const Run &run : runs) {
            const bool single = run.repetitions <= 1 && run.run_type == Run::RT_Iteration;
            if (!(single || run.aggregate_name == "median")) continue;
            const std::string &name = run.run_name.function_name;  // "<mode>/<frame>"
            const size_t slash = name.find('/');
            table_[name.substr(slash + 1)][name.substr(0, slash)] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\nMedians in ms; the ratio is fine / default (goal: at most 2).\n");
        std::printf("%-24s %10s %10s %8s\n", "frame", "default", "fine", "ratio");
        for (const auto &row : table_) {
            const auto at = [&](const char *mode) {
                const auto it = row.second.find(mode);
                return it == row.second.end() ? NAN : it->second;
            };
            std::printf("%-24s %10.3f %10.3f %8.3f\n", row.first.c_str(), at("default"), at("fine"),
                        at("fine") / at("default"));
        }
        std::fflush(stdout);
    }

  private:
    std::map<std::string, std::map<std::string, double>> table_;
};

}  // namespace

int main(int argc, char **argv) {
    bool shortMode = false;
    std::vector<char *> args;
    for (int k = 0; k < argc; ++k) {
        if (std::strcmp(argv[k], "--short") == 0) {
            shortMode = true;
        } else {
            args.push_back(argv[k]);
        }
    }
    // Defaults before the caller's flags, so that the caller's win.
    static char repetitions[] = "--benchmark_repetitions=7";
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    static char aggregates[] = "--benchmark_report_aggregates_only=true";
    static char once[] = "--benchmark_repetitions=1";
    static char quick[] = "--benchmark_min_time=0.000001";
    std::vector<char *> flags{args[0]};
    if (shortMode) {
        flags.insert(flags.end(), {once, quick});
    } else {
        flags.insert(flags.end(), {repetitions, interleave, aggregates});
    }
    flags.insert(flags.end(), args.begin() + 1, args.end());
    int flagCount = static_cast<int>(flags.size());
    benchmark::Initialize(&flagCount, flags.data());
    if (benchmark::ReportUnrecognizedArguments(flagCount, flags.data())) return 1;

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
