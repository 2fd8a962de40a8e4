#!/usr/bin/env bash
# Installs what is needed, builds both targets and runs every test: the native
# tests, then the Windows test executables under wine.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/build.sh

ctest --preset linux -j "$(nproc)"

# The Windows tests run under wine, headless, in a prefix of their own.
export WINEPREFIX="$PWD/build/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY
mkdir -p "$WINEPREFIX"
wineboot -i </dev/null >/dev/null 2>&1 || true
wineserver -p </dev/null >/dev/null 2>&1 || true  # keep one server alive: each test start is then fast
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
ctest --preset windows -j "$(nproc)"
