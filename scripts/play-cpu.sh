#!/usr/bin/env bash
# The game's CPU time during scripted play on a private Xvfb: user plus
# system time from /proc/PID/stat over a stretch of clicks on the board,
# as a share of one core. Windowed the picture is at 1x on a 1080p screen;
# with --fullscreen it covers the screen (F11), scaled.
# usage: scripts/play-cpu.sh [build-dir] [--fullscreen] [--screen WxH]
#                            [--seconds N] [--shot FILE.png]
#   --shot: a screenshot of the whole screen in the middle of the play
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=build
FULL=""
SCREEN_SIZE=1920x1080
SECONDS_PLAYED=30
SHOT=""
while [ $# -gt 0 ]; do
  case "$1" in
    --fullscreen) FULL=1 ;;
    --screen) shift; SCREEN_SIZE=$1 ;;
    --seconds) shift; SECONDS_PLAYED=$1 ;;
    --shot) shift; SHOT=$1 ;;
    *) BUILD=$1 ;;
  esac
  shift
done
PROGRAM="$BUILD/bin/Quadrill"
[ -x "$PROGRAM" ] || { echo "play-cpu: build the game first ($PROGRAM)" >&2; exit 1; }
[[ "$SCREEN_SIZE" =~ ^[0-9]+x[0-9]+$ ]] || { echo "play-cpu: --screen takes WxH" >&2; exit 1; }
[[ "$SECONDS_PLAYED" =~ ^[0-9]+$ ]] || { echo "play-cpu: --seconds takes a number" >&2; exit 1; }

. scripts/lib/xsession.sh
WORK=$(mktemp -d "${TMPDIR:-/tmp}/quadrill-cpu.XXXXXX")
trap 'xs_cleanup; rm -rf "$WORK"' EXIT
export XDG_CONFIG_HOME="$WORK/config" SDL_AUDIODRIVER=dummy
mkdir -p "$XDG_CONFIG_HOME"
xs_start_xvfb "$WORK" "${SCREEN_SIZE}x24" || { echo "play-cpu: Xvfb did not start" >&2; exit 1; }
xs_start_game "$PROGRAM" "$WORK/program.log" || { echo "play-cpu: no window" >&2; exit 1; }
xs_wait_title "$WORK/title.png" || { echo "play-cpu: no title screen" >&2; exit 1; }

SW=${SCREEN_SIZE%x*}
SH=${SCREEN_SIZE#*x}
# Client point (x, y) in the window's coordinates: at 1x in a window, or
# through the full-screen picture's scale and bars.
to_view() {
  if [ -n "$FULL" ] && [ -n "${WIDTH:-}" ]; then
    awk -v x="$1" -v y="$2" -v w="$SW" -v h="$SH" 'BEGIN {
      s = w / 640; if (h / 480 < s) s = h / 480
      printf "%d %d\n", (w - 640 * s) / 2 + (x + 0.5) * s, (h - 480 * s) / 2 + (y + 0.5) * s }'
  else
    echo "$1 $2"
  fi
}
click() {
  # shellcheck disable=SC2046
  if [ -n "$FULL" ] && [ -n "${WIDTH:-}" ]; then
    timeout -k 1 5 xdotool mousemove $(to_view "$1" "$2")   # the window covers the screen
  else
    timeout -k 1 5 xdotool mousemove --window "$XS_WID" "$1" "$2"
  fi
  timeout -k 1 5 xdotool click 1
}
# xs_start_game runs the game under timeout: the game is its child.
GAME_PID=$(pgrep -P "$XS_GAME_PID" | head -1 || true)
GAME_PID=${GAME_PID:-$XS_GAME_PID}
cpu_ticks() { awk '{print $14 + $15}' "/proc/$GAME_PID/stat"; }

if [ -n "$FULL" ]; then
  timeout -k 1 5 xdotool windowfocus "$XS_WID" 2>/dev/null || true
  timeout -k 1 5 xdotool key F11
  sleep 3
  eval "$(timeout -k 1 5 xdotool getwindowgeometry --shell "$XS_WID")"
  echo "window after F11: ${WIDTH}x${HEIGHT}" >&2
fi
click 440 320          # start
sleep 2

hz=$(getconf CLK_TCK)
t0=$(cpu_ticks)
start=$(date +%s.%N)
[ -n "${PLAY_CPU_DEBUG:-}" ] && { click 24 400; sleep 1; timeout -k 2 10 "$XS_IMPORT" -window root "$PLAY_CPU_DEBUG"; }
end=$(( $(date +%s) + SECONDS_PLAYED ))
shot_at=$(( $(date +%s) + SECONDS_PLAYED / 2 ))
while [ "$(date +%s)" -lt "$end" ]; do
  for c in 1 4 7 10 2 5 8 11; do
    r=$(( RANDOM % 5 + 1 ))
    click $((24 + c * 26 + 13)) $((436 - r * 26 + 13))
    sleep 0.2
    if [ -n "$SHOT" ] && [ "$(date +%s)" -ge "$shot_at" ]; then
      timeout -k 2 10 "$XS_IMPORT" -window root "$SHOT"
      SHOT=""
    fi
  done
done
t1=$(cpu_ticks)
stop=$(date +%s.%N)
kill -0 "$GAME_PID" 2>/dev/null || { echo "play-cpu: the game ended early" >&2; exit 1; }
awk -v a="$t0" -v b="$t1" -v hz="$hz" -v s="$start" -v e="$stop" -v scr="$SCREEN_SIZE" -v full="${FULL:+full screen}" 'BEGIN {
  printf "screen %s %s: %.2f s CPU in %.1f s of play, %.1f%% of a core\n", scr, (full == "" ? "window 1x" : full),
    (b - a) / hz, e - s, 100 * (b - a) / hz / (e - s) }'
xs_close_game || true
