// detect_bench.cpp - the polygon detector against its peers on the same edge images: the whole
// DetectPolygonLines, its voting and peak search alone, the literal form of the Hough table (one list
// of pixel indices per cell), and OpenCV's cv::HoughLines at 1 pixel and 1 degree over 0..180 and over
// 0..360 degrees. The edge images are rendered cards (Canny edges) on a plain background, where the
// edges beyond the outline are the card's print, and on a cluttered one, at 640 x 480 and 1920 x 1080
// with 2,000, 10,000 and 50,000 edge pixels. Repetitions are interleaved at random; at the end the
// medians are put side by side as ratios (our time divided by the peer's) with the peak heap use of
// one call.
//
// Usage: detect_bench [--short] [Google Benchmark flags]. --short runs every benchmark once on the
// 640 x 480 images only, to show in CI that the program builds and runs; it judges no times.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <random>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "app/edge_pipeline.h"
#include "bench/median_table.h"
#include "detect/detect.h"
#include "detect/hough.h"
#include "tests/support/literal_hough.h"

// ---- Heap watch: every operator new of the process is counted, so one call's peak of live bytes
// above its starting level can be read off. (fitlib's few malloc blocks and OpenCV's own allocator are
// not seen; the detector's table and lists are. cv::HoughLines keeps its accumulator in OpenCV's
// allocator, so its peak_MiB counter is not comparable and the closing table leaves it out.)
namespace {
std::atomic<long long> gLiveBytes{0};
std::atomic<long long> gPeakBytes{0};

void *CountedAlloc(size_t size) {
    void *p = std::malloc(size == 0 ? 1 : size);
    if (p == nullptr) throw std::bad_alloc();
    const long long live = gLiveBytes += static_cast<long long>(malloc_usable_size(p));
    long long peak = gPeakBytes.load();
    while (live > peak && !gPeakBytes.compare_exchange_weak(peak, live)) {
    }
    return p;
}

void CountedFree(void *p) {
    if (p == nullptr) return;
    gLiveBytes -= static_cast<long long>(malloc_usable_size(p));
    std::free(p);
}
}  // namespace

