#!/usr/bin/env bash
# Builds the picture-decoder fuzzers with clang (libFuzzer, address and
# undefined-behaviour sanitizers) in build-fuzz and runs each for a short
# time on a seed corpus made here.
# Usage: scripts/fuzz.sh [seconds per fuzzer, default 20]
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_EACH=${1:-${FUZZ_SECONDS:-20}}
BUILD=build-fuzz
JOBS=${JOBS:-$(nproc)}
CONVERT=/usr/bin/convert   # the real ImageMagick, not a stand-in earlier on PATH

SAN="-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer"
cmake -S . -B "$BUILD" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUADRILL_FUZZERS=ON -DQUADRILL_BENCHMARKS=OFF \
  -DCMAKE_C_FLAGS="$SAN" -DCMAKE_CXX_FLAGS="$SAN" >/dev/null
cmake --build "$BUILD" -j "$JOBS" --target fuzz_gif fuzz_png fuzz_jpeg

# Seeds: small pictures of each kind the decoders meet.
SEEDS="$BUILD/seeds"
rm -rf "$SEEDS"
mkdir -p "$SEEDS/gif" "$SEEDS/png" "$SEEDS/jpeg"
if [ -x "$CONVERT" ]; then
  src="$SEEDS/src.png"
  "$CONVERT" -size 24x16 plasma:fractal -seed 1 "$src"
  "$CONVERT" "$src" -colors 16 "$SEEDS/gif/plain.gif"
  "$CONVERT" "$src" -colors 4 -interlace GIF "$SEEDS/gif/interlaced.gif"
  "$CONVERT" "$src" -colors 8 GIF87:"$SEEDS/gif/87a.gif"
  "$CONVERT" "$src" -colors 8 -fill none -draw 'color 0,0 replace' "$SEEDS/gif/transparent.gif"
  "$CONVERT" "$src" "$SEEDS/png/rgb.png"
  "$CONVERT" "$src" -alpha set -channel A -evaluate set 50% "$SEEDS/png/rgba.png"
  "$CONVERT" "$src" -colorspace Gray -depth 16 "$SEEDS/png/grey16.png"
  "$CONVERT" "$src" -colors 8 PNG8:"$SEEDS/png/palette.png"
  "$CONVERT" "$src" -interlace PNG "$SEEDS/png/adam7.png"
  "$CONVERT" "$src" -quality 80 "$SEEDS/jpeg/baseline.jpg"
  "$CONVERT" "$src" -quality 80 -interlace JPEG "$SEEDS/jpeg/progressive.jpg"
  "$CONVERT" "$src" -colorspace Gray "$SEEDS/jpeg/grey.jpg"
  rm -f "$src"
else
  echo "fuzz: ImageMagick missing, seeds are signatures only" >&2
fi
printf 'GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff,\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02D\x01\x00;' >"$SEEDS/gif/tiny.gif"
printf '\x89PNG\r\n\x1a\n' >"$SEEDS/png/signature.png"
printf '\xff\xd8\xff\xd9' >"$SEEDS/jpeg/empty.jpg"

status=0
for fmt in gif png jpeg; do
  corpus="$BUILD/corpus-$fmt"
  mkdir -p "$corpus"
  echo "fuzz: $fmt for ${SECONDS_EACH}s"
  # Pictures up to 2^26 pixels are legal, so keep the quarantine small.
  if ! ASAN_OPTIONS=quarantine_size_mb=32:malloc_context_size=10 \
      "$BUILD/bin/fuzz_$fmt" -max_total_time="$SECONDS_EACH" -rss_limit_mb=4096 -max_len=65536 \
      -print_final_stats=1 -close_fd_mask=3 "$corpus" "$SEEDS/$fmt" >"$BUILD/fuzz-$fmt.log" 2>&1; then
    echo "fuzz: $fmt FAILED; see $BUILD/fuzz-$fmt.log and the crash-* file it names" >&2
    tail -40 "$BUILD/fuzz-$fmt.log" >&2
    status=1
  else
    grep -E "stat::number_of_executed_units|cov:" "$BUILD/fuzz-$fmt.log" | tail -2
  fi
done
exit $status
