#!/usr/bin/env bash
# The shared X helper's pixel checks on small pictures: a pixel is black or
# not black only when it was read; a screenshot that is missing, empty or
# not a picture fails both checks instead of passing one.
# Usage: xsession_pixels_test.sh path/to/xsession.sh
set -uo pipefail
. "${1:?usage: xsession_pixels_test.sh path/to/xsession.sh}"
work=$(mktemp -d "${TMPDIR:-/tmp}/quadrill-xsession.XXXXXX")
trap 'rm -rf "$work"' EXIT
"$XS_CONVERT" -size 4x4 xc:black "$work/black.png"
"$XS_CONVERT" -size 4x4 xc:'rgb(200,30,40)' "$work/red.png"
: >"$work/empty.png"
echo "not a picture" >"$work/text.png"

failures=0
# shot  is_black  not_black  pixel
while read -r shot black notblack want; do
    [ "$want" = - ] && want=""
    got=$(xs_pixel "$work/$shot" 1 2)
    xs_is_black "$work/$shot" 1 2 && b=yes || b=no
    xs_not_black "$work/$shot" 1 2 && n=yes || n=no
    if [ "$got" = "$want" ] && [ "$b" = "$black" ] && [ "$n" = "$notblack" ]; then
        echo "ok: $shot (pixel '${got}')"
    else
        echo "FAIL: $shot: pixel '$got' (wanted '$want'), black $b ($black), not black $n ($notblack)"
        failures=$((failures + 1))
    fi
done <<'CASES'
black.png   yes no  0,0,0
red.png     no  yes 200,30,40
missing.png no  no  -
empty.png   no  no  -
text.png    no  no  -
CASES
exit $((failures > 0))
