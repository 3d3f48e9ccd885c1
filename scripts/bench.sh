#!/usr/bin/env bash
# Builds the benchmarks in Release (in their own build folder), runs every
# one pinned to a few cores and prints one table: figure, ours, reference,
# ratio (ours / reference: below 1 means we are faster).
#
# Usage: scripts/bench.sh [build-dir]       (default build-bench)
#   BENCH_CORES=8-11   cores to pin to (default: the last four)
#   BENCH_REPS=7       repetitions; the table shows their medians of CPU time
#   BENCH_FILTER=re    only the benchmarks whose names match
#   JOBS=4             build jobs (default: every core)
#
# Repetitions of all benchmarks run interleaved in random order, so that a
# burst of load from elsewhere falls on both sides of a ratio alike.
#
# Benchmarks name themselves "<figure>|<side>": side "ours" is our code and
# every other side is a reference for the same figure, giving one row
# each. A benchmark without "|" is a figure of its own (no reference).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
BUILD=${1:-build-bench}
JOBS=${JOBS:-$(nproc)}
REPS=${BENCH_REPS:-7}
FILTER=${BENCH_FILTER:-.}
n=$(nproc)
if [ -z "${BENCH_CORES:-}" ]; then
  if [ "$n" -ge 6 ]; then BENCH_CORES="$((n - 4))-$((n - 1))"; else BENCH_CORES="0-$((n - 1))"; fi
fi

cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DQUADRILL_BENCHMARKS=ON >/dev/null
# bench_present (present cost beside render cost) comes with bench/present.cmake;
# its rows show presenting at each size with rendering the frame as reference.
benches=(bench_gfx)
if [ -f bench/present.cmake ] && cmake --build "$BUILD" --target help | grep -w bench_present >/dev/null; then
  benches+=(bench_present)
fi
# bench_replay: a game tick with recording, beside the tick without it.
if [ -f bench/replay.cmake ]; then benches+=(bench_replay); fi
cmake --build "$BUILD" -j "$JOBS" --target "${benches[@]}" >/dev/null

csv=$(mktemp)
log="$BUILD/bench.log"
trap 'rm -f "$csv"' EXIT
: >"$log"
for b in "${benches[@]}"; do
  echo "running $b on cores $BENCH_CORES ($REPS repetitions; its messages go to $log)..." >&2
  if ! taskset -c "$BENCH_CORES" "$BUILD/bin/$b" --benchmark_format=csv \
        --benchmark_repetitions="$REPS" --benchmark_report_aggregates_only=true \
        --benchmark_enable_random_interleaving=true \
        --benchmark_filter="$FILTER" >>"$csv" 2>>"$log"; then
    echo "\"$b|ours\",0,0,0,us,,,,true,$b failed (see $log)" >>"$csv"
  fi
done

cpu=$(grep -m1 'model name' /proc/cpuinfo 2>/dev/null | cut -d: -f2- | sed 's/^ *//' || true)
echo
echo "Release build, ${cpu:-unknown CPU}, pinned to cores $BENCH_CORES, median CPU time of $REPS runs"
echo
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
  /^"/ {
    name = $0; sub(/^"/, "", name); sub(/".*$/, "", name)
    rest = $0; sub(/^"[^"]*",/, "", rest)
    split(rest, f, ",")
    # f: iterations real_time cpu_time time_unit bytes/s items/s label error_occurred error_message
    err = (f[8] == "true")
    # The medians; a single repetition has no aggregates, only its run.
    median = (name ~ /_median$/)
    if (!err && !median && name ~ /_(mean|stddev|cv)$/) next
    sub(/_median$/, "", name)
    # bench_present: each present size beside the cost of rendering the frame.
    if (name == "BM_RenderFrame") { name = "render a frame (bench_present)" }
    else if (name ~ /^BM_PresentFrame\/[0-9]+\/[0-9]+$/) {
      split(name, wh, "/"); name = "present a frame into " wh[2] "x" wh[3] "|ours"; present[name] = 1
    }
    fig = name; side = "ours"
    if (index(name, "|") > 0) { fig = substr(name, 1, index(name, "|") - 1); side = substr(name, index(name, "|") + 1) }
    if (!(fig in seen)) { seen[fig] = 1; order[++nfig] = fig }
    key = fig SUBSEP side
    if (err) { errs[key] = f[9]; gsub(/"/, "", errs[key]) }
    else if (median || !(key in time)) time[key] = us(f[3], f[4])
    if (side == "ours" && f[7] != "") { label[fig] = f[7]; gsub(/"/, "", label[fig]) }
    if (side != "ours" && !((fig, side) in isref)) { isref[fig, side] = 1; refs[fig] = refs[fig] (refs[fig] == "" ? "" : SUBSEP) side }
  }
  function sortlist(a, n,    i, j, t) {
    for (i = 2; i <= n; i++) { t = a[i]; for (j = i - 1; j >= 1 && a[j] > t; j--) a[j + 1] = a[j]; a[j + 1] = t }
  }
  END {
    r = "render a frame (bench_present)" SUBSEP "ours"
    if (r in time)
      for (p in present) {
        pf = substr(p, 1, index(p, "|") - 1)
        time[pf, "render a frame"] = time[r]
        if (!((pf, "render a frame") in isref)) { isref[pf, "render a frame"] = 1; refs[pf] = refs[pf] (refs[pf] == "" ? "" : SUBSEP) "render a frame" }
      }
    # Interleaving shuffles the output: figures and their references in name order.
    sortlist(order, nfig)
    print "| figure | ours | reference | ratio |"
    print "|---|---:|---:|---:|"
    for (i = 1; i <= nfig; i++) {
      fig = order[i]
      o = (fig SUBSEP "ours")
      ot = (o in errs) ? "error: " errs[o] : show(time[o])
      lab = (fig in label) ? " [" label[fig] "]" : ""
      if (refs[fig] == "") { printf "| %s%s | %s | - | - |\n", fig, lab, ot; continue }
      m = split(refs[fig], rs, SUBSEP)
      sortlist(rs, m)
      for (j = 1; j <= m; j++) {
        r = (fig SUBSEP rs[j])
        rt = (r in errs) ? "error: " errs[r] : show(time[r])
        ratio = "-"
        if ((o in time) && (r in time) && time[r] > 0) ratio = sprintf("%.2f", time[o] / time[r])
        printf "| %s%s vs %s | %s | %s | %s |\n", fig, lab, rs[j], ot, rt, ratio
      }
    }
  }' "$csv"
