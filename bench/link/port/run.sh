#!/usr/bin/env bash
# Builds and runs the serial port benchmark. Usage: run.sh [build dir] [round trips] [idle s]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)
build=${1:-$root/build}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
ninja -C "$build" -j2 port_bench >/dev/null
"$build/bench/link/port/port_bench" "${2:-10000}" "${3:-10}"