void *operator new(size_t size) {
    return CountedAlloc(size);
}
void *operator new[](size_t size) {
    return CountedAlloc(size);
}
void *operator new(size_t size, const std::nothrow_t &) noexcept {
    try {
        return CountedAlloc(size);
    } catch (...) {
        return nullptr;
    }
}
void *operator new[](size_t size, const std::nothrow_t &) noexcept {
    try {
        return CountedAlloc(size);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void *p) noexcept {
    CountedFree(p);
}
void operator delete[](void *p) noexcept {
    CountedFree(p);
}
void operator delete(void *p, size_t) noexcept {
    CountedFree(p);
}
void operator delete[](void *p, size_t) noexcept {
    CountedFree(p);
}

namespace {

// Peak heap bytes of one call of fn above the level at its start.
template <typename Fn>
long long PeakBytesOf(Fn fn) {
    const long long start = gLiveBytes.load();
    gPeakBytes.store(start);
    fn();
    return gPeakBytes.load() - start;
}

// ---- Inputs.

struct EdgeInput {
    std::string name;
    int width = 0, height = 0;
    cv::Mat edges;                   // 0 / 255
    std::vector<PixelPoint> pixels;  // the set pixels, row by row, as the program collects them
};

std::vector<PixelPoint> SetPixels(const cv::Mat &binary) {
    std::vector<PixelPoint> pixels;
    for (int y = 0; y < binary.rows; ++y) {
        const uint8_t *row = binary.ptr<uint8_t>(y);
        for (int x = 0; x < binary.cols; ++x) {
            if (row[x] != 0) pixels.push_back(PixelPoint{x, y});
        }
    }
    return pixels;
}

// A rotated card with strokes added batch by batch (inside the card for a plain background, anywhere
// for a cluttered one) until the Canny image holds at least the wanted number of edge pixels; then
// randomly chosen edge pixels are cleared down to exactly that number.
EdgeInput RenderInput(int width, int height, int wanted, bool cluttered, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    const double cx = width * (0.45 + 0.1 * u(rng)), cy = height * (0.45 + 0.1 * u(rng));
    // A card whose outline gives a share of the edge pixels; the plain scenes need a large card to
    // carry the print of the largest counts.
    const double largest = cluttered ? 0.3 : 0.3 + 0.15 * std::min(1.0, wanted / (0.12 * width * height));
    const double halfW = std::clamp(wanted / 16.0, width * 0.1, width * largest), halfH = halfW * 0.63;
    const double angle = 0.2 + 0.5 * u(rng);
    std::vector<cv::Point> card;
    const double sx[4] = {-1, 1, 1, -1}, sy[4] = {-1, -1, 1, 1};
    for (int k = 0; k < 4; ++k) {
        const double px = sx[k] * halfW, py = sy[k] * halfH;
        card.emplace_back(static_cast<int>(cx + px * std::cos(angle) - py * std::sin(angle)),
                          static_cast<int>(cy + px * std::sin(angle) + py * std::cos(angle)));
    }
    cv::Mat grey(height, width, CV_8UC1, cv::Scalar(60));
    cv::fillConvexPoly(grey, card, cv::Scalar(215), cv::LINE_AA);
    cv::Mat cardMask(height, width, CV_8UC1, cv::Scalar(0));
    cv::fillConvexPoly(cardMask, card, cv::Scalar(255));
    cv::erode(cardMask, cardMask, cv::Mat(), cv::Point(-1, -1), 4);

    // The program's edge steps on the grey picture (its Canny thresholds, then Otsu's threshold at
    // the end), repeated as strokes are added.
    cv::Mat edges;
    for (int batch = 0; batch < 400; ++batch) {
        cv::Canny(grey, edges, kCannyLowThreshold, kCannyHighThreshold, kCannyAperture);
        if (cv::countNonZero(edges) >= wanted) break;
        cv::Mat strokes = grey.clone();
        for (int k = 0; k < 60; ++k) {
            const double x = u(rng) * width, y = u(rng) * height, a = u(rng) * 6.283185307179586;
            if (cluttered) {
                const double length = 8 + u(rng) * 120;
                cv::line(strokes, cv::Point(static_cast<int>(x), static_cast<int>(y)),
                         cv::Point(static_cast<int>(x + length * std::cos(a)),
                                   static_cast<int>(y + length * std::sin(a))),
                         cv::Scalar(20 + 200 * u(rng)), 1 + static_cast<int>(u(rng) * 2));
            } else {
                // Print: short words in a small font.
                std::string word;
                for (int c = 0; c < 3 + static_cast<int>(u(rng) * 6); ++c)
                    word += static_cast<char>('A' + u(rng) * 26);
                cv::putText(strokes, word, cv::Point(static_cast<int>(x), static_cast<int>(y)),
                            cv::FONT_HERSHEY_PLAIN, 0.8 + u(rng), cv::Scalar(30 + 60 * u(rng)), 1);
            }
        }
        if (cluttered) {
            grey = strokes;
        } else {
            strokes.copyTo(grey, cardMask);  // print on the card; the background stays plain
        }
    }
    cv::Mat binary;
    cv::threshold(edges, binary, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
    std::vector<PixelPoint> set = SetPixels(binary);
    std::shuffle(set.begin(), set.end(), rng);
    for (size_t k = static_cast<size_t>(wanted); k < set.size(); ++k)
        binary.at<uint8_t>(set[k].y, set[k].x) = 0;

    EdgeInput input;
    input.width = width;
    input.height = height;
    input.edges = binary;
    input.pixels = SetPixels(binary);
    input.name = std::to_string(width) + "x" + std::to_string(height) +
                 (cluttered ? "/cluttered/" : "/plain/") + std::to_string(input.pixels.size());
    return input;
}

// ---- The literal form (tests/support/literal_hough.h): the number of pixel indices handed on in
// the chosen cells' lists, so that the lists are built and read as the detector's are.
size_t LiteralHough(int32_t iWidth, int32_t iHeight, const std::vector<PixelPoint> &pixels,
                    int32_t iLineNum) {
    const literal_hough::Table table = literal_hough::Run(iWidth, iHeight, pixels, iLineNum);
    size_t handedOn = 0;
    for (const literal_hough::Cell &peak : table.peaks) handedOn += table.Voters(peak).size();
    return handedOn;
}

// ---- The benchmarks.

const int kSides = 4;
const int kCvThreshold = 60;  // cv::HoughLines returns the cells with more votes than this

enum Method { kDetect, kVotingAndPeaks, kLiteral, kCv180, kCv360, kMethods };
const char *const kMethodNames[kMethods] = {"DetectPolygonLines", "VotingAndPeaks", "LiteralForm",
                                            "cvHoughLines180", "cvHoughLines360"};

void RunOnce(Method method, const EdgeInput &in) {
    switch (method) {
        case kDetect:
            benchmark::DoNotOptimize(DetectPolygonLines(in.width, in.height, in.pixels, kSides));
            break;
        case kVotingAndPeaks:
            benchmark::DoNotOptimize(FindHoughPeaks(in.width, in.height, in.pixels, kSides));
            break;
        case kLiteral:
            benchmark::DoNotOptimize(LiteralHough(in.width, in.height, in.pixels, kSides));
            break;
        case kCv180:
        case kCv360: {
            std::vector<cv::Vec2f> lines;
            cv::HoughLines(in.edges, lines, 1, CV_PI / 180, kCvThreshold, 0, 0, 0,
                           method == kCv180 ? CV_PI : 2 * CV_PI);
            benchmark::DoNotOptimize(lines.data());
            break;
        }
        default:
            break;
    }
}

void BenchmarkMethod(benchmark::State &state, Method method, const EdgeInput *in) {
    for (auto _ : state) RunOnce(method, *in);
    state.counters["pixels"] = static_cast<double>(in->pixels.size());
    state.counters["peak_MiB"] =
        static_cast<double>(PeakBytesOf([&] { RunOnce(method, *in); })) / (1024.0 * 1024.0);
}

// The closing table of ratios, with the peak heap use of one call.
class RatioReporter : public bench::MedianTable {
    void PrintTable(const std::map<std::string, Row> &rows) override {
        std::FILE *out = stdout;
        std::fprintf(out,
                     "\nMedians in ms; ratios are our time divided by the peer's (goals: whole detection\n"
                     "<= 1.0 of cv::HoughLines 0..180, <= 0.5 of cv::HoughLines 0..360, <= 1/25 of the "
                     "literal form).\n");
        std::fprintf(out, "%-32s %9s %9s %9s %9s %9s | %8s %8s %8s | %8s %8s | %8s %8s\n", "input", "detect",
                     "vote+pk", "literal", "cv180", "cv360", "det/180", "det/360", "det/lit", "vp/180",
                     "vp/360", "MiB det", "MiB lit");
        for (const auto &row : rows) {
            const auto ms = [&](Method m) { return Ms(row.second, kMethodNames[m]); };
            const auto mib = [&](Method m) { return Counter(row.second, kMethodNames[m], "peak_MiB"); };
            std::fprintf(
                out, "%-32s %9.3f %9.3f %9.3f %9.3f %9.3f | %8.3f %8.3f %8.4f | %8.3f %8.3f | %8.2f %8.2f\n",
                row.first.c_str(), ms(kDetect), ms(kVotingAndPeaks), ms(kLiteral), ms(kCv180), ms(kCv360),
                ms(kDetect) / ms(kCv180), ms(kDetect) / ms(kCv360), ms(kDetect) / ms(kLiteral),
                ms(kVotingAndPeaks) / ms(kCv180), ms(kVotingAndPeaks) / ms(kCv360), mib(kDetect),
                mib(kLiteral));
        }
    }
};

}  // namespace

int main(int argc, char **argv) {
    bool shortMode = false;
    if (!bench::InitializeBenchmarks(argc, argv, &shortMode)) return 1;

    cv::setNumThreads(1);  // the program runs on one thread; so do its peers here
    struct Size {
        int width, height;
    };
    std::vector<Size> sizes{{640, 480}};
    if (!shortMode) sizes.push_back({1920, 1080});
    std::vector<EdgeInput> inputs;
    inputs.reserve(12);
    unsigned seed = 1;
    for (const Size &size : sizes) {
        for (bool cluttered : {false, true}) {
            for (int wanted : {2000, 10000, 50000}) {
                inputs.push_back(RenderInput(size.width, size.height, wanted, cluttered, seed++));
            }
        }
    }
    for (const EdgeInput &in : inputs) {
        for (int m = 0; m < kMethods; ++m) {
            const Method method = static_cast<Method>(m);
            benchmark::RegisterBenchmark((std::string(kMethodNames[m]) + "/" + in.name).c_str(),
                                         BenchmarkMethod, method, &in)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        }
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
