#!/bin/bash
# The languages, one row of checks per catalogue of po/LINGUAS:
#  - msgfmt --check passes and every string of the template is translated
#    (no untranslated, no fuzzy), and the template holds every string of
#    today's sources;
#  - the build drew every picture that holds text for it, and each of its
#    strings fits its box (artgen fails the run on one that does not);
#  - quadrill --help speaks it in lines of at most 80 characters.
# Then: a translation too long for its box fails artgen with the string, the
# language and the box named; a language whose catalogue is missing is
# English with one line on standard error; LANGUAGE=sv --help is Swedish.
#
# usage: languages_test.sh SOURCE_DIR BUILD_DIR "TEXT_PICTURES"
set -u
SRC=${1:?source directory}
BUILD=${2:?build directory}
PICTURES=${3:?the pictures with text, as the asset build lists them}
PICTURES=${PICTURES//;/ }
BIN=$BUILD/bin
ARTGEN=$BUILD/tools/quadrill-artgen
REGULAR=$(fc-match -f '%{file}' 'Liberation Sans:regular')
BOLD=$(fc-match -f '%{file}' 'Liberation Sans:bold')
WORK=$(mktemp -d "${TMPDIR:-/tmp}/quadrill-languages.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
FAILED=0
pass() { echo "PASS: $*"; }
fail() { echo "FAIL: $*"; FAILED=1; }

languages=$(grep -v '^#' "$SRC/po/LINGUAS")
[ "$(echo $languages)" = "de fr es it pt_BR nl sv" ] && pass "LINGUAS: $(echo $languages)" ||
    fail "LINGUAS lists '$(echo $languages)'"

# The template of today's sources against the one the catalogues follow.
if sh "$SRC/po/update.sh" "$BUILD" --pot "$WORK/now.pot" >"$WORK/pot.log" 2>&1; then
    msgcomm --unique -o "$WORK/new.pot" "$WORK/now.pot" "$SRC/po/quadrill.pot" 2>/dev/null
    if [ ! -s "$WORK/new.pot" ]; then
        pass "po/quadrill.pot holds every string of the sources and no other"
    else
        fail "po/quadrill.pot is not today's template (run po/update.sh): $(grep '^msgid' "$WORK/new.pot" | head -5 | tr '\n' ' ')"
    fi
else
    fail "po/update.sh --pot failed: $(cat "$WORK/pot.log")"
fi

# The help's English lines, to tell a translation from them.
english_help=$(env -u LANGUAGE -u LC_ALL -u LC_MESSAGES -u LANG "$BIN/Quadrill" --help)
for l in $languages; do
    po=$SRC/po/$l.po
    stats=$(msgfmt --check --statistics -o /dev/null "$po" 2>&1)
    if [ $? -eq 0 ] && ! grep -q 'untranslated\|fuzzy' <<<"$stats"; then
        pass "$l: $stats"
    else
        fail "$l: msgfmt --check --statistics: $stats"
    fi
    # Every string of the template has its translation here.
    if msgcmp "$po" "$SRC/po/quadrill.pot" >"$WORK/cmp" 2>&1; then
        pass "$l: every string of the template is in the catalogue"
    else
        fail "$l: strings of the template missing: $(head -3 "$WORK/cmp")"
    fi
    [ -s "$BIN/locale/$l/LC_MESSAGES/quadrill.mo" ] && pass "$l: quadrill.mo built" || fail "$l: no quadrill.mo"
    missing=""
    for p in $PICTURES; do
        found=$(ls "$BUILD/gen/art/$l/$p".* 2>/dev/null | head -1)
        [ -n "$found" ] && [ -s "$found" ] || missing="$missing $p"
    done
    [ -z "$missing" ] && pass "$l: all $(echo $PICTURES | wc -w) pictures with text drawn" ||
        fail "$l: pictures not drawn:$missing"
    missing=""
    for f in background.jpg info.jpg pause.png logo.png buttons.bin menu.bin options.bin hs_title.png; do
        [ -s "$BIN/locale/$l/$f" ] || missing="$missing $f"
    done
    [ -z "$missing" ] && pass "$l: the data folder has its pictures" || fail "$l: data files missing:$missing"
    mkdir -p "$WORK/svg-$l"
    if "$ARTGEN" --fonts "$REGULAR" "$BOLD" --lang "$l" --po "$po" "$WORK/svg-$l" 2>"$WORK/fit-$l"; then
        pass "$l: every string fits its box"
    else
        fail "$l: $(cat "$WORK/fit-$l")"
    fi
    help=$(LANGUAGE=$l "$BIN/Quadrill" --help 2>&1)
    long=""
    while IFS= read -r line; do
        [ "$(printf '%s' "$line" | LC_ALL=C.UTF-8 wc -m)" -gt 80 ] && { long=$line; break; }
    done <<<"$help"
    if [ "$help" != "$english_help" ] && [ -z "$long" ] && grep -q -- '--version' <<<"$help"; then
        pass "$l: --help is translated and fits 80 columns"
    else
        fail "$l: --help is English or too wide: ${long:-the same as English}"
    fi
done

# The pictures with text as artgen sees them are the asset build's list.
listed=$("$ARTGEN" --text-pictures | tr '\n' ' ')
[ "$(echo $listed)" = "$(echo $PICTURES)" ] && pass "artgen's pictures with text are the asset build's" ||
    fail "artgen lists '$listed', the asset build '$PICTURES'"

# A translation that cannot fit even at the smallest size fails the run
# and names the string, the language and the box.
sed 's/^msgstr "INFO"$/msgstr "INFORMATIONSZENTRUM"/' "$SRC/po/de.po" >"$WORK/long.po"
grep -q 'INFORMATIONSZENTRUM' "$WORK/long.po" || fail "the long-string fixture was not made"
mkdir -p "$WORK/svg-long"
if "$ARTGEN" --fonts "$REGULAR" "$BOLD" --lang de --po "$WORK/long.po" "$WORK/svg-long" 2>"$WORK/long.err"; then
    fail "an overlong translation was accepted"
elif grep -q '"INFORMATIONSZENTRUM" (de) does not fit in btn_info, button label beside its icon' "$WORK/long.err"; then
    pass "an overlong translation fails: $(head -1 "$WORK/long.err")"
else
    fail "an overlong translation fails without naming it: $(cat "$WORK/long.err")"
fi
# A string a little too long is set smaller, not refused.
sed 's/^msgstr "INFO"$/msgstr "INFOS"/' "$SRC/po/de.po" >"$WORK/near.po"
mkdir -p "$WORK/svg-near"
if "$ARTGEN" --fonts "$REGULAR" "$BOLD" --lang de --po "$WORK/near.po" "$WORK/svg-near" 2>"$WORK/near.err" &&
   grep -q '>INFOS</text>' "$WORK/svg-near/btn_info.svg"; then
    pass "a translation that fits is drawn"
else
    fail "a fitting translation was refused: $(cat "$WORK/near.err")"
fi

# Swedish help, by LANGUAGE alone.
sv=$(env -u LC_ALL -u LC_MESSAGES -u LANG LANGUAGE=sv "$BIN/Quadrill" --help)
grep -q '^Användning: quadrill' <<<"$sv" && grep -q 'visa den här hjälpen och avsluta' <<<"$sv" &&
    pass "LANGUAGE=sv quadrill --help is Swedish" || fail "LANGUAGE=sv --help: $(head -2 <<<"$sv")"
# LANG alone, whether or not the locale is generated here.
de=$(env -u LANGUAGE -u LC_ALL -u LC_MESSAGES LANG=de_DE.UTF-8 "$BIN/Quadrill" --help 2>/dev/null)
grep -q '^Aufruf: quadrill' <<<"$de" && pass "LANG=de_DE.UTF-8 quadrill --help is German" ||
    fail "LANG=de_DE.UTF-8 --help: $(head -1 <<<"$de")"
# LC_ALL=C wins over LANGUAGE, as in the C library.
c=$(env LC_ALL=C LANGUAGE=de "$BIN/Quadrill" --help)
[ "$c" = "$english_help" ] && pass "LC_ALL=C keeps English over LANGUAGE=de" || fail "LC_ALL=C LANGUAGE=de: $(head -1 <<<"$c")"

# A data folder whose German catalogue is missing: English, one line.
mkdir -p "$WORK/data/locale/de"
cp "$BIN/Quadrill" "$WORK/data/Quadrill"
ln -s "$BIN/Quadrill.dll" "$WORK/data/Quadrill.dll"
out=$(LANGUAGE=de "$WORK/data/Quadrill" --help 2>"$WORK/err")
if [ "$(head -1 <<<"$out" | cut -c1-24)" = "Usage: quadrill [--help " ] && grep -q 'show this help and exit' <<<"$out" &&
   [ "$(wc -l <"$WORK/err")" = 1 ] &&
   grep -q "locale/de/LC_MESSAGES/quadrill.mo: missing; the game is shown in English" "$WORK/err"; then
    pass "a missing catalogue gives English and one line: $(cat "$WORK/err")"
else
    fail "a missing catalogue: $(cat "$WORK/err") / $(head -1 <<<"$out")"
fi
exit $FAILED
