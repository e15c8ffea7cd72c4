#!/usr/bin/env bash
# Soak run of the service: quorvane-service, started as its systemd unit starts it (--config,
# records in its state folder), stores records from qv-termsim while its adapter is unplugged
# and plugged back again and again; at the end it prints the records sent, stored and lost.
# Also measured: the service's memory (VmRSS, VmHWM) and its CPU use while idle with its port
# open.
#
#   bench/soak/service-soak.sh [BUILD_DIR] [SECONDS] [UNPLUGS]    (defaults: build 600 10)
#
# The rig: qv-linesim at 115200 baud, end A behind a link name (as a USB adapter is behind its
# /dev/serial/by-id name) mapped as COM1, end B the terminal's. Each round the terminal sends
# batches of numbered records (each answered "o" or "k"; a "k" is sent again in the next batch)
# until the round's time is up, then the adapter is unplugged (qv-linesim's SIGUSR2), left out
# for 2 seconds and plugged back; the next round starts once the service holds the port again.
# "lost" counts records answered "o" that are not in the data file: it must be 0.
set -euo pipefail
build=$(realpath "${1:-build}")
seconds=${2:-600}
unplugs=${3:-10}
linesim=$build/tools/linesim/qv-linesim
termsim=$build/tools/termsim/qv-termsim
service=$build/src/service/quorvane-service
for exe in "$linesim" "$termsim" "$service"; do
  [ -x "$exe" ] || { echo "missing $exe (build the default preset first)"; exit 2; }
done

work=$(mktemp -d)
mkdir -p "$work/state" "$work/run"
chmod 700 "$work/run"
cable_pid=""
service_pid=""
cleanup() {
  [ -n "$service_pid" ] && kill -TERM "$service_pid" 2>/dev/null && wait "$service_pid" || true
  [ -n "$cable_pid" ] && kill -TERM "$cable_pid" 2>/dev/null && wait "$cable_pid" || true
  rm -rf "$work"
}
trap cleanup EXIT

# Waits until FILE holds a line matching PATTERN, at most 20 seconds.
await_line() {
  local file=$1 pattern=$2
  for _ in $(seq 200); do
    grep -q -- "$pattern" "$file" 2>/dev/null && return 0
    sleep 0.1
  done
  echo "timed out waiting for '$pattern' in $file"
  exit 1
}

# Waits until the service has a descriptor open on the device end A currently is.
await_port_held() {
  local device
  device=$(readlink -f "$work/com1")
  for _ in $(seq 200); do
    for fd in /proc/"$service_pid"/fd/*; do
      [ "$(readlink "$fd" 2>/dev/null)" = "$device" ] && return 0
    done
    sleep 0.1
  done
  echo "the service did not open $device"
  exit 1
}

"$linesim" --baud 115200 --link-a "$work/com1" --link-b "$work/terminal" >"$work/cable.out" &
cable_pid=$!
await_line "$work/cable.out" '^B '

# No data file or upload folder named: they default to the state folder, as under systemd.
printf '%s\r\n' '[Port Configuration]' 'Porta=1' 'BaudRate=115200' 'Parity=0' 'DataBits=8' \
  'StopBits=1' 'ControlloFlusso=NESSUNO' '[Modality]' 'Modo=KR418' \
  '[Device Map]' "COM1=$work/com1" >"$work/soak.INI"
STATE_DIRECTORY=$work/state XDG_RUNTIME_DIR=$work/run \
  "$service" --config "$work/soak.INI" 2>"$work/status.log" &
service_pid=$!
await_port_held

# Idle with the port open: CPU time over 10 seconds, from /proc/<pid>/stat (ticks).
ticks() { awk '{print $14 + $15}' "/proc/$service_pid/stat"; }
hz=$(getconf CLK_TCK)
idle_start=$(ticks)
sleep 10
idle_ticks=$(($(ticks) - idle_start))
memory() { grep -E "^$1:" "/proc/$service_pid/status" | awk '{print $2}'; }
rss_idle=$(memory VmRSS)

next=1
sent=0
: >"$work/answered.txt"
round_seconds=$((seconds / (unplugs + 1)))
for round in $(seq 0 "$unplugs"); do
  round_end=$((SECONDS + round_seconds))
  while [ "$SECONDS" -lt "$round_end" ]; do
    batch=$work/batch.txt
    : >"$batch"
    for _ in $(seq 50); do
      printf 'R%07d;soak;%s\n' "$next" "$round" >>"$batch"
      next=$((next + 1))
    done
    # qv-termsim names each record that did not get its "o" (a "k", or no reply at all).
    out=$("$termsim" --line "$work/terminal" --baud 115200 --records "$batch" 2>&1 || true)
    sent=$((sent + 50))
    while read -r record; do
      grep -qF "record $record:" <<<"$out" || echo "$record"
    done <"$batch" >>"$work/answered.txt"
  done
  [ "$round" -eq "$unplugs" ] && break
  kill -USR2 "$cable_pid"
  await_line "$work/cable.out" "^A unplugged"
  sleep 2
  lines_before=$(grep -c '^A /' "$work/cable.out" || true)
  kill -USR2 "$cable_pid"
  for _ in $(seq 200); do
    [ "$(grep -c '^A /' "$work/cable.out" || true)" -gt "$lines_before" ] && break
    sleep 0.1
  done
  await_port_held
done
answered=$(sort -u "$work/answered.txt" | wc -l)
rss_end=$(memory VmRSS)
hwm_end=$(memory VmHWM)
kill -TERM "$service_pid"
wait "$service_pid" || true
service_pid=""

# The data file holds the records one after the other, as the terminal sent them.
grep -o 'R[0-9]\{7\};soak;[0-9]*' "$work/state/soak.Txt" | sort >"$work/stored.txt" || true
stored=$(sort -u "$work/stored.txt" | wc -l)
duplicates=$(($(wc -l <"$work/stored.txt") - stored))
lost=$(sort -u "$work/answered.txt" | comm -23 - <(sort -u "$work/stored.txt") | wc -l)
reopened=$(grep -c 'ricollegata dopo' "$work/status.log" || true)

echo "duration ${seconds} s, unplugs ${unplugs} (reopened by the service: ${reopened})"
echo "records sent ${sent}, answered o ${answered}, stored ${stored}, lost ${lost}, stored twice ${duplicates}"
echo "memory: VmRSS ${rss_idle} kB idle, ${rss_end} kB at the end; VmHWM ${hwm_end} kB"
awk -v t="$idle_ticks" -v hz="$hz" \
  'BEGIN { printf "idle CPU with the port open: %.3f %% (%d ticks in 10 s)\n", 100 * t / hz / 10, t }'
[ "$lost" -eq 0 ]
