#!/usr/bin/env bash
# The README promises the window's first size: the share of the screen it
# names must be the one defaultViewSize passes to fittingFactor.
# Usage: docs_first_size_test.sh SOURCE-DIR
set -euo pipefail
src=${1:?usage: docs_first_size_test.sh SOURCE-DIR}
frac=$(grep -o 'fittingFactor([^;]*, *0\.[0-9]*)' "$src/src/platform/WindowPresent.cpp" | grep -o '0\.[0-9]*' | tail -1)
[ -n "$frac" ] || { echo "FAIL: no fraction passed to fittingFactor in WindowPresent.cpp"; exit 1; }
pct=$(awk -v f="$frac" 'BEGIN { printf "%d", f * 100 + 0.5 }')
want="the largest whole multiple that fits $pct% of the screen"
if tr -s ' \n' '  ' <"$src/README.md" | grep -qF "$want"; then
  echo "ok: README says \"$want\" (the code's $frac)"
else
  echo "FAIL: README lacks \"$want\" (the code passes $frac):"
  tr -s ' \n' '  ' <"$src/README.md" | grep -o 'largest whole multiple[^)]*' | sed 's/^/  /'
  exit 1
fi
