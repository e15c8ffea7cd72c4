#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
# Exits non-zero on any failure; CTest's summary is the last thing it prints.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
qv_install_packages "${QV_BUILD_PACKAGES[@]}" "${QV_TEST_PACKAGES[@]}"

cmake --preset default >/dev/null
cmake --build --preset default
(cd build && cpack -G DEB >/dev/null)

# The keystroke and GUI tests need an X server of their own.
source scripts/xvfb.sh
qv_start_xvfb

set +e
ctest --preset default -j2 > build/ctest.log 2>&1
status=$?
set -e
grep -v -E '^[0-9]+% tests passed' build/ctest.log
grep -E '^[0-9]+% tests passed' build/ctest.log | tail -n 1
exit "$status"
