#!/bin/bash
# The window's title bar on a Wayland compositor that draws none itself
# (weston's desktop shell): SDL asks libdecor, whose cairo plugin
# (libdecor-0-plugin-1-cairo, which the package recommends) draws it. The
# game's window is found as what changed on the screen after it started;
# with the plugin it is taller than the 640x480 picture by a title bar,
# and with an empty plugin folder (what a system without the plugin gets)
# it is the bare picture, which shows that the check can tell.
#
# usage: wayland_decorations_e2e.sh <program dir> <artefact dir>
set -u
BIN_DIR=${1:?program directory}
ART=${2:?artefact directory}
PROGRAM="$BIN_DIR/Quadrill"
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=../../scripts/lib/xsession.sh
. "$ROOT/scripts/lib/xsession.sh"

mkdir -p "$ART"
rm -f "$ART"/decorations-*
WORK=$(mktemp -d "${TMPDIR:-/tmp}/quadrill-decorations.XXXXXX")
export XDG_CONFIG_HOME="$WORK/config"
export XDG_RUNTIME_DIR="$WORK/run"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR" "$WORK/no-plugins"
chmod 700 "$XDG_RUNTIME_DIR"
SOCKET="quadrill-decor-$$"
WESTON_PID=""
GAME_PID=""
cleanup() {
    [ -n "$GAME_PID" ] && kill -9 "$GAME_PID" 2>/dev/null
    [ -n "$WESTON_PID" ] && kill "$WESTON_PID" 2>/dev/null && wait "$WESTON_PID" 2>/dev/null
    xs_cleanup
    rm -rf "$WORK"
}
trap cleanup EXIT
STEPS="$ART/decorations-steps.txt"
LOGS=()
. "$(dirname "$0")/steps.sh"
die() {
    fail "$*"
    for f in "$WORK"/program-*.log "$WORK/weston.log"; do [ -f "$f" ] && sed 's/^/  log: /' "$f" | tail -15; done
    exit 1
}

[ -f /usr/lib/x86_64-linux-gnu/libdecor/plugins-1/libdecor-cairo.so ] ||
    [ -n "$(find /usr/lib -path '*libdecor/plugins-1/libdecor-cairo.so' 2>/dev/null | head -1)" ] ||
    die "libdecor-0-plugin-1-cairo is not installed (scripts/setup.sh installs it)"

xs_start_xvfb "$WORK" 1280x1024x24 || die "no Xvfb"
# The desktop shell with a plain background and no panel (whose clock
# would change the screen on its own).
cat >"$WORK/weston.ini" <<'EOF'
[core]
idle-time=0
[shell]
panel-position=none
background-color=0xff204060
locking=false
animation=none
startup-animation=none
EOF
weston --backend=x11-backend.so --use-pixman --shell=desktop-shell.so --socket="$SOCKET" \
    --width=1024 --height=768 --config="$WORK/weston.ini" --log="$WORK/weston.log" &
WESTON_PID=$!
for _ in $(seq 100); do [ -S "$XDG_RUNTIME_DIR/$SOCKET" ] && break; sleep 0.05; done
[ -S "$XDG_RUNTIME_DIR/$SOCKET" ] || die "weston did not start"
sleep 1.5
timeout -k 2 10 "$XS_IMPORT" -window root "$WORK/desktop.png" || die "no screenshot of the desktop"

# The size of what the game's window changed on the screen: "WxH".
window_size() {
    timeout -k 2 20 "$XS_CONVERT" "$WORK/desktop.png" "$1" -compose difference -composite \
        -threshold 0 -format "%@" info: 2>/dev/null | sed 's/+.*//'
}

# One start: $1 names it, $2 is the libdecor plugin folder ("" for the system's).
start() {
    local name=$1 plugins=$2 size="" w h i
    if [ -n "$plugins" ]; then
        env -u DISPLAY LIBDECOR_PLUGIN_DIR="$plugins" SDL_VIDEODRIVER=wayland WAYLAND_DISPLAY="$SOCKET" \
            SDL_AUDIODRIVER=dummy timeout -k 5 60 "$PROGRAM" >"$WORK/program-$name.log" 2>&1 &
    else
        env -u DISPLAY -u LIBDECOR_PLUGIN_DIR SDL_VIDEODRIVER=wayland WAYLAND_DISPLAY="$SOCKET" \
            SDL_AUDIODRIVER=dummy timeout -k 5 60 "$PROGRAM" >"$WORK/program-$name.log" 2>&1 &
    fi
    GAME_PID=$!
    # Until the title is up and the window has kept its size for a moment.
    for i in $(seq 40); do
        sleep 0.5
        timeout -k 2 10 "$XS_IMPORT" -window root "$ART/decorations-$name.png" || continue
        now=$(window_size "$ART/decorations-$name.png")
        if [ -n "$now" ] && [ "$now" = "$size" ] && [ "$i" -gt 6 ]; then break; fi
        size=$now
    done
    w=${size%x*}
    h=${size#*x}
    echo "$name: the window covers ${size:-nothing}" | tee -a "$ART/decorations-steps.txt"
    kill "$GAME_PID" 2>/dev/null
    wait "$GAME_PID" 2>/dev/null
    GAME_PID=""
    sleep 0.5
    [ -n "$size" ] || { fail "$name: no window on the screen"; return; }
    if [ -z "$plugins" ]; then
        # A title bar of at least 24 pixels above the picture.
        if [ "$w" -ge 640 ] && [ "$h" -ge $((480 + 24)) ]; then
            pass "$name: a title bar above the 640x480 picture ($size)"
        else
            fail "$name: no title bar: the window is only $size"
        fi
    else
        if [ "$size" = "640x480" ]; then
            pass "$name: no plugin, no title bar ($size)"
        else
            fail "$name: expected the bare 640x480 picture without the plugin, got $size"
        fi
    fi
}
start decorated ""
start bare "$WORK/no-plugins"
[ "$FAILED" -eq 0 ] || exit 1
echo "all decoration checks passed"
