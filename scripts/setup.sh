#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need.
# Installs only what is missing; uses nothing but Debian's own archive.
set -euo pipefail

PACKAGES=(
  cmake g++ make pkg-config
  libsdl2-dev libsdl2-mixer-dev
  libpixman-1-dev libfreetype-dev libfontconfig-dev fonts-liberation2
  libpng-dev libjpeg62-turbo-dev libjpeg-turbo-progs zlib1g-dev libzip-dev
  libgtest-dev libgmock-dev libbenchmark-dev libgif-dev
  clang libclang-rt-14-dev g++-aarch64-linux-gnu
  librsvg2-bin sox zip
  xvfb xauth xdotool xclip x11-apps imagemagick weston openbox libdecor-0-plugin-1-cairo
  xfonts-base x11-utils fonts-dejavu-core
  desktop-file-utils appstream lintian dpkg-dev file unzip man-db
  shared-mime-info xdg-utils libfile-mimeinfo-perl
  gettext
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then SUDO="sudo"; else
    echo "setup: these packages are missing and I am not root: ${missing[*]}" >&2
    exit 1
  fi
fi

echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
# Another install (a second checkout's setup, unattended upgrades) may hold
# the package manager's lock: wait for it rather than fail. dpkg's lock has
# a timeout of its own; the package lists' lock has none, so `update` is
# tried again while that lock is what stops it.
WAIT=${SETUP_LOCK_TIMEOUT:-600}
APT=($SUDO apt-get -o "DPkg::Lock::Timeout=$WAIT")
deadline=$(( $(date +%s) + WAIT ))
until err=$("${APT[@]}" update -qq 2>&1); do
  if [[ "$err" != *[Ll]ock* ]] || [ "$(date +%s)" -ge "$deadline" ]; then
    echo "$err" >&2; exit 1
  fi
  echo "setup: waiting for another package install to finish"
  sleep "${SETUP_LOCK_RETRY:-5}"
done
[ -z "$err" ] || echo "$err"
"${APT[@]}" install -y -qq --no-install-recommends "${missing[@]}"
