#!/bin/bash
# The daily board under Xvfb: DAILY by click opens the panel, PLAY TODAY
# starts the date's game, which is played to its end (level skip to 12, then
# the stack tops out); the panel shows the record and chart, C and the COPY
# button put the share line on the clipboard (read back with xclip). Then
# the same by keys (Tab, Return). A damaged record file is moved aside with
# one message and a fresh record follows. quadrill_replay --daily gives the
# same output in two working folders with different settings, the live
# game's final score for the same keys, and a different first board for
# another date. Screenshots stay in the artefact dir.
#
# usage: daily_e2e.sh <program dir> <artefact dir>
set -u

BIN_DIR=${1:?program directory}
ART=${2:?artefact directory}
PROGRAM="$BIN_DIR/Quadrill"
REPLAY="$(cd "$BIN_DIR" && pwd)/quadrill_replay"
HERE=$(cd "$(dirname "$0")" && pwd)
. "$HERE/../../scripts/lib/xsession.sh"

mkdir -p "$ART"
rm -f "$ART"/*.png "$ART"/steps.txt "$ART"/program.log
WORK=$(mktemp -d "${TMPDIR:-/tmp}/quadrill-daily-e2e.XXXXXX")
export XDG_CONFIG_HOME="$WORK/config" XDG_DATA_HOME="$WORK/data" SDL_AUDIODRIVER=dummy
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME/Marbelton/Quadrill"
RECORD="$XDG_DATA_HOME/Marbelton/Quadrill/daily.txt"
CLIP_PID=""
trap '[ -n "$CLIP_PID" ] && kill "$CLIP_PID" 2>/dev/null; xs_cleanup; rm -rf "$WORK"' EXIT

STEPS="$ART/steps.txt"
LOGS=("$ART/program.log")
. "$(dirname "$0")/steps.sh"

for tool in Xvfb xdotool xclip /usr/bin/import /usr/bin/convert /usr/bin/compare; do
    command -v "$tool" >/dev/null || die "$tool is missing (scripts/setup.sh installs it)"
done

click() {
    timeout -k 1 5 xdotool mousemove --window "$XS_WID" "$1" "$2"
    sleep 0.1
    timeout -k 1 5 xdotool click 1
    sleep 0.3
}
key() { timeout -k 1 5 xdotool key --window "$XS_WID" "$@"; sleep 0.25; }
away() { timeout -k 1 5 xdotool mousemove --window "$XS_WID" 630 470; sleep 0.3; }
shot() { xs_shot "$ART/$1.png"; }
# Pixels that differ between two shots within a window rectangle.
differ() {
    timeout -k 2 20 /usr/bin/compare -metric AE -extract "$5x$6+$3+$4" "$ART/$1.png" "$ART/$2.png" null: 2>&1 |
        sed 's/[^0-9].*//'
}
# Pixels near a colour in a window rectangle of a shot.
near() {
    timeout -k 2 20 /usr/bin/convert "$ART/$1.png" -crop "$4x$5+$2+$3" +repage -fuzz 12% -fill black \
        +opaque "$6" -fill white -opaque "$6" -format '%[fx:int(mean*w*h+0.5)]' info:
}
clipboard() { timeout -k 1 5 xclip -o -selection clipboard 2>/dev/null; }
set_clipboard() {
    [ -n "$CLIP_PID" ] && kill "$CLIP_PID" 2>/dev/null
    printf '%s' "$1" | xclip -selection clipboard -loops 1 &
    CLIP_PID=$!
    sleep 0.3
}
# The record file's line for a date: "date first level best level games".
record_line() { grep "^$1 " "$RECORD" 2>/dev/null; }
# Waits until the daily panel is back after a game (its copy button shows
# once the day has a game): up to $1 seconds.
wait_panel_after_game() {
    local i
    for i in $(seq $(($1 * 2))); do
        sleep 0.5
        [ -n "$(record_line "$DAY")" ] && [ "$(record_line "$DAY" | cut -d' ' -f6)" -ge "$2" ] && { sleep 1; return 0; }
        kill -0 "$XS_GAME_PID" 2>/dev/null || return 1
    done
    return 1
}

# Places of the shipped layout: DAILY at (400, 264) 208 x 32; the panel on
# the board at (24, 21), its PLAY TODAY at (20, 392) 150 x 38 and COPY at
# (214, 392) 104 x 38.
DAILY_X=504 DAILY_Y=280 PLAY_X=119 PLAY_Y=432 COPY_X=290 COPY_Y=432

# ---- a damaged record, kept aside at start-up
printf '# quadrill daily v1\n2026-12-30 12 1 1' >"$RECORD"
cp "$RECORD" "$WORK/damaged-copy"

xs_start_xvfb "$WORK" || die "Xvfb did not start"
xs_start_game "$PROGRAM" "$ART/program.log" || die "no game window"
xs_wait_title "$ART/title.png" || die "no title screen"
away
shot title

if [ -f "$RECORD.damaged" ] && cmp -s "$RECORD.damaged" "$WORK/damaged-copy" && [ ! -e "$RECORD" ]; then
    pass "a damaged record is moved aside unchanged at start-up"
