#!/usr/bin/env bash
# Builds the fuzzers with clang (libFuzzer, address and undefined-behaviour
# sanitizers, every finding fatal) in build-fuzz and runs each for a short
# time: the three picture decoders, the asset-list tokenizer and reader, the
# image-archive reader, the settings file, the replay file and the daily
# record. Seeds are the shipped assets
# (from the main build, or built here) plus the reproducers in fuzz/corpus/.
# Any sanitizer report, crash, leak or an RSS above 512 MB fails the run.
# Usage: scripts/fuzz.sh [seconds per fuzzer, default 20]
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_EACH=${1:-${FUZZ_SECONDS:-20}}
BUILD=${FUZZ_BUILD:-build-fuzz}
JOBS=${JOBS:-$(nproc)}
CONVERT=/usr/bin/convert   # the real ImageMagick, not a stand-in earlier on PATH
# FUZZ_TARGETS picks some, e.g. "archive png".
read -r -a TARGETS <<<"${FUZZ_TARGETS:-gif png jpeg asset_list archive settings replay daily_record}"

# Undefined behaviour aborts like any other finding: nothing is recoverable.
SAN="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
cmake -S . -B "$BUILD" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUADRILL_FUZZERS=ON -DQUADRILL_BENCHMARKS=OFF \
  -DCMAKE_C_FLAGS="$SAN" -DCMAKE_CXX_FLAGS="$SAN" >/dev/null
cmake --build "$BUILD" -j "$JOBS" --target "${TARGETS[@]/#/fuzz_}"

# The shipped assets: the main build's, else built here.
ASSETS=${QUADRILL_ASSET_DIR:-build/bin}
if [ ! -f "$ASSETS/Quadrill.dll" ]; then
  cmake --build "$BUILD" -j "$JOBS" --target quadrill_assets
  ASSETS="$BUILD/bin"
fi

SEEDS="$BUILD/seeds"
rm -rf "$SEEDS"
for t in gif png jpeg asset_list archive settings replay daily_record; do mkdir -p "$SEEDS/$t"; done
# Pictures: every shipped one, by kind.
lib="$SEEDS/lib"
mkdir -p "$lib"
unzip -q -o "$ASSETS/Quadrill.dll" -d "$lib"
for f in "$lib"/FILE/* "$ASSETS"/*.png "$ASSETS"/*.jpg "$ASSETS"/*.gif; do
  [ -f "$f" ] || continue
  case "$(head -c 4 "$f" | od -An -tx1 | tr -d ' \n')" in
    47494638) cp "$f" "$SEEDS/gif/$(basename "$f")" ;;
    89504e47) cp "$f" "$SEEDS/png/$(basename "$f")" ;;
    ffd8ff*) cp "$f" "$SEEDS/jpeg/$(basename "$f")" ;;
  esac
done
cp "$lib/FILE/datfile" "$SEEDS/asset_list/datfile"
cp assets/datfile "$SEEDS/asset_list/datfile.in"
cp "$ASSETS"/*.bin "$SEEDS/archive/"
rm -rf "$lib"
# Small variants the shipped set lacks.
if [ -x "$CONVERT" ]; then
  src="$SEEDS/src.png"
  "$CONVERT" -size 24x16 plasma:fractal -seed 1 "$src"
  "$CONVERT" "$src" -colors 4 -interlace GIF "$SEEDS/gif/interlaced.gif"
  "$CONVERT" "$src" -colors 8 GIF87:"$SEEDS/gif/87a.gif"
  "$CONVERT" "$src" -colorspace Gray -depth 16 "$SEEDS/png/grey16.png"
  "$CONVERT" "$src" -colors 8 PNG8:"$SEEDS/png/palette.png"
  "$CONVERT" "$src" -interlace PNG "$SEEDS/png/adam7.png"
  "$CONVERT" "$src" -quality 80 -interlace JPEG "$SEEDS/jpeg/progressive.jpg"
  "$CONVERT" "$src" -colorspace Gray "$SEEDS/jpeg/grey.jpg"
  rm -f "$src"
fi
# A settings file as the game writes it.
printf '# quadrill settings v1\nFULLSCREEN=d:0\nLEVEL0=d:4\nSCORE0=d:12345\nSCORENAME0=s:Ann\\xe9\nSTARTLEVEL=d:1\nVOLUMEFX=d:255\nVOLUMEMUSIC=d:120\n\\x23X=d:-1\n' \
  >"$SEEDS/settings/game"
# A daily record as the game writes it.
printf '# quadrill daily v1\n2026-12-30 48210 7 50000 8 3\n2026-12-31 0 1 0 1 1\n' >"$SEEDS/daily_record/game"
# Reproducers of past findings: they must stay fixed.
for t in "${TARGETS[@]}"; do
  if [ -d "fuzz/corpus/$t" ]; then cp fuzz/corpus/"$t"/* "$SEEDS/$t/" 2>/dev/null || true; fi
done

# The fuzzers' scratch files: a private TMPDIR, memory-backed where it can
# be (the settings fuzzer syncs every write), gone when this run ends, even
# after a crash.
SCRATCH=$(mktemp -d /dev/shm/quadrill-fuzz.XXXXXX 2>/dev/null) || SCRATCH=$(mktemp -d "${TMPDIR:-/tmp}/quadrill-fuzz.XXXXXX")
trap 'rm -rf "$SCRATCH"' EXIT

status=0
for t in "${TARGETS[@]}"; do
  corpus="$BUILD/corpus-$t"
  mkdir -p "$corpus"
  echo "fuzz: $t for ${SECONDS_EACH}s"
  # RSS above 512 MB (and any single allocation that large) is a finding:
  # no input of ours needs a tenth of it.
  if ! TMPDIR="$SCRATCH" ASAN_OPTIONS=quarantine_size_mb=32:malloc_context_size=10:detect_leaks=1 \
      UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
      "$BUILD/bin/fuzz_$t" -max_total_time="$SECONDS_EACH" -rss_limit_mb=512 -malloc_limit_mb=512 \
      -max_len=65536 -timeout=10 -print_final_stats=1 -close_fd_mask=3 -artifact_prefix="$BUILD/" \
      "$corpus" "$SEEDS/$t" >"$BUILD/fuzz-$t.log" 2>&1; then
    echo "fuzz: $t FAILED; see $BUILD/fuzz-$t.log and the crash-*/oom-*/timeout-* file it names" >&2
    tail -40 "$BUILD/fuzz-$t.log" >&2
    status=1
  else
    grep -E "stat::number_of_executed_units|stat::average_exec_per_sec|cov:" "$BUILD/fuzz-$t.log" | tail -3
  fi
done
exit $status
