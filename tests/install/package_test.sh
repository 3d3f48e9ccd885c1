#!/bin/bash
# The Debian package as scripts/package.sh builds it: its control fields,
# lintian (no errors), and the package unpacked into a scratch root with
# dpkg -x, where its program finds its data and plays to the title screen
# under Xvfb and closes with status 0.
#
# usage: package_test.sh SOURCE-DIR WORK-DIR
# The package's build tree stays in WORK-DIR/build-deb, so a second run
# only rebuilds what changed.
set -u
SOURCE=${1:?source dir}
OUTDIR=${2:?work dir}
. "$SOURCE/scripts/lib/xsession.sh"
mkdir -p "$OUTDIR"
OUTDIR=$(cd "$OUTDIR" && pwd)
WORK=$(mktemp -d "${TMPDIR:-/tmp}/quadrill-deb.XXXXXX")
trap 'xs_cleanup; rm -rf "$WORK"' EXIT
export XDG_CONFIG_HOME="$WORK/config" SDL_AUDIODRIVER=dummy
mkdir -p "$XDG_CONFIG_HOME"

FAILED=0
pass() { echo "PASS: $*"; }
fail() { echo "FAIL: $*"; FAILED=1; }
die() { fail "$*"; exit 1; }

JOBS=${JOBS:-2} bash "$SOURCE/scripts/package.sh" "$OUTDIR/build-deb" "$OUTDIR" >"$OUTDIR/package.log" 2>&1 ||
    { tail -20 "$OUTDIR/package.log"; die "scripts/package.sh failed"; }
DEB=$(tail -1 "$OUTDIR/package.log")
[ -f "$DEB" ] && pass "built $(basename "$DEB")" || die "no package: $DEB"

# ---- control fields
field() { dpkg-deb -f "$DEB" "$1"; }
[ "$(field Package)" = quadrill ] && pass "Package: quadrill" || fail "Package: $(field Package)"
[ "$(field Section)" = games ] && pass "Section: games" || fail "Section: $(field Section)"
[ -n "$(field Maintainer)" ] && pass "Maintainer: $(field Maintainer)" || fail "no Maintainer"
[ -n "$(field Description)" ] && pass "has a description" || fail "no Description"
# shlibdeps: the libraries the program really links, found by dpkg-shlibdeps.
deps=$(field Depends)
for lib in libsdl2-2.0-0 libsdl2-mixer-2.0-0 libpixman-1-0 libfreetype6 libfontconfig1 libpng16-16 libjpeg62-turbo libzip4 libc6; do
    [[ "$deps" == *"$lib ("* ]] && pass "Depends on $lib (versioned, from shlibdeps)" || fail "Depends lacks $lib: $deps"
done

# ---- lintian: no errors; warnings and notes are shown
TMPDIR="$WORK" lintian --no-cfg --display-info --pedantic --display-experimental --fail-on error "$DEB" >"$OUTDIR/lintian.txt" 2>&1
st=$?
grep -v "root privileges" "$OUTDIR/lintian.txt" | sed 's/^/  lintian: /'
if [ $st = 0 ] && ! grep -q '^E: ' "$OUTDIR/lintian.txt"; then
    pass "lintian: no errors ($(grep -c '^W: ' "$OUTDIR/lintian.txt") warnings)"
else
    fail "lintian reports errors (status $st)"
fi

# ---- unpacked into a scratch root
ROOT="$WORK/root"
dpkg -x "$DEB" "$ROOT" || die "dpkg -x failed"
P="$ROOT/usr/games/quadrill"
[ -x "$P" ] && pass "the program is usr/games/quadrill" || die "no usr/games/quadrill in the package"
[ -f "$ROOT/usr/share/games/quadrill/Quadrill.dll" ] && pass "the data is in usr/share/games/quadrill" ||
    fail "no usr/share/games/quadrill/Quadrill.dll"
[ ! -e "$ROOT/usr/bin" ] && pass "nothing in usr/bin" || fail "usr/bin in a games package"
for f in usr/share/applications/com.marbelton.Quadrill.desktop usr/share/metainfo/com.marbelton.Quadrill.metainfo.xml \
         usr/share/man/man6/quadrill.6.gz usr/share/icons/hicolor/512x512/apps/com.marbelton.Quadrill.png \
         usr/share/doc/quadrill/copyright usr/share/doc/quadrill/changelog.gz; do
    [ -f "$ROOT/$f" ] && pass "has $f" || fail "lacks $f"
done
file -b "$P" | grep -q "stripped" && ! file -b "$P" | grep -q "not stripped" && pass "the program is stripped" ||
    fail "the program is not stripped: $(file -b "$P")"
"$P" --version >"$WORK/v" 2>&1 && grep -q "^quadrill $(field Version)\$" "$WORK/v" &&
    pass "quadrill --version says $(cat "$WORK/v")" || fail "--version: $(cat "$WORK/v")"

xs_start_xvfb "$WORK" || die "Xvfb did not start"
cd / || die "no /"
xs_start_game "$P" "$OUTDIR/program.log" || die "the packaged game opened no window"
xs_wait_title "$OUTDIR/title.png" || die "the packaged game did not reach the title screen"
colours=$(/usr/bin/convert "$OUTDIR/title.png" -crop 338x442+24+20 +repage -format %k info:)
[ "${colours:-0}" -gt 1000 ] && pass "the packaged game shows the title with its board" ||
    fail "no board on the title ($colours colours)"
grep -qiE "could not|cannot|error" "$OUTDIR/program.log" && fail "the program complained: $(head -3 "$OUTDIR/program.log")"
xs_close_game || die "the packaged game kept running after Alt+F4"
[ "$XS_STATUS" = 0 ] && pass "closed with status 0" || fail "closed with status $XS_STATUS"
exit $FAILED
