#!/bin/bash
# The Debian package is reproducible: scripts/package.sh run twice on the
# same commit, in two build folders of different names, under another umask
# and time zone, gives byte-identical packages; every file date in it is the
# last commit's (SOURCE_DATE_EPOCH) and its entries are sorted.
#
# usage: package_reproducible_test.sh SOURCE-DIR WORK-DIR
# The two build trees stay in WORK-DIR, so a second run only rebuilds what
# changed.
set -u
SOURCE=${1:?source dir}
OUTDIR=${2:?work dir}
mkdir -p "$OUTDIR"
OUTDIR=$(cd "$OUTDIR" && pwd)
WORK=$(mktemp -d "${TMPDIR:-/tmp}/quadrill-repro.XXXXXX")
trap 'rm -rf "$WORK"' EXIT

FAILED=0
pass() { echo "PASS: $*"; }
fail() { echo "FAIL: $*"; FAILED=1; }
die() { fail "$*"; exit 1; }

build() {  # build NAME UMASK TZ
    mkdir -p "$OUTDIR/$1/out"
    (umask "$2"; TZ=$3 JOBS=${JOBS:-2} bash "$SOURCE/scripts/package.sh" "$OUTDIR/$1/build-deb" "$OUTDIR/$1/out") \
        >"$OUTDIR/$1/package.log" 2>&1 || { tail -20 "$OUTDIR/$1/package.log"; die "scripts/package.sh failed in $1"; }
    tail -1 "$OUTDIR/$1/package.log"
}
A=$(build one 022 UTC) || exit 1
B=$(build second-tree 002 Pacific/Kiritimati) || exit 1
[ -f "$A" ] && [ -f "$B" ] && pass "built twice: $(basename "$A")" || die "no packages: '$A' '$B'"

if cmp "$A" "$B"; then
    pass "the two packages are byte-identical ($(stat -c %s "$A") bytes)"
else
    fail "the two packages differ"
    # Say where: the members, then the files.
    for d in a b; do mkdir -p "$WORK/$d"; done
    (cd "$WORK/a" && ar x "$A") && (cd "$WORK/b" && ar x "$B")
    diff <(ar tv "$A") <(ar tv "$B") | sed 's/^/  ar: /'
    for m in control data; do
        t=$(ls "$WORK/a/$m".tar.* 2>/dev/null | head -1)
        mkdir -p "$WORK/a/$m" "$WORK/b/$m"
        tar -xf "$t" -C "$WORK/a/$m" && tar -xf "$WORK/b/$(basename "$t")" -C "$WORK/b/$m"
        diff <(tar -tvf "$t") <(tar -tvf "$WORK/b/$(basename "$t")") | head -10 | sed "s/^/  $m: /"
        diff -rq "$WORK/a/$m" "$WORK/b/$m" | head -10 | sed 's/^/  /'
    done
fi

# What the package holds: dates from the commit, sorted entries, plain modes.
want=$(cd "$SOURCE" && git log -1 --format=%ct 2>/dev/null) || want=""
data=$(ar t "$A" | grep '^data\.tar')
mkdir -p "$WORK/one" && (cd "$WORK/one" && ar x "$A" "$data") || die "no $data in the package"
listing=$(TZ=UTC tar -tv --full-time -f "$WORK/one/$data")
names=$(tar -t -f "$WORK/one/$data")
[ -n "$names" ] && [ "$names" = "$(printf '%s\n' "$names" | LC_ALL=C sort)" ] &&
    pass "the data entries are sorted ($(printf '%s\n' "$names" | wc -l))" || fail "the data entries are not sorted"
if [ -n "$want" ]; then
    stamp=$(TZ=UTC date -d "@$want" '+%Y-%m-%d %H:%M:%S')
    others=$(printf '%s\n' "$listing" | grep -vF "$stamp" | head -3)
    [ -z "$others" ] && pass "every file date is the last commit's ($stamp UTC)" || fail "dates other than $stamp: $others"
fi
! printf '%s\n' "$listing" | grep -q '^.....w' && pass "no group-writable entry" ||
    fail "group-writable entries: $(printf '%s\n' "$listing" | grep '^.....w' | head -3)"
exit $FAILED
