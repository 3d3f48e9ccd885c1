#!/usr/bin/env bash
# Builds the game (the program and its data only: no tests, no benchmarks)
# and starts it. JOBS sets the build's parallelism (default: every core).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
JOBS=${JOBS:-$(nproc)}
cmake -S . -B build >/dev/null
cmake --build build -j "$JOBS" --target Quadrill
exec build/bin/Quadrill "$@"
