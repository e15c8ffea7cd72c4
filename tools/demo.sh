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
cat > "$demo/bin/quorvane.INI" <<INI
[Port Configuration]
Porta=1
BaudRate=$baud
Parity=0
DataBits=8
StopBits=1
ControlloFlusso=NESSUNO
[File Configuration]
NomeFile=$demo/dati.txt
NomeCartella=$demo/upload/
Overwrite=0
[Modality]
Modo=KR418
[Delay Emulation]
Intercar=0
Record=0
OgniXcar=0
[Terminal Configuration]
Preamble1=-1
Preamble2=-1
Preamble3=-1
Postamble1=-1
Postamble2=-1
Postamble3=-1
[Optional Replacement]
Character1=-1
Substitute1=-1
Character2=-1
Substitute2=-1
Character3=-1
Substitute3=-1
Character4=-1
Substitute4=-1
Character5=-1
Substitute5=-1
[Device Map]
COM1=$demo/com1
INI

"$linesim" --baud "$baud" --link-a "$demo/com1" --link-b "$demo/terminal" > "$demo/cable.log" &
pids+=($!)
for _ in $(seq 1 50); do [ -e "$demo/terminal" ] && break; sleep 0.1; done

XDG_RUNTIME_DIR="$demo/run" "$demo/bin/quorvane" &
pids+=($!)
echo "Quorvane is running from $demo/bin (it starts in the tray: open its window to see the logs)."
echo "Waiting for it to open its port ..."
sleep 3

echo "The simulated terminal now sends records, a bad one, and then EOT for the upload:"
set +e
"$termsim" --line "$demo/terminal" --baud "$baud" --gap-ms 700 --verbose \
  --records "$here/demo/records.txt" --bad-checksum "questo viene rifiutato" \
  --eot --download "$demo/download" --compare "$demo/upload"
status=$?
set -e

echo
echo "Data file $demo/dati.txt now holds:"
cat -v "$demo/dati.txt" 2>/dev/null || echo "(nothing)"
echo
echo "Files the terminal received: $(ls "$demo/download" 2>/dev/null | tr '\n' ' ')"
kill -USR1 "${pids[0]}" 2>/dev/null || true
sleep 0.2
echo "Cable: $(tail -n 2 "$demo/cable.log" | tr '\n' ' ')"
if [ "$status" -eq 0 ]; then echo "Demo finished: everything as expected."; else echo "Demo finished with mismatches (status $status)."; fi
echo "Press Enter to close Quorvane and end the demo."
read -r _ || true
exit "$status"
