#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (the fuzz preset: ASan + UBSan,
# stopping at the first report) and runs one of them on its corpus in
# build/fuzz/corpus/<target>; an input that fails is written to
# build/fuzz/crashes/<target>/.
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

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)" --target "${name}_fuzz"

corpus="build/fuzz/corpus/$name"
crashes="build/fuzz/crashes/$name"
mkdir -p "$corpus" "$crashes"
# A few valid inputs, so the fuzzer starts past the first checks.
if [ -z "$(ls -A "$corpus")" ]; then
  case "$name" in
    wav)
      printf 'RIFF\0\0\0\0WAVEfmt \x10\0\0\0\x01\0\x01\0\x44\xac\0\0\0\0\0\0\0\0\x10\0data\x04\0\0\0\x01\x02\x03\x04' >"$corpus/pcm16.wav"
      printf 'RIFF\0\0\0\0WAVEfmt \x10\0\0\0\x03\0\x02\0\x80\xbb\0\0\0\0\0\0\0\0\x20\0clm \x09\0\0\0<!>2048 x\0data\x08\0\0\0\0\0\x80\x3f\0\0\0\0' >"$corpus/float.wav"
      printf 'RIFF\0\0\0\0WAVEfmt \x10\0\0\0\x01\0\x01\0\x44\xac\0\0\0\0\0\0\0\0\x18\0smpl\x10\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\x3c\0\0\0data\x03\0\0\0\x01\x02\x03\0' >"$corpus/pcm24.wav"
      ;;
    state)
      # An even first byte: the document follows with its length put in front.
      printf '\0{"version":"0.2.0","params":{"gate":{"f32":-30.5},"note":{"i32":40},"order":{"string":"tessik-grisk-helvane"},"scale":{"i32":2},"tessik_on":{"bool":false}},"fields":{"editor":"{\\"size\\":[800,600]}","helvane_gains":"[1e39,-2.5,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,-40]","tessik_pattern":"[[0,-1,-2,-3,0,0,0,0,0,0,0,0,0,0,0,-24],[true,false,true,false,true,false,true,false,true,false,true,false,true,false,true,false]]"}}' >"$corpus/document"
      ;;
    param_text)
      printf '\x04\0\0\0\0\0\0\0\0\0\xe0\x3f\x40\0\0\0-45.5 dB' >"$corpus/gate"
      printf '\x01\0\0\0\0\0\0\0\0\0\xf0\x3f\x10\0\0\0C#3' >"$corpus/note"
      ;;
  esac
fi
exec "build/fuzz/$dir/${name}_fuzz" -max_total_time="$seconds" -rss_limit_mb=2048 \
  -artifact_prefix="$crashes/" "$@" "$corpus"
