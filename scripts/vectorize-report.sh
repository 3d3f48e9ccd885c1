#!/usr/bin/env bash
# The compilers' vectorisation reports for the compositor's portable path
# at -O2: GCC and Clang for x86-64, and GCC for arm64 when the cross
# compiler (Debian's g++-aarch64-linux-gnu) is installed. Prints the
# report lines of the portable block loops (FancyHelper.cpp's portable
# namespace) for each compiler.
# usage: scripts/vectorize-report.sh
set -euo pipefail
cd "$(dirname "$0")/.."
SRC=src/gfx/FancyHelper.cpp
first=$(grep -n '^namespace portable' "$SRC" | head -1 | cut -d: -f1)
last=$(grep -n '^}  // namespace portable' "$SRC" | head -1 | cut -d: -f1)
out=$(mktemp -d "${TMPDIR:-/tmp}/quadrill-vec.XXXXXX")
trap 'rm -rf "$out"' EXIT
# Only the portable path: the others are written with intrinsics.
flags=(-std=c++17 -O2 -Isrc -c "$SRC" -o "$out/o.o")
in_portable() { awk -F: -v a="$first" -v b="$last" '$1 ~ /FancyHelper.cpp$/ && $2 >= a && $2 <= b'; }
report() {
  local name=$1; shift
  echo "== $name (portable path, lines $first-$last)"
  if ! command -v "$1" >/dev/null; then echo "   ($1 not installed)"; return; fi
  "$@" 2>&1 | sed 's|^.*/src/|src/|' | in_portable | sort -t: -k2,2n | uniq -c || true
}
report "g++ x86-64 -O2" g++ "${flags[@]}" -fopt-info-vec-optimized
report "clang++ x86-64 -O2" clang++ "${flags[@]}" -Rpass=loop-vectorize -Rpass=slp-vectorizer
report "aarch64-linux-gnu-g++ arm64 -O2" aarch64-linux-gnu-g++ "${flags[@]}" -fopt-info-vec-optimized
