#!/usr/bin/env bash
# The Windows service under Wine: quorvane-service.exe from a copy of the deployment folder,
# registered with the service manager (sc create), started (sc start) on an INI that serves
# COM1 in KR418 mode. The service must report RUNNING, store the records of the simulated
# terminal on the Linux end of the pty pair and answer them "o", refuse a second copy by hand
# on the same INI, and on sc stop close its port, say so in its log and report STOPPED, its
# process gone. Started by hand without the service manager (directly, or handed over by
# "quorvane.exe --service"), it serves in the console: a keyboard mode is refused there with
# exit status 2 and the reason on standard error. Wine runs services under its own
# services.exe, which lives as long as the Wine server: the caller keeps a persistent one
# (wineserver -p) and ends it afterwards.
#
# Sourced by scripts/windows-test.sh after program-e2e.sh (its e2e_* helpers) and wait.sh (the
# deadline waits); uses that script's WINEPREFIX and needs, set by the caller:
#   QV_DEPLOY    the deployment folder (copied, never run in place)
#   QV_COM1_PTY  the pty Wine's COM1 must lead to (checked before the service starts)
#   QV_TERMINAL  the Linux end of that pty pair
#   QV_TERMSIM   the native qv-termsim
#   QV_WORK      an empty folder for this run
# Returns non-zero on any failure, with the service's log printed.

# The name the test registers the service under (the installer's is "Quorvane").
service_name=QuorvaneProva

# service_state NAME: the state sc query names for service NAME (RUNNING, STOPPED...), empty
# when there is no such service.
service_state() {
  wine sc query "$1" 2>/dev/null | tr -d '\r' | awk '$1 == "STATE" { print $4 }'
}

# service_wait_state NAME STATE SECONDS: whether sc query names STATE within SECONDS.
service_wait_state() {
  local _
  for _ in $(seq 1 $(($3 * 10))); do
    [ "$(service_state "$1")" = "$2" ] && return 0
    sleep 0.1
  done
  return 1
}

# service_refused WHAT STATUS TEXT COMMAND...: whether COMMAND ends with exit status STATUS and
# says TEXT on standard error; prints the outcome, named WHAT.
service_refused() {
  local what=$1 expected=$2 text=$3 out status
  shift 3
  out=$("$@" 2>&1 >/dev/null)
  status=$?
  if [ "$status" -eq "$expected" ] && grep -q "$text" <<<"$out"; then
    echo "service e2e: $what (exit status $status)"
    return 0
  fi
  echo "service e2e: $what: exit status $status, not $expected: $out" >&2
  return 1
}

# service_processes EXE: the pids of this Wine prefix's processes running EXE (a Windows path).
# Wine's service manager starts a service as a process of its own, whose command line (the
# service's, arguments included) Wine shows as one string.
service_processes() {
  local proc
  for proc in /proc/[0-9]*; do
    # A process may end while it is looked at.
    { tr '\0' '\n' <"$proc/cmdline"; } 2>/dev/null | grep -qiF "$1" || continue
    { tr '\0' '\n' <"$proc/environ"; } 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX" || continue
    echo "${proc#/proc/}"
  done
}

service_e2e() {
  local app="$QV_WORK/service" data="$QV_WORK/service-data.txt"
  local log="$QV_WORK/service/quorvane-service.log" result=0 out winapp
  mkdir -p "$app" "$QV_WORK/service-upload" "$QV_WORK/service-keys"
  cp -r "$QV_DEPLOY/." "$app/"
  chmod -R u+w "$app"
  e2e_write_ini "$app" KR418 "$data" "$QV_WORK/service-upload"
  # A keyboard mode, which a service cannot serve (no port is opened for it).
  e2e_write_ini "$QV_WORK/service-keys" "VO61/VU51" "$data" "$QV_WORK/service-upload"
  winapp=$(winepath -w "$app")
  local exe="$winapp\\quorvane-service.exe" ini="$winapp\\quorvane.INI"
  local keys_ini
  keys_ini="$(winepath -w "$QV_WORK/service-keys")\\quorvane.INI"
  # What an earlier, interrupted run may have left registered in this private prefix.
  wine sc delete "$service_name" >/dev/null 2>&1 || true

  e2e_check_com1 || return 1
  wine sc create "$service_name" binPath= "\"$exe\" --config \"$ini\"" start= demand >/dev/null 2>&1
  wine sc start "$service_name" >/dev/null 2>&1
  if service_wait_state "$service_name" RUNNING 30 &&
     qv_wait_line "$log" 'Seriale Aperta Com1' 10; then
    echo "service e2e: sc start: RUNNING, COM1 open"
  else
    echo "service e2e: the service did not come up (state '$(service_state "$service_name")')" >&2
    result=1
  fi
  if [ "$result" -eq 0 ]; then
    out=$("$QV_TERMSIM" --line "$QV_TERMINAL" --baud 115200 --timeout 10000 \
            --record 'servizio;1;caff\xE8' --bad-checksum 'NOT STORED' --record 'servizio;2' 2>&1) ||
      result=1
    if echo "$out" | grep -q '"o" 2, "k" 1' &&
       [ "$(cat "$data" 2>/dev/null)" = "$(printf 'servizio;1;caff\xE8servizio;2')" ]; then
      echo "service e2e: 2 records answered \"o\" and stored byte-exact, a bad one answered \"k\""
    else
      echo "service e2e: the records were not answered and stored: $out" >&2
      echo "  the data file holds '$(cat "$data" 2>/dev/null)'" >&2
      result=1
    fi
    # The same INI by hand while the service serves it: refused before the port is touched.
    service_refused "a second copy on the same INI refused" 1 "in uso: lo serve il servizio di Quorvane" \
                    wine "$app/quorvane-service.exe" --console --config "$ini" || result=1
  fi

  wine sc stop "$service_name" >/dev/null 2>&1
  if service_wait_state "$service_name" STOPPED 20 &&
     qv_wait_line "$log" 'Seriale Com 1 Chiusa' 1 &&
     qv_wait_line "$log" 'fermato, stato di uscita 0' 1; then
    echo "service e2e: sc stop: port closed, STOPPED:"
    grep -E 'Chiusa|fermato' "$log" | sed 's/^/  /'
  else
    echo "service e2e: sc stop did not end the service cleanly (state '$(service_state "$service_name")')" >&2
    result=1
  fi
  local _ left
  for _ in $(seq 1 100); do
    left=$(service_processes "$exe")
    [ -z "$left" ] && break
    sleep 0.1
  done
  if [ -n "$left" ]; then
    echo "service e2e: quorvane-service.exe still runs after STOPPED (pid $left)" >&2
    kill $left 2>/dev/null || true
    result=1
  fi
  wine sc delete "$service_name" >/dev/null 2>&1

  # By hand: the service program itself, which finds no service manager behind it, and the
  # desktop program's hand-over. Both serve in the console, and refuse the keyboard mode.
  service_refused "quorvane-service.exe by hand: a keyboard mode refused" 2 \
                  'non disponibile come servizio' \
                  wine "$app/quorvane-service.exe" --config "$keys_ini" || result=1
  service_refused "quorvane.exe --service: a keyboard mode refused" 2 \
                  'non disponibile come servizio' \
                  wine "$app/quorvane.exe" --service --config "$keys_ini" || result=1
  [ "$result" -eq 0 ] || { echo "quorvane-service.log:" >&2; cat "$log" >&2; }
  return "$result"
}
