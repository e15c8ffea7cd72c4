#!/usr/bin/env bash
# Runs the fuzz targets of a QV_FUZZ build, each from a copy of its committed corpus (so a run
# never grows fuzz/corpus/), and prints one line per target:
#   target  seconds  executions  cov  ft  crashes
# cov and ft are libFuzzer's final coverage figures (edges, features). A target stops at its
# first crash, leak, time-out or out-of-memory; the input is kept in the work folder, whose
# path is printed, and the run exits 1.
#
# usage: run_targets.sh BUILD_DIR SECONDS [PARALLEL] [TARGET...]
#   PARALLEL  targets run at the same time (default 1); each uses one core
#   TARGET    names without the fuzz_ prefix (default: every target of the configuration, from
#             the list fuzz/CMakeLists.txt writes into BUILD_DIR/fuzz/targets.txt, the one list
#             of them)
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="${1:?usage: run_targets.sh BUILD_DIR SECONDS [PARALLEL] [TARGET...]}"
seconds="${2:?usage: run_targets.sh BUILD_DIR SECONDS [PARALLEL] [TARGET...]}"
parallel="${3:-1}"
shift $(($# < 3 ? $# : 3))
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  if [ ! -f "$build/fuzz/targets.txt" ]; then
    echo "no list of fuzz targets in $build/fuzz (configure with the fuzz preset)" >&2
    exit 1
  fi
  mapfile -t targets <"$build/fuzz/targets.txt"
fi

work="$(mktemp -d "${TMPDIR:-/tmp}/qv-fuzz-run.XXXXXX")"

run_one() {
  local target="$1"
  local binary="$build/fuzz/fuzz_$target"
  local dir="$work/$target"
  mkdir -p "$dir/corpus" "$dir/artifacts"
  cp "$here/corpus/$target/"* "$dir/corpus/" 2>/dev/null || true
  if [ ! -x "$binary" ]; then
    echo "missing $binary (build the qv_fuzz target of a QV_FUZZ configuration)" >"$dir/log"
    echo 1 >"$dir/rc"
    return
  fi
  # -timeout: an input that runs 10 s is a hang; -malloc_limit_mb: no single allocation may
  # exceed what the receivers' caps allow; -rss_limit_mb bounds the whole process.
  set +e
  "$binary" "$dir/corpus" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -malloc_limit_mb=256 -print_final_stats=1 -artifact_prefix="$dir/artifacts/" \
    >"$dir/log" 2>&1
  echo $? >"$dir/rc"
  set -e
}

running=0
for target in "${targets[@]}"; do
  run_one "$target" &
  running=$((running + 1))
  if [ "$running" -ge "$parallel" ]; then
    wait -n || true
    running=$((running - 1))
  fi
done
wait

failed=0
keep=0
printf '%-20s %8s %12s %7s %8s %8s\n' target seconds executions cov ft crashes
for target in "${targets[@]}"; do
  dir="$work/$target"
  execs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$dir/log" | tail -1)"
  last="$(grep ' cov: ' "$dir/log" | tail -1 || true)"
  cov="$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$last")"
  ft="$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$last")"
  # A slow-unit artifact is libFuzzer's note that one input ran longer than 10 s, which a
  # loaded machine can cause; a real hang is the time-out above, which is a failure.
  crashes="$(find "$dir/artifacts" -type f ! -name 'slow-unit-*' | wc -l)"
  slow="$(find "$dir/artifacts" -type f -name 'slow-unit-*' | wc -l)"
  printf '%-20s %8s %12s %7s %8s %8s\n' "$target" "$seconds" "${execs:--}" "${cov:--}" \
    "${ft:--}" "$crashes"
  if [ "$slow" != 0 ]; then
    keep=1
    echo "  note: $slow slow input(s) kept in $dir/artifacts ($(grep -m1 'Slowest unit' "$dir/log" || true))" >&2
  fi
  if [ "$(cat "$dir/rc")" != 0 ] || [ "$crashes" != 0 ]; then
    failed=1
    echo "  FAILED: see $dir/log" >&2
    # What broke; without a known line, the end of the log.
    report="$(grep -E 'invariant broken|ERROR: |SUMMARY: |missing |Test unit written' "$dir/log" | head -8 || true)"
    [ -n "$report" ] || report="$(tail -n 15 "$dir/log")"
    sed 's/^/    /' <<<"$report" >&2
  fi
done
if [ "$failed" = 0 ] && [ "$keep" = 0 ]; then
  rm -rf "$work"
else
  echo "work folder kept: $work" >&2
fi
exit "$failed"
