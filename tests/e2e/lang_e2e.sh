#!/bin/bash
# The game in the player's language: with LANGUAGE=de and with
# LANG=fr_FR.UTF-8 (whether or not that locale is generated here) the title,
# the info panel, the options panel, the menu, the high-score table with a
# name entered and the reset question show that language; with neither the
# game is English, frame for frame the same as with LANGUAGE=en.
#
# A screen is in a language when the pictures the build drew for it are
# what the window shows (the start button on the title, the info panel,
# the menu's end-game button), and when the screens the game writes on
# itself differ from the English ones where the words are.
#
# usage: lang_e2e.sh <program dir> <art dir (build/gen/art)> <artefact dir>
set -u
BIN_DIR=${1:?program directory}
ART_DIR=${2:?rendered pictures}
ART=${3:?artefact directory}
PROGRAM="$BIN_DIR/Quadrill"
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=../../scripts/lib/xsession.sh
. "$ROOT/scripts/lib/xsession.sh"

mkdir -p "$ART"
rm -f "$ART"/lang-*
WORK=$(mktemp -d "${TMPDIR:-/tmp}/quadrill-lang-e2e.XXXXXX")
export SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=x11
unset LANGUAGE LC_ALL LC_MESSAGES LANG
cleanup() { xs_cleanup; rm -rf "$WORK"; }
trap cleanup EXIT
STEPS="$ART/lang-steps.txt"
LOGS=()
. "$(dirname "$0")/steps.sh"

click() {
    timeout -k 1 5 xdotool mousemove --window "$XS_WID" "$1" "$2"
    sleep 0.05
    timeout -k 1 5 xdotool click 1
}
key() { timeout -k 1 5 xdotool key --window "$XS_WID" "$@"; }
away() { timeout -k 1 5 xdotool mousemove --window "$XS_WID" 630 470; }
# Pixels that differ between two shots inside WxH+X+Y.
differ() {
    /usr/bin/convert "$1" -crop "$5x$6+$3+$4" +repage "$WORK/a.png"
    /usr/bin/convert "$2" -crop "$5x$6+$3+$4" +repage "$WORK/b.png"
    timeout -k 2 20 /usr/bin/compare -metric AE -fuzz 2% "$WORK/a.png" "$WORK/b.png" null: 2>&1 | sed 's/ .*//'
}
# How far a shot's WxH+X+Y is from a built picture (its part at PX,PY),
# laid over the same place of a backdrop if one is named: pixels off by
# more than 6%. The game and ImageMagick decode JPEGs alike within that.
off_picture() {
    local shot=$1 pic=$2 px=$3 py=$4 w=$5 h=$6 x=$7 y=$8 back=${9:-}
    if [ -n "$back" ]; then
        /usr/bin/convert "$back" -crop "${w}x${h}+$x+$y" +repage \
            \( "$pic" -crop "${w}x${h}+$px+$py" +repage \) -compose over -composite "$WORK/want.png"
    else
        /usr/bin/convert "$pic" -crop "${w}x${h}+$px+$py" +repage "$WORK/want.png"
    fi
    /usr/bin/convert "$shot" -crop "${w}x${h}+$x+$y" +repage "$WORK/got.png"
    timeout -k 2 20 /usr/bin/compare -metric AE -fuzz 6% "$WORK/want.png" "$WORK/got.png" null: 2>&1 | sed 's/ .*//'
}
# Any named top-level window but the game's: SDL's message box.
find_box() {
    timeout -k 2 10 xwininfo -root -tree |
        awk '/^     0x[0-9a-f]+ "/ && $0 !~ /"Marbelton Quadrill!"/ { print $1; exit }'
}

