#!/usr/bin/env bash
# scripts/setup.sh against a package manager whose lock another install
# holds, played by stand-ins for apt-get, dpkg-query and sudo on PATH: it
# must wait for the lock and go on, and still fail on any other error.
# Usage: setup_lock_test.sh path/to/setup.sh
set -uo pipefail
setup=${1:?usage: setup_lock_test.sh path/to/setup.sh}
work=$(mktemp -d "${TMPDIR:-/tmp}/quadrill-setup.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
# Nothing is installed, so setup wants every package.
printf '#!/bin/sh\nexit 1\n' >"$work/bin/dpkg-query"
printf '#!/bin/sh\nexec "$@"\n' >"$work/bin/sudo"
# apt-get: `update` finds the lists' lock held for the first $LISTS_BUSY
# calls (or fails with $UPDATE_ERROR); `install` gets dpkg's lock only when
# told to wait for it, as the real one does when another install runs.
cat >"$work/bin/apt-get" <<'STUB'
#!/bin/bash
echo "$*" >>"$STUB_LOG"
case " $* " in
*" update "*)
    n=$(grep -cw update "$STUB_LOG")
    if [ -n "${UPDATE_ERROR:-}" ]; then echo "E: $UPDATE_ERROR" >&2; exit 100; fi
    if [ "$n" -le "${LISTS_BUSY:-0}" ]; then
        echo "E: Could not get lock /var/lib/apt/lists/lock. It is held by process 1 (apt-get)" >&2
        echo "E: Unable to lock directory /var/lib/apt/lists/" >&2
        exit 100
    fi ;;
*" install "*)
    if [[ " $* " != *" DPkg::Lock::Timeout="[1-9]* ]]; then
        echo "E: Could not get lock /var/lib/dpkg/lock-frontend. It is held by process 1 (apt-get)" >&2
        exit 100
    fi ;;
esac
exit 0
STUB
chmod +x "$work/bin"/*

failures=0
# case NAME WANT-STATUS WANT-UPDATES OUT-REGEX -- env...
case_() {
    local name=$1 want=$2 updates=$3 re=$4; shift 5
    : >"$work/log"
    env PATH="$work/bin:$PATH" STUB_LOG="$work/log" SETUP_LOCK_RETRY=0.1 "$@" \
        timeout 60 bash "$setup" >"$work/out" 2>&1
    local st=$? got why=""
    got=$(grep -cw update "$work/log")
    case "$want:$st" in nonzero:0) why="status 0, wanted a failure";; nonzero:*|"$st:$st") ;;
        *) why="status $st, wanted $want";; esac
    [[ "$got" =~ ^$updates$ ]] || why="$why; $got updates, wanted $updates"
    grep -Eq "$re" "$work/out" || why="$why; output lacks /$re/"
    if [ -z "$why" ]; then echo "ok: $name"; else
        echo "FAIL: $name: $why"; sed 's/^/    /' "$work/out" | head -8; failures=$((failures + 1))
    fi
}

case_ "lists free, install waits for dpkg's lock" 0 1 "setup: installing" -- LISTS_BUSY=0
case_ "lists busy twice: waits, then goes on" 0 3 "waiting for another package install" -- LISTS_BUSY=2
case_ "another error is not waited for" nonzero 1 "Temporary failure resolving" -- \
    UPDATE_ERROR="Temporary failure resolving 'deb.debian.org'"
case_ "a lock never freed: gives up at the time limit" nonzero "[1-9][0-9]*" "lists/lock" -- \
    LISTS_BUSY=1000000 SETUP_LOCK_TIMEOUT=1
! grep -q " install " "$work/log" ||
    { echo "FAIL: the last case installed after giving up"; failures=$((failures + 1)); }
exit $((failures > 0))
