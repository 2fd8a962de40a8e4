#!/usr/bin/env bash
# Runs the WAV reader's libFuzzer target (see scripts/fuzz.sh).
# Usage: scripts/fuzz-wav.sh [seconds]   (default 60)
set -euo pipefail
exec bash "$(dirname "$0")/fuzz.sh" wav "${1:-60}" -max_len=4096 -malloc_limit_mb=64
