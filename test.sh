#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: the suite as built for
# release, again under AddressSanitizer+UBSan and under ThreadSanitizer, and a short pass of
# every fuzz target. Exits non-zero on any failure; the release suite's CTest summary is the
# last thing it prints.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
qv_install_packages "${QV_BUILD_PACKAGES[@]}" "${QV_TEST_PACKAGES[@]}"

# The keystroke and GUI tests need an X server of their own.
source scripts/xvfb.sh
qv_start_xvfb

failed=0
# run_suite PRESET [ctest args...]: builds the preset and runs its tests, output to a log.
run_suite() {
  local preset=$1
  shift
  echo "== $preset: build"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  echo "== $preset: tests"
  local log="build-$preset.ctest.log"
  if ctest --preset "$preset" -j2 "$@" >"$log" 2>&1; then
    grep -E '^[0-9]+% tests passed' "$log" | tail -n 1
  else
    cat "$log"
    failed=1
  fi
}

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1"
run_suite asan -E 'packaging'
# Qt's own libraries are not built for ThreadSanitizer, so their internal locking looks like
# races to it; the widget suites run under ASan and in the release build instead.
run_suite tsan -E 'packaging|Screenshots|MainWindowTest|SettingsDialogTest|AboutBox|TransferStatusWindow|E2e|Fault'

echo "== fuzz: short pass of every target"
cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DQV_FUZZ=ON \
      -DQV_BUILD_TESTS=OFF -DQV_BUILD_BENCH=OFF >/dev/null
cmake --build build-fuzz -j2 --target qv_fuzz
fuzz/smoke.sh build-fuzz 20 || failed=1

echo "== windows: MinGW-w64 cross build, suites and Kermit upload under Wine"
scripts/windows-test.sh || failed=1

echo "== release build"
cmake --preset default >/dev/null
cmake --build --preset default
(cd build && cpack -G DEB >/dev/null)
set +e
ctest --preset default -j2 > build/ctest.log 2>&1
status=$?
set -e
grep -v -E '^[0-9]+% tests passed' build/ctest.log
[ "$failed" -eq 0 ] || echo "A sanitizer or fuzz pass above failed."
grep -E '^[0-9]+% tests passed' build/ctest.log | tail -n 1
[ "$status" -eq 0 ] && [ "$failed" -eq 0 ]
