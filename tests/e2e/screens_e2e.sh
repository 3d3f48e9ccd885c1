#!/bin/bash
# The game on a 1920x1080 screen with no 640x480 mode (Xvfb), as a player
# meets it: the first window size, a resize to 1600x900 with the picture
# scaled, full screen from the options mark and from F11 over the whole
# screen, Escape back to the window, the size remembered for the next
# start; and the first size on a 2560x1440 screen.
#
# usage: screens_e2e.sh <program dir> <artefact dir>
# Screenshots stay in the artefact dir (screens-*.png).
set -u

BIN_DIR=${1:?program directory}
ART=${2:?artefact directory}
PROGRAM="$BIN_DIR/Quadrill"
IMPORT=/usr/bin/import
CONVERT=/usr/bin/convert
COMPARE=/usr/bin/compare
. "$(cd "$(dirname "$0")/../.." && pwd)/scripts/lib/xsession.sh"

mkdir -p "$ART"
rm -f "$ART"/screens-*.png "$ART"/screens-steps.txt
WORK=$(mktemp -d "${TMPDIR:-/tmp}/quadrill-screens.XXXXXX")
export XDG_CONFIG_HOME="$WORK/config"
export SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=x11
mkdir -p "$XDG_CONFIG_HOME"
SETTINGS="$XDG_CONFIG_HOME/Marbelton/Quadrill"

GAME_PID=""
cleanup() {
    [ -n "$GAME_PID" ] && kill -9 "$GAME_PID" 2>/dev/null
    xs_cleanup
    rm -rf "$WORK"
}
trap cleanup EXIT

STEPS="$ART/screens-steps.txt"
LOGS=("$WORK/program.log")
. "$(dirname "$0")/steps.sh"

# A server of our own (Xvfb picks a free display), from the shared helper.
start_x() { xs_start_xvfb "$WORK" "$1"; }
stop_x() { xs_stop_xvfb; }

shot() { timeout -k 2 10 "$IMPORT" -window root "$ART/screens-$1.png"; }
# "r,g,b" of one screen pixel of a screenshot; "" if it cannot be read.
pixel() { xs_pixel "$ART/screens-$1.png" "$2" "$3"; }
# A pixel that was read and is black, or read and not black: a screenshot
# that failed is neither, so the check fails.
black() { xs_is_black "$ART/screens-$1.png" "$2" "$3"; }
not_black() { xs_not_black "$ART/screens-$1.png" "$2" "$3"; }
geometry() {   # "WxH at X,Y" of the game's window
    eval "$(timeout -k 1 5 xdotool getwindowgeometry --shell "$WID")"
    echo "${WIDTH}x$HEIGHT at $X,$Y"
}
wait_geometry() {   # wait_geometry "WxH at X,Y" (or a prefix)
    for _ in $(seq 40); do
        case "$(geometry)" in "$1"*) return 0 ;; esac
        sleep 0.1
    done
    return 1
}
# A click at a client point of the 640x480 picture, through the current
# view (the window's size, the picture scaled with bars).
click_client() {
    local g w h x y
    eval "$(timeout -k 1 5 xdotool getwindowgeometry --shell "$WID")"
    w=$WIDTH; h=$HEIGHT
    read -r x y < <(awk -v w="$w" -v h="$h" -v cx="$1" -v cy="$2" 'BEGIN {
        s = w / 640; if (h / 480 < s) s = h / 480;
        printf "%d %d\n", (w - 640 * s) / 2 + (cx + 0.5) * s, (h - 480 * s) / 2 + (cy + 0.5) * s }')
    timeout -k 1 5 xdotool mousemove --window "$WID" "$x" "$y"
    sleep 0.05
    timeout -k 1 5 xdotool click 1
}
key() { timeout -k 1 5 xdotool windowfocus "$WID" 2>/dev/null; timeout -k 1 5 xdotool key "$@"; }
setting() { sed -n "s/^$1=d://p" "$SETTINGS" 2>/dev/null; }

start_game() {
    timeout -k 5 120 "$PROGRAM" >"$WORK/program.log" 2>&1 &
    GAME_PID=$!
    WID=$(timeout -k 1 15 xdotool search --sync --onlyvisible --name "Marbelton Quadrill!" 2>/dev/null | head -1)
    [ -n "$WID" ]
}
# The title screen is up once the loading screen's grey has gone.
wait_title() {
    for _ in $(seq 60); do
        sleep 0.5
        shot probe
        eval "$(timeout -k 1 5 xdotool getwindowgeometry --shell "$WID")"
        p=$(pixel probe $((X + WIDTH - 10)) $((Y + 10)))
        [ -n "$p" ] && [ "$p" != "51,51,51" ] && return 0
    done
    return 1
}
close_game() {
    key alt+F4
    local rc=0
    wait "$GAME_PID" || rc=$?
    GAME_PID=""
    return $rc
}

