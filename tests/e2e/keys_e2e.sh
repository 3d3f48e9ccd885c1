#!/bin/bash
# The game under Xvfb played with the keyboard only: Tab to the start button
# and Return, the arrows showing and moving the cell cursor (held down, they
# repeat), Return clearing groups, Tab and Return on the pause button, any
# key resuming. Screenshots of the focus on the start button and of the
# cursor on the board stay in the artefact dir.
#
# usage: keys_e2e.sh <program dir> <artefact dir>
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
WORK=$(mktemp -d "${TMPDIR:-/tmp}/quadrill-keys-e2e.XXXXXX")
export XDG_CONFIG_HOME="$WORK/config"
export SDL_AUDIODRIVER=dummy
mkdir -p "$XDG_CONFIG_HOME"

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
# How many pixels differ between two screenshots within a window rectangle.
differ() {
    local a=$1 b=$2 x=$3 y=$4 w=$5 h=$6 geo
    geo="${w}x${h}+$((WX + x))+$((WY + y))"
    timeout -k 2 20 "$CONVERT" "$ART/$a.png" -crop "$geo" +repage "$WORK/a.png"
    timeout -k 2 20 "$CONVERT" "$ART/$b.png" -crop "$geo" +repage "$WORK/b.png"
    timeout -k 2 20 "$COMPARE" -metric AE "$WORK/a.png" "$WORK/b.png" null: 2>&1 >/dev/null | sed 's/[^0-9].*//'
}
# Gold pixels (the marks' ring) in a window rectangle of a screenshot.
gold() {
    local s=$1 x=$2 y=$3 w=$4 h=$5
    timeout -k 2 20 "$CONVERT" "$ART/$s.png" -crop "${w}x${h}+$((WX + x))+$((WY + y))" +repage -depth 8 txt:- |
        sed -n 's/^[0-9]*,[0-9]*: *(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1 \2 \3/p' |
        awk '$1 >= 230 && $2 >= 150 && $3 <= 200 { n++ } END { print n + 0 }'
}
# The cursor's ring runs down the left edge of its cell (board at 24, 436;
# cells of 26): gold along that pixel column means the cursor is there.
cursor_at() {
    gold "$1" $((24 + 26 * $2)) $((436 - 26 * $3 + 8)) 1 11
}
key() { timeout -k 1 10 xdotool key --delay 60 "$@"; }
hold() { timeout -k 1 10 xdotool keydown "$1"; sleep "$2"; timeout -k 1 10 xdotool keyup "$1"; }

# ---- start-up: our own window (by process id), then the title screen
timeout -k 5 240 "$PROGRAM" >"$ART/program.log" 2>&1 &
GAME_PID=$!
WID=""
for _ in $(seq 150); do
    WID=$(timeout -k 1 3 xdotool search --pid "$GAME_PID" --onlyvisible --name "Marbelton Quadrill" 2>/dev/null | tail -1)
    [ -n "$WID" ] && break
    kill -0 "$GAME_PID" 2>/dev/null || break
    sleep 0.1
done
[ -n "$WID" ] || die "the window did not appear"
eval "$(timeout -k 1 5 xdotool getwindowgeometry --shell "$WID")"
WX=$X
WY=$Y
# The title is up when the start button's green shows (L21, L22 = 400, 296).
title=""
for _ in $(seq 120); do
    shot 01-title
    px=$(timeout -k 2 10 "$CONVERT" "$ART/01-title.png" -crop "1x1+$((WX + 590))+$((WY + 320))" -depth 8 txt:- |
        sed -n 's/^0,0: *(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1 \2 \3/p')
    set -- $px
    [ "${2:-0}" -gt 150 ] && [ "${1:-255}" -lt 120 ] && { title=1; break; }
    kill -0 "$GAME_PID" 2>/dev/null || break
    sleep 0.25
done
[ -n "$title" ] && pass "the title screen shows" || die "no title screen"
timeout -k 1 5 xdotool windowfocus "$WID" 2>/dev/null
sleep 0.5
shot 01-title

# ---- Tab shows the focus on the start button (400, 296; 208 x 48)
key Tab
sleep 0.4
shot 02-focus-start
ring=$(gold 02-focus-start 394 290 220 60)
before=$(gold 01-title 394 290 220 60)
[ "$ring" -gt $((before + 150)) ] && pass "Tab frames the start button ($before -> $ring gold pixels)" ||
    fail "no focus frame on the start button ($before -> $ring)"
others=$(differ 01-title 02-focus-start 24 20 338 442)
[ "${others:-1}" -eq 0 ] && pass "the focus changed nothing on the board" || fail "the board changed ($others)"

# The pointer moving hides it; Tab shows it again.
timeout -k 1 5 xdotool mousemove --window "$WID" 600 20
sleep 0.4
shot 03-mouse-moved
gone=$(differ 01-title 03-mouse-moved 394 290 220 60)
[ "${gone:-1}" -eq 0 ] && pass "a mouse move hides the focus" || fail "the focus stayed after a mouse move ($gone)"
key Tab
sleep 0.3

# ---- the options by keys: Tab Tab Tab Return (past DAILY) opens them with
# the effects knob in focus; Left twice takes 32 off its volume, stored on close
key Tab Tab Tab Return
sleep 0.6
shot 04-options-focus
opened=$(differ 01-title 04-options-focus 124 65 300 200)
[ "${opened:-0}" -gt 2000 ] && pass "Tab, Tab, Tab, Return opens the options" || fail "the options did not open ($opened)"
key Left Left
sleep 0.4
shot 05-knob-moved
knob=$(differ 04-options-focus 05-knob-moved $((124 + 100)) $((65 + 120)) 290 40)
[ "${knob:-0}" -gt 100 ] && pass "Left moves the focused knob" || fail "the knob did not move ($knob)"
# Shift+Tab goes round to the close button.
key shift+Tab Return
# Closing writes the settings file (synced to disk) before the screen is
# painted again, which can take a while on a busy disk.
closed=""
for _ in $(seq 30); do
    sleep 0.2
    shot 06-options-closed
    closed=$(differ 01-title 06-options-closed 124 65 300 200)
    [ "${closed:-1}" -lt 3000 ] && break
