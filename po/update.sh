#!/bin/sh
# Remakes the template po/quadrill.pot from everything the player reads:
# the program's texts (tr/trn in src/), the art generator's strings (with
# the room each one has), the asset list's texts, the desktop entry and the
# metainfo; then merges it into every catalogue of LINGUAS.
#   po/update.sh BUILD            needs BUILD/tools/quadrill-artgen (cmake --build BUILD)
#   po/update.sh BUILD --pot OUT  writes the template to OUT and changes nothing else
set -eu
cd "$(dirname "$0")/.."
BUILD=${1:?usage: po/update.sh BUILD [--pot OUT]}
OUT=po/quadrill.pot
merge=1
if [ "${2:-}" = "--pot" ]; then OUT=${3:?--pot needs a file}; merge=0; fi
ARTGEN=$BUILD/tools/quadrill-artgen
FONTS=$(fc-match -f '%{file}' 'Liberation Sans:regular')
BOLD=$(fc-match -f '%{file}' 'Liberation Sans:bold')
work=$(mktemp -d "${TMPDIR:-/tmp}/quadrill-pot.XXXXXX")
trap 'rm -rf "$work"' EXIT

"$ARTGEN" --fonts "$FONTS" "$BOLD" --pot "$work/art.pot"

find src -name '*.cpp' | LC_ALL=C sort > "$work/files"
xgettext --language=C++ --from-code=UTF-8 --keyword=tr --keyword=trn:1,2 --keyword=N_ \
  --add-comments=TRANSLATORS: --add-location=file --sort-by-file \
  -f "$work/files" -o "$work/src.pot"

# The asset list's texts 2..8 (0 is an address, 1 the game's name); the
# game draws them with its own fonts in these rooms.
tr -d '\r' < assets/datfile | awk '
  BEGIN {
    room[2] = "high-score table, heading of the first column (bold 14 px, underlined): about 100 px"
    room[3] = "high-score table, heading of the second column (bold 14 px, underlined): about 100 px"
    room[4] = "high-score table, heading of the third column (bold 14 px, underlined): about 100 px"
    room[5] = "name entry, first line under the table (14 px, centred on the board): at most 330 px"
    room[6] = "name entry, second line (14 px, centred on the board): at most 330 px; Enter is the key"
    room[7] = "caption of the options panel, in its header band (bold): at most 280 px"
    room[8] = "the reset question, in a Yes/No message box: one sentence"
  }
  /^; 4\. Texts/ { texts = 1 }
  texts && /^"/ {
    n = $0; sub(/^"[^"]*" *; */, "", n); sub(/ .*/, "", n)
    s = $0; sub(/^"/, "", s); sub(/".*/, "", s)
    if (n >= 2 && (n in room)) printf "#. Asset list text %d: %s\n#: assets/datfile\nmsgid \"%s\"\nmsgstr \"\"\n\n", n, room[n], s
  }' > "$work/datfile.pot"

xgettext --language=Desktop --add-comments=TRANSLATORS: --add-location=file \
  -o "$work/desktop.pot" packaging/quadrill.desktop.in
xgettext --its=/usr/share/gettext/its/metainfo.its --add-comments=TRANSLATORS: --add-location=file \
  -o "$work/metainfo.pot" packaging/metainfo.xml.in

msgcat --to-code=UTF-8 "$work/src.pot" "$work/datfile.pot" "$work/art.pot" "$work/desktop.pot" \
  "$work/metainfo.pot" -o "$work/all.pot"
# One header of our own, without a date, so an unchanged template stays unchanged.
{
  printf '# The template of Quadrill'"'"'s catalogues: made by po/update.sh, do not edit.\n'
  printf 'msgid ""\nmsgstr ""\n'
  printf '"Project-Id-Version: quadrill\\n"\n"MIME-Version: 1.0\\n"\n'
  printf '"Content-Type: text/plain; charset=UTF-8\\n"\n"Content-Transfer-Encoding: 8bit\\n"\n'
  printf '"Plural-Forms: nplurals=2; plural=(n != 1);\\n"\n\n'
  awk 'BEGIN { skip = 1 } skip && /^$/ { skip = 0; next } !skip' "$work/all.pot"
} > "$work/final.pot"
msgcat "$work/final.pot" -o "$OUT"

if [ "$merge" = 1 ]; then
  for l in $(grep -v '^#' po/LINGUAS); do
    if [ -f "po/$l.po" ]; then
      msgmerge --quiet --update --backup=none --no-fuzzy-matching "po/$l.po" "$OUT"
    else
      msginit --no-translator --locale="$l" -i "$OUT" -o "po/$l.po"
    fi
  done
fi
