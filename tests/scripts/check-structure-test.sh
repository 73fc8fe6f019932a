#!/usr/bin/env bash
# Runs scripts/check-structure.sh on small source trees: a clean one passes,
# each kind of fault fails and is named.
set -euo pipefail
script=${1:?usage: check-structure-test.sh path/to/check-structure.sh}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A clean tree: every include runs downwards.
make_tree() {
  rm -rf "$work/src"
  mkdir -p "$work/src"/{foundation,acquisition,platform,engine,records,station}
  printf '#pragma once\n' > "$work/src/foundation/Base.h"
  printf '#include "foundation/Base.h"\n' > "$work/src/acquisition/Driver.cpp"
  printf '#include "foundation/Base.h"\n' > "$work/src/platform/Link.cpp"
  printf '#include "acquisition/Driver.h"\n#include "platform/Link.h"\n' > "$work/src/engine/Engine.cpp"
  printf '#include "platform/Link.h"\n#include "ui_Form.h"\n#include <cstdlib>\n' > "$work/src/records/Db.cpp"
  printf '#include "records/Db.h"\n#include "engine/Engine.h"\n' > "$work/src/station/Window.cpp"
}

failures=0
expect() { # expect pass|fail WORD-IN-OUTPUT description
  local want=$1 word=$2 what=$3 out status=0
  out=$("$script" "$work/src" 2>&1) || status=$?
  if [ "$want" = pass ] && [ $status -ne 0 ]; then
    echo "FAIL: $what: expected to pass, got: $out"; failures=$((failures + 1))
  elif [ "$want" = fail ] && { [ $status -ne 1 ] || ! grep -q -- "$word" <<<"$out"; }; then
    echo "FAIL: $what: expected a failure naming $word, got ($status): $out"; failures=$((failures + 1))
  else
    echo "ok: $what"
  fi
}

make_tree
expect pass "" "a clean tree"

make_tree
printf '#include "engine/Engine.h"\n' >> "$work/src/acquisition/Driver.cpp"
expect fail "acquisition/Driver.cpp:2 includes engine/Engine.h" "a driver including the engine"

make_tree
printf '#include "station/Window.h"\n' >> "$work/src/records/Db.cpp"
expect fail "records/Db.cpp:4 includes station/Window.h" "records including the window"

make_tree
printf '#include "platform/Link.h"\n' >> "$work/src/acquisition/Driver.cpp"
expect fail "includes platform/Link.h" "acquisition including platform (side by side)"

make_tree
printf '  #  include "records/Db.h"\n' >> "$work/src/foundation/Base.h"
expect fail "foundation/Base.h:2" "an indented include"

make_tree
seq 1001 > "$work/src/engine/Long.cpp"
expect fail "engine/Long.cpp has 1001 lines" "a file over 1000 lines"

make_tree
seq 1000 > "$work/src/engine/Long.cpp"
expect pass "" "a file of exactly 1000 lines"

for call in 'getenv("X")' 'qgetenv("X")' 'qEnvironmentVariableIntValue("X")' \
  'QProcessEnvironment::systemEnvironment()' 'std::getenv("X")' 'secure_getenv("X")'; do
  make_tree
  printf 'int f() { return %s != 0; }\n' "$call" > "$work/src/station/Env.cpp"
  expect fail "station/Env.cpp:1" "an environment read: $call"
done

make_tree
printf 'int getenvironmentless = 0; // mygetenv\n' > "$work/src/station/Names.cpp"
expect pass "" "names that only contain the word"

[ $failures -eq 0 ] || { echo "$failures case(s) failed"; exit 1; }