else
    fail "the damaged record was not moved aside: $(ls "$(dirname "$RECORD")")"
fi
n=$(grep -c "daily record" "$ART/program.log")
[ "$n" = 1 ] && pass "one message about it: $(grep "daily record" "$ART/program.log")" ||
    fail "$n messages about the damaged record"

# ---- the DAILY button: drawn, with a hover look
timeout -k 1 5 xdotool mousemove --window "$XS_WID" $DAILY_X $DAILY_Y
sleep 0.5
shot daily-hover
away
d=$(differ title daily-hover 400 264 208 32)
[ "${d:-0}" -gt 300 ] && pass "the DAILY button has a hover look ($d pixels)" || fail "no hover look on DAILY (${d:-?})"
gold=$(near title 400 264 208 32 "#e59a0c")
[ "${gold:-0}" -gt 1000 ] && pass "the DAILY button is drawn above START ($gold amber pixels)" ||
    fail "no DAILY button above START (${gold:-?} amber pixels)"

# ---- DAILY by click: the panel, then its play button
click $DAILY_X $DAILY_Y
away
shot panel-empty
d=$(differ title panel-empty 24 21 338 440)
[ "${d:-0}" -gt 50000 ] && pass "DAILY opens the daily panel over the board ($d pixels changed)" ||
    fail "DAILY did not open the panel (${d:-?})"
DAY=$(date -u +%F)
click $PLAY_X $PLAY_Y
sleep 0.5
shot daily-playing
d=$(differ panel-empty daily-playing 24 21 338 440)
[ "${d:-0}" -gt 50000 ] && pass "PLAY TODAY starts the daily game" || fail "PLAY TODAY did not start a game (${d:-?})"
# The game belongs to the day it started on, even across midnight.
AFTER=$(date -u +%F)
[ "$AFTER" != "$DAY" ] && echo "note: UTC midnight passed while starting; the game is $DAY's"
# The live board is the date's: rows 1 to 4 of the screenshot (each cell
# averaged to one pixel, its colour told by its hue) against the replay's
# first board. Nothing has been pushed yet half a second in.
live_rows() {
    timeout -k 2 20 /usr/bin/convert "$ART/$1.png" -crop 338x104+24+332 +repage -scale '13x4!' -depth 8 txt:- |
        sed -n 's/^\([0-9]*\),\([0-9]*\): *(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1 \2 \3 \4 \5/p' |
        awk '{r=$3; g=$4; b=$5; c=(r>150&&g>130&&b<120)?3:(r>g&&r>b)?0:(b>r&&b>g)?1:2; row[$2]=row[$2] c}
             END{print row[0] "/" row[1] "/" row[2] "/" row[3]}'
}
replay_rows() {
    printf 'start 1\n' | "$REPLAY" --daily "$1" --ticks 2 - | sed -n 2p | sed 's/.*cells=//; s/ .*//' | cut -d/ -f13-16
}
LIVE=$(live_rows daily-playing)
if [ "$LIVE" = "$(replay_rows "$DAY")" ] || { [ "$AFTER" != "$DAY" ] && [ "$LIVE" = "$(replay_rows "$AFTER")" ]; }; then
    pass "the live daily board is quadrill_replay --daily $DAY's first board ($LIVE)"
else
    fail "live board $LIVE is not --daily $DAY's $(replay_rows "$DAY")"
fi
key 0            # level skip to 12: the stack tops out in about 20 s
away
wait_panel_after_game 90 1 || die "the daily game did not end with a record line for $DAY"
shot panel-after
LINE=$(record_line "$DAY")
pass "the daily game ended and was recorded: $LINE"
if grep -q '^SCORE0' "$XDG_CONFIG_HOME/Marbelton/Quadrill" 2>/dev/null; then
    fail "the daily game entered the top-ten table"
else
    pass "no top-ten entry (and no name entry) for the daily game"
fi
bars=$(near panel-after 48 240 300 100 "#ffd24a")
[ "${bars:-0}" -gt 100 ] && pass "the chart shows today's bar ($bars gold pixels)" || fail "no bar for today (${bars:-?})"

# ---- C puts the share line on the clipboard
set_clipboard "nothing yet"
key c
sleep 0.5
shot panel-copied
GOT=$(clipboard)
FIRST=$(echo "$LINE" | cut -d' ' -f2)
LEVEL=$(echo "$LINE" | cut -d' ' -f3)
GROUPED=$(echo "$FIRST" | sed ':a;s/\B[0-9]\{3\}\>/ &/;ta')
WANT="Quadrill daily $DAY: $GROUPED (first try), level $LEVEL, streak 1"
[ "$GOT" = "$WANT" ] && pass "C copied: $GOT" || fail "clipboard after C: '$GOT', wanted '$WANT'"
d=$(differ panel-after panel-copied 24 360 338 30)
[ "${d:-0}" -gt 100 ] && pass "the panel says it was copied" || fail "the panel did not change after C (${d:-?})"

