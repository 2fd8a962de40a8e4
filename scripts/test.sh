#!/usr/bin/env bash
# Installs what is needed, builds both targets and runs every test: the native
# tests, then the Windows test executables under wine.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/build.sh

ctest --preset linux -j "$(nproc)" --timeout 600

# The tests whose threads share state, once more under ThreadSanitizer.
tsan_tests=(framework/plugin/framework_plugin_tests plugins/vorlix/core/vorlix_core_tests plugins/vorlix/vorlix_tests)
cmake --preset tsan >/dev/null
cmake --build --preset tsan -j "$(nproc)" --target "${tsan_tests[@]##*/}"
for t in "${tsan_tests[@]}"; do
  TSAN_OPTIONS="halt_on_error=1" "build/tsan/$t" --gtest_brief=1
done

# The Windows tests run under wine, headless, in a prefix of their own.
export WINEPREFIX="$PWD/build/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY
mkdir -p "$WINEPREFIX"
wineboot -i </dev/null >/dev/null 2>&1 || true
wineserver -p </dev/null >/dev/null 2>&1 || true  # keep one server alive: each test start is then fast
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
ctest --preset windows -j "$(nproc)" --timeout 900
