#!/usr/bin/env bash
# Build-shape checks:
#  - the folders under src/ include each other without a cycle
#    (src/<a>/x.h including "b/y.h" is an edge a -> b). Every file of a
#    folder counts, a main.cpp too. The program's entry point sits at the
#    top of src/, in no folder, above every library: it may include any;
#  - with a compile_commands.json, no source under src/ is compiled twice
#    (into two libraries, or into a library and a test).
# Usage: scripts/check-layers.sh SRC_DIR [compile_commands.json]
set -euo pipefail
src=${1:?usage: check-layers.sh SRC_DIR [compile_commands.json]}
commands=${2:-}
failed=0

edges=$(
  set +e +o pipefail
  for dir in "$src"/*/; do
    from=$(basename "$dir")
    find "$dir" -maxdepth 1 -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.c' \) \
        -exec grep -ho '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[A-Za-z0-9_]*/' {} + |
      sed 's/.*"\(.*\)\//\1/' | sort -u |
      while read -r to; do
        if [ -d "$src/$to" ] && [ "$to" != "$from" ]; then echo "$from $to"; fi
      done
  done
)
# tsort reports a loop on standard error and fails.
if ! out=$(printf '%s\n' "$edges" | tsort 2>&1 >/dev/null); then
  echo "check-layers: the folders under $src include each other in a cycle:"
  echo "$out" | sed 's/^/  /'
  echo "  edges: $(printf '%s\n' "$edges" | tr '\n' ';')"
  failed=1
fi

if [ -n "$commands" ]; then
  src_abs=$(cd "$src" && pwd)
  twice=$(grep -o '"file": *"[^"]*"' "$commands" | sed 's/"file": *"\(.*\)"/\1/' |
          grep "^$src_abs/" | sort | uniq -d || true)
  if [ -n "$twice" ]; then
    echo "check-layers: sources compiled into more than one target:"
    echo "$twice" | sed 's/^/  /'
    failed=1
  fi
fi

if [ $failed = 0 ]; then
  echo "check-layers: $(printf '%s\n' "$edges" | grep -c .) folder edges, no cycle${commands:+, every source compiled once}"
fi
exit $failed
