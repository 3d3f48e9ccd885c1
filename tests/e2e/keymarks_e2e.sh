#!/bin/bash
# The marks of keyboard play under Xvfb, as a player sees them: the focus
# ring stays when full screen is ticked by keys with the pointer resting
# over the window; Escape leaves full screen first and then closes the
# options; the selected start level is lit, not ringed; paused, no ring;
# the info panel names Esc; a game whose keyboard goes elsewhere pauses;
# and the cell cursor over the blocks at 1x and, on a larger screen, 2x.
#
# usage: keymarks_e2e.sh <program dir> <artefact dir>
# Screenshots stay in the artefact dir (marks-*.png).
set -u

BIN_DIR=${1:?program directory}
ART=${2:?artefact directory}
PROGRAM="$BIN_DIR/Quadrill"
CONVERT=/usr/bin/convert
IMPORT=/usr/bin/import
COMPARE=/usr/bin/compare
. "$(dirname "$0")/../../scripts/lib/xsession.sh"

mkdir -p "$ART"
rm -f "$ART"/marks-*.png "$ART"/marks-steps.txt
WORK=$(mktemp -d "${TMPDIR:-/tmp}/quadrill-marks.XXXXXX")
export SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=x11
cleanup() {
    xs_cleanup
    cp "$WORK"/program.log "$ART"/ 2>/dev/null; rm -rf "$WORK"
}
trap cleanup EXIT

STEPS="$ART/marks-steps.txt"
LOGS=("$WORK/program.log")
. "$(dirname "$0")/steps.sh"

key() { timeout -k 1 10 xdotool key --delay 80 "$@"; }
root_shot() { timeout -k 2 10 "$IMPORT" -window root "$ART/marks-$1.png"; }
# The window's picture, scale times 640x480 at its place.
win_shot() {
    local scale=${2:-1}
    timeout -k 2 10 "$IMPORT" -window root -crop "$((640 * scale))x$((480 * scale))+$XS_WX+$XS_WY" +repage \
        "$ART/marks-$1.png"
}
# Pixels of the focus ring's gold in a rectangle of a screenshot; an
# unreadable shot counts -1, which no check takes for a ring or its absence.
gold() {
    local s=$1 x=$2 y=$3 w=$4 h=$5 n
    n=$(timeout -k 2 20 "$CONVERT" "$ART/marks-$s.png" -crop "${w}x${h}+$x+$y" +repage -depth 8 txt:- 2>/dev/null |
        sed -n 's/^[0-9]*,[0-9]*: *(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1 \2 \3/p' |
        awk '$1 >= 230 && $2 >= 150 && $3 <= 200 { n++ } END { print (NR > 0 ? n + 0 : -1) }')
    echo "${n:--1}"
}
differ() {
    local a=$1 b=$2 n
    n=$(timeout -k 2 20 "$COMPARE" -metric AE "$ART/marks-$a.png" "$ART/marks-$b.png" null: 2>&1 >/dev/null |
        sed 's/[^0-9].*//')
    echo "${n:--1}"
}
geometry() {
    eval "$(timeout -k 1 5 xdotool getwindowgeometry --shell "$XS_WID" 2>/dev/null)"
    echo "${WIDTH}x${HEIGHT}"
}
# Is the block of cell (c, r) yellow in a window shot at scale sc?
is_yellow() {
    local shot=$1 c=$2 r=$3 sc=$4 p
    p=$(timeout -k 2 10 "$CONVERT" "$ART/marks-$shot.png" \
        -crop 1x1+$(((24 + 26 * c + 18) * sc))+$(((436 - 26 * r + 13) * sc)) -depth 8 txt:- |
        sed -n 's/^0,0: *(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1 \2 \3/p')
    set -- $p
    [ "${1:-0}" -gt 150 ] && [ "${2:-0}" -gt 100 ] && [ "${3:-255}" -lt 60 ]
}
# Puts the cursor (now at column col of row r) on a yellow block of that
# row and keeps the shot; rows are pushed meanwhile, so it looks again.
cursor_on_yellow() {
    local shot=$1 col=$2 r=$3 sc=$4 try c
    for try in 1 2 3 4; do
        win_shot "$shot" "$sc"
        for c in $(seq 0 12); do
            is_yellow "$shot" "$c" "$r" "$sc" || continue
            walk "$col" "$c"
            col=$c
            sleep 0.3
            win_shot "$shot" "$sc"
            is_yellow "$shot" "$c" "$r" "$sc" && { echo "$c"; return 0; }
            break
        done
        sleep 0.5
    done
    echo "$col"
    return 1
}
# Walks the cursor from column from to column to.
walk() {
    local from=$1 to=$2
    while [ "$from" -lt "$to" ]; do key Right; from=$((from + 1)); done
    while [ "$from" -gt "$to" ]; do key Left; from=$((from - 1)); done
}
wait_geometry() {
    local want=$1 i
    for i in $(seq 40); do
        [ "$(geometry)" = "$want" ] && return 0
        sleep 0.1
    done
    return 1
}

