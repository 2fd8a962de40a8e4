#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (the fuzz preset: ASan + UBSan,
# stopping at the first report) and runs one of them. The fuzzer starts from
# the seed inputs the build writes (build/fuzz/seeds/<target>_fuzz: saved
# states, parameter texts, block streams, WAV files made by the plug-in's own
# code) and from its corpus, where it keeps what it finds
# (build/fuzz/corpus/<target>, or $FUZZ_CORPUS). An input that fails is
# written to build/fuzz/crashes/<target>/. Several runs may start at once:
# they take turns at the build.
#   wav         the WAV reader on any bytes
#   state       a saved-state load of any bytes
#   param_text  every parameter's text and value conversions
#   process     process() driven by blocks and host events decoded from the input
# Usage: scripts/fuzz.sh <target> [seconds] [libFuzzer options...]   (default 600 s)
set -euo pipefail
cd "$(dirname "$0")/.."
usage="usage: scripts/fuzz.sh <wav|state|param_text|process> [seconds] [libFuzzer options...]"
name="${1:?$usage}"
seconds="${2:-600}"
shift $(($# < 2 ? $# : 2))
case "$name" in
  wav) dir=plugins/common/dsp ;;
  state | param_text | process) dir=plugins/vorlix ;;
  *) echo "$usage" >&2; exit 2 ;;
esac

mkdir -p build
flock build/.fuzz-build.lock sh -c \
  "cmake --preset fuzz >/dev/null && cmake --build --preset fuzz -j $(nproc) --target ${name}_fuzz"

corpus="${FUZZ_CORPUS:-build/fuzz/corpus/$name}"
crashes="build/fuzz/crashes/$name"
mkdir -p "$corpus" "$crashes"
exec "build/fuzz/$dir/${name}_fuzz" -max_total_time="$seconds" -rss_limit_mb=2048 \
  -artifact_prefix="$crashes/" "$@" "$corpus" "build/fuzz/seeds/${name}_fuzz"
