#!/usr/bin/env bash
# Checks the shape of the sources below src/ and fails (exit status 1) on
#  - a file of more than 1000 lines;
#  - an include that runs upwards: a folder may include only from the folders
#    below it, in the order
#        foundation <- acquisition, platform <- engine <- records <- station
#    (acquisition and platform stand side by side and do not include each
#    other; tools/ stand on top and are not checked here);
#  - a read of the process environment.
# Usage: scripts/check-structure.sh [SOURCE_ROOT]   (default: src/ beside this script)
set -euo pipefail

root=${1:-"$(cd "$(dirname "$0")/.." && pwd)/src"}
[ -d "$root" ] || { echo "check-structure: no folder $root" >&2; exit 2; }
cd "$root"

max_lines=1000
# Files that are being split and may not grow beyond the size given here.
# Remove a line once its file is below the limit.
declare -A allowed_lines=()

declare -A rank=(
  [foundation]=0
  [acquisition]=1
  [platform]=1
  [engine]=2
  [records]=3
  [station]=4
)

failures=0
fail() {
  echo "check-structure: $*"
  failures=$((failures + 1))
}

files=$(find . -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.ui' -o -name '*.qrc' \
  -o -name '*.c' -o -name '*.hpp' \) | sed 's#^\./##' | LC_ALL=C sort)

# One wc and one grep for all files: a process per file took seconds.
while read -r lines file; do
  [ "$file" = total ] && continue
  limit=${allowed_lines[$file]:-$max_lines}
  if [ "$lines" -gt "$limit" ]; then
    fail "$file has $lines lines (at most $limit)"
  fi
done < <(echo "$files" | xargs wc -l)

while IFS=: read -r file line target; do
  folder=${file%%/*}
  [ -n "${rank[$folder]+x}" ] || continue
  target_folder=${target%%/*}
  [ -n "${rank[$target_folder]+x}" ] || continue
  [ "$target_folder" = "$folder" ] && continue
  if [ "${rank[$target_folder]}" -ge "${rank[$folder]}" ]; then
    fail "$file:$line includes $target (from $folder up or across to $target_folder)"
  fi
done < <(echo "$files" | xargs grep -nHE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]*"' \
  | sed -E 's/^([^:]*):([0-9]+):[^"]*"([^"]*)".*/\1:\2:\3/' || true)

# getenv and its relatives, Qt's environment functions, the environment table.
env_pattern='(^|[^[:alnum:]_])(secure_getenv|getenv|qgetenv|qEnvironmentVariable[[:alnum:]]*|environ|_environ|QProcessEnvironment::systemEnvironment)([^[:alnum:]_]|$)'
while IFS= read -r hit; do
  [ -n "$hit" ] && fail "$hit reads the environment"
done < <(grep -rnE "$env_pattern" --include='*.cpp' --include='*.h' --include='*.c' \
  --include='*.hpp' . | sed 's#^\./##' || true)

if [ "$failures" -gt 0 ]; then
  echo "check-structure: $failures problem(s)"
  exit 1
fi
echo "check-structure: $(echo "$files" | wc -l) files checked, no problem"
