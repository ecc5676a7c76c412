#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
# Extra CMake arguments may be given in RTC_CMAKE_ARGS; the build folder in RTC_BUILD_DIR.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
build=${RTC_BUILD_DIR:-build}
jobs=$(nproc)
cmake -S . -B "$build" ${RTC_CMAKE_ARGS:-}
cmake --build "$build" -j "$jobs"
ctest --test-dir "$build" --output-on-failure -j "$jobs"
