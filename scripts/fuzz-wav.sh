#!/usr/bin/env bash
# Builds the WAV reader's libFuzzer target with clang (ASan + UBSan) and runs it.
# Usage: scripts/fuzz-wav.sh [seconds]   (default 60)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="$root/build/fuzz-wav"
seconds="${1:-60}"
mkdir -p "$out/corpus"
clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I"$root/plugins" -I"$root" \
  "$root/plugins/common/dsp/tests/wav_fuzz.cpp" "$root/plugins/common/dsp/wav.cpp" \
  -o "$out/wav_fuzz"
# Seed with a few small valid files so the fuzzer starts past the header test.
if [ -z "$(ls -A "$out/corpus")" ]; then
  printf 'RIFF\0\0\0\0WAVEfmt \x10\0\0\0\x01\0\x01\0\x44\xac\0\0\0\0\0\0\0\0\x10\0data\x04\0\0\0\x01\x02\x03\x04' >"$out/corpus/pcm16.wav"
  printf 'RIFF\0\0\0\0WAVEfmt \x10\0\0\0\x03\0\x02\0\x80\xbb\0\0\0\0\0\0\0\0\x20\0clm \x09\0\0\0<!>2048 x\0data\x08\0\0\0\0\0\x80\x3f\0\0\0\0' >"$out/corpus/float.wav"
  printf 'RIFF\0\0\0\0WAVEfmt \x10\0\0\0\x01\0\x01\0\x44\xac\0\0\0\0\0\0\0\0\x18\0smpl\x10\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\x3c\0\0\0data\x03\0\0\0\x01\x02\x03\0' >"$out/corpus/pcm24.wav"
fi
cd "$out"
./wav_fuzz -max_total_time="$seconds" -max_len=4096 -rss_limit_mb=512 -malloc_limit_mb=64 corpus
