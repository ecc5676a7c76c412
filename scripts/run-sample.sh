#!/usr/bin/env bash
# Installs what is missing, builds the programs and runs the tool chain on a
# fresh copy of the bundled example project (examples/Town).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
build=${RTC_BUILD_DIR:-build}
cmake -S . -B "$build" -DRTC_BUILD_TESTS=OFF -DRTC_BUILD_BENCHMARKS=OFF
cmake --build "$build" -j "$(nproc)"

project=sample/Town
bash scripts/run-chain.sh "$build/bin" sample

echo
echo "Project:             $(pwd)/$project"
echo "Base-week states:    $(pwd)/$project/BaseWeek (<day>_<hour>_<fleet>.json)"
echo "Network and table:   $(pwd)/$project/BaseWeek/Network.json, Base_traffic_table.json"
echo "Region and timetable: $(pwd)/$project/TimeTable/Region.json, Timetable.json"
echo "Hourly traffic:      $(pwd)/$project/BaselineTraffic, SiteActiveTraffic (Period_<ID>_<start>_<end>/)"
echo "Emissions:           $(pwd)/$project/Summary/summary.csv (NOx and PM10 per period and fleet), BaselinePollution, SiteActivePollution"
echo "Noise levels:        $(pwd)/$project/BaselinePollution/Noise, SiteActivePollution/Noise (hourly states; summary.csv has no noise rows)"
echo "Yearly tables:       $(pwd)/$project/BaselineTraffic, SiteActiveTraffic (<fleet>_Flow_2021.csv, <fleet>_Speed_2021.csv)"
echo "ADMS files:          $(pwd)/$project/BaselineADMS, SiteActiveADMS (the pollutants that ADMS_settings.csv names: NOx)"
