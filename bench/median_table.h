// median_table.h - what the comparing benchmarks share: their command line (--short, or the
// default repetitions interleaved at random with only the aggregates reported) and a console
// reporter that keeps the median of every benchmark named "<column>/<row>" for the table of
// ratios each program prints at the end.
#ifndef POLYREG_BENCH_MEDIAN_TABLE_H
#define POLYREG_BENCH_MEDIAN_TABLE_H

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace bench {

// Initialises Google Benchmark from the command line. Without --short every benchmark runs 7
// times, the repetitions interleaved at random, and only the aggregates are reported; --short runs
// each once, briefly, to show in CI that the program builds and runs. The caller's own Google
// Benchmark flags come last, so they win. Returns false after reporting an unknown flag.
inline bool InitializeBenchmarks(int argc, char **argv, bool *shortMode) {
    *shortMode = false;
    std::vector<char *> args;
    for (int k = 0; k < argc; ++k) {
        if (std::strcmp(argv[k], "--short") == 0) {
            *shortMode = true;
        } else {
            args.push_back(argv[k]);
        }
    }
    static char repetitions[] = "--benchmark_repetitions=7";
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    static char aggregates[] = "--benchmark_report_aggregates_only=true";
    static char once[] = "--benchmark_repetitions=1";
    static char quick[] = "--benchmark_min_time=0.000001";
    std::vector<char *> flags{args[0]};
    if (*shortMode) {
        flags.insert(flags.end(), {once, quick});
    } else {
        flags.insert(flags.end(), {repetitions, interleave, aggregates});
    }
    flags.insert(flags.end(), args.begin() + 1, args.end());
    int flagCount = static_cast<int>(flags.size());
    benchmark::Initialize(&flagCount, flags.data());
    return !benchmark::ReportUnrecognizedArguments(flagCount, flags.data());
}

// Console output as usual; the median real time (ms) and the counters of every benchmark named
// "<column>/<row>" are kept (of a single run when there are no repetitions), and PrintTable is
// called after the console's own output.
class MedianTable : public benchmark::ConsoleReporter {
  public:
    struct Entry {
        double ms = NAN;
        std::map<std::string, double> counters;
    };
    using Row = std::map<std::string, Entry>;  // by column

    void ReportRuns(const std::vector<Run> &runs) override {
        for (const Run &run : runs) {
            const bool single = run.repetitions <= 1 && run.run_type == Run::RT_Iteration;
            if (!(single || run.aggregate_name == "median")) continue;
            const std::string &name = run.run_name.function_name;
            const size_t slash = name.find('/');
            Entry &e = rows_[name.substr(slash + 1)][name.substr(0, slash)];
            e.ms = run.GetAdjustedRealTime() * (run.time_unit == benchmark::kMillisecond ? 1.0 : 1e-6);
            for (const auto &counter : run.counters) e.counters[counter.first] = counter.second.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        PrintTable(rows_);
        std::fflush(stdout);
    }

  protected:
    // The median in ms of column in row, or NaN when it did not run.
    static double Ms(const Row &row, const std::string &column) {
        const auto it = row.find(column);
        return it == row.end() ? NAN : it->second.ms;
    }
    // A counter of column in row, or NaN.
    static double Counter(const Row &row, const std::string &column, const std::string &counter) {
        const auto it = row.find(column);
        if (it == row.end()) return NAN;
        const auto c = it->second.counters.find(counter);
        return c == it->second.counters.end() ? NAN : c->second;
    }

  private:
    virtual void PrintTable(const std::map<std::string, Row> &rows) = 0;
    std::map<std::string, Row> rows_;  // by row name
};

}  // namespace bench

#endif  // POLYREG_BENCH_MEDIAN_TABLE_H
