#!/usr/bin/env bash
# Prints duration, peak and RMS level of every generated sound clip. The
# modules are played once through SDL2_mixer (disk driver, faster than real
# time) by the build's sndrender tool and measured as rendered.
# Usage: scripts/sound-report.sh [build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build}
if ! log=$(cmake --build "$BUILD" --target quadrill_sounds quadrill_sndrender 2>&1); then
  echo "$log" >&2
  exit 1
fi
DIR="$BUILD/gen/sound"
RENDER="$BUILD/tools/quadrill_sndrender"
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT

# sox stats: "Pk lev dB", "RMS lev dB" and "Length s" of the overall column.
measure() {
  sox "$1" -n stats 2>&1 | awk '
    /^Pk lev dB/  { pk = $4 }
    /^RMS lev dB/ { rms = $4 }
    /^Length s/   { len = $3 }
    /^DC offset/  { dc = $3 }
    END { printf "%8.3f %8.2f %8.2f %10s", len, pk, rms, dc }'
}

printf "%-4s %-16s %8s %8s %8s %10s  %s\n" clip file "secs" "peak dB" "RMS dB" "DC" notes
i=0
for f in $(seq -f "sfx%02g.wav" 0 15) music_level.xm music_bonus.xm; do
  path="$DIR/$f"
  if [ ! -f "$path" ]; then
    printf "%-4s %-16s missing\n" "$i" "$f"
  elif [[ "$f" == *.wav ]]; then
    printf "%-4s %-16s %s  %s\n" "$i" "$f" "$(measure "$path")" \
      "$(soxi -r "$path") Hz $(soxi -b "$path")-bit $(soxi -c "$path") ch"
  else
    info=$(SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null SDL_DISKAUDIODELAY=0 \
      "$RENDER" "$path" "$TMP/$f.wav" 2>/dev/null)
    # Channels, tempo and order count straight from the module header.
    hdr=$(od -An -tu2 -j64 -N16 "$path" | tr -s ' ')
    read -r orders _ chans pats insts _ speed bpm <<<"$hdr"
    printf "%-4s %-16s %s  %s, %s orders, %s patterns, %s instruments, %s ch, speed %s, %s BPM\n" \
      "$i" "$f" "$(measure "$TMP/$f.wav")" "$info" "$orders" "$pats" "$insts" "$chans" "$speed" "$bpm"
  fi
  i=$((i + 1))
done
