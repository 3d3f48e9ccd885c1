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
  clang libclang-rt-14-dev
  librsvg2-bin sox zip
  xvfb xauth xdotool x11-apps imagemagick weston
  xfonts-base x11-utils fonts-dejavu-core
  desktop-file-utils appstream lintian dpkg-dev file unzip man-db
  shared-mime-info xdg-utils libfile-mimeinfo-perl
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
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
