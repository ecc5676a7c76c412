#!/usr/bin/env bash
# Installs what is missing, builds the programs and runs the tool chain on the sample project.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
build=${RTC_BUILD_DIR:-build}
cmake -S . -B "$build" -DRTC_BUILD_TESTS=OFF -DRTC_BUILD_BENCHMARKS=OFF
cmake --build "$build" -j "$(nproc)"
mkdir -p sample
"$build/bin/DirSeed" -path sample -name Demo -nopause
echo "Sample project created in $(pwd)/sample/Demo"
