#!/bin/bash
# No black picture between the loading screen and the title: the game's
# window is grabbed every few milliseconds from before it appears until
# the title has settled, over several starts, and any mostly black picture
# after the first that was not black fails (the server's root is black,
# so the time before the window counts as black too). The first black and
# the first title picture of each start stay in the artefact dir.
#
# usage: startup_frames_e2e.sh <program dir> <x11_frame_watch> <artefact dir> [starts]
set -u
BIN_DIR=${1:?program directory}
WATCH=${2:?frame watcher}
ART=${3:?artefact directory}
STARTS=${4:-5}
PROGRAM="$BIN_DIR/Quadrill"
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=../../scripts/lib/xsession.sh
. "$ROOT/scripts/lib/xsession.sh"

mkdir -p "$ART"
rm -f "$ART"/startup-*
WORK=$(mktemp -d "${TMPDIR:-/tmp}/quadrill-startup-e2e.XXXXXX")
export XDG_CONFIG_HOME="$WORK/config"
export SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=x11
mkdir -p "$XDG_CONFIG_HOME"
WATCH_PID=""
cleanup() {
    [ -n "$WATCH_PID" ] && kill "$WATCH_PID" 2>/dev/null && wait "$WATCH_PID" 2>/dev/null
    xs_cleanup
    rm -rf "$WORK"
}
trap cleanup EXIT
STEPS="$ART/startup-steps.txt"
LOGS=()
. "$(dirname "$0")/steps.sh"

# No window manager: a 640x480 window lands at (192, 144) on 1024x768.
xs_start_xvfb "$WORK" 1024x768x24 -br || { fail "Xvfb did not start"; exit 1; }
for n in $(seq "$STARTS"); do
    "$WATCH" 192 144 640 480 7 "$ART/startup-$n-flash.ppm" "$ART/startup-$n-first.ppm" >"$ART/startup-$n.txt" 2>&1 &
    WATCH_PID=$!
    sleep 0.2
    if ! xs_start_game "$PROGRAM" "$WORK/program.log"; then
        fail "start $n: no window"
        continue
    fi
    wait "$WATCH_PID"
    rc=$?
    WATCH_PID=""
    summary=$(tail -1 "$ART/startup-$n.txt")
    kinds=$(awk 'NF == 2 { printf "%s%s", sep, $2; sep = " > " }' "$ART/startup-$n.txt")
    if ! grep -q "picture" "$ART/startup-$n.txt"; then
        fail "start $n: the title never came ($kinds)"
    elif [ "$rc" -eq 0 ]; then
        pass "start $n: no black picture after the first ($kinds; $summary)"
    else
        fail "start $n: a black picture after the first ($kinds; $summary)"
    fi
    xs_close_game || fail "start $n: Alt+F4 did not end the game"
done
[ "$FAILED" -eq 0 ] || exit 1
echo "all start-up picture checks passed"
