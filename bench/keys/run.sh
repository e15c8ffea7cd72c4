#!/usr/bin/env bash
# Typing throughput under a private Xvfb, on the US layout and on the German one.
#   bench/keys/run.sh [build-dir] [count] [off-layout]     (default build dir: build)
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$root/build}"
count="${2:-5000}"
mode="${3:-}"
bench="$build/bench/keys/keys_typing_bench"
[ -x "$bench" ] || { echo "build keys_typing_bench first ($bench)" >&2; exit 2; }

# Our own server: the benchmark switches layouts and holds the keyboard.
source "$root/scripts/xvfb.sh"
qv_rerun_in_xvfb "$root/bench/keys/run.sh" "$@"

status=0
for layout in us de; do
  setxkbmap "$layout"
  echo "== layout $layout"
  "$bench" "$count" $mode || status=1
done
exit "$status"
