#!/usr/bin/env bash
# Builds everything and runs every test (unit, integration, end-to-end).
# Usage: scripts/test.sh [build-dir] [extra cmake args...]
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
BUILD=${1:-build}
shift || true
JOBS=${JOBS:-$(nproc)}
cmake -S . -B "$BUILD" "$@" >/dev/null
cmake --build "$BUILD" -j "$JOBS"
# Every test keeps its scratch files under TMPDIR and removes them: here a
# private one, which must be empty when the tests are done.
SCRATCH=$(mktemp -d "${TMPDIR:-/tmp}/quadrill-tests.XXXXXX")
trap 'rm -rf "$SCRATCH"' EXIT
status=0
TMPDIR="$SCRATCH" ctest --test-dir "$BUILD" --output-on-failure -j "$JOBS" ${CTEST_ARGS:-} || status=$?
left=$(find "$SCRATCH" -mindepth 1 -maxdepth 1 -printf '%f\n' | sort)
if [ -n "$left" ]; then
  echo "test.sh: the tests left $(echo "$left" | wc -l) entries in TMPDIR:" >&2
  echo "$left" | head -20 | sed 's/^/  /' >&2
  [ $status != 0 ] || status=1
fi
exit $status
