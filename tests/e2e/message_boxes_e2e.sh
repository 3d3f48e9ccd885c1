#!/bin/bash
# Message boxes on an X server with no window manager: every way of
# answering one (Escape, Return, the close request, a click on each button)
# gives the answer of the table below, the keys reach the box without
# anyone focusing it by hand, and afterwards they reach the window again.
#
# usage: message_boxes_e2e.sh <e2e_window_app> <x11_close_window>
set -u
APP=${1:?window test program}
CLOSER=${2:?close-request tool}
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=../../scripts/lib/xsession.sh
. "$ROOT/scripts/lib/xsession.sh"

WORK=$(mktemp -d "${TMPDIR:-/tmp}/quadrill-boxes-e2e.XXXXXX")
APID=""
cleanup() {
    [ -n "$APID" ] && kill "$APID" 2>/dev/null && wait "$APID" 2>/dev/null
    xs_cleanup
    rm -rf "$WORK"
}
trap cleanup EXIT
fail=0
check() {   # check <description> <command...>
    local what=$1; shift
    if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; fail=1; fi
}

xs_start_xvfb "$WORK" 1024x768x24 || { echo "FAILED: Xvfb did not start"; exit 1; }
SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy timeout -k 5 150 "$APP" >"$WORK/app.log" 2>&1 &
APID=$!
for _ in $(seq 200); do grep -q READY "$WORK/app.log" && break; sleep 0.05; done
check "window up" grep -q READY "$WORK/app.log"

wait_for() {   # wait_for <text> <seconds>
    for _ in $(seq $(( $2 * 20 ))); do
        grep -q -- "$1" "$WORK/app.log" && return 0
        sleep 0.05
    done
    return 1
}
# SDL's box (xdotool does not list it; xwininfo does), by its caption.
find_box() {
    timeout -k 2 10 xwininfo -root -tree | awk '$2 == "\"Quadrill\":" { print $1; exit }'
}
# The centre of button n (1, 2) of the box: the runs of the buttons' fill
# colour along a row in their middle (the letters on it break a run for a
# few pixels only).
button_at() {
    local box=$1 n=$2 geo x y w h row
    geo=$(timeout -k 2 10 xwininfo -id "$box")
    x=$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$geo")
    y=$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$geo")
    w=$(sed -n 's/.*Width: *//p' <<<"$geo")
    h=$(sed -n 's/.*Height: *//p' <<<"$geo")
    row=$(( y + h * 3 / 4 ))
    timeout -k 2 10 "$XS_IMPORT" -window root -crop "${w}x1+$x+$row" +repage "$WORK/row.png" || return 1
    timeout -k 2 10 "$XS_CONVERT" "$WORK/row.png" -depth 8 txt:- |
        awk -F'[,:]' -v n="$n" -v x0="$x" -v y="$row" '
            /#696663/ { if (!runs || $1 > last + 8) { runs++; from[runs] = $1 } to[runs] = $1; last = $1 }
            END { if (runs >= n) print x0 + int((from[n] + to[n]) / 2), y }'
}

# key of the box type (1 Yes/No, 2 Yes/No with No default, 3 OK/Cancel, 4 OK),
# action, expected answer (IDOK 1, IDCANCEL 2, IDYES 6, IDNO 7).
CASES="
1 Escape 7
1 Return 6
1 close 7
1 click1 6
1 click2 7
2 Escape 7
2 Return 7
2 close 7
2 click1 6
2 click2 7
3 Escape 2
3 Return 1
3 close 2
3 click1 1
3 click2 2
4 Escape 1
4 Return 1
4 close 1
4 click1 1
"
while read -r type action want; do
    [ -n "$type" ] || continue
    before=$(grep -c "^BOX $type " "$WORK/app.log")
    # The window has the keyboard: it is the box that must take it.
    timeout -k 2 10 xdotool key "$type"
    box=""
    # A loaded machine can take seconds to map a box.
    for _ in $(seq 300); do box=$(find_box); [ -n "$box" ] && break; sleep 0.05; done
    if [ -z "$box" ]; then check "box $type appears for $action" false; continue; fi
    sleep 0.3
    case $action in
    Escape|Return) timeout -k 2 10 xdotool key "$action" ;;
    close) "$CLOSER" "$box" ;;
    click*)
        at=$(button_at "$box" "${action#click}")
        if [ -n "$at" ]; then
            # shellcheck disable=SC2086
            timeout -k 2 10 xdotool mousemove $at
            sleep 0.2
            timeout -k 2 10 xdotool click 1
        fi ;;
    esac
    for _ in $(seq 60); do
        [ "$(grep -c "^BOX $type " "$WORK/app.log")" -gt "$before" ] && break
        sleep 0.05
    done
    got=$(grep "^BOX $type " "$WORK/app.log" | tail -1 | cut -d' ' -f3)
    [ "$(grep -c "^BOX $type " "$WORK/app.log")" -gt "$before" ] || got="no answer"
    check "box $type, $action answers $want (got $got)" test "$got" = "$want"
    if [ "$got" = "no answer" ]; then
        # Leave no box behind for the next case.
        box=$(find_box)
        [ -n "$box" ] && "$CLOSER" "$box"
        sleep 0.5
    fi
    # The keyboard is back with the window: a letter reaches it.
    keys=$(grep -c "^KEY 65 97" "$WORK/app.log")
    timeout -k 2 10 xdotool key a
    for _ in $(seq 40); do [ "$(grep -c "^KEY 65 97" "$WORK/app.log")" -gt "$keys" ] && break; sleep 0.05; done
    check "after box $type ($action) a key reaches the window" \
        test "$(grep -c "^KEY 65 97" "$WORK/app.log")" -gt "$keys"
done <<<"$CASES"

check "no box counted as another program's activation" bash -c "! grep -q 'ACTIVATE 0 foreign' '$WORK/app.log'"
timeout -k 2 10 xdotool key alt+F4
check "closes" wait_for BYE 5
if [ "$fail" -ne 0 ]; then
    echo "--- program log ---"; cat "$WORK/app.log"
    exit 1
fi
echo "all message-box checks passed"
