#!/bin/sh
# The Windows plug-in's processor time against the Linux one's: runs
# process_bench (bench/process_bench.cpp: the built plug-in's process at
# 48 kHz stereo, blocks 1, 64 and 512, default and costliest settings) from
# the Linux build and from the Windows build under wine in turn, each case
# from both builds back to back, all pinned to one core, for several rounds.
# Prints per case each build's median real-time factor over the rounds and
# the Windows/Linux ratio of the processor time per frame (1.10: Windows
# takes 10 % longer): the median of the rounds' ratios, and the lowest and
# highest. Google Benchmark counts the processor time of the thread that
# processes, so other load on the core is not counted, though it still
# disturbs the caches: on a busy machine one round's ratio can be 20 % off,
# so read the median over several rounds. Wine counts thread time in 10 ms
# ticks, which the default minimum of 2 s a case keeps under 1 % a run.
#
# VORLIX_LINUX_PLUGIN and VORLIX_WINDOWS_PLUGIN, when set, name other builds
# of the two plug-ins to time (to compare against an earlier tree).
#
# Needs jq for the benchmark's JSON. Not part of CI.
# Usage: scripts/measure-windows-ratio.sh [rounds] [minimum processor seconds per case] [core]
set -eu
cd "$(dirname "$0")/.."

rounds=${1:-5}
seconds=${2:-2}
core=${3:-$(($(nproc) - 1))}
command -v jq >/dev/null || { echo "measure-windows-ratio: needs jq" >&2; exit 2; }

for preset in linux windows; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j4 --target process_bench vorlix >/dev/null
done
linux_bench=build/linux/bench/process_bench
linux_plugin=${VORLIX_LINUX_PLUGIN:-$PWD/build/linux/plugins/vorlix/Vorlix.clap}
windows_bench=build/windows/bench/process_bench.exe
windows_plugin=${VORLIX_WINDOWS_PLUGIN:-$PWD/build/windows/plugins/vorlix/Vorlix.clap}

export WINEPREFIX="$PWD/build/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$WINEPREFIX"
wineboot -i </dev/null >/dev/null 2>&1 || true
wineserver -p </dev/null >/dev/null 2>&1 || true

work=$(mktemp -d)
trap 'rm -rf "$work"; wineserver -k >/dev/null 2>&1 || true' EXIT

# One case from one build: appends "ROUND BUILD CASE CPU_NS RT_FACTOR" to
# the results, CPU_NS the processor time of one iteration (512 frames).
run() { # round build case command...
  r=$1 build=$2 c=$3; shift 3
  taskset -c "$core" "$@" --benchmark_filter="^BM_Process/${c%/*}/block:${c#*/}\$" \
    --benchmark_min_time="$seconds" --benchmark_format=json 2>"$work/stderr" | tr -d '\r' >"$work/out.json" || true
  if ! jq -e --arg r "$r" --arg b "$build" --arg c "$c" '
      .benchmarks | if length == 1 and (.[0].error_occurred | not) then .[0] else error("no run") end |
      "\($r) \($b) \($c) \(.cpu_time) \(.rt_factor)"' -r "$work/out.json" >>"$work/results" 2>/dev/null; then
    echo "measure-windows-ratio: the $build build's $c failed:" >&2
    jq -r '.benchmarks[]?.error_message // empty' "$work/out.json" >&2 2>/dev/null || true
    cat "$work/stderr" >&2
    exit 1
  fi
}

cases="default/1 default/64 default/512 worst_case/1 worst_case/64 worst_case/512"
echo "$rounds rounds of at least $seconds s processor time per case on core $core"
round=1
while [ "$round" -le "$rounds" ]; do
  for c in $cases; do
    VORLIX_BENCH_PLUGIN=$linux_plugin run "$round" linux "$c" "$linux_bench"
    VORLIX_BENCH_PLUGIN=$windows_plugin run "$round" windows "$c" wine "$windows_bench"
  done
  echo "round $round of $rounds done"
  round=$((round + 1))
done

awk '
  function sort(a, n,   i, k, t) {  # insertion sort of a[1..n]
    for (i = 2; i <= n; i++)
      for (k = i; k > 1 && a[k - 1] > a[k]; k--) { t = a[k]; a[k] = a[k - 1]; a[k - 1] = t }
  }
  function median(a, n) { sort(a, n); return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2 }
  { cpu[$1, $2, $3] = $4; rt[$1, $2, $3] = $5
    if (!($3 in seen)) { seen[$3] = 1; order[n++] = $3 }
    if ($1 > rounds) rounds = $1 }
  END {
    printf "%-16s %9s %9s %7s %14s\n", "case", "linux", "windows", "ratio", "range"
    for (i = 0; i < n; i++) {
      c = order[i]
      for (r = 1; r <= rounds; r++) {
        x[r] = cpu[r, "windows", c] / cpu[r, "linux", c]; l[r] = rt[r, "linux", c]; w[r] = rt[r, "windows", c]
      }
      m = median(x, rounds)
      printf "%-16s %8.1fx %8.1fx %7.3f %6.3f-%.3f\n", c, median(l, rounds), median(w, rounds), m, x[1], x[rounds]
    }
  }' "$work/results"
