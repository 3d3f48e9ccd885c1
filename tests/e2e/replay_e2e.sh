#!/bin/bash
# Replays under Xvfb: live games played with xdotool (clicks found on the
# screenshot, a pause, the level keys, a bonus stage, the process stopped
# with SIGSTOP and continued so frames are skipped) end in the top ten; each
# saved replay, through quadrill_replay --file, gives exactly the recorded
# score and tick count; the entry's play mark plays it in the game, and the
# board at the end of the playback is the board at the end of the live game,
# pixel for pixel. Several runs: each game is seeded by its own start time.
#
# usage: replay_e2e.sh <program dir> <artefact dir> [runs, default 3]
set -u
BIN_DIR=${1:?program directory}
ART=${2:?artefact directory}
RUNS=${3:-3}
HERE=$(cd "$(dirname "$0")" && pwd)
. "$HERE/../../scripts/lib/xsession.sh"
CONVERT=/usr/bin/convert
COMPARE=/usr/bin/compare

mkdir -p "$ART"
rm -f "$ART"/*.png "$ART"/steps.txt "$ART"/*.log "$ART"/*.qrp
WORK=$(mktemp -d "${TMPDIR:-/tmp}/quadrill-replay-e2e.XXXXXX")
GAME=""
cleanup() {
    [ -n "$GAME" ] && kill -CONT "$GAME" 2>/dev/null && kill -9 "$GAME" 2>/dev/null
    xs_cleanup
    rm -rf "$WORK"
}
trap cleanup EXIT
export SDL_AUDIODRIVER=dummy

STEPS="$ART/steps.txt"
LOGS=()
. "$(dirname "$0")/steps.sh"

xs_start_xvfb "$WORK" || die "no Xvfb"

# The board (asset list: left 24, bottom row's top 436, cells of 26, 13
# columns): rows 15 (top) to 1 as one pixel per cell, then a group of three
# or more of one colour to click, as window coordinates; nothing when none.
cat >"$WORK/pick.awk" <<'EOF'
BEGIN { FS = "[(,)]" }
NR > 1 {
    split($0, a, ":"); split(a[1], xy, ",")
    r = $3 + 0; g = $4 + 0; b = $5 + 0
    m = r; if (g > m) m = g; if (b > m) m = b
    if (m < 90) c = "."
    else if (b > r && b > g) c = "B"
    else if (g > r) c = "G"
    else if (g > 0.55 * r) c = "Y"
    else c = "R"
    cell[xy[1] + 0, xy[2] + 0] = c
}
function fill(x, y, c,    n) {
    if (x < 0 || x > 12 || y < 0 || y > 14 || seen[x, y] || cell[x, y] != c) return 0
    seen[x, y] = 1
    return 1 + fill(x + 1, y, c) + fill(x - 1, y, c) + fill(x, y + 1, c) + fill(x, y - 1, c)
}
END {
    best = 0
    for (y = 14; y >= 0; y--)
        for (x = 0; x <= 12; x++) {
            if (cell[x, y] == "." || seen[x, y]) continue
            n = fill(x, y, cell[x, y])
            # Low groups first: they keep the stack down.
            score = n * 100 + y
            if (n >= 3 && score > best) { best = score; bx = x; by = y }
        }
    if (best > 0) print 24 + 26 * bx + 13, 46 + 26 * by + 13
}
EOF

shot() { xs_shot "$1" 2>/dev/null; }
pixel() { xs_pixel "$@"; }
click() { timeout -k 1 5 xdotool mousemove --window "$XS_WID" "$1" "$2" click 1 2>/dev/null; }
key() { timeout -k 1 5 xdotool key --window "$XS_WID" "$@" 2>/dev/null; }
# One move of the player: a group seen on the screen is clicked.
play_step() {
    shot "$WORK/b.png" || return
    local xy
    xy=$("$CONVERT" "$WORK/b.png" -crop 338x390+24+46 +repage -scale '13x15!' txt:- 2>/dev/null | awk -f "$WORK/pick.awk")
    [ -n "$xy" ] && click $xy
}
# The score panel's grey over the board: the game is over.
table_shown() { [ "$(pixel "$1" 120 200)" = "33,33,33" ]; }
# The board at the end of a game: the game-over picture stands still over
# it for 100 ticks (3.3 s) before the score panel covers it, so shots are
# taken all along and the one from 1 to 2.8 s before the panel is kept.
# Waits up to $2 seconds.
wait_game_over() {
    local out=$1 secs=$2 i=0 now t k best=""
    local -a when=()
    local end=$((SECONDS + secs))
    while [ $SECONDS -lt $end ]; do
        i=$((i + 1))
        now=$(date +%s%N)
        shot "$WORK/ring$((i % 24)).png" || continue
        when[$((i % 24))]=$now
        if table_shown "$WORK/ring$((i % 24)).png"; then
            for k in "${!when[@]}"; do
                t=$(( (now - when[k]) / 1000000 ))
                if [ $t -ge 1000 ] && [ $t -le 2800 ]; then
                    [ -z "$best" ] || [ "${when[k]}" -gt "${when[best]}" ] && best=$k
                fi
            done
            [ -n "$best" ] && cp "$WORK/ring$best.png" "$out" && return 0
            return 1
        fi
    done
    return 1
}
crop_board() { "$CONVERT" "$1" -crop 338x442+24+20 +repage "$2"; }

for run in $(seq "$RUNS"); do
    echo "---- run $run" | tee -a "$ART/steps.txt"
    home="$WORK/run$run"
    export XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data"
    mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME"
    replays="$XDG_DATA_HOME/Marbelton/Quadrill/replays"
    timeout -k 5 900 "$BIN_DIR/Quadrill" >"$ART/run$run.log" 2>&1 &
    XS_GAME_PID=$!
    XS_WID=$(timeout -k 1 15 xdotool search --sync --onlyvisible --name "Marbelton Quadrill!" 2>/dev/null | head -1)
    [ -n "$XS_WID" ] || die "run $run: no window"
    eval "$(timeout -k 1 5 xdotool getwindowgeometry --shell "$XS_WID")"
    XS_WX=$X XS_WY=$Y
    GAME=$(pgrep -P "$XS_GAME_PID" | head -1)
    xs_wait_title "$ART/run$run-title.png" 30 || die "run $run: no title screen"

    # ---- the live game
    click 504 320
    sleep 0.5
    for i in $(seq 12); do play_step; done
    key p
    sleep 1
    shot "$ART/run$run-paused.png"
    key p
    pass "run $run: paused and resumed"
    if [ "$run" -eq 1 ]; then
        # Level 4, played through to the bonus stage that follows it.
        key 4
        for i in $(seq 40); do play_step; done
        kill -STOP "$GAME" && sleep 2 && kill -CONT "$GAME" && pass "run $run: stalled 2 s (SIGSTOP, SIGCONT)"
        end=$((SECONDS + 170))
        while [ $SECONDS -lt $end ]; do play_step; done
    else
        key 8
        for i in $(seq 30); do play_step; done
        kill -STOP "$GAME" && sleep 1 && kill -CONT "$GAME" && pass "run $run: stalled 1 s (SIGSTOP, SIGCONT)"
        for i in $(seq 30); do play_step; done
    fi
    # Then the stack wins.
    wait_game_over "$ART/run$run-live-end.png" 240 || die "run $run: the live game did not end"
    pass "run $run: the live game ended"
    sleep 1
    key R U N
    key Return
    sleep 1
    shot "$ART/run$run-table.png"

    # ---- the saved replay, headless
    name=$(sed -n 's/^REPLAY0=s:\(.*\)$/\1/p' "$XDG_CONFIG_HOME/Marbelton/Quadrill")
    [ -n "$name" ] && [ -f "$replays/$name" ] && pass "run $run: entry 0 keeps replay $name" ||
        die "run $run: entry 0 has no replay (REPLAY0='$name'; $(ls "$replays" 2>&1 | tr '\n' ' '))"
    cp "$replays/$name" "$ART/run$run.qrp"
    [ -f "$replays/last.qrp" ] && cmp -s "$replays/last.qrp" "$replays/$name" && pass "run $run: last.qrp is the same game" ||
        fail "run $run: last.qrp is not the game"
    recorded=$(grep '^end ' "$replays/$name")
    read -r _ rscore rlevel rticks <<<"$recorded"
    "$BIN_DIR/quadrill_replay" --file "$replays/$name" >"$WORK/headless.txt" 2>"$WORK/headless.err"
    st=$?
    got=$(tail -1 "$WORK/headless.txt")
    [ $st -eq 0 ] && [ "$got" = "score=$rscore level=$rlevel ticks=$rticks" ] &&
        pass "run $run: quadrill_replay --file: $got, exit 0" ||
        fail "run $run: quadrill_replay --file: exit $st, '$got', recorded '$recorded' $(cat "$WORK/headless.err")"
    if [ "$run" -eq 1 ]; then
        grep -q ' bonus=1 ' "$WORK/headless.txt" && grep -q '^t ' "$replays/$name" &&
            pass "run $run: a bonus stage was played (clock readings: $(grep -c '^t ' "$replays/$name"))" ||
            fail "run $run: no bonus stage in the game"
    fi

    # ---- the same game in the game: the entry's play mark
    # Row 0's mark: the score panel's left edge, beside the first name.
    click 43 129
    sleep 1
    shot "$ART/run$run-watching.png"
    # The label's gold play sign where the emblem's blue block was.
    p=$(pixel "$ART/run$run-watching.png" 410 28)
    b=${p##*,}
    [ -n "$p" ] && [ "${p%%,*}" -gt 200 ] && [ "$b" -lt 150 ] && pass "run $run: the play mark started the replay (label: $p)" ||
        fail "run $run: no replay label after the play mark ($p)"
    key Right Right Right
    # At 8x for most of the game (with room for a slow machine), then 1x.
    fast=$(( (rticks - 900) * 9 / 2400 ))
    [ $fast -gt 0 ] && sleep $fast
    key Right
    wait_game_over "$ART/run$run-replay-end.png" 150 || fail "run $run: the playback did not reach the game's end"
    crop_board "$ART/run$run-live-end.png" "$WORK/live.png"
    crop_board "$ART/run$run-replay-end.png" "$WORK/replay.png"
    diff=$("$COMPARE" -metric AE "$WORK/live.png" "$WORK/replay.png" "$ART/run$run-board-diff.png" 2>&1)
    [ "$diff" = "0" ] && pass "run $run: the playback's last board is the live one, pixel for pixel" ||
        fail "run $run: the boards differ in $diff pixels (see run$run-board-diff.png)"
    sleep 5
    shot "$ART/run$run-after.png"
    grep -q "does not match" "$ART/run$run.log" && fail "run $run: the game says the replay does not match"
    kill "$GAME" 2>/dev/null
    wait "$XS_GAME_PID" 2>/dev/null
    GAME="" XS_GAME_PID=""
done
exit $FAILED
