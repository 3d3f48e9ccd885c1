#!/usr/bin/env bash
# End-to-end run of the window layer under Xvfb: a real window gets a click
# and keys from xdotool, its pixels are checked on a screenshot, and the
# full-screen switch is tried on a display without and with a real 640x480 mode.
set -u
APP="$1"
. "$(cd "$(dirname "$0")/../.." && pwd)/scripts/lib/xsession.sh"
WORK="$(mktemp -d)"
APID=""
fail=0

cleanup() {
    [ -n "$APID" ] && kill "$APID" 2>/dev/null
    xs_cleanup
    wait 2>/dev/null
    rm -rf "$WORK"
}
trap cleanup EXIT

check() {   # check <description> <command...>
    local what="$1"; shift
    if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; fail=1; fi
}

# Xvfb on a free display (it picks one) with the given screen; sets DISPLAY.
start_x() { xs_start_xvfb "$WORK" "$1" || { echo "Xvfb did not start" >&2; return 1; }; }
stop_x() { xs_stop_xvfb; }

# Starts the app; waits until it says READY.
start_app() {
    : >"$WORK/app.log"
    SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy timeout -k 5 60 "$APP" "$@" >"$WORK/app.log" 2>&1 &
    APID=$!
    wait_for READY 10
}

wait_for() {   # wait_for <text> <seconds>
    local i
    for i in $(seq 1 $(( $2 * 20 ))); do
        grep -q -- "$1" "$WORK/app.log" && return 0
        kill -0 "$APID" 2>/dev/null || { grep -q -- "$1" "$WORK/app.log"; return; }
        sleep 0.05
    done
    return 1
}

stop_app() {
    local i
    for i in $(seq 1 100); do kill -0 "$APID" 2>/dev/null || break; sleep 0.05; done
    kill "$APID" 2>/dev/null
    wait "$APID"
    local rc=$?
    APID=""
    return $rc
}

# The colour of a screen pixel on the screenshot, as RRGGBB.
pixel() { timeout -k 2 20 /usr/bin/convert "$WORK/shot.png" -format "%[hex:u.p{$1,$2}]" info: 2>/dev/null | cut -c1-6; }

shoot() { timeout -k 2 20 /usr/bin/import -window root "$WORK/shot.png"; }

window_id() { timeout -k 2 10 xdotool search --sync --name "Quadrill e2e" | head -n1; }

# ---- a windowed run on an ordinary screen ----
start_x 1024x768x24 || exit 1
check "app starts" start_app
check "client 640x480 centred at 192,144" grep -q "CLIENT 640 480 at 192 144" "$WORK/app.log"
WID="$(window_id)"
check "window found" test -n "$WID"

# Click inside the child: client coordinates of the child.
timeout -k 2 10 xdotool mousemove --window "$WID" 150 80 click 1
check "click reaches the child at 50,30" wait_for "UP canvas 50 30" 5
check "press reaches the child at 50,30" grep -q "DOWN canvas 50 30" "$WORK/app.log"
# Beside the child: the frame's own coordinates.
timeout -k 2 10 xdotool mousemove --window "$WID" 30 400 click 1
check "click reaches the frame at 30,400" wait_for "UP frame 30 400" 5

# Keys: the layout's characters; arrows give their virtual keys.
timeout -k 2 10 xdotool windowfocus --sync "$WID" 2>/dev/null
timeout -k 2 10 xdotool key --delay 50 a shift+b Escape Left
check "a gives 65 and 'a'" wait_for "KEY 65 97" 5
check "shift+b gives 66 and 'B'" wait_for "KEY 66 66" 5
check "Escape gives 27" wait_for "KEY 27 27" 5
check "Left gives 37 and no character" wait_for "KEY 37 -1" 5

# The pixels on the screen: frame grey, child red and blue, white square.
sleep 0.2
check "screenshot" shoot
check "frame is grey" test "$(pixel 212 164)" = "333333"
check "child left half is red" test "$(pixel 342 244)" = "FF0000"
check "child right half is blue" test "$(pixel 592 244)" = "0000FF"
check "white square at child 20,20" test "$(pixel 322 214)" = "FFFFFF"
check "white square ends at child 40,40" test "$(pixel 332 234)" = "FF0000"

