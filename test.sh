#!/usr/bin/env bash
# Sets up everything on a fresh Debian 12 machine, builds the station under
# AddressSanitizer + UndefinedBehaviorSanitizer and runs the whole test suite.
# Then gives every fuzz target a short run; they are built while the tests run.
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-deps.sh

jobs=${GANTRIX_JOBS:-2}
build=build-asan

# -O1 with line tables only: the usual level for sanitizer runs, and about a
# third less compile time than -O2 -g on two cores. The test programs' own code,
# two thirds of what is compiled, is built at -O0 and without the
# UndefinedBehaviorSanitizer, which together more than halve its compile time;
# the station's code they test keeps -O1 and both sanitizers, and the tests keep
# the AddressSanitizer. A fresh build compiles in unity batches with shared
# precompiled Qt headers; GANTRIX_UNITY=OFF and GANTRIX_PCH=OFF build file by
# file (README, "Building fast").
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGANTRIX_SANITIZE=ON \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
  -DCMAKE_UNITY_BUILD=${GANTRIX_UNITY:-ON} -DGANTRIX_PCH=${GANTRIX_PCH:-ON} \
  -DGANTRIX_TEST_COMPILE_OPTIONS="${GANTRIX_TEST_COMPILE_OPTIONS--O0;-fno-sanitize=undefined}" \
  -DGANTRIX_BUILD_BENCH=OFF > "$build.configure.log" 2>&1 || { cat "$build.configure.log"; exit 1; }
ninja -C "$build" -j"$jobs"

# Tests never touch the user's own settings store.
XDG_CONFIG_HOME=$(mktemp -d)
export XDG_CONFIG_HOME
trap 'rm -rf "$XDG_CONFIG_HOME"' EXIT
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# The fuzz targets build with clang while the tests run, as an idle-class process:
# it gets only the processor time the tests leave, and does not slow them down.
fuzz=0
[ "${GANTRIX_SKIP_FUZZ:-0}" = "1" ] || fuzz=1
if [ "$fuzz" = 1 ]; then
  set -m # its own process group, to end it with its compilers
  chrt --idle 0 nice -n 19 scripts/run-fuzzers.sh build > build-fuzz.log 2>&1 &
  fuzz_build=$!
  set +m
  trap 'kill -- -"$fuzz_build" 2>/dev/null || true; rm -rf "$XDG_CONFIG_HOME"' EXIT
fi

# Four CTest slots per core: a test that mostly waits for a simulated lane takes
# one, every other test three (tests/CMakeLists.txt, WAITING), so on two cores at
# most two busy tests run at once.
ctest --test-dir "$build" --output-on-failure -j"$((jobs * 4))" --timeout 300

if [ "$fuzz" = 1 ]; then
  wait "$fuzz_build" || { tail -60 build-fuzz.log; echo "building the fuzz targets failed (build-fuzz.log)"; exit 1; }
  scripts/run-fuzzers.sh run "${GANTRIX_FUZZ_SECONDS:-5}"
fi