# One run in one language, named TAG, with the environment ENV...:
# shots lang-TAG-*.png.
visit() {
    local tag=$1 box geo
    shift
    export XDG_CONFIG_HOME="$WORK/config-$tag"
    mkdir -p "$XDG_CONFIG_HOME/Marbelton"
    # A full table: the reset button shows and the entry comes first.
    printf 'SCORE0=d:5000\nSCORENAME0=s:Ann\nLEVEL0=d:3\n' >"$XDG_CONFIG_HOME/Marbelton/Quadrill"
    unset LANGUAGE LC_ALL LC_MESSAGES LANG
    local kv
    for kv in "$@"; do export "${kv?}"; done
    # Under a UTF-8 character type (a language's message boxes need one) SDL
    # names the window in UTF8_STRING, which xdotool's --name cannot read:
    # the window is found by its class.
    timeout -k 5 120 "$PROGRAM" >"$WORK/program-$tag.log" 2>&1 &
    XS_GAME_PID=$!
    unset LANGUAGE LC_ALL LC_MESSAGES LANG
    XS_WID=$(timeout -k 1 15 xdotool search --sync --onlyvisible --class "^Quadrill$" 2>/dev/null | head -1)
    if [ -n "$XS_WID" ]; then
        eval "$(timeout -k 1 5 xdotool getwindowgeometry --shell "$XS_WID")"
        XS_WX=$X XS_WY=$Y
    fi
    [ -n "${XS_WID:-}" ] || { fail "$tag: no window"; return 1; }
    xs_wait_title "$ART/lang-$tag-title.png" || { fail "$tag: no title screen"; return 1; }
    away; sleep 0.4
    xs_shot "$ART/lang-$tag-title.png"
    click 444 375; sleep 0.6; away; sleep 0.3            # info button
    xs_shot "$ART/lang-$tag-info.png"
    click 190 240; sleep 0.5                             # the panel closes on a click
    click 564 375; sleep 0.7; away; sleep 0.3            # options button
    xs_shot "$ART/lang-$tag-options.png"
    click 486 86; sleep 0.6                              # its close button
    click 504 320; sleep 1.2                             # start
    # Every cell of the lowest rows: some group clears, so the game scores.
    for r in 1 2 3; do
        for c in 0 2 4 6 8 10 12 1 3 5 7 9 11; do click $((24 + c * 26 + 13)) $((436 - r * 26 + 13)); done
    done
    sleep 1
    click 444 421; sleep 0.7; away; sleep 0.3            # menu button
    xs_shot "$ART/lang-$tag-menu.png"
    click 193 257; sleep 1.2                             # end this game: the name entry
    key E v a Return; sleep 1; away; sleep 0.3
    xs_shot "$ART/lang-$tag-scores.png"
    click 191 421; sleep 0.2                             # the table's reset button
    box=""
    for _ in $(seq 100); do box=$(find_box); [ -n "$box" ] && break; sleep 0.05; done
    if [ -n "$box" ]; then
        sleep 0.5
        geo=$(timeout -k 2 10 xwininfo -id "$box")
        BOX_W=$(sed -n 's/.*Width: *//p' <<<"$geo")
        timeout -k 2 10 "$XS_IMPORT" -window "$box" "$ART/lang-$tag-reset.png"
        timeout -k 2 10 xdotool key Escape
        sleep 0.5
    else
        BOX_W=""
        fail "$tag: no reset question"
    fi
    xs_close_game || fail "$tag: the game did not close"
    grep -q '^SCORENAME[0-9]=s:Eva$' "$XDG_CONFIG_HOME/Marbelton/Quadrill" && grep -q '^SCORENAME[0-9]=s:Ann$' \
        "$XDG_CONFIG_HOME/Marbelton/Quadrill" && pass "$tag: the name Eva was entered and the scores kept" ||
        fail "$tag: the entered name or the scores: $(grep SCORENAME "$XDG_CONFIG_HOME/Marbelton/Quadrill" | tr '\n' ' ')"
    eval "BOX_W_$tag=\$BOX_W"
}

xs_start_xvfb "$WORK" 1024x768x24 || { fail "Xvfb did not start"; exit 1; }
visit en || exit 1
visit enx LANGUAGE=en || exit 1
visit de LANGUAGE=de || exit 1
visit fr LANG=fr_FR.UTF-8 || exit 1

