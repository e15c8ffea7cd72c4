#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test, stage by stage: the check of
# the sources' format, the suite as built for release (and the Debian package), again under
# AddressSanitizer+UBSan and under ThreadSanitizer, a short pass of every fuzz target, and the
# Windows build under Wine. A failed stage does not stop the others. Each stage's output goes to
# a log inside its build folder and is printed only when the stage fails. The last line gives
# the overall result; the exit status is non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
qv_install_packages "${QV_BUILD_PACKAGES[@]}" "${QV_TEST_PACKAGES[@]}"

# The keystroke and GUI tests need an X server of their own: the run goes on under xvfb-run.
source scripts/xvfb.sh
qv_rerun_in_xvfb "$PWD/test.sh" "$@"

failed_stages=()
release_summary="no release summary"

# run_stage NAME LOG COMMAND...: runs one stage in a subshell that stops at its first error,
# with its output in LOG. A failure prints the log and is counted in the result line.
run_stage() {
  local name=$1 log=$2
  shift 2
  echo "== $name"
  mkdir -p "$(dirname "$log")"
  local start=$SECONDS rc
  set +e
  ( set -e; "$@" ) >"$log" 2>&1
  rc=$?
  set -e
  if [ "$rc" -eq 0 ]; then
    echo "   passed in $((SECONDS - start)) s (log: $log)"
  else
    cat "$log"
    echo "== $name FAILED (exit $rc, log: $log)"
    failed_stages+=("$name")
  fi
}

# ctest_summary LOG: the "N% tests passed ..." line of a CTest log.
ctest_summary() {
  grep -E '^[0-9]+% tests passed' "$1" | tail -n 1 || true
}

# suite PRESET [ctest args...]: builds the preset and runs its tests.
suite() {
  local preset=$1
  shift
  qv_configure "$preset"
  cmake --build --preset "$preset"
  ctest --preset "$preset" -j2 "$@"
}

# The package is made before the tests, which unpack and check it.
release() {
  qv_configure default
  cmake --build --preset default
  (cd build && cpack -G DEB >/dev/null)
  ctest --preset default -j2
}

# Every C++ file of ours keeps the .clang-format rule; the check names each file that does not.
format() {
  git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror
}

fuzz() {
  qv_configure fuzz
  cmake --build --preset fuzz --target qv_fuzz
  fuzz/smoke.sh build-fuzz 10
}

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1"

run_stage format build/test-format.log format
run_stage release build/test-release.log release
release_summary=$(ctest_summary build/test-release.log)
run_stage asan build-asan/test-asan.log suite asan
# The TSan build leaves out the window suites and the runs of the whole program (see
# tests/CMakeLists.txt).
run_stage tsan build-tsan/test-tsan.log suite tsan
run_stage fuzz build-fuzz/test-fuzz.log fuzz

# The Windows build of the core, cross-built with MinGW-w64 and run under Wine.
run_stage windows build-win/test-windows.log scripts/windows-test.sh build-win

if [ ${#failed_stages[@]} -eq 0 ]; then
  echo "test.sh: PASSED (release: ${release_summary:-no summary}; every stage passed)"
else
  echo "test.sh: FAILED in: ${failed_stages[*]} (release: ${release_summary:-no summary})"
  exit 1
fi
