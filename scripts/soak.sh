#!/usr/bin/env bash
# Automated play of the real game under a sanitizer, on a private Xvfb:
# random clicks on the board and the start button, pause and resume, names
# typed at the high-score table, for the given time; then the close box.
# Passes when the program ends with status 0 and the sanitizer said nothing.
# Usage: scripts/soak.sh asan|tsan [seconds, default 180]
set -uo pipefail
cd "$(dirname "$0")/.."
KIND=${1:?asan or tsan}
DURATION=${2:-180}
JOBS=${JOBS:-$(nproc)}
case "$KIND" in
  asan) BUILD=build-asan; FLAGS=(-DQUADRILL_SANITIZE=ON) ;;
  tsan) BUILD=build-tsan-game; FLAGS=(-DQUADRILL_TSAN=ON) ;;
  *) echo "soak: asan or tsan" >&2; exit 2 ;;
esac
bash scripts/setup.sh
cmake -S . -B "$BUILD" "${FLAGS[@]}" -DQUADRILL_BENCHMARKS=OFF -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build "$BUILD" -j "$JOBS" --target Quadrill quadrill_assets >/dev/null || exit 1

WORK=$(mktemp -d "${TMPDIR:-/tmp}/quadrill-soak.XXXXXX")
LOG="$BUILD/soak-$KIND.log"
export XDG_CONFIG_HOME="$WORK/config" SDL_AUDIODRIVER=dummy
# Leaks that belong to the desktop libraries, not to us: fontconfig's and
# D-Bus's process-lifetime caches (reached through SDL and FreeType).
printf 'leak:libfontconfig.so\nleak:libdbus-1.so\n' > "$WORK/lsan.supp"
export ASAN_OPTIONS="detect_leaks=1 abort_on_error=0 ${ASAN_OPTIONS:-}"
export LSAN_OPTIONS="suppressions=$WORK/lsan.supp ${LSAN_OPTIONS:-}"
export TSAN_OPTIONS="exitcode=66 second_deadlock_stack=1 ${TSAN_OPTIONS:-}"
XVFB=""; GAME=""
cleanup() {
  [ -n "$GAME" ] && kill -9 "$GAME" 2>/dev/null
  [ -n "$XVFB" ] && kill "$XVFB" 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT

# Xvfb picks a free display itself and writes its number to fd 3, so runs
# side by side never share a server.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$WORK/display" >/dev/null 2>&1 & XVFB=$!
for _ in $(seq 100); do [ -s "$WORK/display" ] && break; kill -0 "$XVFB" 2>/dev/null || break; sleep 0.1; done
if [ -s "$WORK/display" ]; then export DISPLAY=":$(head -1 "$WORK/display")"; else kill "$XVFB" 2>/dev/null; XVFB=""; fi
[ -n "$XVFB" ] || { echo "soak: no display"; exit 1; }

"$BUILD/bin/Quadrill" >"$LOG" 2>&1 & GAME=$!
# Our own window (by process: other runs may share the display) once the
# title is up: the start button's green shows in it.
WIN=""
for _ in $(seq 600); do
  WIN=$(xdotool search --pid "$GAME" --onlyvisible --name "Marbelton Quadrill" 2>/dev/null | tail -1)
  if [ -n "$WIN" ]; then
    px=$(timeout -k 2 10 /usr/bin/import -window "$WIN" -crop 1x1+590+320 -depth 8 txt:- 2>/dev/null | tail -1)
    g=$(printf '%s' "$px" | sed -n 's/.*(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\2/p')
    r=$(printf '%s' "$px" | sed -n 's/.*(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1/p')
    [ -n "$g" ] && [ "$g" -gt 150 ] && [ "$r" -lt 120 ] && break
  fi
  kill -0 "$GAME" 2>/dev/null || break
  sleep 0.1
done
[ -n "$WIN" ] || { echo "soak: no window"; cat "$LOG"; exit 1; }

click() { timeout -k 1 10 xdotool mousemove --window "$WIN" "$1" "$2" click 1 >/dev/null 2>&1; }
# The reset question is a message box, found by its caption (xdotool cannot
# find it, xwininfo can) and answered with Return (No, its default).
answer_boxes() {
  local box
  box=$(timeout -k 1 3 xwininfo -root -tree 2>/dev/null | awk '/"Quadrill":/ {print $1; exit}')
  [ -n "$box" ] && timeout -k 1 3 xdotool key --window "$box" Return >/dev/null 2>&1
}
key() { timeout -k 1 10 xdotool key --window "$WIN" "$1" >/dev/null 2>&1; }
end=$(( $(date +%s) + DURATION ))
actions=0
RANDOM=4242
while [ "$(date +%s)" -lt "$end" ] && kill -0 "$GAME" 2>/dev/null; do
  r=$(( RANDOM % 100 ))
  if [ $r -lt 80 ]; then click $(( 26 + RANDOM % 336 )) $(( 24 + RANDOM % 436 ))   # the board
  elif [ $r -lt 88 ]; then click 504 320                                            # start / pause / resume
  elif [ $r -lt 92 ]; then key p
  elif [ $r -lt 97 ]; then key $(printf "\\x$(printf %x $(( 97 + RANDOM % 26 )))")   # a name letter
  else key Return
  fi
  actions=$((actions + 1))
  [ $((actions % 10)) = 0 ] && answer_boxes
  sleep 0.08
done
alive=1; kill -0 "$GAME" 2>/dev/null || alive=0
timeout -k 2 10 /usr/bin/import -window root "$BUILD/soak-$KIND-end.png" 2>/dev/null
if [ $alive = 1 ]; then
  answer_boxes   # a reset question may be up
  sleep 1
  key alt+F4   # the close box: Alt+F4 reaches the frame as a close request
fi
status=0
for _ in $(seq 300); do kill -0 "$GAME" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$GAME" 2>/dev/null; then
  echo "soak: still running 30 s after the close box"; status=1
  timeout -k 2 10 /usr/bin/import -window root "$BUILD/soak-$KIND-stuck.png" 2>/dev/null
  command -v gdb >/dev/null && timeout 60 gdb -batch -p "$GAME" -ex "thread apply all bt 8" > "$BUILD/soak-$KIND-stacks.txt" 2>&1
  kill -9 "$GAME"
fi
wait "$GAME"; code=$?; GAME=""
echo "soak $KIND: $actions actions in $DURATION s, program exit $code, alive until the end: $alive"
grep -E "ERROR: AddressSanitizer|ERROR: LeakSanitizer|runtime error|WARNING: ThreadSanitizer" "$LOG" | sort | uniq -c | head
if [ $code -ne 0 ] || [ $alive = 0 ] || grep -qE "ERROR: AddressSanitizer|ERROR: LeakSanitizer|runtime error|WARNING: ThreadSanitizer" "$LOG"; then
  echo "soak: FAILED (log in $LOG)"; tail -60 "$LOG"; exit 1
fi
echo "soak: clean"
exit $status
