#!/bin/bash
# `cmake --install` into a DESTDIR and prefix of its own, as a packager
# does: the layout, the data folder, the icons, no build path in what was
# installed, and the desktop entry and the AppStream metainfo as the
# desktop's own validators see them.
#
# usage: install_files_test.sh BUILD-DIR SOURCE-DIR [sanitized]
# A sanitizer build keeps source paths in its instrumentation (never
# installed for real): there the program's own strings are not checked.
set -u
BUILD=${1:?build dir}
SOURCE=${2:?source dir}
SANITIZED=${3:-}
WORK=$(mktemp -d "${TMPDIR:-/tmp}/quadrill-install.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
ID=com.marbelton.Quadrill
PREFIX=/opt/quadrill-test
ROOT="$WORK/stage$PREFIX"

FAILED=0
pass() { echo "PASS: $*"; }
fail() { echo "FAIL: $*"; FAILED=1; }

# Every rule is in the default component; naming it keeps the build's own
# install_manifest.txt (the player's uninstall list) untouched.
DESTDIR="$WORK/stage" cmake --install "$BUILD" --prefix "$PREFIX" --component Unspecified >"$WORK/install.log" 2>&1 ||
    { fail "cmake --install failed"; cat "$WORK/install.log"; exit 1; }
[ -z "$(find "$WORK/stage" -mindepth 1 -maxdepth 1 ! -name opt)" ] &&
    pass "everything went under the DESTDIR prefix" || fail "files outside the prefix: $(ls "$WORK/stage")"

# ---- layout
for f in bin/quadrill share/quadrill/Quadrill.dll share/applications/$ID.desktop \
         share/metainfo/$ID.metainfo.xml share/man/man6/quadrill.6.gz \
         share/icons/hicolor/scalable/apps/$ID.svg share/doc/quadrill/copyright; do
    [ -f "$ROOT/$f" ] && pass "installed $f" || fail "missing $f"
done
[ -x "$ROOT/bin/quadrill" ] && pass "the program is executable" || fail "bin/quadrill is not executable"

# The data folder holds every data file of the build's program folder (all
# but the programs), byte for byte, and nothing else.
want=$(cd "$BUILD/bin" && for f in *; do
    [ -f "$f" ] && [ "$(head -c4 "$f" | od -An -tx1 | tr -d ' ')" != 7f454c46 ] && echo "$f"
    [ "$f" = locale ] && [ -d "$f" ] && echo "$f"
done | sort)
have=$(cd "$ROOT/share/quadrill" && ls | sort)
[ -n "$want" ] && [ "$want" = "$have" ] && pass "data folder: $(echo $have)" ||
    fail "data folder differs: wanted [$(echo $want)] have [$(echo $have)]"
for f in $have; do
    if [ -d "$BUILD/bin/$f" ]; then
        diff -r "$BUILD/bin/$f" "$ROOT/share/quadrill/$f" >/dev/null || fail "$f/ differs from the build's"
    else
        cmp -s "$BUILD/bin/$f" "$ROOT/share/quadrill/$f" || fail "$f differs from the build's"
    fi
done
# Every plain file the asset list names is there (not "+" resources).
list=$(unzip -p "$ROOT/share/quadrill/Quadrill.dll" FILE/datfile | tr -d '\r')
[ -n "$list" ] && pass "the asset list is in the installed library" || fail "no FILE/datfile in Quadrill.dll"
for n in $(echo "$list" | sed 's/;.*//' | grep -o '"[^"]*"' | tr -d '"' | grep -v '^[*]*+' | grep '\.' | sed 's/^[*]//' | grep -v ':'); do
    [ -f "$ROOT/share/quadrill/$n" ] && pass "asset list file $n" || fail "the asset list names $n, not installed"
done

# ---- icons: every hicolor size from the one drawing, exactly that size
for s in 16 24 32 48 64 128 256 512; do
    f="$ROOT/share/icons/hicolor/${s}x${s}/apps/$ID.png"
    got=$(/usr/bin/identify -format '%wx%h %[channels]' "$f" 2>/dev/null)
    case "$got" in
        "${s}x${s} srgba"*|"${s}x${s} rgba"*) pass "icon ${s}px ($got)" ;;
        *) fail "icon ${s}px is '$got'" ;;
    esac