# ---- a 1024x768 screen: the window at 1x
export XDG_CONFIG_HOME="$WORK/config1"
mkdir -p "$XDG_CONFIG_HOME"
xs_start_xvfb "$WORK" 1024x768x24 || die "Xvfb did not start"
xs_start_game "$PROGRAM" "$WORK/program.log" || die "the window did not appear"
xs_wait_title "$ART/marks-01-title.png" || die "no title screen"
timeout -k 1 5 xdotool windowfocus "$XS_WID" 2>/dev/null
# The pointer rests over the window, away from every control.
timeout -k 1 5 xdotool mousemove --window "$XS_WID" 600 20
sleep 0.5
win_shot 01-title

# ---- the options by keys (start, daily, info, options): the selected
# start level and the focus
key Tab Tab Tab Tab Return
sleep 0.8
win_shot 02-options
# The level buttons at panel (124, 65) + (100, 254), 56 x 34 each.
lit=$(timeout -k 2 10 "$CONVERT" "$ART/marks-02-options.png" -crop 1x1+$((124 + 100 + 14))+$((65 + 254 + 24)) \
    -depth 8 txt:- | sed -n 's/^0,0: *(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1 \2 \3/p')
set -- $lit
[ "${2:-0}" -gt $((${1:-255} + 40)) ] && pass "the selected start level is lit green ($lit)" ||
    fail "the selected start level is not lit ($lit)"
ring=$(gold 02-options $((124 + 100 - 8)) $((65 + 254 - 8)) 72 50)
[ "$ring" -ge 0 ] && [ "$ring" -lt 40 ] && pass "no gold ring on the selected level ($ring)" ||
    fail "gold on the selected level ($ring)"

# ---- Tab to the full-screen mark (effects, music, mark) and tick it
key Tab Tab
sleep 0.4
win_shot 03-focus-fullscreen-mark
before=$(gold 03-focus-fullscreen-mark $((224 - 9)) $((277 - 9)) 42 42)
[ "$before" -gt 60 ] && pass "the focus rings the full-screen mark ($before)" || fail "no focus on the mark ($before)"
key Return
wait_geometry 1024x768 && pass "Return on the mark goes full screen" || fail "no full screen ($(geometry))"
sleep 1.2
root_shot 04-fullscreen
# Full screen shows the picture 1.6 times over the whole screen.
after=$(gold 04-fullscreen $(((224 - 9) * 8 / 5)) $(((277 - 9) * 8 / 5)) 68 68)
[ "$after" -gt 100 ] && pass "the ring stays after full screen under a resting pointer ($after)" ||
    fail "the ring vanished when the window grew ($after)"
timeout -k 1 5 xdotool mousemove 300 300
sleep 0.5
root_shot 05-pointer-moved
moved=$(gold 05-pointer-moved $(((224 - 9) * 8 / 5)) $(((277 - 9) * 8 / 5)) 68 68)
[ "$moved" -ge 0 ] && [ "$moved" -lt $((after / 3)) ] && pass "a real pointer move hides it ($after -> $moved)" ||
    fail "the ring stayed after the pointer moved ($after -> $moved)"

# ---- Escape: out of full screen first, the options stay; then they close
key Escape
wait_geometry 640x480 && pass "Escape leaves full screen" || fail "Escape did not leave full screen ($(geometry))"
sleep 0.8
eval "$(timeout -k 1 5 xdotool getwindowgeometry --shell "$XS_WID")"
XS_WX=$X XS_WY=$Y
win_shot 06-window-options
open=$(differ 01-title 06-window-options)
[ "$open" -gt 5000 ] && pass "the options are still open after leaving full screen ($open)" ||
    fail "the options closed with full screen ($open)"
key Escape
closed=-1
for _ in $(seq 20); do
    sleep 0.25
    win_shot 07-options-closed
    closed=$(differ 01-title 07-options-closed)
    [ "$closed" -ge 0 ] && [ "$closed" -lt 3000 ] && break
done
[ "$closed" -ge 0 ] && [ "$closed" -lt 3000 ] && pass "Escape in a window closes the options ($closed)" ||
    fail "the options stayed open ($closed)"

