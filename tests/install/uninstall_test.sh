#!/bin/bash
# The uninstall target's script on an install into a DESTDIR and prefix of
# its own, beside other programs' files in the shared folders: every file
# the install wrote goes, the game's own folders go once empty, and the
# others' files and the shared folders stay.
#
# usage: uninstall_test.sh BUILD-DIR
set -u
BUILD=${1:?build dir}
WORK=$(mktemp -d "${TMPDIR:-/tmp}/quadrill-uninstall.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
PREFIX=/opt/quadrill-uninstall
STAGE="$WORK/stage"
ROOT="$STAGE$PREFIX"
SCRIPT="$BUILD/quadrill_uninstall.cmake"

FAILED=0
pass() { echo "PASS: $*"; }
fail() { echo "FAIL: $*"; FAILED=1; }
die() { fail "$*"; exit 1; }

grep -q "/uninstall.dir$" "$BUILD/CMakeFiles/TargetDirectories.txt" && pass "the build has an uninstall target" ||
    fail "no uninstall target"
[ -f "$SCRIPT" ] || die "no $SCRIPT"

# The default component holds every rule; naming it leaves the player's
# install_manifest.txt alone. Its own manifest is copied at once.
DESTDIR="$STAGE" cmake --install "$BUILD" --prefix "$PREFIX" --component Unspecified >"$WORK/install.log" 2>&1 ||
    { cat "$WORK/install.log"; die "cmake --install failed"; }
cp "$BUILD/install_manifest_Unspecified.txt" "$WORK/manifest"
n=$(grep -c . "$WORK/manifest")
[ "$n" -gt 10 ] && pass "installed $n files" || die "the manifest lists $n files"

# Other programs' files in the shared folders, and a player's note in one
# of the game's own folders.
foreign=(bin/other-game share/applications/org.example.Other.desktop
         share/icons/hicolor/48x48/apps/org.example.Other.png share/man/man6/other.6.gz
         share/doc/other/copyright share/doc/quadrill/NOTES)
for f in "${foreign[@]}"; do mkdir -p "$(dirname "$ROOT/$f")"; echo other >"$ROOT/$f"; done
# Folders the game shares with others, even where only its files were.
shared=(bin share share/applications share/metainfo share/icons/hicolor/16x16/apps
        share/icons/hicolor/scalable/apps share/man/man6 share/doc)

uninstall() { DESTDIR="$STAGE" cmake -DQUADRILL_MANIFEST="$WORK/manifest" -P "$SCRIPT" >"$WORK/un.log" 2>&1; }
uninstall && pass "uninstall ran" || { cat "$WORK/un.log"; fail "uninstall failed"; }

left=$(grep -c . < <(while read -r f; do [ -e "$STAGE$f" ] && echo "$f"; done <"$WORK/manifest"))
[ "$left" = 0 ] && pass "every installed file is gone" || fail "$left installed files are left"
have=$(cd "$ROOT" && find . -type f | sed 's|^\./||' | sort)
want=$(printf '%s\n' "${foreign[@]}" | sort)
[ "$have" = "$want" ] && pass "the other files are all there and alone" ||
    fail "files left: [$(echo $have)], wanted [$(echo $want)]"
for f in "${foreign[@]}"; do
    [ "$(cat "$ROOT/$f" 2>/dev/null)" = other ] || fail "$f was changed"
done
[ ! -e "$ROOT/share/quadrill" ] && pass "the data folder share/quadrill is gone" || fail "share/quadrill is left"
[ -d "$ROOT/share/doc/quadrill" ] && pass "share/doc/quadrill stays, with the player's note" ||
    fail "share/doc/quadrill went with a file of the player's in it"
for d in "${shared[@]}"; do
    [ -d "$ROOT/$d" ] || fail "the shared folder $d went"
done
pass "the shared folders stay (${#shared[@]} checked)"

# A second run finds nothing to do and still touches nobody else's files.
uninstall && grep -q "Already gone" "$WORK/un.log" && pass "a second uninstall is harmless" ||
    { cat "$WORK/un.log"; fail "a second uninstall failed"; }
[ "$(cd "$ROOT" && find . -type f | sed 's|^\./||' | sort)" = "$want" ] || fail "the second run removed other files"

# Without a manifest: a clear error, nothing removed.
DESTDIR="$STAGE" cmake -DQUADRILL_MANIFEST="$WORK/none" -P "$SCRIPT" >"$WORK/none.log" 2>&1
st=$?
[ $st != 0 ] && grep -q "Nothing to uninstall" "$WORK/none.log" && pass "no manifest: says so and fails" ||
    fail "no manifest: status $st: $(head -3 "$WORK/none.log")"
exit $FAILED
