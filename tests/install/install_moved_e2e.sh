#!/bin/bash
# Installs into a prefix, moves the whole tree to a second prefix (the old
# one gone), and plays the moved copy under Xvfb: it must find its data
# there and reach the title screen with the board, and close with status 0.
#
# usage: install_moved_e2e.sh BUILD-DIR SOURCE-DIR ARTEFACT-DIR
set -u
BUILD=${1:?build dir}
SOURCE=${2:?source dir}
ART=${3:?artefact dir}
. "$SOURCE/scripts/lib/xsession.sh"
mkdir -p "$ART"
ART=$(cd "$ART" && pwd)
rm -f "$ART"/*.png "$ART"/*.log
WORK=$(mktemp -d "${TMPDIR:-/tmp}/quadrill-moved.XXXXXX")
trap 'xs_cleanup; rm -rf "$WORK"' EXIT
export XDG_CONFIG_HOME="$WORK/config" SDL_AUDIODRIVER=dummy
mkdir -p "$XDG_CONFIG_HOME"

FAILED=0
pass() { echo "PASS: $*"; }
fail() { echo "FAIL: $*"; FAILED=1; }
die() { fail "$*"; [ -f "$ART/program.log" ] && sed 's/^/  program: /' "$ART/program.log" | tail -20; exit 1; }

# The default component holds every rule; naming it leaves the build's
# install_manifest.txt (the player's uninstall list) alone.
cmake --install "$BUILD" --prefix "$WORK/first" --component Unspecified >"$ART/install.log" 2>&1 ||
    die "cmake --install failed"
mkdir -p "$WORK/elsewhere/deeper"
mv "$WORK/first" "$WORK/elsewhere/deeper/second" || die "could not move the tree"
P="$WORK/elsewhere/deeper/second"
[ ! -e "$WORK/first" ] && [ -x "$P/bin/quadrill" ] && pass "installed, then moved to a second prefix" ||
    die "the move failed"

data=$(env -u DISPLAY "$P/bin/quadrill" --help | sed -n 's/.*Data: //p')
[ "$data" = "$(cd "$P/share/quadrill" && pwd -P)" ] && pass "the moved program names its moved data folder" ||
    fail "the moved program names '$data' as its data folder"

xs_start_xvfb "$WORK" || die "Xvfb did not start"
# Run from another folder, so nothing is found through the current one.
cd / || die "no /"
xs_start_game "$P/bin/quadrill" "$ART/program.log" || die "the moved game opened no window"
pass "the moved game opened its window"
class=$(timeout -k 1 5 xprop -id "$XS_WID" WM_CLASS 2>/dev/null)
[[ "$class" == *'"Quadrill", "Quadrill"'* ]] && pass "window class Quadrill (the entry's StartupWMClass)" ||
    fail "window class is '$class'"

xs_wait_title "$ART/title.png" || die "no title screen within 30 s (still loading, or the data was not found)"
pass "the title screen replaced the loading screen"
# The board: a field of many-coloured blocks, not a flat fill or the logo.
colours=$(/usr/bin/convert "$ART/title.png" -crop 338x442+24+20 +repage -format %k info:)
[ "${colours:-0}" -gt 1000 ] && pass "the board shows ($colours colours)" || fail "no board on the title ($colours colours)"
# Nothing went wrong on the way: no error box fell back to stderr.
if grep -qiE "could not|cannot|error" "$ART/program.log"; then
    fail "the program complained: $(head -3 "$ART/program.log")"
else
    pass "no complaint from the program"
fi

xs_close_game || die "the game was still running 10 s after Alt+F4"
[ "$XS_STATUS" = 0 ] && pass "closed with status 0" || fail "closed with status $XS_STATUS"
exit $FAILED
