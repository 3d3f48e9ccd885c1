#!/bin/bash
# The game natively on Wayland: Debian's weston, nested in an Xvfb of our
# own (its X11 back end gives the compositor a seat that xdotool can drive;
# the headless back end has none, and SDL 2.26 cannot start on a
# compositor without a seat). The game itself gets no X11 at all: no
# DISPLAY, SDL_VIDEODRIVER=wayland. It must reach the title, take a click
# (the options panel opens) and close with status 0.
#
# usage: wayland_e2e.sh <program dir> <artefact dir>
set -u

BIN_DIR=${1:?program directory}
ART=${2:?artefact directory}
PROGRAM="$BIN_DIR/Quadrill"
IMPORT=/usr/bin/import
CONVERT=/usr/bin/convert
COMPARE=/usr/bin/compare
. "$(cd "$(dirname "$0")/../.." && pwd)/scripts/lib/xsession.sh"

mkdir -p "$ART"
rm -f "$ART"/wayland-*.png "$ART"/wayland-steps.txt
WORK=$(mktemp -d "${TMPDIR:-/tmp}/quadrill-wayland.XXXXXX")
export XDG_CONFIG_HOME="$WORK/config"
export XDG_RUNTIME_DIR="$WORK/run"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
SOCKET="quadrill-$$"

WESTON_PID=""
GAME_PID=""
cleanup() {
    [ -n "$GAME_PID" ] && kill -9 "$GAME_PID" 2>/dev/null
    [ -n "$WESTON_PID" ] && kill "$WESTON_PID" 2>/dev/null && wait "$WESTON_PID" 2>/dev/null
    xs_cleanup
    rm -rf "$WORK"
}
trap cleanup EXIT

STEPS="$ART/wayland-steps.txt"
LOGS=()
. "$(dirname "$0")/steps.sh"
die() {
    fail "$*"
    for f in "$WORK/program.log" "$WORK/weston.log"; do [ -f "$f" ] && sed 's/^/  log: /' "$f" | tail -15; done
    exit 1
}

xs_start_xvfb "$WORK" 1280x1024x24 || die "no Xvfb"

# The kiosk shell gives the game the whole 1024x768 output: its picture
# is scaled by 1.6 and sits at the output's origin.
weston --backend=x11-backend.so --use-pixman --shell=kiosk-shell.so --socket="$SOCKET" \
    --width=1024 --height=768 --no-config --idle-time=0 --log="$WORK/weston.log" &
WESTON_PID=$!
for _ in $(seq 100); do [ -S "$XDG_RUNTIME_DIR/$SOCKET" ] && break; sleep 0.05; done
[ -S "$XDG_RUNTIME_DIR/$SOCKET" ] || die "weston did not start"
# weston names its output window in its log.
WESTON_WID=""
for _ in $(seq 100); do
    WESTON_WID=$(sed -n 's/.*x11 output .*window id \([0-9]*\).*/\1/p' "$WORK/weston.log" | head -1)
    [ -n "$WESTON_WID" ] && break
    sleep 0.05
done
[ -n "$WESTON_WID" ] || die "no weston window"
eval "$(timeout -k 1 5 xdotool getwindowgeometry --shell "$WESTON_WID")"
OX=$X
OY=$Y

shot() { timeout -k 2 10 "$IMPORT" -window root "$ART/wayland-$1.png"; }
pixel() {   # at a point of the 640x480 picture, through the 1.6 scale
    xs_pixel "$ART/wayland-$1.png" $((OX + ($2 * 8 + 4) / 5)) $((OY + ($3 * 8 + 4) / 5))
}
differ() {   # pixels that differ between two shots inside a picture rectangle
    local geo="$(($4 * 8 / 5))x$(($5 * 8 / 5))+$((OX + $2 * 8 / 5))+$((OY + $3 * 8 / 5))"
    timeout -k 2 20 "$CONVERT" "$ART/wayland-$1.png" -crop "$geo" +repage "$WORK/a.png"
    timeout -k 2 20 "$CONVERT" "$ART/wayland-$6.png" -crop "$geo" +repage "$WORK/b.png"
    timeout -k 2 20 "$COMPARE" -metric AE "$WORK/a.png" "$WORK/b.png" null: 2>&1 >/dev/null | sed 's/[^0-9].*//'
}

env -u DISPLAY SDL_VIDEODRIVER=wayland WAYLAND_DISPLAY="$SOCKET" SDL_AUDIODRIVER=dummy \
    timeout -k 5 120 "$PROGRAM" >"$WORK/program.log" 2>&1 &
GAME_PID=$!

title=""
for _ in $(seq 60); do
    sleep 0.5
    kill -0 "$GAME_PID" 2>/dev/null || break
    shot title
    p=$(pixel title 620 20)
    if [ -n "$p" ] && [ "$p" != "51,51,51" ] && [ "$p" != "0,0,0" ]; then title=1; break; fi
done
[ -n "$title" ] && pass "the title screen shows on Wayland" || die "no title screen on Wayland"
GAME=$(pgrep -P "$GAME_PID" | head -1)   # the program under timeout
check "the game is a Wayland client" grep -q libwayland-client "/proc/${GAME:-0}/maps"
check "and opened no X11 window" bash -c "! timeout -k 1 3 xdotool search --name 'Marbelton Quadrill' >/dev/null 2>&1"
sleep 1
shot title

# A click on the options button (540, 370) opens the panel at (124, 65).
timeout -k 1 5 xdotool mousemove --window "$WESTON_WID" $(((540 * 8 + 4) / 5)) $(((370 * 8 + 4) / 5))
sleep 0.1
timeout -k 1 5 xdotool click 1
sleep 0.8
shot options
opened=$(differ title 124 65 300 200 options)
[ "${opened:-0}" -gt 2000 ] && pass "a click opens the options panel ($opened pixels changed)" ||
    fail "the click did nothing ($opened)"

# Alt+F4 through the compositor closes the game.
timeout -k 1 5 xdotool windowfocus "$WESTON_WID" 2>/dev/null
timeout -k 1 5 xdotool key alt+F4
rc=124
for _ in $(seq 50); do
    if ! kill -0 "$GAME_PID" 2>/dev/null; then wait "$GAME_PID"; rc=$?; break; fi
    sleep 0.1
done
GAME_PID=""
check "closes with status 0 (got $rc)" test "$rc" = 0

[ "$FAILED" -eq 0 ] || { sed 's/^/  program: /' "$WORK/program.log" | tail -20; exit 1; }
echo "all Wayland checks passed"
