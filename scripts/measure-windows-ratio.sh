#!/bin/sh
# The Windows plug-in's processor time against the Linux one's: runs
# process-bench (tools/cross-target/process_bench.cpp: the built plug-in's
# process at 48 kHz stereo, blocks 1, 64 and 512, default and costliest
# settings) from the Linux build and from the Windows build under wine in
# turn, both pinned to one core, for several rounds. Prints per case each
# build's real-time factor over all rounds, the Windows/Linux ratio of the
# summed processor times (1.10: Windows takes 10 % longer), and the median,
# lowest and highest ratio of one round's pair of runs. Each run counts the
# processor time of the thread that processes, so other load on the core is
# not counted, though it still disturbs the caches: on a busy machine one
# round's ratio can be 20 % off, so read the sums and the median over several
# rounds. Wine counts thread time in 10 ms ticks, which the default length
# keeps under 1 % a run.
#
# VORLIX_LINUX_PLUGIN and VORLIX_WINDOWS_PLUGIN, when set, name other builds
# of the two plug-ins to time (to compare against an earlier tree).
#
# Not part of CI. Usage: scripts/measure-windows-ratio.sh [rounds] [audio seconds per case] [core]
set -eu
cd "$(dirname "$0")/.."

rounds=${1:-5}
seconds=${2:-30}
core=${3:-$(($(nproc) - 1))}

for preset in linux windows; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j4 --target process-bench vorlix >/dev/null
done
linux_bench=build/linux/tools/cross-target/process-bench
linux_plugin=${VORLIX_LINUX_PLUGIN:-$PWD/build/linux/plugins/vorlix/Vorlix.clap}
windows_bench=build/windows/tools/cross-target/process-bench.exe
windows_plugin=${VORLIX_WINDOWS_PLUGIN:-$PWD/build/windows/plugins/vorlix/Vorlix.clap}

export WINEPREFIX="$PWD/build/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$WINEPREFIX"
wineboot -i </dev/null >/dev/null 2>&1 || true
wineserver -p </dev/null >/dev/null 2>&1 || true

results=$(mktemp)
trap 'rm -f "$results"; wineserver -k >/dev/null 2>&1 || true' EXIT
cases="default/1 default/64 default/512 worst/1 worst/64 worst/512"
echo "$rounds rounds of $seconds s audio per case on core $core"
round=1
while [ "$round" -le "$rounds" ]; do
  # Each case from both builds back to back, so the pair sees the same load.
  # Lines "ROUND BUILD CASE CPU_S AUDIO_S"; the header lines are dropped.
  for c in $cases; do
    taskset -c "$core" "$linux_bench" "$linux_plugin" --seconds "$seconds" --case "$c" |
      awk -v r="$round" 'NR > 1 { print r, "linux", $1, $2, $3 }' >>"$results"
    taskset -c "$core" wine "$windows_bench" "$windows_plugin" --seconds "$seconds" --case "$c" | tr -d '\r' |
      awk -v r="$round" 'NR > 1 { print r, "windows", $1, $2, $3 }' >>"$results"
  done
  echo "round $round of $rounds done"
  round=$((round + 1))
done

awk '
  { cpu[$2, $3] += $4; audio[$2, $3] += $5; run[$1, $2, $3] = $4
    if (!($3 in seen)) { seen[$3] = 1; order[n++] = $3 }
    if ($1 > rounds) rounds = $1 }
  END {
    printf "%-12s %9s %9s %7s %7s %14s\n", "case", "linux", "windows", "ratio", "median", "per round"
    for (i = 0; i < n; i++) {
      c = order[i]
      for (r = 1; r <= rounds; r++) x[r] = run[r, "windows", c] / run[r, "linux", c]
      # Insertion sort of the rounds ratios, for their median and range.
      for (r = 2; r <= rounds; r++)
        for (k = r; k > 1 && x[k - 1] > x[k]; k--) { t = x[k]; x[k] = x[k - 1]; x[k - 1] = t }
      median = rounds % 2 ? x[(rounds + 1) / 2] : (x[rounds / 2] + x[rounds / 2 + 1]) / 2
      printf "%-12s %8.1fx %8.1fx %7.3f %7.3f %6.3f-%.3f\n", c, audio["linux", c] / cpu["linux", c],
        audio["windows", c] / cpu["windows", c], cpu["windows", c] / cpu["linux", c], median, x[1], x[rounds]
    }
  }' "$results"
