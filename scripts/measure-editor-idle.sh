#!/bin/sh
# What an open editor costs: runs editor_load (the plug-in's editor opened in
# a parent window and driven as a host drives it, see
# plugins/vorlix/tests/editor_load.cpp) idle and with audio playing (snapshots
# thirty times a second): silence, a steady tone, and a tone that swells so
# the meters move, on a virtual X server with software OpenGL. Prints the
# program's figures (processor time in % of one core, the audio's share taken
# out, frames built and presented) and the X server's own processor time over
# the same run; then, for the tone and the swell, a second run that reads
# every presented frame back and counts those whose pixels changed (its
# processor figures include the read-back). With --windows, the Windows build
# runs too, under wine.
#
# Not part of CI. Usage: scripts/measure-editor-idle.sh [--windows] [seconds]
set -eu
cd "$(dirname "$0")/.."

windows=false
if [ "${1:-}" = "--windows" ]; then
  windows=true
  shift
fi
seconds=${1:-5}

cmake --preset linux >/dev/null
cmake --build --preset linux -j4 --target editor_load >/dev/null
if $windows; then
  cmake --preset windows >/dev/null
  cmake --build --preset windows -j4 --target editor_load >/dev/null
fi

display=90
while [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null || true' EXIT
for _ in 1 2 3 4 5 6 7 8 9 10; do
  [ -e "/tmp/.X11-unix/X$display" ] && break
  sleep 0.2
done
export DISPLAY=":$display"

ticks=$(getconf CLK_TCK)
server_ticks() { awk '{ print $14 + $15 }' "/proc/$server/stat"; }

# measure LABEL COMMAND...: one run, with the X server's share of it.
measure() {
  label=$1
  shift
  before=$(server_ticks)
  started=$(date +%s.%N)
  result=$("$@")
  finished=$(date +%s.%N)
  after=$(server_ticks)
  server_percent=$(awk -v b="$before" -v a="$after" -v t="$ticks" -v s="$started" -v f="$finished" \
    'BEGIN { printf "%.1f", 100 * (a - b) / t / (f - s) }')
  echo "$label: $result  X server: $server_percent % of one core"
}

# runs PLATFORM COMMAND...: the command idle, with each sound, and with the
# pixel count.
runs() {
  platform=$1
  shift
  measure "$platform idle   " "$@" --seconds "$seconds"
  measure "$platform silence" "$@" --seconds "$seconds" --audio
  measure "$platform tone   " "$@" --seconds "$seconds" --tone
  measure "$platform swell  " "$@" --seconds "$seconds" --swell
  measure "$platform tone   " "$@" --seconds "$seconds" --tone --pixels
  measure "$platform swell  " "$@" --seconds "$seconds" --swell --pixels
}

runs linux build/linux/plugins/vorlix/editor_load

if $windows; then
  export WINEPREFIX="$PWD/build/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  wineboot -i </dev/null >/dev/null 2>&1 || true
  wineserver -p </dev/null >/dev/null 2>&1 || true
  exe=build/windows/plugins/vorlix/editor_load.exe
  runs "wine " wine "$exe"
  wineserver -k >/dev/null 2>&1 || true
fi
