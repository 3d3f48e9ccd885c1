# Shell functions for running the game on a private X server: sourced by
# the end-to-end and install tests and scripts/screenshots.sh, so that all
# start their X server and clean up alike.
#
#   xs_start_xvfb WORKDIR [WxHxD [ARG...]]   own Xvfb (it picks a free display; ARGs
#                                   go to Xvfb, e.g. -br); sets DISPLAY
#   xs_stop_xvfb                    ends that Xvfb and waits for it
#   xs_pixel SHOT X Y               "r,g,b" of a pixel of a screenshot ("" if unreadable)
#   xs_is_black / xs_not_black SHOT X Y   a pixel read and black / read and not black
#   xs_start_game PROGRAM LOG       starts the game; sets XS_GAME_PID, XS_WID, XS_WX, XS_WY
#   xs_wait_title SHOT [SECONDS]    waits until the title screen replaced the loading screen
#   xs_shot FILE                    the game's window as a PNG (640x480)
#   xs_close_game                   Alt+F4; sets XS_STATUS to the exit status ("" if it kept running)
#   xs_cleanup                      ends what is still running (call from a trap)
# ImageMagick by full path: /usr/local/bin/convert may be something else.

XS_IMPORT=/usr/bin/import
XS_CONVERT=/usr/bin/convert
XS_XVFB_PID=""
XS_GAME_PID=""
XS_STATUS=""

xs_start_xvfb() {
    local work=$1 screen=${2:-1024x768x24} fifo n
    shift; [ $# -gt 0 ] && shift
    fifo="$work/xvfb-display"
    rm -f "$fifo"
    mkfifo "$fifo"
    Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp "$@" 3>"$fifo" >/dev/null 2>&1 &
    XS_XVFB_PID=$!
    n=$(timeout 10 head -n1 "$fifo")
    rm -f "$fifo"
    [ -n "$n" ] || return 1
    export DISPLAY=":$n"
    timeout -k 1 5 xdotool getdisplaygeometry >/dev/null 2>&1
}

xs_stop_xvfb() {
    [ -n "$XS_XVFB_PID" ] && kill "$XS_XVFB_PID" 2>/dev/null && wait "$XS_XVFB_PID" 2>/dev/null
    XS_XVFB_PID=""
    return 0
}

xs_start_game() {
    local program=$1 log=$2
    timeout -k 5 120 "$program" >"$log" 2>&1 &
    XS_GAME_PID=$!
    XS_WID=$(timeout -k 1 15 xdotool search --sync --onlyvisible --name "Marbelton Quadrill!" 2>/dev/null | head -1)
    [ -n "$XS_WID" ] || return 1
    eval "$(timeout -k 1 5 xdotool getwindowgeometry --shell "$XS_WID")"
    XS_WX=$X
    XS_WY=$Y
}

xs_shot() {
    local out=$1 geo
    geo="640x480+$XS_WX+$XS_WY"
    timeout -k 2 10 "$XS_IMPORT" -window root -crop "$geo" +repage "$out"
}

# "r,g,b" of one pixel of a window shot.
xs_pixel() {
    timeout -k 2 10 "$XS_CONVERT" "$1" -crop "1x1+$2+$3" -depth 8 txt:- |
        sed -n 's/^0,0: *(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1,\2,\3/p' | head -1
}

# A failed screenshot reads as "", which is neither black nor a picture.
xs_is_black() {
    local p
    p=$(xs_pixel "$@")
    [ "$p" = "0,0,0" ]
}
xs_not_black() {
    local p
    p=$(xs_pixel "$@")
    [ -n "$p" ] && [ "$p" != "0,0,0" ]
}

# The loading screen is dark grey (51,51,51) at the top right; the title
# screen draws its background there. A second later the screen has settled.
xs_wait_title() {
    local shot=$1 secs=${2:-30} i p
    for i in $(seq $((secs * 2))); do
        sleep 0.5
        xs_shot "$shot" || continue
        p=$(xs_pixel "$shot" 620 20)
        if [ -n "$p" ] && [ "$p" != "51,51,51" ]; then
            sleep 1
            xs_shot "$shot"
            return 0
        fi
        kill -0 "$XS_GAME_PID" 2>/dev/null || return 1
    done
    return 1
}

xs_close_game() {
    local i
    XS_STATUS=""
    timeout -k 1 5 xdotool windowfocus "$XS_WID" 2>/dev/null
    timeout -k 1 5 xdotool key alt+F4
    for i in $(seq 100); do
        if ! kill -0 "$XS_GAME_PID" 2>/dev/null; then
            wait "$XS_GAME_PID"
            XS_STATUS=$?
            XS_GAME_PID=""
            return 0
        fi
        sleep 0.1
    done
    return 1
}

xs_cleanup() {
    [ -n "$XS_GAME_PID" ] && kill -9 "$XS_GAME_PID" 2>/dev/null
    XS_GAME_PID=""
    xs_stop_xvfb
}
