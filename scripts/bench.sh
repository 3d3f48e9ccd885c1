#!/usr/bin/env bash
# Builds the benchmarks at -O2 (in their own build folder), runs every one
# pinned to a few cores and prints two tables (against the libraries and
# memcpy; against our own older code): figure, workload, ours, reference,
# ratio (ours / reference: below 1 means we are faster), spread. The
# composite rows set each of our paths beside pixman's path of the same
# instruction set; the present rows run once more through Xvfb, in wall time.
#
# Usage: scripts/bench.sh [build-dir]       (default build-bench)
#   BENCH_CORES=8-11   cores to pin to (default: the last four)
#   BENCH_REPS=5       rounds; the table shows their medians and the spread
#   BENCH_FILTER=re    only the benchmarks whose names match
#   JOBS=4             build jobs (default: every core)
#
# Each program runs once per round, the rounds in random order, so that
# a burst of load from elsewhere falls on both sides of a ratio alike.
#
# Benchmarks name themselves "<figure>|<side>[|<workload>]": side "ours"
# is our code and every other side is a reference for the same figure,
# giving one row each; "table" and "before ..." sides (our own older
# code) go to a table of their own. A benchmark without "|" is a figure
# of its own (no reference).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
BUILD=${1:-build-bench}
JOBS=${JOBS:-$(nproc)}
REPS=${BENCH_REPS:-5}
FILTER=${BENCH_FILTER:-.}
n=$(nproc)
if [ -z "${BENCH_CORES:-}" ]; then
  if [ "$n" -ge 6 ]; then BENCH_CORES="$((n - 4))-$((n - 1))"; else BENCH_CORES="0-$((n - 1))"; fi
fi

# -O2 as the default build and the distributions build the game.
cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUADRILL_BENCHMARKS=ON >/dev/null
cmake --build "$BUILD" -j "$JOBS" --target bench_gfx bench_present bench_replay >/dev/null

# The runs: each is a program with its environment. pixman reads
# PIXMAN_DISABLE once per process, so its C path gets a run of its own.
runs=(
  "bench_gfx|"
  "bench_gfx|PIXMAN_DISABLE=mmx sse2 ssse3"
  "bench_present|"
  "bench_present|xvfb"
  "bench_replay|"
)
csv=$(mktemp)
log="$BUILD/bench.log"
XVFB_PID=""
cleanup() {
  rm -f "$csv"
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null && wait "$XVFB_PID" 2>/dev/null
  [ -n "${XWORK:-}" ] && rm -rf "$XWORK"
  return 0
}
trap cleanup EXIT
: >"$log"
XDISPLAY=""
if command -v Xvfb >/dev/null; then
  XWORK=$(mktemp -d "${TMPDIR:-/tmp}/quadrill-bench.XXXXXX")
  mkfifo "$XWORK/fd"
  Xvfb -displayfd 3 -screen 0 3840x2160x24 -nolisten tcp 3>"$XWORK/fd" >/dev/null 2>&1 &
  XVFB_PID=$!
  XDISPLAY=":$(timeout 10 head -n1 "$XWORK/fd")"
