#!/usr/bin/env bash
# Installs what is missing, builds the programs and the tests, and runs every test.
# The tests are switched on here whatever an earlier configure left in the cache (the
# run command configures the same folder without them), and CTest fails when no test ran.
# Extra CMake arguments may be given in RTC_CMAKE_ARGS; the build folder in RTC_BUILD_DIR.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
build=${RTC_BUILD_DIR:-build}
jobs=$(nproc)
cmake -S . -B "$build" -DRTC_BUILD_TESTS=ON -DRTC_BUILD_BENCHMARKS="${RTC_BUILD_BENCHMARKS:-OFF}" ${RTC_CMAKE_ARGS:-}
cmake --build "$build" -j "$jobs"
ctest --test-dir "$build" --output-on-failure --no-tests=error -j "$jobs"