# ---- a game by keys; the cell cursor at 1x
timeout -k 1 5 xdotool mousemove --window "$XS_WID" 504 320 click 1
sleep 1.2
timeout -k 1 5 xdotool mousemove --window "$XS_WID" 600 20
sleep 0.3
# Level 4 has all four colours; the cursor walks along a row of them.
key 4
sleep 0.8
key Down Down Down Down Down Down
sleep 0.4
win_shot 08-cursor-1x
for i in 1 2 3; do
    key Right Right
    sleep 0.3
    win_shot 08-cursor-1x-$i
done
# And on a yellow block (the cursor is at column 12, row 3).
yc=$(cursor_on_yellow 08-cursor-1x-yellow 12 3 1) && pass "the cursor on a yellow block (column $yc)" ||
    echo "note: no yellow block met in row 3 for the look at 1x"

# ---- paused: no ring on the buttons
# Tab shows the focus where it was left (the options button), Shift+Tab
# twice takes it to pause (options, info, pause); the pause button is
# amber itself, so the ring is what comes on top of its own gold.
win_shot 09-before-focus
key Tab shift+Tab shift+Tab
sleep 0.4
win_shot 09-focus-pause
before=$(gold 09-before-focus 394 290 220 60)
ring=$(gold 09-focus-pause 394 290 220 60)
[ "$ring" -gt $((before + 150)) ] && pass "Tab during play rings the pause button ($before -> $ring)" ||
    fail "no ring on pause ($before -> $ring)"
key p
sleep 0.6
win_shot 10-paused
ring=$(gold 10-paused 394 290 220 60)
[ "$ring" -ge 0 ] && [ "$ring" -lt 60 ] && pass "paused, no ring on the green resume button ($ring)" ||
    fail "a ring while paused ($ring)"
key x
sleep 0.6

# ---- the info panel by keys: its footer names Esc; Escape closes it
# (the focus is still on pause: the next control is the info button)
key Tab Return
sleep 0.8
win_shot 11-info
key Escape
sleep 0.6
win_shot 12-info-closed
gone=$(differ 11-info 12-info-closed)
[ "$gone" -gt 5000 ] && pass "Escape closes the info panel ($gone)" || fail "the info panel stayed ($gone)"
key x
sleep 0.6

# ---- the keyboard taken elsewhere pauses the game
win_shot 13-playing
timeout -k 1 5 xdotool windowfocus "$(timeout -k 1 5 xdotool search --maxdepth 0 --name '' 2>/dev/null | head -1)" \
    2>/dev/null || timeout -k 1 5 xdotool windowfocus 0 2>/dev/null
sleep 1.0
win_shot 14-away
sleep 1.0
win_shot 15-still-away
held=$(differ 14-away 15-still-away)
paused=$(differ 13-playing 14-away)
[ "$held" -eq 0 ] && [ "$paused" -gt 5000 ] && pass "a game whose keyboard went elsewhere is paused ($paused, $held)" ||
    fail "the game ran on without its player ($paused, $held)"
timeout -k 1 5 xdotool windowfocus "$XS_WID" 2>/dev/null
sleep 0.3
key x
sleep 0.6

xs_close_game
[ "$XS_STATUS" = 0 ] && pass "closing ends the program with status 0" || fail "status '$XS_STATUS'"
xs_cleanup

# ---- a 1600x1200 screen: the first size is 2x; the cursor over the blocks
export XDG_CONFIG_HOME="$WORK/config2"
mkdir -p "$XDG_CONFIG_HOME"
xs_start_xvfb "$WORK" 1600x1200x24 || die "the second Xvfb did not start"
xs_start_game "$PROGRAM" "$WORK/program2.log" || die "the 2x window did not appear"
sleep 4
eval "$(timeout -k 1 5 xdotool getwindowgeometry --shell "$XS_WID")"
XS_WX=$X XS_WY=$Y
[ "$WIDTH" = 1280 ] && pass "the window is 2x (${WIDTH}x${HEIGHT})" || fail "not 2x: ${WIDTH}x${HEIGHT}"
timeout -k 1 5 xdotool windowfocus "$XS_WID" 2>/dev/null
timeout -k 1 5 xdotool mousemove --window "$XS_WID" $((504 * 2)) $((320 * 2)) click 1
sleep 1.2
timeout -k 1 5 xdotool mousemove --window "$XS_WID" 1200 40
sleep 0.3
key 4
sleep 0.8
key Down Down Down Down Down Down Down
sleep 0.4
win_shot 16-cursor-2x 2
for i in 1 2 3; do
    key Right Right
    sleep 0.3
    win_shot 16-cursor-2x-$i 2
done
yc=$(cursor_on_yellow 16-cursor-2x-yellow 12 2 2) && pass "the cursor on a yellow block at 2x (column $yc)" ||
    echo "note: no yellow block met in row 2 for the look at 2x"
xs_close_game
exit $FAILED