# A message box from another thread: shown by the main thread, answered
# with Return (the default, No); it does not count as losing activation
# to another program.
# (xdotool does not list SDL's box window, so xwininfo finds it.)
timeout -k 2 10 xdotool key m
BOX=""
for _ in $(seq 1 100); do
    BOX="$(timeout -k 2 10 xwininfo -root -tree | awk '$2 == "\"Quadrill\":" { print $1; exit }')"
    [ -n "$BOX" ] && break
    sleep 0.05
done
check "message box appears" test -n "$BOX"
if [ -n "$BOX" ]; then
    sleep 0.3
    timeout -k 2 10 xdotool windowfocus "$BOX" 2>/dev/null
    timeout -k 2 10 xdotool key --window "$BOX" Return
fi
check "Return answers No (7)" wait_for "BOX 7" 5
check "focus on the box deactivates in favour of our own process" grep -q "ACTIVATE 0 ours" "$WORK/app.log"
check "the box is no foreign activation" bash -c "! grep -q 'ACTIVATE 0 foreign' '$WORK/app.log'"
timeout -k 2 10 xdotool windowfocus --sync "$WID" 2>/dev/null

# Alt+F4 closes.
timeout -k 2 10 xdotool key alt+F4
check "Alt+F4 closes" wait_for CLOSE 5
check "exits cleanly" stop_app
check "says goodbye" grep -q BYE "$WORK/app.log"

# Full screen on this screen, which has no 640x480 mode of its own: the
# offered 640x480 mode covers it with the picture scaled by 1.6.
check "app starts (full screen asked)" start_app --fullscreen
check "switch granted without a real 640x480 mode" grep -q "FULLSCREEN granted" "$WORK/app.log"
check "client stays 640x480 at the origin" grep -q "CLIENT 640 480 at 0 0" "$WORK/app.log"
WID="$(window_id)"
check "the window covers the 1024x768 screen" bash -c \
    "timeout -k 2 10 xdotool getwindowgeometry '$WID' | grep -q 'Geometry: 1024x768'"
sleep 0.2
check "screenshot" shoot
check "frame grey at the screen corner" test "$(pixel 20 20)" = "333333"
check "child red at client 150,100 (screen 240,160)" test "$(pixel 240 160)" = "FF0000"
timeout -k 2 10 xdotool mousemove --window "$WID" 640 320 click 1
check "a click at screen 640,320 reaches the child at 300,150" wait_for "UP canvas 300 150" 5
timeout -k 2 10 xdotool windowfocus --sync "$WID" 2>/dev/null
timeout -k 2 10 xdotool key alt+F4
check "closes" wait_for BYE 5
stop_app
stop_x

# ---- a 640x480 screen: the switch is granted and covers it ----
start_x 640x480x24 || exit 1
check "app starts on a 640x480 screen" start_app --fullscreen
check "switch granted" grep -q "FULLSCREEN granted" "$WORK/app.log"
check "client covers the screen" grep -q "CLIENT 640 480 at 0 0" "$WORK/app.log"
sleep 0.2
check "screenshot" shoot
check "frame grey at the screen corner" test "$(pixel 20 20)" = "333333"
check "child red at 150,100" test "$(pixel 150 100)" = "FF0000"
WID="$(window_id)"
timeout -k 2 10 xdotool mousemove --window "$WID" 400 200 click 1
check "click in full screen reaches the child at 300,150" wait_for "UP canvas 300 150" 5
timeout -k 2 10 xdotool windowfocus --sync "$WID" 2>/dev/null
timeout -k 2 10 xdotool key alt+F4
check "closes" wait_for BYE 5
stop_app

# Asked while the window is still hidden (as at start-up): switched when shown.
check "app starts, switch asked before showing" start_app --fullscreen-hidden
check "switch granted before showing" grep -q "FULLSCREEN granted" "$WORK/app.log"
check "shown covering the screen" grep -q "CLIENT 640 480 at 0 0" "$WORK/app.log"
sleep 0.2
check "screenshot" shoot
check "child red at 150,100 after a hidden switch" test "$(pixel 150 100)" = "FF0000"
WID="$(window_id)"
timeout -k 2 10 xdotool windowfocus --sync "$WID" 2>/dev/null
timeout -k 2 10 xdotool key alt+F4
check "closes" wait_for BYE 5
stop_app
stop_x

if [ "$fail" -ne 0 ]; then
    echo "--- app log ---"; cat "$WORK/app.log"
    exit 1
fi
echo "all end-to-end checks passed"
