#!/usr/bin/env bash
# Full benchmark run for the README's tables: builds the benchmarks in build-bench (Release), runs
# fitlib's solvers, fits and similarity against Eigen, LAPACK and OpenCV with interleaved
# repetitions and prints the median ratios (ours / peer), then runs the detector benchmark, which
# prints its own ratio table, the --fine cost benchmark and the precision benchmark (bias, spread and
# the Cramér-Rao bound, with its plot in $build/bench/precision.png). Pass BENCH_REPETITIONS to change the repetition count (default 7).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${POLYREG_BENCH_BUILD_DIR:-build-bench}
reps=${BENCH_REPETITIONS:-7}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DPOLYREG_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target fitlib_bench detect_bench fine_bench precision_bench
echo "machine: $(lscpu | sed -n 's/^Model name: *//p'), $(nproc) logical CPUs, one thread used"
json=$(mktemp)
trap 'rm -f "$json"' EXIT
"$build"/bench/fitlib_bench --benchmark_repetitions="$reps" --benchmark_enable_random_interleaving=true \
  --benchmark_min_time=0.05 --benchmark_report_aggregates_only=true \
  --benchmark_out="$json" --benchmark_out_format=json >/dev/null
python3 bench/ratios.py "$json"
"$build"/bench/detect_bench --benchmark_repetitions="$reps" --benchmark_enable_random_interleaving=true
"$build"/bench/fine_bench
"$build"/bench/precision_bench --plot "$build"/bench/precision.png
