#!/usr/bin/env bash
# Quick fuzzing pass for the test run: every target for about 10 s (or SECONDS) from its
# committed corpus, one at a time; fails on any crash, leak, hang or out-of-memory.
#
# usage: fuzz/smoke.sh BUILD_DIR [SECONDS]
#   BUILD_DIR  a QV_FUZZ configuration with the qv_fuzz target built, e.g.
#     cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DQV_FUZZ=ON \
#           -DQV_BUILD_TESTS=OFF -DQV_BUILD_BENCH=OFF && ninja -C build-fuzz qv_fuzz
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
exec "$here/run_targets.sh" "${1:?usage: fuzz/smoke.sh BUILD_DIR [SECONDS]}" "${2:-10}" 1
