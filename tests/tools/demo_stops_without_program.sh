#!/usr/bin/env bash
# The demo with a program that cannot start: it must say so, show what the program said, and
# exit non-zero at once, instead of sending records to nobody and waiting after the end of
# transmission until it is killed.
#   demo_stops_without_program.sh <source dir> <build dir with the tools>
set -euo pipefail
source_dir=$1
tools_build=$2
fake=$(mktemp -d "${TMPDIR:-/tmp}/qv-demo-test.XXXXXX")
trap 'rm -rf "$fake"' EXIT
mkdir -p "$fake/src/app" "$fake/tools/linesim" "$fake/tools/termsim"
ln -s "$tools_build/tools/linesim/qv-linesim" "$fake/tools/linesim/qv-linesim"
ln -s "$tools_build/tools/termsim/qv-termsim" "$fake/tools/termsim/qv-termsim"
cat > "$fake/src/app/quorvane" <<'PROGRAM'
#!/bin/sh
echo "stand-in program: cannot start" >&2
exit 3
PROGRAM
chmod +x "$fake/src/app/quorvane"

rc=0
output=$(DISPLAY=${DISPLAY:-:0} timeout 60 "$source_dir/tools/demo.sh" --build-dir "$fake" \
         </dev/null 2>&1) || rc=$?
fail() { echo "FAIL: $1"; echo "--- demo output:"; echo "$output"; exit 1; }
[ "$rc" -eq 1 ] || fail "exit status $rc, expected 1 (124 means the demo hung)"
grep -q "Quorvane is not running (it ended with status 3)" <<<"$output" || fail "no clear message"
grep -q "stand-in program: cannot start" <<<"$output" || fail "the program's own words not shown"
grep -q "simulated terminal now sends" <<<"$output" && fail "records were sent to no program"
echo "PASS: the demo stopped with status 1 and named the failed start"
