#!/usr/bin/env bash
# Takes the README's pictures of the station window under Xvfb: stopped, a
# start that failed for one scanner, background built, a scanner lost,
# measuring, the sample passage's result, the question before an unsaved
# result is given up, and the change-user panel that
# guards the administrator pages. Writes docs/screenshots/*.png.
#
#   scripts/screenshots.sh [BUILD_FOLDER]     (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build}
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DGANTRIX_BUILD_BENCH=OFF > /dev/null
fi
ninja -C "$build" -j"${GANTRIX_JOBS:-2}" station_screenshots

record=$(find samples/Datas -name '*0.rec' | sort | head -n 1)
body_type=$(basename "$(dirname "$record")")
out=docs/screenshots
mkdir -p "$out"
xvfb-run -a -s "-screen 0 1280x720x24" "$build/tests/station_screenshots" "$out" "$record" "$body_type"
