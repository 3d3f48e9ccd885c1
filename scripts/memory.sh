#!/usr/bin/env bash
# Peak resident memory (VmHWM) of the game on Xvfb from start through a
# played game: title, options, a game at level 8 with clicks over the
# board, pause and resume, then (with --fullscreen) a while in full screen.
# usage: scripts/memory.sh [build-dir] [--fullscreen] [--screen WxH]
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=build
FULL=""
SCREEN=1920x1080
while [ $# -gt 0 ]; do
  case "$1" in
    --fullscreen) FULL=1 ;;
    --screen) shift; SCREEN=$1 ;;
    *) BUILD=$1 ;;
  esac
  shift
done
PROGRAM="$BUILD/bin/Quadrill"
[ -x "$PROGRAM" ] || { echo "memory: build the game first ($PROGRAM)" >&2; exit 1; }

WORK=$(mktemp -d "${TMPDIR:-/tmp}/quadrill-memory.XXXXXX")
XVFB_PID=""
GAME_PID=""
cleanup() {
  [ -n "$GAME_PID" ] && kill -9 "$GAME_PID" 2>/dev/null || true
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null && wait "$XVFB_PID" 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT

mkfifo "$WORK/displayfd"
Xvfb -displayfd 3 -screen 0 "${SCREEN}x24" -nolisten tcp 3>"$WORK/displayfd" >/dev/null 2>&1 &
XVFB_PID=$!
read -r -t 10 n <"$WORK/displayfd"
export DISPLAY=":$n" XDG_CONFIG_HOME="$WORK/config" SDL_AUDIODRIVER=dummy
mkdir -p "$XDG_CONFIG_HOME"

"$PROGRAM" >"$WORK/program.log" 2>&1 &
GAME_PID=$!
WID=$(timeout -k 1 15 xdotool search --sync --onlyvisible --name "Marbelton Quadrill!" | head -1)

click() {
  timeout -k 1 5 xdotool mousemove --window "$WID" "$1" "$2"
  timeout -k 1 5 xdotool click 1
  sleep 0.05
}
key() { timeout -k 1 5 xdotool windowfocus "$WID" 2>/dev/null || true; timeout -k 1 5 xdotool key "$@"; }
hwm() { awk '/^VmHWM:/ {print $2}' "/proc/$GAME_PID/status"; }

sleep 8                                          # logo slide and loading
at_title=$(hwm)
click 540 370; sleep 0.6                         # options
click $((124 + 228 + 20)) $((65 + 254 + 15))     # start level 8
click $((124 + 350 + 12)) $((65 + 9 + 12)); sleep 0.5
click 440 320; sleep 1                           # start
for round in 1 2 3; do
  for r in 1 2 3 4 5 6 7; do
    for c in 0 2 4 6 8 10 12 1 3 5 7 9 11; do click $((24 + c * 26 + 13)) $((436 - r * 26 + 13)); done
  done
  sleep 1
done
key p; sleep 1; key p; sleep 2
played=$(hwm)
if [ -n "$FULL" ]; then
  key F11; sleep 3
  for r in 1 2 3; do click 960 $((540 - r * 40)); done
  sleep 2
  key Escape; sleep 1
fi
peak=$(hwm)
maps=$(grep -c -E 'libLLVM|libGL|dri/' "/proc/$GAME_PID/maps" || true)
key alt+F4
wait "$GAME_PID" || true
GAME_PID=""
echo "screen ${SCREEN}: VmHWM at the title ${at_title} kB, after a played game ${played} kB, peak ${peak} kB${FULL:+ (with full screen)}"
echo "OpenGL/LLVM mappings: $maps"
