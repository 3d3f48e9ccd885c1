#!/usr/bin/env bash
# The compilers' vectorisation reports for the compositor's portable path
# at -O2: GCC and Clang, each for x86-64 and for arm64 (GCC through
# Debian's g++-aarch64-linux-gnu, Clang through --target with that
# package's headers). Prints the report lines of the portable block loops
# (FancyHelper.cpp's portable namespace) for each compiler, then whether
# each vectorised the blend loop (the loop marked "// the blend loop").
#
# usage: scripts/vectorize-report.sh [--check] [source]
#   --check   exit 1 unless every compiler vectorised every copy of the
#             blend loop (a missing compiler fails too)
#   source    another copy of FancyHelper.cpp (default src/gfx/FancyHelper.cpp);
#             its includes still come from this tree's src/
set -euo pipefail
check=0
if [ "${1:-}" = --check ]; then check=1; shift; fi
root=$(cd "$(dirname "$0")/.." && pwd)
SRC=$(realpath "${1:-$root/src/gfx/FancyHelper.cpp}")
cd "$root"
first=$(grep -n '^namespace portable' "$SRC" | head -1 | cut -d: -f1 || true)
last=$(grep -n '^}  // namespace portable' "$SRC" | head -1 | cut -d: -f1 || true)
loop=$(grep -n '// the blend loop$' "$SRC" | head -1 | cut -d: -f1 || true)
if [ -z "$first" ] || [ -z "$last" ] || [ -z "$loop" ]; then
  echo "vectorize-report: no portable namespace or no marked blend loop in $SRC" >&2
  exit 2
fi
out=$(mktemp -d "${TMPDIR:-/tmp}/quadrill-vec.XXXXXX")
trap 'rm -rf "$out"' EXIT
name=$(basename "$SRC")
# Only the portable path: the others are written with intrinsics.
flags=(-std=c++17 -O2 -Isrc -c "$SRC" -o "$out/o.o")
in_portable() { awk -F: -v f="$name" -v a="$first" -v b="$last" 'index($1, f) && $2 >= a && $2 <= b'; }
failed=0
summary=()
report() {
  local what=$1; shift
  echo "== $what (portable path, lines $first-$last)"
  if ! command -v "$1" >/dev/null; then
    echo "   ($1 not installed)"
    summary+=("$what: not run ($1 not installed)")
    failed=1
    return
  fi
  if ! "$@" >"$out/log" 2>&1; then
    echo "   (the compile failed)"
    sed 's/^/   /' "$out/log" | head -20
    summary+=("$what: not run (the compile failed)")
    failed=1
    return
  fi
  # What was vectorised, and any miss on the blend loop itself.
  sed 's|^.*/\([^/]*\):\([0-9]\)|\1:\2|' "$out/log" | in_portable |
    awk -F: -v l="$loop" '$2 == l || /(optimized:|remark: (vectorized|Vectorized|Stores SLP))/' |
    sort -t: -k2,2n | uniq -c || true
  # Each template instance of the loop reports on its own: every one counts.
  local done missed
  done=$(sed 's|^.*/\([^/]*\):\([0-9]\)|\1:\2|' "$out/log" | awk -F: -v f="$name" -v l="$loop" \
    'index($1, f) && $2 == l && /(loop vectorized|vectorized loop)/' | wc -l)
  missed=$(sed 's|^.*/\([^/]*\):\([0-9]\)|\1:\2|' "$out/log" | awk -F: -v f="$name" -v l="$loop" \
    'index($1, f) && $2 == l && /(missed: couldn.t vectorize loop|loop not vectorized|vectorization is not beneficial)/' | wc -l)
  if [ "$done" -gt 0 ] && [ "$missed" -eq 0 ]; then
    summary+=("$what: blend loop (line $loop) vectorised in $done instances")
  else
    summary+=("$what: blend loop (line $loop) NOT vectorised ($done vectorised, $missed missed)")
    failed=1
  fi
}
gcc_flags=(-fopt-info-vec-optimized -fopt-info-vec-missed)
# One -Rpass regex only: a second replaces the first.
clang_flags=(-Rpass='loop-vectorize|slp-vectorizer' -Rpass-missed=loop-vectorize)
report "g++ x86-64 -O2" g++ "${flags[@]}" "${gcc_flags[@]}"
report "clang++ x86-64 -O2" clang++ --target=x86_64-linux-gnu "${flags[@]}" "${clang_flags[@]}"
report "aarch64-linux-gnu-g++ arm64 -O2" aarch64-linux-gnu-g++ "${flags[@]}" "${gcc_flags[@]}"
report "clang++ arm64 -O2" clang++ --target=aarch64-linux-gnu "${flags[@]}" "${clang_flags[@]}"
echo "== summary"
printf '   %s\n' "${summary[@]}"
if [ "$check" = 1 ] && [ "$failed" = 1 ]; then exit 1; fi
exit 0
