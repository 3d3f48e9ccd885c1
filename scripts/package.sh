#!/usr/bin/env bash
# Builds the Debian package of the game (Debian's games layout: the program
# in /usr/games, its data in /usr/share/games/quadrill) with CPack, in a
# build tree of its own that holds only the game.
# Usage: scripts/package.sh [build-dir] [output-dir]
#   defaults: build-deb, and the package lands in the build dir.
# JOBS sets the build's parallelism (default: every core).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
BUILD=${1:-build-deb}
OUT=${2:-$BUILD}
JOBS=${JOBS:-$(nproc)}
mkdir -p "$OUT"
OUT=$(cd "$OUT" && pwd)
# Reproducible: every date in the package (file times, the archives' own)
# is the last commit's, so two builds of one commit give the same bytes.
# Outside a git checkout, the release date of the changelog.
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git log -1 --format=%ct 2>/dev/null) ||
    SOURCE_DATE_EPOCH=$(date -d "$(sed -n 's/^set(QUADRILL_RELEASE_DATE_RFC2822 "\(.*\)")$/\1/p' packaging/CMakeLists.txt)" +%s)
fi
export SOURCE_DATE_EPOCH
# The files' modes come from the staged install: the same whatever the
# builder's umask.
umask 022
# Debian's own compiler and linker flags, with every hardening feature.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
CPPFLAGS=$(dpkg-buildflags --get CPPFLAGS)
cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
  -DCMAKE_C_FLAGS="$(dpkg-buildflags --get CFLAGS) $CPPFLAGS" \
  -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CXXFLAGS) $CPPFLAGS" \
  -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" \
  -DQUADRILL_GAMES_LAYOUT=ON -DQUADRILL_TESTS=OFF -DQUADRILL_BENCHMARKS=OFF \
  -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON >/dev/null
# The game with its data, and the desktop files: all that is installed.
cmake --build "$BUILD" -j "$JOBS" --target Quadrill quadrill_desktop_files
rm -f "$OUT"/quadrill_*.deb
(cd "$BUILD" && cpack -G DEB -B "$OUT" >/dev/null)
rm -rf "$OUT/_CPack_Packages"
deb=$(ls "$OUT"/quadrill_*.deb)
echo "$deb"
