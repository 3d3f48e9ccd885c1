#!/usr/bin/env bash
# Builds the game and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
JOBS=${JOBS:-$(nproc)}
cmake -S . -B build >/dev/null
cmake --build build -j "$JOBS"
if [ -x build/bin/Quadrill ]; then
  exec build/bin/Quadrill
else
  echo "Built. The game itself is not part of the build yet."
fi
