#!/usr/bin/env bash
# scripts/vectorize-report.sh --check: passes on the compositor as it is
# (every compiler vectorises the portable blend loop), fails on a copy
# whose blend loop cannot be vectorised, and refuses a copy without the
# marked loop.
set -uo pipefail
script=${1:?usage: vectorize_check_test.sh path/to/vectorize-report.sh path/to/FancyHelper.cpp}
src=${2:?usage: vectorize_check_test.sh path/to/vectorize-report.sh path/to/FancyHelper.cpp}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
expect() {  # expect pass|fail what rc-wanted -- args...
  local want=$1 what=$2 wantrc=$3; shift 4
  local out rc
  out=$(bash "$script" "$@" 2>&1); rc=$?
  if { [ "$want" = pass ] && [ $rc -ne 0 ]; } || { [ "$want" = fail ] && [ $rc -ne "$wantrc" ]; }; then
    echo "FAIL: $what: expected $want (rc $wantrc), got rc=$rc"; echo "$out" | sed 's/^/    /'; failures=$((failures + 1))
  else
    echo "ok: $what"
  fi
  last="$out"
}

expect pass "the compositor as it is" 0 -- --check "$src"
for compiler in "g++ x86-64" "clang++ x86-64" "aarch64-linux-gnu-g++ arm64" "clang++ arm64"; do
  if ! grep -q "^   $compiler -O2: blend loop (line [0-9]*) vectorised in [0-9]* instances" <<<"$last"; then
    echo "FAIL: no vectorised blend loop reported for $compiler"; failures=$((failures + 1))
  fi
done

# An early exit in the loop: no compiler here vectorises that.
broken=$work/FancyHelper.cpp
grep -q '        R\[j\] = r;' "$src" || { echo "FAIL: the blend loop's store is not where this test looks"; exit 1; }
sed 's/^        R\[j\] = r;/        R[j] = r;\n        if (r == 0x1234) break;/' "$src" >"$broken"
expect fail "a blend loop with an early exit" 1 -- --check "$broken"
grep -q "NOT vectorised" <<<"$last" || { echo "FAIL: the broken loop is not reported as such"; failures=$((failures + 1)); }
# Without --check the report is only a report.
expect pass "the same, report only" 0 -- "$broken"

sed 's|  // the blend loop$||' "$src" >"$broken"
expect fail "no marked blend loop" 2 -- --check "$broken"

[ "$failures" -eq 0 ] && echo "all passed"
exit "$failures"
