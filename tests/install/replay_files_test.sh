#!/bin/bash
# Replay files on the desktop: the installed desktop entry declares the
# replay type and validates, the installed shared-mime-info XML builds a
# database, and against it xdg-mime names the type of a replay (by its
# *.qrp name and by its magic); the installed game takes a replay on its
# command line and names a bad one.
#
# usage: replay_files_test.sh BUILD-DIR
set -u
BUILD=${1:?build dir}
WORK=$(mktemp -d "${TMPDIR:-/tmp}/quadrill-replay-files.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
ID=com.marbelton.Quadrill
TYPE=application/x-quadrill-replay
PREFIX=/opt/quadrill-test
ROOT="$WORK/stage$PREFIX"

FAILED=0
pass() { echo "PASS: $*"; }
fail() { echo "FAIL: $*"; FAILED=1; }

DESTDIR="$WORK/stage" cmake --install "$BUILD" --prefix "$PREFIX" --component Unspecified >"$WORK/install.log" 2>&1 ||
    { fail "cmake --install failed"; cat "$WORK/install.log"; exit 1; }

# ---- the desktop entry
desktop="$ROOT/share/applications/$ID.desktop"
out=$(desktop-file-validate "$desktop" 2>&1) && [ -z "$out" ] && pass "desktop-file-validate: no remarks" ||
    fail "desktop-file-validate: $out"
grep -qx "MimeType=$TYPE;" "$desktop" && pass "the entry declares $TYPE" || fail "no MimeType=$TYPE; in the entry"
grep -qx 'Exec=quadrill %f' "$desktop" && pass "the entry hands the file to the game" || fail "Exec does not take %f"

# ---- the MIME database from the installed XML
xml="$ROOT/share/mime/packages/$ID.xml"
[ -f "$xml" ] && pass "installed mime/packages/$ID.xml" || fail "missing mime/packages/$ID.xml"
out=$(update-mime-database "$ROOT/share/mime" 2>&1) && pass "update-mime-database accepts it" ||
    fail "update-mime-database: $out"
grep -q "^$TYPE\$" "$ROOT/share/mime/types" 2>/dev/null && pass "the database has $TYPE" || fail "$TYPE not in the database"

# ---- a real replay, recorded by the headless player
printf 'start 1\n' >"$WORK/script"
"$BUILD/bin/quadrill_replay" --seed 3 --ticks 6000 --record "$WORK/game.qrp" "$WORK/script" >/dev/null 2>"$WORK/rec.err" &&
    [ -s "$WORK/game.qrp" ] && pass "recorded a game" || { fail "no replay recorded: $(cat "$WORK/rec.err")"; exit 1; }
cp "$WORK/game.qrp" "$WORK/game-without-a-suffix"
printf 'QUADRILL-REPLAY\n' >"$WORK/stub.txt"
for f in game.qrp game-without-a-suffix; do
    got=$(XDG_DATA_DIRS="$ROOT/share" XDG_DATA_HOME="$WORK/no-home" XDG_CURRENT_DESKTOP= DE=generic \
          xdg-mime query filetype "$WORK/$f" 2>&1)
    [ "$got" = "$TYPE" ] && pass "xdg-mime query filetype $f: $got" || fail "xdg-mime query filetype $f: '$got'"
done

# ---- the installed game's command line
game="$ROOT/bin/quadrill"
printf 'QUADRILL-REPLAY\nformat 7\n' >"$WORK/newer.qrp"
head -c 300 "$WORK/game.qrp" >"$WORK/cut.qrp"
for c in "newer.qrp:newer version of Quadrill" "cut.qrp:truncated" "missing.qrp:No such file"; do
    f=${c%%:*} want=${c#*:}
    "$game" "$WORK/$f" >"$WORK/out" 2>"$WORK/err"
    st=$?
    [ $st -eq 2 ] && grep -q "$want" "$WORK/err" && [ "$(wc -l <"$WORK/err")" -eq 1 ] &&
        pass "quadrill $f: exit 2, one line ($(cat "$WORK/err"))" || fail "quadrill $f: exit $st, $(cat "$WORK/err")"
done
"$game" --replay "$WORK/cut.qrp" >"$WORK/out" 2>"$WORK/err"
[ $? -eq 2 ] && grep -q truncated "$WORK/err" && pass "quadrill --replay names a bad file" || fail "--replay: $(cat "$WORK/err")"
# A good file goes on to open the game (which, with no display, says so).
env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11 timeout -k 2 10 "$game" "$WORK/game.qrp" >"$WORK/out" 2>"$WORK/err"
st=$?
grep -q "cannot open a window" "$WORK/err" && ! grep -q "game.qrp" "$WORK/err" &&
    pass "a good replay is taken (then: $(head -1 "$WORK/err"))" || fail "quadrill game.qrp: exit $st, $(cat "$WORK/err")"

exit $FAILED
