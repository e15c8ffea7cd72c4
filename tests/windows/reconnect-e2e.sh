#!/usr/bin/env bash
# The unplug under Wine: quorvane.exe on COM4, which Wine maps to a socat link name; the pty
# pair behind it goes away (the adapter pulled) and comes back under the same name. The program
# must say it lost the port, wait for it, reopen it by itself, and answer "o" to a record sent
# after that and store it.
#
# Sourced by scripts/windows-test.sh after program-e2e.sh (its e2e_* helpers); needs, set by
# the caller:
#   QV_DEPLOY    the deployment folder (copied, never run in place)
#   QV_TERMSIM   the native qv-termsim
#   QV_WORK      an empty folder for this run
# and the caller's functions replug_check (Wine's COM4 still leads through the link to a pty;
# refuses otherwise), replug_unplug and replug_plug, and its variable replug_terminal (the
# Linux end of the pair). Returns non-zero on any failure, with the program's status lines.

reconnect_e2e() {
  local e2e_port=4
  local app="$QV_WORK/replug" data="$QV_WORK/replug-data.txt" log="$QV_WORK/replug.log"
  mkdir -p "$app" "$QV_WORK/replug-upload"
  cp -r "$QV_DEPLOY/." "$app/"
  chmod -R u+w "$app"
  e2e_write_ini "$app" KR418 "$data" "$QV_WORK/replug-upload"

  replug_check || return 1
  e2e_start "$app" "$log" || return 1
  local result=0 out
  out=$("$QV_TERMSIM" --line "$replug_terminal" --baud 115200 --timeout 10000 \
          --record 'before the unplug' 2>&1) || result=1
  replug_unplug
  if ! qv_wait_line "$log" 'Seriale Com4 scollegata' 10; then
    echo "reconnect e2e: the program did not notice the unplug" >&2
    result=1
  # Plugged back only once the program waits for the port, so that it must notice the return.
  elif ! qv_wait_line "$log" 'In attesa di Com4' 10; then
    echo "reconnect e2e: the program does not wait for COM4 to come back" >&2
    result=1
  fi
  replug_plug || { e2e_end; return 1; }
  # Said once the port is open again: what the terminal sends from then on is read.
  if qv_wait_line "$log" 'Seriale Com4 ricollegata' 20; then
    replug_check || { e2e_end; return 1; }
    out+=$'\n'$("$QV_TERMSIM" --line "$replug_terminal" --baud 115200 --timeout 10000 \
                  --record 'after the replug' 2>&1) || result=1
  else
    echo "reconnect e2e: the program did not reopen COM4 once it was back" >&2
    result=1
  fi
  if [ "$(grep -c '"o" 1' <<<"$out")" != 2 ]; then
    echo "reconnect e2e: a record was not answered \"o\": $out" >&2
    result=1
  fi
  if [ "$(cat "$data" 2>/dev/null)" != 'before the unplugafter the replug' ]; then
    echo "reconnect e2e: the data file holds '$(cat "$data" 2>/dev/null)'" >&2
    result=1
  fi
  e2e_end || result=1
  if [ "$result" -eq 0 ]; then
    echo "reconnect e2e: COM4 unplugged and back: reopened by itself, the next record stored"
    grep -E 'scollegata|In attesa|ricollegata' "$log" | sed 's/^/  /'
  else
    echo "quorvane.exe status lines:" >&2
    cat "$log" >&2
  fi
  return "$result"
}