done
[ "${closed:-1}" -lt 3000 ] && pass "the options closed" || fail "the options are still open ($closed)"
SETTINGS="$XDG_CONFIG_HOME/Marbelton/Quadrill"
grep -q '^VOLUMEFX=d:223$' "$SETTINGS" 2>/dev/null && pass "the volume set by keys is stored on close" ||
    fail "VOLUMEFX is '$(grep VOLUMEFX "$SETTINGS" 2>/dev/null)'"
# The focus is back on the options button; start is three buttons before
# (info and daily between).
key shift+Tab shift+Tab shift+Tab
sleep 0.3

# ---- Return presses it: a game starts
key Return
sleep 1.2
shot 07-game
started=$(differ 06-options-closed 07-game 24 20 338 442)
[ "${started:-0}" -gt 2000 ] && pass "Return on the focused start button begins a game" || die "no game started ($started)"

# ---- the first arrow shows the cursor in the middle of the board (6, 8)
key Down
sleep 0.4
shot 08a-cursor
c=$(cursor_at 08a-cursor 6 8)
[ "$c" -ge 9 ] && pass "the first arrow shows the cursor at the board's centre" || fail "no cursor at (6, 8) ($c)"
key Left Left Up
sleep 0.4
shot 08b-cursor-moved
c=$(cursor_at 08b-cursor-moved 4 9)
[ "$c" -ge 9 ] && pass "arrows move the cursor (to 4, 9)" || fail "the cursor is not at (4, 9) ($c)"
# "%" and "(" arrive with the codes of Left and Down: typed, they are
# characters and move nothing.
key percent parenleft numbersign dollar
sleep 0.4
shot 08b2-characters
c=$(cursor_at 08b2-characters 4 9)
[ "$c" -ge 9 ] && pass "typing % ( # \$ leaves the cursor at (4, 9)" || fail "a character moved the cursor ($c)"

# Held down, an arrow repeats at the desktop's rate: from column 4 to the
# right edge and no further, and back to the left edge.
hold Right 1.6
sleep 0.3
shot 08c-held-right
c=$(cursor_at 08c-held-right 12 9)
[ "$c" -ge 9 ] && pass "holding Right repeats up to the right edge" || fail "the cursor did not reach column 12 ($c)"
hold Left 1.6
sleep 0.3
shot 08d-held-left
c=$(cursor_at 08d-held-left 0 9)
[ "$c" -ge 9 ] && pass "holding Left repeats down to the left edge" || fail "the cursor did not reach column 0 ($c)"

# ---- Return clears groups: every cell of rows 1 to 5, row by row
moves=(Down Down Down Down Down Down Down Down)
key "${moves[@]}"
sleep 0.3
shot 09-cursor-on-blocks
c=$(cursor_at 09-cursor-on-blocks 0 1)
[ "$c" -ge 9 ] && pass "the cursor shows over the blocks (0, 1)" || fail "no cursor at (0, 1) ($c)"
for r in 1 2 3 4 5; do
    if [ $((r % 2)) = 1 ]; then step=Right; else step=Left; fi
    seq_keys=(Return)
    for _ in $(seq 12); do seq_keys+=("$step" Return); done
    key "${seq_keys[@]}"
    [ "$r" -lt 5 ] && key Up
done
sleep 1.5
shot 10-after-returns
scored=$(differ 07-game 10-after-returns 400 110 210 40)
[ "${scored:-0}" -gt 20 ] && pass "Return removed groups: the score display changed ($scored pixels)" ||
    fail "the score display did not change ($scored)"

# ---- Tab finds the pause button (where start was) and Return pauses
key Tab
sleep 0.3
shot 11-focus-pause
ring=$(gold 11-focus-pause 394 290 220 60)
before=$(gold 10-after-returns 394 290 220 60)
[ "$ring" -gt $((before + 150)) ] && pass "Tab during play frames the pause button ($before -> $ring)" ||
    fail "no focus on pause ($before -> $ring)"
key Return
sleep 0.6
shot 12-paused
sleep 1.0
shot 13-still-paused
paused=$(differ 11-focus-pause 12-paused 24 20 338 442)
frozen=$(differ 12-paused 13-still-paused 24 20 338 442)
[ "${paused:-0}" -gt 5000 ] && [ "${frozen:-1}" -eq 0 ] && pass "Return on pause pauses (board hidden, still)" ||
    fail "no pause (changed $paused, while paused $frozen)"

# ---- any key resumes, Tab too
key Tab
# Resuming closes the panels, and closing the options stores the volumes
# (synced to disk): allow the disk a moment.
for _ in $(seq 15); do
    sleep 0.2
    shot 14-resumed
    resumed=$(differ 12-paused 14-resumed 24 20 338 442)
    [ "${resumed:-0}" -gt 5000 ] && break
done
[ "${resumed:-0}" -gt 5000 ] && pass "while paused, Tab resumes like any key" || fail "Tab did not resume ($resumed)"

# ---- the close box ends the program cleanly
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
if [ "$status" = 0 ]; then
    GAME_PID=""
    pass "closing ends the program with status 0"
else
    fail "the program ended with status '$status'"
fi
exit $FAILED
