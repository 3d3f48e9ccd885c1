#!/bin/bash
# Leaving full screen puts the window back where it was, at its size: the
# game is moved and resized, then sent to full screen and back by F11,
# Alt+Enter, Escape and the options panel's mark, and its place is read
# back each time. On a bare X server, and under openbox when it is there
# (scripts/setup.sh installs it).
#
# usage: window_place_e2e.sh <program dir> <artefact dir>
set -u
BIN_DIR=${1:?program directory}
ART=${2:?artefact directory}
PROGRAM="$BIN_DIR/Quadrill"
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=../../scripts/lib/xsession.sh
. "$ROOT/scripts/lib/xsession.sh"

mkdir -p "$ART"
rm -f "$ART"/place-*.png "$ART"/place-steps.txt
WORK=$(mktemp -d "${TMPDIR:-/tmp}/quadrill-place-e2e.XXXXXX")
export XDG_CONFIG_HOME="$WORK/config"
export SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=x11
mkdir -p "$XDG_CONFIG_HOME"
WM_PID=""
cleanup() {
    [ -n "$WM_PID" ] && kill "$WM_PID" 2>/dev/null && wait "$WM_PID" 2>/dev/null
    xs_cleanup
    rm -rf "$WORK"
}
trap cleanup EXIT

STEPS="$ART/place-steps.txt"
LOGS=()
. "$(dirname "$0")/steps.sh"

geometry() {   # "WxH at X,Y" of the game's window (its client area)
    local X Y WIDTH HEIGHT
    eval "$(timeout -k 1 5 xdotool getwindowgeometry --shell "$XS_WID")"
    echo "${WIDTH}x$HEIGHT at $X,$Y"
}
wait_geometry() {   # wait_geometry "WxH at X,Y"
    for _ in $(seq 40); do
        [ "$(geometry)" = "$1" ] && return 0
        sleep 0.1
    done
    return 1
}
# A click at a point of the 640x480 picture, through the current view.
click_client() {
    local X Y WIDTH HEIGHT x y
    eval "$(timeout -k 1 5 xdotool getwindowgeometry --shell "$XS_WID")"
    read -r x y < <(awk -v w="$WIDTH" -v h="$HEIGHT" -v cx="$1" -v cy="$2" 'BEGIN {
        s = w / 640; if (h / 480 < s) s = h / 480;
        printf "%d %d\n", (w - 640 * s) / 2 + (cx + 0.5) * s, (h - 480 * s) / 2 + (cy + 0.5) * s }')
    timeout -k 1 5 xdotool mousemove --window "$XS_WID" "$x" "$y"
    sleep 0.05
    timeout -k 1 5 xdotool click 1
}
key() { timeout -k 1 5 xdotool windowfocus "$XS_WID" 2>/dev/null; timeout -k 1 5 xdotool key "$@"; }
full() { wait_geometry "1024x768 at 0,0"; }

# One run: $1 names the desktop ("bare" or "openbox").
run() {
    local desk=$1 before
    xs_start_game "$PROGRAM" "$WORK/program-$desk.log" || { fail "$desk: no window"; return; }
    xs_wait_title "$ART/place-$desk-title.png" || { fail "$desk: no title screen"; return; }
    # A place and size of the player's own, away from the centre.
    timeout -k 1 5 xdotool windowsize "$XS_WID" 800 600
    sleep 0.5
    timeout -k 1 5 xdotool windowmove "$XS_WID" 60 50
    sleep 0.8
    before=$(geometry)
    check "$desk: moved off the centre ($before)" test "${before#800x600 at }" != "112,84"
    case "$before" in 800x600*) ;; *) fail "$desk: resize to 800x600 took ($before)" ;; esac

    key F11
    check "$desk: F11 covers the screen" full
    key F11
    check "$desk: F11 again goes back to $before (got $(geometry))" wait_geometry "$before"

    key alt+Return
    check "$desk: Alt+Enter covers the screen" full
    key alt+Return
    check "$desk: Alt+Enter again goes back to $before (got $(geometry))" wait_geometry "$before"

    key F11
    check "$desk: F11 covers the screen" full
    key Escape
    check "$desk: Escape goes back to $before (got $(geometry))" wait_geometry "$before"

    click_client 540 370                 # the options button
    sleep 0.6
    click_client 236 289                 # the full-screen mark
    check "$desk: the options mark covers the screen" full
    sleep 0.5
    timeout -k 2 10 "$XS_IMPORT" -window root "$ART/place-$desk-options-full.png"
    click_client 236 289                 # and off again
    check "$desk: the mark off goes back to $before (got $(geometry))" wait_geometry "$before"
    sleep 0.5
    timeout -k 2 10 "$XS_IMPORT" -window root "$ART/place-$desk-options-back.png"
    click_client $((124 + 350 + 12)) $((65 + 9 + 12))   # close the panel

    xs_close_game || fail "$desk: Alt+F4 did not end the game"
    rm -rf "$XDG_CONFIG_HOME"/Marbelton
}

xs_start_xvfb "$WORK" 1024x768x24 || { fail "Xvfb did not start"; exit 1; }
run bare
if command -v openbox >/dev/null; then
    openbox >"$WORK/openbox.log" 2>&1 &
    WM_PID=$!
    # openbox announces itself on the root window when it is ready.
    for _ in $(seq 50); do
        timeout -k 1 2 xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
        sleep 0.1
    done
    run openbox
else
    fail "openbox is not installed (scripts/setup.sh installs it)"
fi
[ "$FAILED" -eq 0 ] || { sed 's/^/  program: /' "$WORK"/program-*.log | tail -20; exit 1; }
echo "all window-place checks passed"
