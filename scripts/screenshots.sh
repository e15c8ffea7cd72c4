#!/usr/bin/env bash
# Takes the pictures in docs/screenshots from the real program at work: quorvane on one end of a
# simulated cable (qv-linesim), the simulated KR418 terminal (qv-termsim) on the other, under a
# private Xvfb with the openbox window manager, so that each picture shows the frames a user sees.
# Windows are opened as a user opens them: a second start brings the main window forward, and the
# menus are clicked with xdotool.
#
#   scripts/screenshots.sh [build dir, default build-app] [picture folder, default docs/screenshots]
#
# Look at every picture it writes before committing it.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=${1:-build-app}
out=$(mkdir -p "${2:-docs/screenshots}" && cd "${2:-docs/screenshots}" && pwd)
source scripts/deps.sh
qv_install_packages "${QV_BUILD_PACKAGES[@]}" "${QV_SCREENSHOT_PACKAGES[@]}"
source scripts/xvfb.sh
qv_rerun_in_xvfb "$root/scripts/screenshots.sh" "$@"
if [ "$build" = build-app ]; then qv_configure app; fi
cmake --build "$build" -j2 --target quorvane qv-termsim qv-linesim >/dev/null
app="$root/$build/src/app/quorvane"
termsim="$root/$build/tools/termsim/qv-termsim"
linesim="$root/$build/tools/linesim/qv-linesim"

work=$(mktemp -d /tmp/qv.XXXX)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
openbox >/dev/null 2>&1 &
pids+=($!)

fail() {
  echo "screenshots: $*" >&2
  exit 1
}

# wait_for SECONDS DESCRIPTION COMMAND...: runs COMMAND until it succeeds, at most SECONDS.
wait_for() {
  local seconds=$1 what=$2
  shift 2
  local deadline=$((SECONDS + seconds))
  until "$@" >/dev/null 2>&1; do
    [ "$SECONDS" -lt "$deadline" ] || fail "no $what within $seconds s"
    sleep 0.1
  done
}

visible_window() { xdotool search --onlyvisible --name "$1" | head -n 1; }

