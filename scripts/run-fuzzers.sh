#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and gives each a short run.
#   scripts/run-fuzzers.sh [SECONDS]        build, then run every target
#   scripts/run-fuzzers.sh build            only build them
#   scripts/run-fuzzers.sh run [SECONDS]    only run them (after a build)
# GANTRIX_JOBS (default 2) compilers build them, and as many targets run at once.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build-fuzz
jobs=${GANTRIX_JOBS:-2}

targets() {
  ls tests/fuzz/*Fuzz.cpp 2>/dev/null | xargs -r -n1 basename | sed 's/\.cpp$//'
}

build_targets() {
  CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
    -DCMAKE_UNITY_BUILD=${GANTRIX_UNITY:-ON} -DGANTRIX_PCH=${GANTRIX_PCH:-ON} \
    -DGANTRIX_FUZZ=ON -DGANTRIX_BUILD_BENCH=OFF > "$build.configure.log" 2>&1 \
    || { cat "$build.configure.log"; exit 1; }
  local all
  all=$(targets)
  [ -z "$all" ] || ninja -C "$build" -j"$jobs" $all
}

# One target, from a copy of its seed corpus; on a finding its log's end is shown.
run_target() {
  local t=$1 seconds=$2 corpus status=0
  corpus=$(mktemp -d)
  [ -d "tests/fuzz/corpus/$t" ] && cp -r "tests/fuzz/corpus/$t"/. "$corpus"/
  echo "fuzzing $t for ${seconds}s"
  "$build/tests/fuzz/$t" -max_total_time="$seconds" -artifact_prefix="$build/$t-" -rss_limit_mb=2048 \
    -print_final_stats=0 "$corpus" 2>"$build/$t.log" || status=$?
  rm -rf "$corpus"
  if [ "$status" != 0 ]; then
    echo "$t failed:"
    tail -40 "$build/$t.log"
  fi
  return "$status"
}

run_targets() {
  local seconds=$1
  targets | xargs -r -P "$jobs" -I{} "$0" one {} "$seconds" || { echo "a fuzz target failed"; exit 1; }
}

case "${1:-}" in
  build) build_targets ;;
  run) run_targets "${2:-5}" ;;
  one) run_target "$2" "$3" ;;
  *)
    build_targets
    run_targets "${1:-5}"
    ;;
esac