done
grep -q '<svg' "$ROOT/share/icons/hicolor/scalable/apps/$ID.svg" && pass "scalable icon is SVG" || fail "scalable icon is not SVG"

# ---- no absolute build or source path in anything installed
for p in "$BUILD" "$SOURCE" "$(cd "$BUILD" && pwd -P)" "$(cd "$SOURCE" && pwd -P)"; do
    if [ -z "$SANITIZED" ]; then
        hits=$(strings -a "$ROOT/bin/quadrill" | grep -F "$p" | head -3)
        [ -z "$hits" ] && pass "no '$p' in the program" || fail "the program holds '$p': $hits"
    fi
    hits=$( (echo "$list"; cat "$ROOT"/share/applications/* "$ROOT"/share/metainfo/* "$ROOT"/share/quadrill/*.html;
             zcat "$ROOT/share/man/man6/quadrill.6.gz") | grep -F "$p" | head -3)
    [ -z "$hits" ] && pass "no '$p' in the data and desktop files" || fail "installed files hold '$p': $hits"
done
rel=$(strings -a "$ROOT/bin/quadrill" | grep -x '\.\./share/quadrill')
[ -n "$rel" ] && pass "the program looks for ../share/quadrill" || fail "no relative data folder in the program"

# ---- the desktop's validators
desktop-file-validate "$ROOT/share/applications/$ID.desktop" >"$WORK/dfv" 2>&1 && [ ! -s "$WORK/dfv" ] &&
    pass "desktop-file-validate" || { fail "desktop-file-validate"; cat "$WORK/dfv"; }
appstreamcli validate --no-net --explain "$ROOT/share/metainfo/$ID.metainfo.xml" >"$WORK/asv" 2>&1 &&
    pass "appstreamcli validate --no-net ($(tail -1 "$WORK/asv"))" || { fail "appstreamcli validate"; cat "$WORK/asv"; }
# ---- the languages: the entry and the metainfo carry each catalogue's
# translation, and the data folder each language's files
D="$ROOT/share/applications/$ID.desktop"
grep -q 'Name\[de\]=Quadrill' "$D" && grep -qx 'GenericName\[de\]=Block-Puzzlespiel' "$D" &&
    grep -qx 'Comment\[sv\]=Rensa grupper av likadana block innan högen når toppen' "$D" &&
    pass "the desktop entry is translated (Name[de], GenericName[de], Comment[sv])" ||
    fail "the desktop entry lacks translations: $(grep '\[' "$D" | head -3)"
for l in de fr es it pt_BR nl sv; do
    grep -q "<summary xml:lang=\"$l\">" "$ROOT/share/metainfo/$ID.metainfo.xml" &&
        grep -q "<caption xml:lang=\"$l\">" "$ROOT/share/metainfo/$ID.metainfo.xml" &&
        grep -q "Keywords\[$l\]=" "$D" && [ -s "$ROOT/share/quadrill/locale/$l/LC_MESSAGES/quadrill.mo" ] &&
        [ -s "$ROOT/share/quadrill/locale/$l/buttons.bin" ] ||
        fail "$l: a translation or a data file missing from the install"
done
pass "summary, captions, keywords, catalogue and pictures installed for every language"
grep -qx "StartupWMClass=Quadrill" "$ROOT/share/applications/$ID.desktop" && pass "StartupWMClass=Quadrill" ||
    fail "StartupWMClass is not Quadrill"
grep -qx "Icon=$ID" "$ROOT/share/applications/$ID.desktop" && pass "the entry's icon is $ID" || fail "wrong Icon="
grep -q "<launchable type=\"desktop-id\">$ID.desktop</launchable>" "$ROOT/share/metainfo/$ID.metainfo.xml" &&
    grep -q "<binary>quadrill</binary>" "$ROOT/share/metainfo/$ID.metainfo.xml" &&
    pass "the metainfo launches $ID.desktop and provides quadrill" || fail "metainfo launchable/provides"
version=$("$ROOT/bin/quadrill" --version | awk 'NR == 1 {print $2}')
grep -q "<release version=\"$version\"" "$ROOT/share/metainfo/$ID.metainfo.xml" &&
    pass "the metainfo's release is the program's version $version" || fail "no release $version in the metainfo"

# ---- the licence: MIT for the project, CC0 for the metainfo itself, and
# Debian's machine-readable copyright file carrying the LICENSE's terms
M="$ROOT/share/metainfo/$ID.metainfo.xml"
grep -q "<project_license>MIT</project_license>" "$M" && grep -q "<metadata_license>CC0-1.0</metadata_license>" "$M" &&
    pass "the metainfo: project MIT, metadata CC0-1.0" || fail "the metainfo's licences: $(grep -o '<[a-z_]*license>[^<]*' "$M")"
C="$ROOT/share/doc/quadrill/copyright"
head -1 "$C" | grep -qx "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" &&
    pass "copyright is in Debian's machine-readable format" || fail "copyright's first line: $(head -1 "$C")"
# The paragraphs: a header, then Files: paragraphs naming a licence that a
# stand-alone License: paragraph spells out.
awk -v RS= '
    NR == 1 { if ($0 !~ /(^|\n)Upstream-Name: Quadrill(\n|$)/) bad = bad " no Upstream-Name"; next }
    /^Files:/ { files++
        if ($0 !~ /\nCopyright: [^\n]*2026 Marbelton and the Quadrill developers/) bad = bad " Files: without the holder"
        match($0, /\nLicense: [^\n]*/); used[substr($0, RSTART + 10, RLENGTH - 10)] = 1; next }
    /^License: / { split($0, l, "\n"); name = substr(l[1], 10); if (length($0) > 200) text[name] = 1; next }
    { bad = bad " a stray paragraph" }
    END { if (!files) bad = bad " no Files: paragraph"
          for (n in used) if (!(n in text)) bad = bad " no text for licence " n
          if (bad) { print bad; exit 1 } }' "$C" >"$WORK/dep5" &&
    pass "copyright: header, Files: * and the licence text" || fail "copyright paragraphs:$(cat "$WORK/dep5")"