# shot NAME WINDOW...: the screen area that holds the windows with their frames, as NAME.
shot() {
  local name=$1
  shift
  local x0=100000 y0=100000 x1=0 y1=0 win X Y WIDTH HEIGHT extents left right top bottom
  for win in "$@"; do
    # xwininfo: the client's own place on the screen (xdotool's adds the frame's offset again).
    read -r X Y WIDTH HEIGHT < <(xwininfo -id "$win" | awk '/Absolute upper-left X/ {x=$4}
      /Absolute upper-left Y/ {y=$4} /Width:/ {w=$2} /Height:/ {h=$2} END {print x, y, w, h}')
    extents=$(xprop -id "$win" _NET_FRAME_EXTENTS | sed -n 's/.*= //p' | tr -d ' ')
    IFS=, read -r left right top bottom <<<"${extents:-0,0,0,0}"
    X=$((X - left)) Y=$((Y - top)) WIDTH=$((WIDTH + left + right)) HEIGHT=$((HEIGHT + top + bottom))
    [ "$X" -lt "$x0" ] && x0=$X
    [ "$Y" -lt "$y0" ] && y0=$Y
    [ $((X + WIDTH)) -gt "$x1" ] && x1=$((X + WIDTH))
    [ $((Y + HEIGHT)) -gt "$y1" ] && y1=$((Y + HEIGHT))
  done
  # Let the windows finish painting what the last event changed.
  xdotool sync >/dev/null 2>&1 || true
  import -window root -crop "$((x1 - x0))x$((y1 - y0))+$x0+$y0" +repage "$out/$name"
  echo "screenshots: $out/$name"
}

# start_program FOLDER: quorvane from FOLDER, its status lines in FOLDER/status.log.
start_program() {
  XDG_RUNTIME_DIR="$1/run" "$1/quorvane" 2>"$1/status.log" &
  program_pid=$!
  pids+=("$program_pid")
}

# bring_forward FOLDER: a second start, which brings the running window forward; prints its id.
bring_forward() {
  XDG_RUNTIME_DIR="$1/run" "$1/quorvane" 2>/dev/null
  wait_for 20 "main window" visible_window '^Quorvane$'
  visible_window '^Quorvane$'
}

status_says() { grep -q "$2" "$1/status.log"; }

# A first start: no configuration yet.
first="$work/first"
mkdir -p "$first/run"
chmod 700 "$first/run"
cp "$app" "$first/quorvane"
start_program "$first"
wait_for 20 "first-start status line" status_says "$first" "Nessun file di configurazione"
main=$(bring_forward "$first")
wait_for 10 "message box" visible_window '^Quorvane$'
boxes=$(xdotool search --onlyvisible --name '^Quorvane$' | tr '\n' ' ')
# shellcheck disable=SC2086 # one id per word
shot first-run.png $boxes
kill "$program_pid"
wait "$program_pid" 2>/dev/null || true

# At work: a KR418 terminal on COM1 at 9600 bit/s, records, a bad one, then the upload.
program="$work/operatore"
mkdir -p "$program/run" "$program/invio"
chmod 700 "$program/run"
cp "$app" "$program/quorvane"
cp tools/demo/samples/* "$program/invio/"
# A price list large enough for the transfer window to be seen at work.
for i in $(seq 1 1200); do printf '%06d;ARTICOLO %04d;%d.%02d\r\n' "$i" "$i" $((i % 90 + 1)) $((i % 100)); done \
  >"$program/invio/listino_dic.txt"
source tools/demo/demo-ini.sh
write_ini() {
  qv_write_demo_ini "$program/quorvane.INI" 9600 "$1" "$program/letture.txt" "$program/invio/" \
    "$program/com1"
}
write_ini KR418
"$linesim" --baud 9600 --link-a "$program/com1" --link-b "$program/terminal" >/dev/null 2>&1 &
pids+=($!)
wait_for 10 "simulated cable" test -e "$program/terminal"
start_program "$program"
wait_for 20 "open port" status_says "$program" "Attesa Dati Dalla Seriale"
main=$(bring_forward "$program")

"$termsim" --line "$program/terminal" --baud 9600 --gap-ms 300 \
  --records tools/demo/records.txt --bad-checksum "questo viene rifiutato" \
  --eot --download "$work/terminal" --compare "$program/invio" >"$work/termsim.log" 2>&1 &
termsim_pid=$!
pids+=("$termsim_pid")
wait_for 60 "transfer window" visible_window '^Stato della Comunicazione$'
transfer=$(visible_window '^Stato della Comunicazione$')
# Mid-way through the price list, as the terminal has written it.
listino_under_way() { [ "$(stat -c %s "$work/terminal/listino_dic.txt" 2>/dev/null || echo 0)" -gt 12000 ]; }
wait_for 60 "price list under way" listino_under_way
shot transfer-status.png "$transfer"
wait "$termsim_pid" || fail "the simulated terminal saw a mismatch: $(cat "$work/termsim.log")"
wait_for 30 "resume command" status_says "$program" "Fine Trasferimento file al Terminale"
shot main-window.png "$main"

# The settings dialog in each mode, opened from "Gestione" -> "Configurazione".
for mode in KR418 VO61/VU51 "EMULAZIONE TASTIERA"; do
  write_ini "$mode"
  xdotool windowactivate --sync "$main" mousemove --window "$main" 30 12 click 1
  xdotool key Down Down Down Return
  wait_for 10 "settings dialog" visible_window '^Configurazione$'
  name=$(tr 'A-Z/ ' 'a-z--' <<<"$mode")
  shot "settings-$name.png" "$(visible_window '^Configurazione$')"
  xdotool key Escape
  wait_for 10 "settings dialog closed" bash -c '! xdotool search --onlyvisible --name "^Configurazione$"'
done

# The About box, the menu bar's second entry.

xdotool windowactivate --sync "$main" mousemove --window "$main" 95 12 click 1
wait_for 10 "About box" visible_window '^About$'
shot about.png "$(visible_window '^About$')"
xdotool key Escape
