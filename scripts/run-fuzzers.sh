#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and gives each a short run.
#   scripts/run-fuzzers.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-5}
build=build-fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
  -DCMAKE_UNITY_BUILD=${GANTRIX_UNITY:-ON} -DGANTRIX_PCH=${GANTRIX_PCH:-ON} \
  -DGANTRIX_FUZZ=ON -DGANTRIX_BUILD_BENCH=OFF > "$build.configure.log" 2>&1 \
  || { cat "$build.configure.log"; exit 1; }
targets=$(ls tests/fuzz/*Fuzz.cpp 2>/dev/null | xargs -r -n1 basename | sed 's/\.cpp$//')
[ -n "$targets" ] || exit 0
ninja -C "$build" -j"${GANTRIX_JOBS:-2}" $targets
for t in $targets; do
  corpus=$(mktemp -d)
  seeds=tests/fuzz/corpus/$t
  [ -d "$seeds" ] && cp -r "$seeds"/. "$corpus"/
  echo "fuzzing $t for ${seconds}s"
  "$build/tests/fuzz/$t" -max_total_time="$seconds" -artifact_prefix="$build/$t-" -rss_limit_mb=2048 -print_final_stats=0 \
    "$corpus" 2>"$build/$t.log" || { tail -40 "$build/$t.log"; rm -rf "$corpus"; exit 1; }
  rm -rf "$corpus"
done