fi
# Rounds of every run in random order: a burst of load from elsewhere
# falls on both sides of a ratio alike, and the rounds give the spread.
for round in $(seq "$REPS"); do
  mapfile -t order < <(printf '%s\n' "${runs[@]}" | shuf)
  for r in "${order[@]}"; do
    b=${r%%|*}
    envs=${r#*|}
    echo "round $round: $b ${envs:-(plain)} on cores $BENCH_CORES" >&2
    cmd=(taskset -c "$BENCH_CORES" "$BUILD/bin/$b" --benchmark_format=csv --benchmark_repetitions=1 --benchmark_filter="$FILTER")
    if [ "$envs" = xvfb ]; then
      [ -n "$XDISPLAY" ] || continue
      # Only the full-screen sizes through the X server.
      cmd=(env DISPLAY="$XDISPLAY" SDL_VIDEODRIVER=x11 BENCH_WALL=1 "${cmd[@]}" --benchmark_filter='present (1920x1080|3840x2160|640x480)')
    elif [ -n "$envs" ]; then
      cmd=(env "$envs" "${cmd[@]}" --benchmark_filter='composite portable')
    fi
    if ! "${cmd[@]}" 2>>"$log" | grep '^"' | sed "s/^/$round,/" >>"$csv"; then
      echo "$round,\"$b|ours\",0,0,0,us,,,,true,$b failed (see $log)" >>"$csv"
    fi
  done
done

cpu=$(grep -m1 'model name' /proc/cpuinfo 2>/dev/null | cut -d: -f2- | sed 's/^ *//' || true)
echo
echo "-O2 build, ${cpu:-unknown CPU}, pinned to cores $BENCH_CORES; medians of $REPS interleaved rounds (CPU time;"
echo "wall time through Xvfb); ratio = ours / reference (below 1: we are faster), spread = min-max of the rounds' ratios"
awk -F, '
  function us(v, unit) {
    if (unit == "ns") return v / 1000
    if (unit == "ms") return v * 1000
    if (unit == "s") return v * 1000000
    return v
  }
  function show(t) {
    if (t == "") return "-"
    if (t >= 1000) return sprintf("%.2f ms", t / 1000)
    return sprintf("%.1f us", t)
  }
  function median(list,    a, n, i, j, t) {
    n = split(list, a, " ")
    for (i = 2; i <= n; i++) { t = a[i] + 0; for (j = i - 1; j >= 1 && a[j] + 0 > t; j--) a[j + 1] = a[j]; a[j + 1] = t }
    if (n == 0) return ""
    return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
  }
  function sortlist(a, n,    i, j, t) {
    for (i = 2; i <= n; i++) { t = a[i]; for (j = i - 1; j >= 1 && a[j] > t; j--) a[j + 1] = a[j]; a[j + 1] = t }
  }
  {
    round = $1
    line = $0; sub(/^[0-9]+,/, "", line)
    name = line; sub(/^"/, "", name); sub(/".*$/, "", name); sub(/\/real_time$/, "", name)
    rest = line; sub(/^"[^"]*",/, "", rest)
    split(rest, f, ",")
    # f: iterations real_time cpu_time time_unit bytes/s items/s label error_occurred error_message
    n = split(name, part, "|")
    fig = part[1]; side = (n >= 2) ? part[2] : "ours"; work = (n >= 3) ? part[3] : ""
    row = fig SUBSEP work
    if (!(row in seen)) { seen[row] = 1; rows[++nrows] = row }
    key = row SUBSEP side
    if (f[8] == "true") { errs[key] = f[9]; gsub(/"/, "", errs[key]); next }
    t = us(index(fig, "wall time") ? f[2] : f[3], f[4])
    times[key] = times[key] " " t
    at[key, round] = t
    if (round > maxround) maxround = round
    if (side == "ours" && f[7] != "") { label[row] = f[7]; gsub(/"/, "", label[row]) }
    if (side != "ours" && !((row, side) in isref)) { isref[row, side] = 1; refs[row] = refs[row] (refs[row] == "" ? "" : SUBSEP) side }
  }
  function table(own,    i, row, fg, wk, o, ot, m, rs, j, r, rt, ratio, lo, hi, k, q, lab, any) {
    any = 0
    for (i = 1; i <= nrows; i++) {
      row = rows[i]
      if (refs[row] == "") continue
      m = split(refs[row], rs, SUBSEP)
      sortlist(rs, m)
      for (j = 1; j <= m; j++) {
        isown = (rs[j] == "table" || rs[j] ~ /^before/)
        if (isown != own) continue
        if (!any) {
          print "| figure | workload | ours | reference | ratio | spread |"
          print "|---|---|---:|---:|---:|---:|"
          any = 1
        }
        split(row, fw, SUBSEP); fg = fw[1]; wk = fw[2]
        o = row SUBSEP "ours"; r = row SUBSEP rs[j]
        ot = (o in errs) ? "error: " errs[o] : show(median(times[o]))
        rt = (r in errs) ? "error: " errs[r] : show(median(times[r]))
        ratio = "-"; spread = "-"
        if (!(o in errs) && !(r in errs) && times[o] != "" && times[r] != "" && median(times[r]) > 0) {
          ratio = sprintf("%.2f", median(times[o]) / median(times[r]))
          lo = ""; hi = ""
          for (k = 1; k <= maxround; k++)
            if (((o, k) in at) && ((r, k) in at) && at[r, k] > 0) {
              q = at[o, k] / at[r, k]
              if (lo == "" || q < lo) lo = q
              if (hi == "" || q > hi) hi = q
            }
          if (lo != "") spread = sprintf("%.2f-%.2f", lo, hi)
        }
        lab = (row in label) ? " [" label[row] "]" : ""
        printf "| %s vs %s%s | %s | %s | %s | %s | %s |\n", fg, rs[j], lab, wk, ot, rt, ratio, spread
      }
    }
  }
  END {
    sortlist(rows, nrows)
    print ""
    print "Against the libraries and memcpy:"
    print ""
    table(0)
    print ""
    print "Against our own older code:"
    print ""
    table(1)
    print ""
    for (i = 1; i <= nrows; i++) {
      row = rows[i]
      if (refs[row] != "") continue
      split(row, fw, SUBSEP)
      o = row SUBSEP "ours"
      printf "%s: %s\n", fw[1], (o in errs) ? "error: " errs[o] : show(median(times[o]))
    }
  }' "$csv"
