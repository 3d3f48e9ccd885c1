#!/usr/bin/env bash
# Runs scripts/check-layers.sh on trees made here and checks its verdicts.
set -uo pipefail
check=${1:?usage: check_layers_test.sh path/to/check-layers.sh}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
expect() {  # expect pass|fail what -- args...
  local want=$1 what=$2; shift 3
  local out rc
  out=$(bash "$check" "$@" 2>&1); rc=$?
  if { [ "$want" = pass ] && [ $rc -ne 0 ]; } || { [ "$want" = fail ] && [ $rc -eq 0 ]; }; then
    echo "FAIL: $what: expected $want, got rc=$rc"; echo "$out" | sed 's/^/    /'; failures=$((failures + 1))
  else
    echo "ok: $what"
  fi
  last="$out"
}

tree=$work/src
mkdir -p "$tree"/{low,mid,top}
echo '#include <vector>' > "$tree/low/A.h"
printf '#include "low/A.h"\n' > "$tree/mid/B.h"
printf '#include "mid/B.h"\n#include "low/A.h"\n' > "$tree/top/C.cpp"
# The entry point at the top of src/ may include any folder: it is the executable's.
printf '#include "top/C.h"\n#include "low/A.h"\n' > "$tree/main.cpp"
expect pass "layered tree" -- "$tree"

# A main.cpp inside a folder is that folder's: low/main.cpp -> top is a loop.
printf '#include "top/C.h"\n' > "$tree/low/main.cpp"
expect fail "a folder's main.cpp including a higher folder" -- "$tree"
rm "$tree/low/main.cpp"

# The shell and the game as they are: game includes app; an entry point in
# app/ that includes game is an arrow back up, at the top of src/ it is not.
shell=$work/shell
mkdir -p "$shell"/{app,game}
printf '#include "app/GameCanvas.h"\n' > "$shell/game/QuadrillCanvas.h"
printf '#include "game/QuadrillCanvas.h"\n#include "app/MyFrame.h"\n' > "$shell/main.cpp"
expect pass "src/main.cpp includes app and game" -- "$shell"
cp "$shell/main.cpp" "$shell/app/main.cpp"
expect fail "app/main.cpp includes game" -- "$shell"
case "$last" in *app*game*|*game*app*) echo "ok: app and game are named";;
  *) echo "FAIL: app and game are not named"; failures=$((failures + 1));; esac

printf '#include "top/C.h"\n' > "$tree/mid/B.cpp"
expect fail "mid -> top -> mid" -- "$tree"
case "$last" in *mid*top*|*top*mid*) echo "ok: the loop is named";;
  *) echo "FAIL: the loop is not named"; failures=$((failures + 1));; esac
rm "$tree/mid/B.cpp"

# Includes inside one folder and of system headers are no edges.
printf '#include "mid/B.h"\n#include <mid/B.h>\n' > "$tree/mid/D.cpp"
expect pass "own folder and system includes" -- "$tree"

cat > "$work/once.json" <<JSON
[
{ "directory": "$work", "command": "c++ -c $tree/mid/D.cpp", "file": "$tree/mid/D.cpp" },
{ "directory": "$work", "command": "c++ -c $tree/top/C.cpp", "file": "$tree/top/C.cpp" },
{ "directory": "$work", "command": "c++ -c $work/test_main.cpp", "file": "$work/test_main.cpp" },
{ "directory": "$work", "command": "c++ -c $work/test_main.cpp", "file": "$work/test_main.cpp" }
]
JSON
expect pass "every source under src once (tests may share their main)" -- "$tree" "$work/once.json"

sed 's|"file": "'"$work"'/test_main.cpp"|"file": "'"$tree"'/top/C.cpp"|' "$work/once.json" > "$work/twice.json"
expect fail "a source compiled into two targets" -- "$tree" "$work/twice.json"
case "$last" in *top/C.cpp*) echo "ok: the source is named";;
  *) echo "FAIL: the source is not named"; failures=$((failures + 1));; esac

exit $((failures > 0))
