#!/usr/bin/env bash
# A hardware-free tour of Quorvane: the program on one end of a simulated cable, a simulated
# KR418 terminal on the other. Watch records arrive in the data log and the data file, then an
# upload of the sample folder to the terminal, then the resume command.
#
#   tools/demo.sh [--baud N] [--build-dir DIR] [--keep] [--help]
#
# Everything lives in a throw-away folder, removed at the end unless --keep is given. The
# simulated terminal receives the upload with gkermit, which is installed when missing.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
repo="$(dirname "$here")"
build="$repo/build-app"
usage="usage: $0 [--baud N] [--build-dir DIR] [--keep] [--help]
  --baud N         line speed (default 9600)
  --build-dir DIR  where the program and its tools are built (default build-app, as run.sh)
  --keep           keep the throw-away folder
Needs gkermit (the terminal's Kermit receiver); it is installed when missing."
baud=9600
keep=0
while [ $# -gt 0 ]; do
  case "$1" in
    --baud) baud="$2"; shift 2 ;;
    --build-dir) build="$2"; shift 2 ;;
    --keep) keep=1; shift ;;
    --help|-h) echo "$usage"; exit 0 ;;
    *) echo "$usage" >&2; exit 2 ;;
  esac
done

if [ -z "${DISPLAY:-}" ]; then
  echo "No X display. Quorvane is a desktop program; run the demo under a virtual one:" >&2
  echo "  xvfb-run -a $0 $*" >&2
  exit 2
fi

if ! command -v gkermit >/dev/null; then
  echo "The simulated terminal receives the upload with gkermit; installing it ..."
  source "$repo/scripts/deps.sh"
  qv_install_packages gkermit
fi

app="$build/src/app/quorvane"
linesim="$build/tools/linesim/qv-linesim"
termsim="$build/tools/termsim/qv-termsim"
if [ ! -x "$app" ] || [ ! -x "$linesim" ] || [ ! -x "$termsim" ]; then
  echo "Building Quorvane and its tools in $build ..."
  [ -f "$build/build.ninja" ] || cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQV_BUILD_TESTS=OFF -DQV_BUILD_BENCH=OFF >/dev/null
  ninja -C "$build" quorvane qv-linesim qv-termsim
fi

demo="$(mktemp -d "${TMPDIR:-/tmp}/quorvane-demo.XXXXXX")"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  if [ "$keep" -eq 1 ]; then echo "Kept: $demo"; else rm -rf "$demo"; fi
}
trap cleanup EXIT

mkdir -p "$demo/bin" "$demo/upload" "$demo/run"
chmod 700 "$demo/run"
cp "$here/demo/samples/"* "$demo/upload/"
# The program reads the INI beside its own executable, so it runs from a copy.
cp "$app" "$demo/bin/quorvane"
source "$here/demo/demo-ini.sh"
qv_write_demo_ini "$demo/bin/quorvane.INI" "$baud" KR418 "$demo/dati.txt" "$demo/upload/" "$demo/com1"

"$linesim" --baud "$baud" --link-a "$demo/com1" --link-b "$demo/terminal" > "$demo/cable.log" &
pids+=($!)
for _ in $(seq 1 50); do [ -e "$demo/terminal" ] && break; sleep 0.1; done
if [ ! -e "$demo/terminal" ]; then
  echo "The simulated cable did not start: $(cat "$demo/cable.log")" >&2
  exit 1
fi

XDG_RUNTIME_DIR="$demo/run" "$demo/bin/quorvane" 2>"$demo/status.log" &
app_pid=$!
pids+=("$app_pid")
echo "Quorvane is running from $demo/bin (it starts in the tray: open its window to see the logs;"
echo "its status lines also go to $demo/status.log)."

# program_gone: true (with a message) once Quorvane has ended, so that the demo never goes on
# talking to a program that is not there.
program_gone() {
  kill -0 "$app_pid" 2>/dev/null && return 1
  local rc=0
  wait "$app_pid" 2>/dev/null || rc=$?
  echo "Quorvane is not running (it ended with status $rc). Its status lines:" >&2
  cat "$demo/status.log" >&2
  return 0
}

echo "Waiting for it to open its port ..."
deadline=$((SECONDS + 30))
until grep -q "Attesa Dati Dalla Seriale" "$demo/status.log" 2>/dev/null; do
  program_gone && exit 1
  if [ "$SECONDS" -ge "$deadline" ]; then
    echo "Quorvane did not open its port within 30 s. Its status lines:" >&2
    cat "$demo/status.log" >&2
    exit 1
  fi
  sleep 0.2
done

echo "The simulated terminal now sends records, a bad one, and then EOT for the upload:"
"$termsim" --line "$demo/terminal" --baud "$baud" --gap-ms 700 --verbose \
  --records "$here/demo/records.txt" --bad-checksum "questo viene rifiutato" \
  --eot --download "$demo/download" --compare "$demo/upload" &
termsim_pid=$!
pids+=("$termsim_pid")
while kill -0 "$termsim_pid" 2>/dev/null; do
  if program_gone; then
    kill "$termsim_pid" 2>/dev/null || true
    exit 1
  fi
  sleep 0.2
done
status=0
wait "$termsim_pid" || status=$?

echo
echo "Data file $demo/dati.txt now holds:"
cat -v "$demo/dati.txt" 2>/dev/null || echo "(nothing)"
echo
echo "Files the terminal received: $(ls "$demo/download" 2>/dev/null | tr '\n' ' ')"
# The cable answers SIGUSR1 with its two count lines.
reported=$(wc -l <"$demo/cable.log")
kill -USR1 "${pids[0]}" 2>/dev/null || true
deadline=$((SECONDS + 5))
while [ "$(wc -l <"$demo/cable.log")" -lt $((reported + 2)) ] && [ "$SECONDS" -lt "$deadline" ]; do
  sleep 0.05
done
echo "Cable: $(tail -n 2 "$demo/cable.log" | tr '\n' ' ')"
if [ "$status" -eq 0 ]; then echo "Demo finished: everything as expected."; else echo "Demo finished with mismatches (status $status)."; fi
echo "Press Enter to close Quorvane and end the demo."
read -r _ || true
exit "$status"
