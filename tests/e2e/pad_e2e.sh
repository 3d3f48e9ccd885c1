#!/bin/bash
# The game under Xvfb played with a pad: a test build of the program with
# one of SDL's virtual pads, driven through a pipe. The D-pad shows the
# focus on the start button and A presses it; the stick shows and moves
# the cell cursor; Start pauses; pulling the pad out pauses; Back opens
# the menu and A ends the game; the name is entered by caret under its
# hint line. Screenshots stay in the artefact dir.
#
# usage: pad_e2e.sh <pad_e2e_app> <artefact dir>
set -u

PROGRAM=${1:?test program}
ART=${2:?artefact directory}
HERE=$(cd "$(dirname "$0")" && pwd)
. "$HERE/../../scripts/lib/xsession.sh"

mkdir -p "$ART"
rm -f "$ART"/*.png "$ART"/steps.txt "$ART"/program.log
WORK=$(mktemp -d "${TMPDIR:-/tmp}/quadrill-pad-e2e.XXXXXX")
export XDG_CONFIG_HOME="$WORK/config"
export SDL_AUDIODRIVER=dummy
mkdir -p "$XDG_CONFIG_HOME"
mkfifo "$WORK/pad"
export QUADRILL_PAD_COMMANDS="$WORK/pad"

cleanup() {
    exec 4>&- 2>/dev/null
    xs_cleanup
    rm -rf "$WORK"
}
trap cleanup EXIT

STEPS="$ART/steps.txt"
LOGS=("$ART/program.log")
. "$(dirname "$0")/steps.sh"

pad() { echo "$*" >&4; sleep 0.15; }
press() { local b; for b in "$@"; do pad press "$b"; sleep 0.1; done; }
shot() { xs_shot "$ART/$1.png"; }
# Pixels that differ between two window shots within a rectangle.
differ() {
    local a=$1 b=$2 geo="${5}x${6}+${3}+${4}"
    timeout -k 2 20 "$XS_CONVERT" "$ART/$a.png" -crop "$geo" +repage "$WORK/a.png"
    timeout -k 2 20 "$XS_CONVERT" "$ART/$b.png" -crop "$geo" +repage "$WORK/b.png"
    timeout -k 2 20 /usr/bin/compare -metric AE "$WORK/a.png" "$WORK/b.png" null: 2>&1 >/dev/null | sed 's/[^0-9].*//'
}
# Pixels of a colour range in a rectangle of a window shot.
count() {
    local s=$1 x=$2 y=$3 w=$4 h=$5 test=$6
    timeout -k 2 20 "$XS_CONVERT" "$ART/$s.png" -crop "${w}x${h}+${x}+${y}" +repage -depth 8 txt:- |
        sed -n 's/^[0-9]*,[0-9]*: *(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1 \2 \3/p' | awk "$test { n++ } END { print n + 0 }"
}
# The marks' gold ring.
gold() { count "$1" "$2" "$3" "$4" "$5" '$1 >= 230 && $2 >= 150 && $3 <= 200'; }

xs_start_xvfb "$WORK" || die "Xvfb did not start"
xs_start_game "$PROGRAM" "$ART/program.log" || die "the window did not appear"
exec 4>"$WORK/pad"
xs_wait_title "$ART/01-title.png" || die "no title screen"
pass "the title screen shows"
timeout -k 1 5 xdotool windowfocus "$XS_WID" 2>/dev/null
sleep 0.3

# ---- a pad plugged in while the game runs; the D-pad shows the focus
pad attach
sleep 0.5
shot 01-title
press dpdown
sleep 0.3
shot 02-focus-start
before=$(gold 01-title 394 290 220 60)
ring=$(gold 02-focus-start 394 290 220 60)
[ "$ring" -gt $((before + 150)) ] && pass "the D-pad frames the start button ($before -> $ring gold pixels)" ||
    fail "no focus frame on the start button ($before -> $ring)"

# ---- A starts a game; the stick past its dead zone shows the cursor
press a
sleep 1.2
shot 03-playing
pad axis leftx 2000
sleep 0.6
shot 03b-dead-zone
pad axis leftx -30000
pad axis leftx 0
sleep 0.3
shot 04-cursor
board_gold_before=$(gold 03b-dead-zone 24 20 338 442)
board_gold=$(gold 04-cursor 24 20 338 442)
[ "$board_gold" -gt $((board_gold_before + 60)) ] && pass "the stick shows the cell cursor ($board_gold_before -> $board_gold gold pixels)" ||
    fail "no cursor on the board ($board_gold_before -> $board_gold)"
# Held up, it repeats: the cursor climbs several rows.
pad axis lefty -30000
sleep 1.0
pad axis lefty 0
sleep 0.3
shot 05-cursor-moved
moved=$(differ 04-cursor 05-cursor-moved 24 20 338 442)
[ "${moved:-0}" -gt 100 ] && pass "a held stick moves the cursor ($moved pixels)" || fail "the cursor did not move ($moved)"

# ---- Start pauses and resumes
press start
sleep 0.5
shot 06-paused
paused=$(differ 05-cursor-moved 06-paused 24 20 338 442)
[ "${paused:-0}" -gt 5000 ] && pass "Start pauses ($paused pixels of the board changed)" || fail "Start did not pause ($paused)"
press start
sleep 0.5
shot 07-resumed
resumed=$(differ 06-paused 07-resumed 24 20 338 442)
[ "${resumed:-0}" -gt 5000 ] && pass "Start resumes" || fail "Start did not resume ($resumed)"

# ---- pulled out during play: the game pauses as P does
pad detach
sleep 0.6
shot 08-detached
still=$(differ 06-paused 08-detached 24 20 338 442)
gone=$(differ 07-resumed 08-detached 24 20 338 442)
[ "${gone:-0}" -gt 5000 ] && [ "${still:-1}" -lt 2000 ] && pass "pulling the pad out pauses the game ($still pixels from the pause picture)" ||
    fail "no pause when the pad went ($gone, $still)"
pad attach
sleep 0.5
press start
sleep 0.5

# ---- "4" (a key) earns points; Back opens the menu, A on "end game"
timeout -k 1 10 xdotool key 4
sleep 1.5
press back
sleep 0.5
shot 09-menu
# The first press shows the focus on "continue", the second moves it on.
press dpdown dpdown
sleep 0.3
shot 10-menu-focus
press a
sleep 1.0
shot 11-name-hint
# The hint's yellow line lies below the name's underline and caret.
yellow='$1 >= 200 && $2 >= 200 && $3 <= 80'
hint=$(count 11-name-hint 40 345 300 30 "$yellow")
caret=$(count 11-name-hint 120 270 150 40 "$yellow")
[ "$hint" -gt 150 ] && [ "$caret" -gt 30 ] && pass "the name entry shows its caret and hint line ($caret, $hint yellow pixels)" ||
    fail "no caret or hint line in the name entry ($caret, $hint)"
press dpup dpup dpright dpup
sleep 0.4
shot 12-name-typed
typed=$(differ 11-name-hint 12-name-typed 24 200 338 200)
[ "${typed:-0}" -gt 200 ] && pass "up and right enter letters by caret ($typed pixels)" || fail "no letters ($typed)"
press a
sleep 0.8
shot 13-table
grep -q 'BA' "$XDG_CONFIG_HOME/Marbelton/Quadrill" 2>/dev/null && pass "A stores the name" ||
    fail "the name did not reach the score table"

xs_close_game || fail "the game did not close"
[ "$XS_STATUS" = 0 ] && pass "closed with status 0" || fail "exit status $XS_STATUS"
exit $FAILED
