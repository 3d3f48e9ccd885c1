#!/bin/bash
# The high-score table's reset question as a player meets it on a desktop
# with no window manager: the box takes the keyboard by itself, Escape,
# Return (No is the default) and the close request all keep the scores,
# only a click on Yes clears them, and after each box the keys reach the
# game again (Alt+F4, sent to whatever has the focus, ends it).
#
# usage: reset_box_e2e.sh <program dir> <x11_close_window> <artefact dir>
set -u
BIN_DIR=${1:?program directory}
CLOSER=${2:?close-request tool}
ART=${3:?artefact directory}
PROGRAM="$BIN_DIR/Quadrill"
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=../../scripts/lib/xsession.sh
. "$ROOT/scripts/lib/xsession.sh"

mkdir -p "$ART"
rm -f "$ART"/reset-*
WORK=$(mktemp -d "${TMPDIR:-/tmp}/quadrill-reset-e2e.XXXXXX")
export XDG_CONFIG_HOME="$WORK/config"
export SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=x11
SETTINGS="$XDG_CONFIG_HOME/Marbelton/Quadrill"
mkdir -p "$XDG_CONFIG_HOME/Marbelton"
cleanup() { xs_cleanup; rm -rf "$WORK"; }
trap cleanup EXIT
STEPS="$ART/reset-steps.txt"
LOGS=()
. "$(dirname "$0")/steps.sh"

click() {
    timeout -k 1 5 xdotool mousemove --window "$XS_WID" "$1" "$2"
    sleep 0.05
    timeout -k 1 5 xdotool click 1
}
# Any named top-level window but the game's (xdotool does not list SDL's
# box; xwininfo does); BOX_NAME is its caption.
find_box() {
    timeout -k 2 10 xwininfo -root -tree |
        awk '/^     0x[0-9a-f]+ "/ && $0 !~ /"Marbelton Quadrill!"/ { print $1; exit }'
}
wait_box() {   # sets BOX; true when the box is up
    BOX=""
    # A loaded machine can take seconds to map a box.
    for _ in $(seq 300); do BOX=$(find_box); [ -n "$BOX" ] && return 0; sleep 0.05; done
    return 1
}
box_gone() {
    for _ in $(seq 60); do [ -z "$(find_box)" ] && return 0; sleep 0.05; done
    return 1
}
scores_kept() { grep -q '^SCORENAME0=s:Ann$' "$SETTINGS"; }
# The Yes button: the first run of the buttons' fill colour across the box.
click_yes() {
    local geo x y w h row at
    geo=$(timeout -k 2 10 xwininfo -id "$BOX")
    x=$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$geo")
    y=$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$geo")
    w=$(sed -n 's/.*Width: *//p' <<<"$geo")
    h=$(sed -n 's/.*Height: *//p' <<<"$geo")
    row=$(( y + h * 3 / 4 ))
    timeout -k 2 10 "$XS_IMPORT" -window root -crop "${w}x1+$x+$row" +repage "$WORK/row.png" || return 1
    at=$(timeout -k 2 10 "$XS_CONVERT" "$WORK/row.png" -depth 8 txt:- |
        awk -F'[,:]' -v x0="$x" -v y="$row" '
            /#696663/ { if (!runs || $1 > last + 8) { runs++; from[runs] = $1 } to[runs] = $1; last = $1 }
            END { if (runs >= 1) print x0 + int((from[1] + to[1]) / 2), y }')
    [ -n "$at" ] || return 1
    # shellcheck disable=SC2086
    timeout -k 2 10 xdotool mousemove $at
    sleep 0.2
    timeout -k 2 10 xdotool click 1
}

xs_start_xvfb "$WORK" 1024x768x24 || { fail "Xvfb did not start"; exit 1; }
printf 'SCORE0=d:5000\nSCORENAME0=s:Ann\nLEVEL0=d:3\n' >"$SETTINGS"
xs_start_game "$PROGRAM" "$WORK/program.log" || { fail "no window"; exit 1; }
xs_wait_title "$ART/reset-title.png" || { fail "no title screen"; exit 1; }
click 540 370          # options
sleep 0.7
click 318 364          # high scores
sleep 0.7
xs_shot "$ART/reset-table.png"

# The answers that must keep the table.
for way in Escape Return close; do
    click 193 435      # reset table
    if ! wait_box; then fail "$way: the reset question did not appear"; continue; fi
    sleep 0.4
    if [ "$way" = Escape ]; then
        timeout -k 1 5 "$XS_IMPORT" -window root "$ART/reset-box.png"
        name=$(timeout -k 2 10 xwininfo -id "$BOX" | sed -n 's/.*Window id: 0x[0-9a-f]* "\(.*\)"$/\1/p')
        check "the box is captioned with the game's name (\"$name\")" test "$name" = Quadrill
    fi
    case $way in
    close) "$CLOSER" "$BOX" ;;
    *) timeout -k 1 5 xdotool key "$way" ;;   # to whatever has the focus
    esac
    check "$way reaches the box and closes it" box_gone
    sleep 0.3
    check "$way keeps the scores" scores_kept
done
# Yes clears it.
click 193 435
if wait_box; then
    sleep 0.4
    click_yes
    check "Yes closes the box" box_gone
    sleep 0.5
    check "Yes clears the scores" bash -c "! grep -q '^SCORENAME0=' '$SETTINGS'"
else
    fail "the reset question did not appear for Yes"
fi
xs_shot "$ART/reset-after.png"

# The keyboard is the game's again: Alt+F4 without focusing anything.
timeout -k 1 5 xdotool key alt+F4
ended=""
for _ in $(seq 50); do kill -0 "$XS_GAME_PID" 2>/dev/null || { ended=1; break; }; sleep 0.1; done
check "after the boxes a key reaches the game (Alt+F4 ends it)" test -n "$ended"
if [ -n "$ended" ]; then
    wait "$XS_GAME_PID"
    check "the game ends with status 0" test "$?" = 0
    XS_GAME_PID=""
fi
[ "$FAILED" -eq 0 ] || { sed 's/^/  program: /' "$WORK/program.log" | tail -20; exit 1; }
echo "all reset-box checks passed"
