#!/usr/bin/env bash
# Builds the libFuzzer harnesses of tests/fuzz with clang (ASan + UBSan) and runs each for a
# bounded time from its seed corpus. Any crash, sanitizer report, leak or hang fails the run.
# FUZZ_SECONDS sets the time per harness (default 8).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${POLYREG_FUZZ_BUILD_DIR:-build-fuzz}
seconds=${FUZZ_SECONDS:-8}
CC=clang CXX=clang++ cmake -S tests/fuzz -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
for harness in "$build"/fuzz_*; do
  [ -x "$harness" ] || continue
  name=$(basename "$harness")
  corpus="$work/$name"
  mkdir -p "$corpus"
  seeds=tests/fuzz/corpus/$name
  echo "== $name (${seconds}s)"
  "$harness" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=4096 -print_final_stats=1 \
    -artifact_prefix="$work/$name-" "$corpus" ${seeds:+$( [ -d "$seeds" ] && echo "$seeds")} 2>&1 | tail -n 15
  status=${PIPESTATUS[0]}
  if [ "$status" -ne 0 ]; then
    echo "fuzz harness $name failed (status $status); reproducer:"
    ls "$work"/"$name"-* 2>/dev/null || true
    for f in "$work"/"$name"-*; do [ -f "$f" ] && od -An -tx1 "$f" | head -n 8; done
    exit 1
  fi
done
echo "fuzzing: all harnesses clean"
