#!/usr/bin/env bash
# Longer fuzzing runs, for figures: every target (or those named) for SECONDS each, PARALLEL
# at a time, printing executions, coverage (libFuzzer's final cov and ft) and crashes per
# target. The committed corpora are copied, never grown.
#
# usage: bench/fuzz/run.sh BUILD_DIR SECONDS [PARALLEL] [TARGET...]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
exec "$here/../../fuzz/run_targets.sh" "$@"
