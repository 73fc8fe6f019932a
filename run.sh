#!/usr/bin/env bash
# Sets up everything on a fresh Debian 12 machine, builds the station and runs
# its main job: measuring a recorded passage offline. Without an argument it
# measures the sample passage shipped in samples/.
#
#   ./run.sh [RECORD] [gantrix-cli measure options]
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-deps.sh

jobs=${GANTRIX_JOBS:-2}
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DGANTRIX_BUILD_TESTS=OFF \
  -DGANTRIX_BUILD_BENCH=OFF > build.configure.log 2>&1 || { cat build.configure.log; exit 1; }
ninja -C build -j"$jobs" gantrix-cli gantrix

record=${1:-}
if [ -n "$record" ]; then
  shift
else
  record=$(find samples/Datas -name '*0.rec' | sort | head -n 1)
  # The sample is a semi-trailer recorded with the light curtain.
  if [ -f "${record%0.rec}Pin.rec" ]; then
    set -- --light-curtain
  fi
fi

workdir=$PWD/build/station
images=$workdir/GxTemp
mkdir -p "$workdir"
echo "Measuring $record (working folder $workdir)" >&2
set +e
build/tools/gantrix-cli measure "$record" --workdir "$workdir" --images "$images" "$@"
status=$?
set -e
if [ $status -eq 0 ]; then
  echo "Profile pictures (side and top view) are in $images" >&2
fi
exit $status
