#!/bin/bash
# The whole game under Xvfb, as a player drives it: start-up and logo slide,
# options (start level 8), a game with clicks, pause and resume, the stack
# topping out, the name typed into the high-score table, and the close box.
#
# usage: game_e2e.sh <program dir> <artefact dir>
# Screenshots stay in the artefact dir; a failing step says which.
set -u

BIN_DIR=${1:?program directory}
ART=${2:?artefact directory}
PROGRAM="$BIN_DIR/Quadrill"
IMPORT=/usr/bin/import
CONVERT=/usr/bin/convert
COMPARE=/usr/bin/compare
. "$(cd "$(dirname "$0")/../.." && pwd)/scripts/lib/xsession.sh"

mkdir -p "$ART"
rm -f "$ART"/*.png "$ART"/steps.txt "$ART"/program.log
WORK=$(mktemp -d "${TMPDIR:-/tmp}/quadrill-e2e.XXXXXX")
export XDG_CONFIG_HOME="$WORK/config"
export SDL_AUDIODRIVER=dummy
mkdir -p "$XDG_CONFIG_HOME"
SETTINGS="$XDG_CONFIG_HOME/Marbelton/Quadrill"

GAME_PID=""
cleanup() {
    [ -n "$GAME_PID" ] && kill -9 "$GAME_PID" 2>/dev/null
    xs_cleanup
    rm -rf "$WORK"
}
trap cleanup EXIT

STEPS="$ART/steps.txt"
LOGS=("$ART/program.log")
. "$(dirname "$0")/steps.sh"

# ---- a display of our own (Xvfb picks a free number)
xs_start_xvfb "$WORK" 1024x768x24 || die "Xvfb did not start"

shot() { timeout -k 2 10 "$IMPORT" -window root "$ART/$1.png"; }
# The colour of one pixel of a screenshot at window coordinates: "r,g,b".
pixel() { xs_pixel "$ART/$1.png" $((WX + $2)) $((WY + $3)); }
# How many pixels differ between two screenshots within a window rectangle.
differ() {
    local a=$1 b=$2 x=$3 y=$4 w=$5 h=$6 geo
    geo="${w}x${h}+$((WX + x))+$((WY + y))"
    timeout -k 2 20 "$CONVERT" "$ART/$a.png" -crop "$geo" +repage "$WORK/a.png"
    timeout -k 2 20 "$CONVERT" "$ART/$b.png" -crop "$geo" +repage "$WORK/b.png"
    timeout -k 2 20 "$COMPARE" -metric AE "$WORK/a.png" "$WORK/b.png" null: 2>&1 >/dev/null | sed 's/[^0-9].*//'
}
click() {
    timeout -k 1 5 xdotool mousemove --window "$WID" "$1" "$2"
    sleep 0.05
    timeout -k 1 5 xdotool click 1
}
key() { timeout -k 1 5 xdotool windowfocus "$WID" 2>/dev/null; timeout -k 1 5 xdotool key "$@"; }

# ---- start-up: window, title, logo slide
timeout -k 5 240 "$PROGRAM" >"$ART/program.log" 2>&1 &
GAME_PID=$!
WID=$(timeout -k 1 15 xdotool search --sync --onlyvisible --name "Marbelton Quadrill!" 2>/dev/null | head -1)
[ -n "$WID" ] || die "the window did not appear"
eval "$(timeout -k 1 5 xdotool getwindowgeometry --shell "$WID")"
WX=$X
WY=$Y
TITLE=$(timeout -k 1 5 xdotool getwindowname "$WID")
[ "$TITLE" = "Marbelton Quadrill!" ] && pass "window title is '$TITLE'" || fail "window title is '$TITLE'"
[ "$WIDTH" = 640 ] && [ "$HEIGHT" = 480 ] && pass "client area 640x480" || fail "client area ${WIDTH}x$HEIGHT"

# The slide takes about 2.7 s; photograph it until two shots in a row
# show the logo moved.
moves=0
prev=""
for i in $(seq -w 1 16); do
    shot "01-slide-$i"
    if [ -n "$prev" ]; then
        d=$(differ "$prev" "01-slide-$i" 0 0 640 420)
        [ "${d:-0}" -gt 500 ] && moves=$((moves + 1))
    fi
    prev="01-slide-$i"
    [ "$moves" -ge 2 ] && break
    sleep 0.2
done
grey=$(pixel 01-slide-01 620 20)
[ "$grey" = "51,51,51" ] && pass "loading screen is dark grey" || fail "loading screen pixel is '$grey'"
[ "$moves" -ge 2 ] && pass "the logo slides (moved between $moves pairs of shots)" || fail "the logo did not move"

# The title screen replaces the loading screen once the assets are in.
title=""
for _ in $(seq 60); do
    sleep 0.5
    shot 03-title
    p=$(pixel 03-title 620 20)
    if [ -n "$p" ] && [ "$p" != "51,51,51" ]; then title=1; break; fi
done
[ -n "$title" ] && pass "the title screen shows" || die "still on the loading screen after 30 s"
sleep 1
shot 03-title