s() { echo "$ART/lang-$1.png"; }
# English: the same with no language set as with English asked for, and,
# given a reference build (QUADRILL_REFERENCE_BIN), as with that build.
# Where the words are: the board under them holds a random game.
compare_english() {
    local a=$1 b=$2 what=$3 check d
    for check in "title 376 0 264 480" "info 24 21 338 440" "options 362 65 154 345" "menu 63 116 260 250" \
                 "scores 24 21 338 115"; do
        set -- $check
        d=$(differ "$(s $a-$1)" "$(s $b-$1)" "$2" "$3" "$4" "$5")
        [ "$d" = 0 ] && pass "en: the $1 screen at $2,$3 is the same as $what" ||
            fail "en: the $1 screen at $2,$3 differs from $what in $d pixels"
    done
}
compare_english en enx "with LANGUAGE=en"
if [ -n "${QUADRILL_REFERENCE_BIN:-}" ]; then
    PROGRAM="$QUADRILL_REFERENCE_BIN/Quadrill"
    visit ref && compare_english en ref "with the reference build"
fi

for tag in de fr; do
    # The pictures the build drew for the language are what shows.
    back="$ART_DIR/$tag/background.jpg"
    o=$(off_picture "$(s $tag-title)" "$ART_DIR/$tag/btn_play.png" 0 0 208 48 400 296 "$back")
    [ "${o:-99999}" -lt 200 ] && pass "$tag: the title shows the $tag start button ($o pixels off)" ||
        fail "$tag: the title's start button is not the $tag one ($o pixels off)"
    o=$(off_picture "$(s $tag-title)" "$back" 384 10 240 80 384 10)
    [ "${o:-99999}" -lt 200 ] && pass "$tag: the title shows the $tag backdrop words ($o pixels off)" ||
        fail "$tag: the title's backdrop is not the $tag one ($o pixels off)"
    o=$(off_picture "$(s $tag-info)" "$ART_DIR/$tag/info.jpg" 0 0 338 440 24 21)
    [ "${o:-99999}" -lt 400 ] && pass "$tag: the info panel is the $tag one ($o pixels off)" ||
        fail "$tag: the info panel is not the $tag one ($o pixels off)"
    # Screens and words the game draws itself: where English has its words.
    for check in "options 124 65 392 120" "options 124 185 392 120" "menu 93 236 200 42" "scores 24 60 338 80"; do
        set -- $check
        d=$(differ "$(s en-$1)" "$(s $tag-$1)" "$2" "$3" "$4" "$5")
        [ "${d:-0}" -gt 100 ] && pass "$tag: the $1 screen has other words than English at $2,$3 ($d pixels)" ||
            fail "$tag: the $1 screen at $2,$3 is as in English ($d pixels differ)"
    done
    eval "bw=\${BOX_W_$tag:-}"
    [ -n "$bw" ] && [ -n "${BOX_W_en:-}" ] && [ "$bw" != "$BOX_W_en" ] &&
        pass "$tag: the reset question is another text ($bw px wide, English $BOX_W_en px)" ||
        fail "$tag: the reset question looks English ($bw px wide, English ${BOX_W_en:-?} px)"
done
# The whole German question is in its box: SDL's box is as wide as its text,
# in a font of 6 pixels a character here, and "Die ganze Bestenliste
# löschen?" is 3 characters shorter than the English. A box cut at the "ö"
# (a character type that is not UTF-8) is 7 characters narrower.
if [ -n "${BOX_W_de:-}" ] && [ -n "${BOX_W_en:-}" ] && [ "$BOX_W_de" -ge $((BOX_W_en - 3 * 6 - 6)) ]; then
    pass "de: the whole reset question is in its box ($BOX_W_de px)"
else
    fail "de: the reset question is cut (${BOX_W_de:-?} px, English ${BOX_W_en:-?} px)"
fi
grep -v '^$' "$WORK"/program-*.log >"$ART/lang-program.log" 2>/dev/null
exit $FAILED
