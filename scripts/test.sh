#!/usr/bin/env bash
# Installs what is needed, builds both targets and runs every test: the native
# tests, the same under AddressSanitizer and UBSan, short runs of the fuzz
# targets, the threaded tests under ThreadSanitizer, then the Windows test
# executables under wine. The editor tests open windows, so those runs get a
# virtual X server.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/build.sh

xvfb=(xvfb-run -a -s "-screen 0 1280x1024x24")
"${xvfb[@]}" ctest --preset linux -j "$(nproc)" --timeout 600

# The whole native suite once more under AddressSanitizer and UBSan, each
# stopping at its first report. Mesa unloads its driver when the last GL
# display closes, and with the driver the only pointers to a few blocks it
# keeps, which LeakSanitizer would then report as leaks; the driver is
# preloaded (behind the sanitizer runtime, which must come first) so that it
# stays loaded until each test ends. Nothing is suppressed.
cmake --preset asan >/dev/null
cmake --build --preset asan -j "$(nproc)"
gl_driver=$(find /usr/lib -name swrast_dri.so -print -quit)
"${xvfb[@]}" env LD_PRELOAD="$(g++ -print-file-name=libasan.so) $gl_driver" \
  UBSAN_OPTIONS="print_stacktrace=1" ctest --preset asan -j "$(nproc)" --timeout 600

# Each libFuzzer target for a fixed number of runs from a fixed seed (clang,
# ASan + UBSan, every report fatal), all four at once, each from its seed
# inputs and a corpus of its own emptied first, so every run of this script
# fuzzes the same inputs; scripts/fuzz.sh runs them for as long as wanted.
# The counts take each about a minute or less on one core.
rm -rf build/fuzz/ci
mkdir -p build/fuzz/ci
fuzz_jobs=()
for target in wav:20000 state:5000 param_text:20000 process:2000; do
  name="${target%%:*}"
  FUZZ_CORPUS="build/fuzz/ci/$name" bash scripts/fuzz.sh "$name" 600 -runs="${target##*:}" -seed=1 \
    >"build/fuzz/ci/$name.log" 2>&1 &
  fuzz_jobs+=("$name:$!")
done
fuzz_failed=0
for job in "${fuzz_jobs[@]}"; do
  if ! wait "${job##*:}"; then
    echo "fuzz target ${job%%:*} failed:" >&2
    tail -n 30 "build/fuzz/ci/${job%%:*}.log" >&2
    fuzz_failed=1
  fi
done
[ "$fuzz_failed" = 0 ]

# The tests whose threads share state, once more under ThreadSanitizer.
tsan_tests=(framework/plugin/framework_plugin_tests plugins/vorlix/core/vorlix_core_tests
            plugins/vorlix/params/vorlix_params_tests plugins/vorlix/vorlix_tests)
cmake --preset tsan >/dev/null
cmake --build --preset tsan -j "$(nproc)" --target "${tsan_tests[@]##*/}"
for t in "${tsan_tests[@]}"; do
  TSAN_OPTIONS="halt_on_error=1" "build/tsan/$t" --gtest_brief=1
done

# The Windows tests run under wine in a prefix of their own; wine's display
# driver uses the virtual X server. The wine server is started first, with no
# output attached, so its services never hold a test's output open.
export WINEPREFIX="$PWD/build/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$WINEPREFIX"
"${xvfb[@]}" sh -c '
  wineboot -i </dev/null >/dev/null 2>&1 || true
  wineserver -p </dev/null >/dev/null 2>&1
  ctest --preset windows -j "$(nproc)" --timeout 900; rc=$?
  wineserver -k >/dev/null 2>&1 || true
  exit $rc'