# ---- options: start level 8 (panel at L41, L42 = 124, 65)
click 540 370       # options button (L23, L24)
sleep 0.6
shot 04-options
opened=$(differ 03-title 04-options 124 65 300 200)
[ "${opened:-0}" -gt 2000 ] && pass "the options panel opens" || fail "the options panel did not open ($opened)"
click $((124 + 228 + 20)) $((65 + 254 + 15))   # level 8 button (L59, L60)
sleep 0.4
shot 05-level8
click $((124 + 350 + 12)) $((65 + 9 + 12))     # close button (L49, L50)
sleep 0.6
shot 06-options-closed
grep -q '^STARTLEVEL=d:8$' "$SETTINGS" 2>/dev/null && pass "start level 8 stored" ||
    fail "STARTLEVEL=8 not in the settings: $(grep STARTLEVEL "$SETTINGS" 2>/dev/null)"
grep -q '^VOLUMEFX=d:255$' "$SETTINGS" 2>/dev/null && grep -q '^VOLUMEMUSIC=d:' "$SETTINGS" &&
    pass "closing the options stored the volumes" || fail "no volumes stored on close"

# ---- a game at level 8
click 440 320       # start button (L21, L22)
sleep 1.2
shot 07-game
started=$(differ 06-options-closed 07-game 24 20 338 442)
[ "${started:-0}" -gt 2000 ] && pass "a click on start begins a game" || fail "no game started ($started)"

# Clicks over the stack: every cell of rows 1..7 (row 0 is the incoming row).
for r in 1 2 3 4 5 6 7; do
    for c in 0 2 4 6 8 10 12 1 3 5 7 9 11; do
        click $((24 + c * 26 + 13)) $((436 - r * 26 + 13))
    done
done
sleep 1.5
shot 08-after-clicks
scored=$(differ 07-game 08-after-clicks 400 110 210 40)
[ "${scored:-0}" -gt 20 ] && pass "clicks removed groups: the score display changed ($scored pixels)" ||
    fail "the score display did not change ($scored)"

# ---- pause and resume
key p
sleep 0.6
shot 09-paused
sleep 1.2
shot 10-still-paused
key p
sleep 0.8
shot 11-resumed
paused=$(differ 08-after-clicks 09-paused 24 20 338 442)
frozen=$(differ 09-paused 10-still-paused 24 20 338 442)
resumed=$(differ 09-paused 11-resumed 24 20 338 442)
[ "${paused:-0}" -gt 5000 ] && [ "${frozen:-1}" -eq 0 ] && pass "P pauses (board hidden, screen still)" ||
    fail "P did not pause (changed $paused, while paused $frozen)"
[ "${resumed:-0}" -gt 5000 ] && pass "P resumes" || fail "P did not resume ($resumed)"

# ---- wait for the stack to top out and the name entry (the panel's grey
# 33,33,33 at the board's bottom-left)
entry=""
for _ in $(seq 120); do
    sleep 1
    shot 12-name-entry
    p=$(pixel 12-name-entry 30 455)
    if [ "$p" = "33,33,33" ]; then entry=1; break; fi
    kill -0 "$GAME_PID" 2>/dev/null || break
done
[ -n "$entry" ] && pass "the game ended and the name entry shows" || die "no name entry after 120 s"
sleep 0.5
key E 2 E
sleep 0.6
shot 13-typing
typed=$(differ 12-name-entry 13-typing 24 180 338 110)
[ "${typed:-0}" -gt 100 ] && pass "the typed letters show ($typed pixels)" || fail "typing shows nothing ($typed)"
# Nine more characters: only four fit in a seven-letter name.
key space B o t x y Return
sleep 1
shot 14-high-scores
if grep -q '^SCORENAME0=s:E2E Bot$' "$SETTINGS" 2>/dev/null; then
    pass "the typed name is the first score ($(grep '^SCORE0=' "$SETTINGS"), $(grep '^LEVEL0=' "$SETTINGS"))"
else
    fail "SCORENAME0 is '$(grep '^SCORENAME0=' "$SETTINGS" 2>/dev/null)'"
fi
s0=$(sed -n 's/^SCORE0=d://p' "$SETTINGS" 2>/dev/null)
[ "${s0:-0}" -ge 200000 ] && pass "the level-8 game scored $s0" || fail "first score is '$s0'"

# ---- the close box (Alt+F4 reaches the frame as a close request)
key alt+F4
status=""
for _ in $(seq 100); do
    if ! kill -0 "$GAME_PID" 2>/dev/null; then
        wait "$GAME_PID"
        status=$?
        break
    fi
    sleep 0.1
done
GAME_PID_DONE=$GAME_PID
GAME_PID=""
if [ "$status" = 0 ]; then
    pass "closing ends the program with status 0"
elif [ -z "$status" ]; then
    GAME_PID=$GAME_PID_DONE
    fail "the program was still running 10 s after the close"
else
    fail "the program ended with status $status"
fi
exit $FAILED
