#!/usr/bin/env bash
# Runs the lane, device and window tests while two busy loops keep the
# processors loaded, as on a station whose machine is busy with other work. A
# test that fails only here depends on a timing the station must not depend on.
#
# Usage: scripts/test-under-load.sh [build dir] [extra ctest arguments...]
# The build dir (default build-asan) must hold built test programs (./test.sh).
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build-asan}
shift || true
[ -d "$build" ] || { echo "no build in $build: run ./test.sh first" >&2; exit 2; }

busy=()
stop_busy() {
  for pid in "${busy[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  for pid in "${busy[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
}
trap stop_busy EXIT
for _ in 1 2; do
  ( while :; do :; done ) &
  busy+=("$!")
done

# Tests never touch the user's own settings store.
XDG_CONFIG_HOME=$(mktemp -d)
export XDG_CONFIG_HOME
trap 'stop_busy; rm -rf "$XDG_CONFIG_HOME"' EXIT
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# The lane (tools), device (acquisition) and window (station) tests.
ctest --test-dir "$build" --output-on-failure -j"${GANTRIX_LOAD_JOBS:-4}" --timeout 900 \
  -R '^(acquisition_tests|station_tests|tools_tests)' "$@"