# ---- 1920x1080, no 640x480 mode
start_x 1920x1080x24 || die "no Xvfb"
start_game || die "the window did not appear"
check "first size on 1920x1080 is 640x480 (factor 1)" wait_geometry "640x480"
wait_title || die "no title screen"
sleep 0.5
eval "$(xdotool getwindowgeometry --shell "$WID")"
shot 1x
timeout -k 2 20 "$CONVERT" "$ART/screens-1x.png" -crop "640x480+$X+$Y" +repage "$WORK/1x.png"

# Twice the size: every pixel a sharp 2x2 block of the 1x picture.
# (No window manager keeps the window on the screen: put it at the corner.)
timeout -k 1 5 xdotool windowsize "$WID" 1280 960 windowmove "$WID" 0 0
check "resized to 1280x960" wait_geometry "1280x960 at 0,0"
sleep 0.8
eval "$(xdotool getwindowgeometry --shell "$WID")"
shot 2x
timeout -k 2 20 "$CONVERT" "$ART/screens-2x.png" -crop "1280x960+$X+$Y" +repage -sample 50% "$WORK/2x-down.png"
timeout -k 2 20 "$CONVERT" "$ART/screens-2x.png" -crop "1280x960+$X+$Y" +repage "$WORK/2x.png"
timeout -k 2 20 "$CONVERT" "$WORK/1x.png" -scale 200% "$WORK/1x-up.png"
same=$(timeout -k 2 20 "$COMPARE" -metric AE "$WORK/1x-up.png" "$WORK/2x.png" null: 2>&1 >/dev/null | sed 's/[^0-9].*//')
# The title animates a little (a pulsing start button), so allow a small area.
[ "${same:-999999}" -lt 20000 ] && pass "2x is the 1x picture with every pixel doubled ($same of 1228800 differ)" ||
    fail "2x differs from the doubled 1x picture in $same pixels"

# 1600x900: the picture fills the height, bars left and right (200 each).
timeout -k 1 5 xdotool windowsize "$WID" 1600 900 windowmove "$WID" 0 0
check "resized to 1600x900" wait_geometry "1600x900 at 0,0"
sleep 0.8
eval "$(xdotool getwindowgeometry --shell "$WID")"
shot 1600x900
check "left bar black" black 1600x900 $((X + 100)) $((Y + 450))
check "right bar black" black 1600x900 $((X + 1500)) $((Y + 450))
check "the picture starts at x 200" not_black 1600x900 $((X + 203)) $((Y + 450))
check "the picture fills the height" not_black 1600x900 $((X + 800)) $((Y + 2))

# ---- full screen from the options mark
click_client 540 370                 # options button
sleep 0.6
click_client 236 289                 # the full-screen mark (panel 124,65 + 100,212, 24x24)
check "the mark covers the screen" wait_geometry "1920x1080 at 0,0"
sleep 0.8
shot fullscreen-mark
check "FULLSCREEN 1 stored by the mark" test "$(setting FULLSCREEN)" = 1
check "full screen: bar at the left" black fullscreen-mark 100 540
check "full screen: bar at the right" black fullscreen-mark 1820 540
check "full screen: picture in the middle" not_black fullscreen-mark 960 540
click_client $((124 + 350 + 12)) $((65 + 9 + 12))   # close the options panel
sleep 0.6
key Escape
check "Escape returns to the 1600x900 window" wait_geometry "1600x900"
check "Escape leaves FULLSCREEN as it was" test "$(setting FULLSCREEN)" = 1

# ---- F11
key F11
check "F11 covers the screen" wait_geometry "1920x1080 at 0,0"
sleep 0.8
shot fullscreen-f11
check "F11 full screen shows the title" not_black fullscreen-f11 960 540
key Escape
check "Escape returns from F11" wait_geometry "1600x900"
key F11
check "F11 again" wait_geometry "1920x1080 at 0,0"
key F11
check "F11 toggles back" wait_geometry "1600x900"
check "F11 and Escape left FULLSCREEN as it was" test "$(setting FULLSCREEN)" = 1
check "closes with status 0" close_game
check "the size is remembered" test "$(setting WINDOWWIDTH)x$(setting WINDOWHEIGHT)" = 1600x900

# The next start: full screen (stored 1) and back to the remembered size.
start_game || die "the window did not appear again"
check "the second start goes full screen (FULLSCREEN 1)" wait_geometry "1920x1080 at 0,0"
wait_title || fail "no title on the second start"
key Escape
check "its window has the remembered 1600x900" wait_geometry "1600x900"
check "closes with status 0 again" close_game
stop_x

# ---- 2560x1440: the first size is twice the picture
rm -rf "$XDG_CONFIG_HOME"; mkdir -p "$XDG_CONFIG_HOME"
start_x 2560x1440x24 || die "no second Xvfb"
start_game || die "the window did not appear on 2560x1440"
check "first size on 2560x1440 is 1280x960 (factor 2)" wait_geometry "1280x960"
check "closes with status 0 on 2560x1440" close_game
stop_x

[ "$FAILED" -eq 0 ] || { sed 's/^/  program: /' "$WORK/program.log" | tail -20; exit 1; }
echo "all screen checks passed"
