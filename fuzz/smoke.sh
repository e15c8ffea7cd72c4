#!/usr/bin/env bash
# Quick fuzzing pass for the test run: every target for about 10 s (or SECONDS) from its
# committed corpus, two at a time (one per core of the test machine); fails on any crash, leak,
# hang or out-of-memory.
#
# usage: fuzz/smoke.sh BUILD_DIR [SECONDS]
#   BUILD_DIR  a QV_FUZZ configuration with the qv_fuzz target built, e.g.
#     cmake --preset fuzz && cmake --build --preset fuzz --target qv_fuzz
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
exec "$here/run_targets.sh" "${1:?usage: fuzz/smoke.sh BUILD_DIR [SECONDS]}" "${2:-10}" 2
