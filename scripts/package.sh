#!/usr/bin/env bash
# Builds the Debian package of a lane PC (Release, without tests) and prints
# its path: build-package/gantrix_<version>_<arch>.deb.
#   sudo apt install ./build-package/gantrix_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

jobs=${GANTRIX_JOBS:-2}
build=build-package
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DGANTRIX_BUILD_TESTS=OFF \
  -DGANTRIX_BUILD_BENCH=OFF > "$build.configure.log" 2>&1 || { cat "$build.configure.log"; exit 1; }
ninja -C "$build" -j"$jobs" gantrix gantrix-cli
(cd "$build" && cpack -G DEB > cpack.log 2>&1) || { cat "$build/cpack.log"; exit 1; }
ls "$PWD/$build"/gantrix_*.deb