grep -qx "Files: \*" "$C" && grep -qx "License: Expat" "$C" && pass "copyright: everything is Expat (MIT)" ||
    fail "copyright does not put every file under Expat"
# The licence text in the copyright file is the LICENSE's, word for word.
want=$(sed -n '/^Permission/,$p' "$SOURCE/LICENSE" | tr -s ' \n' '  ')
have=$(awk -v RS= '/^License: Expat\n/' "$C" | tail -n +2 | sed 's/^ \.$//; s/^ //' | tr -s ' \n' '  ')
[ -n "$want" ] && [ "$want" = "$have" ] && pass "copyright carries the LICENSE's terms" ||
    fail "copyright's licence text differs from LICENSE"
head -1 "$SOURCE/LICENSE" | grep -qx "MIT License" && grep -q "^Copyright (c) 2026 Marbelton and the Quadrill developers$" "$SOURCE/LICENSE" &&
    pass "LICENSE: MIT, 2026 Marbelton and the Quadrill developers" || fail "LICENSE's title or holder"

# ---- the manual page: renders without warnings, and names the keys
MANWIDTH=80 man --warnings -l "$ROOT/share/man/man6/quadrill.6.gz" >"$WORK/man.txt" 2>"$WORK/man.err"
[ -s "$WORK/man.txt" ] && [ ! -s "$WORK/man.err" ] && pass "the manual page renders cleanly" ||
    { fail "man -l: $(head -5 "$WORK/man.err")"; }
for k in "F11" "Alt+Enter" "Shift+Tab" "Home" "Escape" "XDG_CONFIG_HOME" "../share/quadrill" "Quadrill.dll"; do
    grep -qF -- "$k" "$WORK/man.txt" && pass "the manual page names $k" || fail "the manual page lacks $k"
done
exit $FAILED
