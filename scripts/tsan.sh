#!/usr/bin/env bash
# Builds the threaded parts with the thread sanitizer in build-tsan and runs
# their tests; any race report fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
BUILD=${1:-build-tsan}
JOBS=${JOBS:-$(nproc)}
TARGETS=(lang_tests platform_sync_tests app_user_tests app_canvas_tests app_loader_tests
         sprite_threads_test audio_clip_tests gdi_test font_test window_threads_test
         game_pad_window_test)
cmake -S . -B "$BUILD" -DQUADRILL_TSAN=ON -DQUADRILL_BENCHMARKS=OFF -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build "$BUILD" -j "$JOBS" --target "${TARGETS[@]}"
export TSAN_OPTIONS="halt_on_error=1 exitcode=66 ${TSAN_OPTIONS:-}"
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
failed=0
for t in "${TARGETS[@]}"; do
  if "$BUILD/bin/$t" --gtest_brief=1 >"$BUILD/$t.log" 2>&1; then
    echo "tsan: $t clean"
  else
    echo "tsan: $t FAILED (see $BUILD/$t.log)"; tail -40 "$BUILD/$t.log"; failed=1
  fi
done
exit $failed