# ---- the COPY button does the same
set_clipboard "nothing yet"
click $COPY_X $COPY_Y
sleep 0.5
GOT=$(clipboard)
[ "$GOT" = "$WANT" ] && pass "COPY copied the same line" || fail "clipboard after COPY: '$GOT'"

# ---- the day's best replay: kept, and it plays back to the same end
BEST="$XDG_DATA_HOME/Marbelton/Quadrill/replays/daily/$DAY.qrp"
for _ in $(seq 20); do [ -s "$BEST" ] && break; sleep 0.25; done
if [ -s "$BEST" ]; then
    pass "the day's best replay is kept as replays/daily/$DAY.qrp"
    "$REPLAY" --file "$BEST" >"$WORK/best.out" 2>&1
    st=$?
    PSCORE=$(tail -1 "$WORK/best.out" | sed -n 's/^score=\([0-9]*\) .*/\1/p')
    [ "$st" = 0 ] && [ "$PSCORE" = "$FIRST" ] && pass "it plays back to the live game's final score $FIRST" ||
        fail "playing the day's best back: status $st, score '${PSCORE:-none}' vs $FIRST"
else
    fail "no replay of the day's best at $BEST"
fi

# ---- the same game headless: the live game's final score for the same keys
printf 'start 1\nchar 2 0\n' >"$WORK/daily.txt"
"$REPLAY" --daily "$DAY" --ticks 4000 "$WORK/daily.txt" >"$WORK/replay.out" 2>&1
RSCORE=$(awk '/state=2 /{over=1} over && /state=0 /{sub(/.*score=/,""); sub(/ .*/,""); print; exit}' "$WORK/replay.out")
[ -n "$RSCORE" ] && [ "$RSCORE" = "$FIRST" ] && pass "quadrill_replay --daily $DAY gives the live game's final score $FIRST" ||
    fail "replay score '${RSCORE:-none}' vs live $FIRST"

# ---- DAILY by keys: Tab to START, Tab to DAILY, Return; Tab to PLAY, Return
key Tab
key Tab
shot focus-daily
key Return
sleep 0.3
key Tab
key Return
sleep 0.5
shot keys-playing
d=$(differ panel-copied keys-playing 24 21 338 440)
[ "${d:-0}" -gt 50000 ] && pass "Tab, Tab, Return, Tab, Return starts the daily game" ||
    fail "the keys did not start the daily game (${d:-?})"
key 0
wait_panel_after_game 90 2 || die "the second daily game did not end"
LINE2=$(record_line "$DAY")
[ "$(echo "$LINE2" | cut -d' ' -f2-3)" = "$(echo "$LINE" | cut -d' ' -f2-3)" ] &&
    [ "$(echo "$LINE2" | cut -d' ' -f6)" = 2 ] && pass "a second game counts and keeps the first try: $LINE2" ||
    fail "after the second game: $LINE2"
[ -f "$RECORD.damaged" ] && cmp -s "$RECORD.damaged" "$WORK/damaged-copy" && pass "the damaged file is still kept aside" ||
    fail "the damaged file aside changed"

xs_close_game
[ "$XS_STATUS" = 0 ] && pass "the game closes with status 0" || fail "closing gave status '${XS_STATUS}'"

# ---- quadrill_replay --daily: working folder and settings change nothing
printf 'start 1\nclick 40 150 380\nclick 80 200 400\nchar 100 4\nclick 300 100 420\n' >"$WORK/script.txt"
mkdir -p "$WORK/one/config" "$WORK/two/config"
printf 'STARTLEVEL=8\n' >"$WORK/two/config/junk"
(cd "$WORK/one" && XDG_CONFIG_HOME="$WORK/one/config" XDG_DATA_HOME="$WORK/one" \
    "$REPLAY" --daily 2026-12-31 --ticks 1500 "$WORK/script.txt" >"$WORK/one.out")
(cd "$WORK/two" && XDG_CONFIG_HOME="$WORK/two/config" XDG_DATA_HOME="$WORK/two" LANG=C \
    "$REPLAY" --daily 2026-12-31 --ticks 1500 --start-level 8 "$WORK/script.txt" >"$WORK/two.out")
if [ -s "$WORK/one.out" ] && cmp -s "$WORK/one.out" "$WORK/two.out"; then
    pass "--daily 2026-12-31 gives identical output in two folders and settings ($(md5sum <"$WORK/one.out" | cut -c1-12))"
else
    fail "--daily output differs between working folders"
fi
"$REPLAY" --daily 2027-01-01 --ticks 1500 "$WORK/script.txt" >"$WORK/three.out"
b1=$(sed -n 2p "$WORK/one.out" | sed 's/.*cells=//; s/ .*//')
b3=$(sed -n 2p "$WORK/three.out" | sed 's/.*cells=//; s/ .*//')
[ -n "$b1" ] && [ "$b1" != "$b3" ] && pass "two dates give different first boards" || fail "the first boards of two dates are equal"

[ "$FAILED" = 0 ] && echo "daily e2e: all passed" || echo "daily e2e: FAILED"
exit "$FAILED"
