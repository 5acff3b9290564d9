#!/usr/bin/env bash
# One command from a fresh Debian 12 machine: installs the dependencies, builds polyreg, fitlib,
# the tools and the tests from scratch in build/, and runs the whole test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${POLYREG_SKIP_DEPS:-0}" != 1 ]; then bash scripts/install-deps.sh; fi
build=${POLYREG_BUILD_DIR:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPOLYREG_WERROR=ON ${POLYREG_CMAKE_ARGS:-}
cmake --build "$build" -j "$(nproc)"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" ${POLYREG_CTEST_ARGS:-}
