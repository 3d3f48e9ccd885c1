#!/bin/bash
# The command line and the no-display case, run on the built program: each
# case gives arguments and environment, and expects an exit status and what
# standard output and standard error hold.
#
# usage: cli_test.sh PROGRAM VERSION
set -u
PROGRAM=${1:?program}
VERSION=${2:?version}
WORK=$(mktemp -d "${TMPDIR:-/tmp}/quadrill-cli.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
export XDG_CONFIG_HOME="$WORK/config" SDL_AUDIODRIVER=dummy
mkdir -p "$XDG_CONFIG_HOME" "$WORK/run"
# In a sanitizer build: leaks that belong to the desktop libraries (D-Bus,
# reached through SDL's video start, and fontconfig), not to us.
printf 'leak:libfontconfig.so\nleak:libdbus-1.so\n' >"$WORK/lsan.supp"
export LSAN_OPTIONS="suppressions=$WORK/lsan.supp print_suppressions=0 ${LSAN_OPTIONS:-}"
chmod 700 "$WORK/run"

# An X display number nobody serves, for a display that refuses.
for n in $(seq 6100 6199); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || { DEAD=":$n"; break; }
done

FAILED=0
# check NAME STATUS OUT-REGEX ERR-REGEX ERR-LINES -- env... -- args...
# "" as a regex means "must be empty"; ERR-LINES "-" means any number.
check() {
    local name=$1 want=$2 outre=$3 errre=$4 lines=$5
    shift 5
    local envs=() args=()
    [ "$1" = -- ] && shift
    while [ $# -gt 0 ] && [ "$1" != -- ]; do envs+=("$1"); shift; done
    [ $# -gt 0 ] && shift
    args=("$@")
    timeout -k 2 15 env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER -u XDG_RUNTIME_DIR "${envs[@]}" \
        "$PROGRAM" "${args[@]}" >"$WORK/out" 2>"$WORK/err"
    local st=$? ok=1 why=""
    [ "$st" = "$want" ] || { ok=0; why="status $st, wanted $want"; }
    if [ -z "$outre" ]; then
        [ -s "$WORK/out" ] && { ok=0; why="$why; stdout not empty"; }
    elif ! grep -Eq "$outre" "$WORK/out"; then ok=0; why="$why; stdout lacks /$outre/"; fi
    if [ -z "$errre" ]; then
        [ -s "$WORK/err" ] && { ok=0; why="$why; stderr not empty"; }
    elif ! grep -Eq "$errre" "$WORK/err"; then ok=0; why="$why; stderr lacks /$errre/"; fi
    if [ "$lines" != - ] && [ "$(wc -l <"$WORK/err")" != "$lines" ]; then
        ok=0; why="$why; stderr has $(wc -l <"$WORK/err") lines, wanted $lines"
    fi
    if [ $ok = 1 ]; then
        echo "PASS: $name (status $st)"
    else
        echo "FAIL: $name: $why"
        sed 's/^/  stdout: /' "$WORK/out" | head -5
        sed 's/^/  stderr: /' "$WORK/err" | head -5
        FAILED=1
    fi
}

V=${VERSION//./\\.}
check "--version"           0 "^quadrill $V\$"        ""  0 -- -- --version
check "--version names the licence" 0 "^MIT-licensed"  ""  0 -- -- --version
check "--version names the holder"  0 "^Copyright \(c\) 2026 Marbelton and the Quadrill developers" "" 0 -- -- --version
check "--help"              0 "^Usage: quadrill "     ""  0 -- -- --help
check "-h"                  0 "^Usage: quadrill "     ""  0 -- -- -h
check "help names the keys" 0 "F11 or Alt\+Enter"     ""  0 -- -- --help
check "help names the data" 0 "Data: /"               ""  0 -- -- --help
check "unknown option"      2 "" "unexpected argument '--bogus'" - -- -- --bogus
check "usage on stderr"     2 "" "^Usage: quadrill "  3 -- -- --fullscreen
check "a file name"         2 "" "unexpected argument 'game.sav'" - -- -- game.sav
check "an empty argument"   2 "" "unexpected argument ''" - -- -- ""
check "two options"         2 "" "unexpected argument '--version'" - -- -- --help --version
check "no display at all"   1 "" "^cannot open a window: .+" 1 -- --
check "an X display that refuses" 1 "" "^cannot open a window: .+" 1 -- DISPLAY="$DEAD" --
check "a Wayland display that refuses" 1 "" "^cannot open a window: .+" 1 -- \
    WAYLAND_DISPLAY=quadrill-none XDG_RUNTIME_DIR="$WORK/run" --
check "both refuse"         1 "" "^cannot open a window: .+" 1 -- \
    DISPLAY="$DEAD" WAYLAND_DISPLAY=quadrill-none XDG_RUNTIME_DIR="$WORK/run" --

# A driver chosen on purpose runs without a display: still running after
# three seconds (timeout's 124), and no complaint about a window.
for drv in dummy offscreen; do
    timeout -k 2 3 env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=$drv "$PROGRAM" >"$WORK/out" 2>"$WORK/err"
    st=$?
    if [ "$st" = 124 ] && ! grep -q "cannot open a window" "$WORK/err"; then
        echo "PASS: SDL_VIDEODRIVER=$drv runs without a display"
    else
        echo "FAIL: SDL_VIDEODRIVER=$drv: status $st"; sed 's/^/  stderr: /' "$WORK/err" | head -5
        FAILED=1
    fi
done
exit $FAILED
