#!/usr/bin/env bash
# Takes the AppStream screenshots from the game itself: title screen, a game
# in play, the options panel; 640x480 PNGs of the window, played on a
# private Xvfb with a fresh settings folder. They are published under the
# metainfo's QUADRILL_SCREENSHOT_URL (title.png, playing.png, options.png).
# Usage: scripts/screenshots.sh [build-dir] [output-dir]
#   defaults: build, build/screenshots. JOBS sets the build's parallelism.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build}
OUT=${2:-$BUILD/screenshots}
JOBS=${JOBS:-$(nproc)}
bash scripts/setup.sh
cmake -S . -B "$BUILD" >/dev/null
cmake --build "$BUILD" -j "$JOBS" --target Quadrill
mkdir -p "$OUT"
OUT=$(cd "$OUT" && pwd)
. scripts/lib/xsession.sh
WORK=$(mktemp -d "${TMPDIR:-/tmp}/quadrill-shots.XXXXXX")
trap 'xs_cleanup; rm -rf "$WORK"' EXIT
export XDG_CONFIG_HOME="$WORK/config" SDL_AUDIODRIVER=dummy
mkdir -p "$XDG_CONFIG_HOME"

click() {
    timeout -k 1 5 xdotool mousemove --window "$XS_WID" "$1" "$2"
    sleep 0.05
    timeout -k 1 5 xdotool click 1
}

xs_start_xvfb "$WORK" || { echo "screenshots: Xvfb did not start" >&2; exit 1; }
xs_start_game "$BUILD/bin/Quadrill" "$WORK/program.log" || { echo "screenshots: no window" >&2; exit 1; }
xs_wait_title "$OUT/title.png" || { echo "screenshots: no title screen" >&2; exit 1; }
# Away from the buttons, so none shows its hover look.
timeout -k 1 5 xdotool mousemove --window "$XS_WID" 630 470

click 540 370          # options
sleep 0.8
timeout -k 1 5 xdotool mousemove --window "$XS_WID" 630 470
sleep 0.3
xs_shot "$OUT/options.png"
click 486 86           # the panel's close button
sleep 0.6

click 440 320          # start
sleep 2
# A few groups cleared, as a player would in the first seconds.
for r in 1 2 3; do
    for c in 1 4 7 10; do
        click $((24 + c * 26 + 13)) $((436 - r * 26 + 13))
        sleep 0.15
    done
done
timeout -k 1 5 xdotool mousemove --window "$XS_WID" 630 470
sleep 1.5
xs_shot "$OUT/playing.png"
xs_close_game || true
ls "$OUT"/*.png
