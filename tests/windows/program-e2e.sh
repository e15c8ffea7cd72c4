#!/usr/bin/env bash
# The Windows program end to end under Wine: quorvane.exe from its deployment folder, with an
# INI beside it, on COM1; the simulated KR418 terminal (qv-termsim, native) on the Linux end of
# the same pty pair. Records must be answered "o" and stored byte-exact, a bad record answered
# "k", and after the end of transmission the upload folder must reach gkermit byte-identical,
# followed by the resume command. A second start must hand over to the first and end, and the
# session's end must end the program.
#
# Sourced by scripts/windows-test.sh after its checks of the COM mapping; it uses that script's
# WINEPREFIX and needs, set by the caller:
#   QV_DEPLOY    the deployment folder (copied, never run in place)
#   QV_COM1_PTY  the pty Wine's COM1 must lead to (checked again here before anything starts)
#   QV_TERMINAL  the Linux end of that pty pair
#   QV_TERMSIM   the native qv-termsim
#   QV_WORK      an empty folder for this run
# Returns non-zero on any failure, with the program's status lines printed.

program_e2e() {
  local app="$QV_WORK/app" data="$QV_WORK/data.txt" upload="$QV_WORK/upload"
  local download="$QV_WORK/download" log="$QV_WORK/quorvane.log"
  mkdir -p "$app" "$upload" "$download"
  cp -r "$QV_DEPLOY/." "$app/"
  chmod -R u+w "$app"

  local link
  link=$(readlink "$WINEPREFIX/dosdevices/com1" || true)
  if [ "$link" != "$QV_COM1_PTY" ]; then
    echo "REFUSED: Wine's com1 leads to '$link', not to $QV_COM1_PTY; quorvane.exe not started" >&2
    return 1
  fi

  # The upload: text with CR LF and an accented byte, every byte value, an empty file.
  printf 'articolo;7;\xe8\r\nlotto 42\r\n' >"$upload/articoli.txt"
  local i
  for i in $(seq 0 255); do printf "\\$(printf %03o "$i")"; done >"$upload/all256.bin"
  head -c 20000 /dev/urandom >"$upload/random.bin"
  : >"$upload/empty.dat"

  # The INI the program reads beside itself: COM1, 115200 8N1, KR418, no code replacements.
  {
    printf '[Port Configuration]\r\nPorta=1\r\nBaudRate=115200\r\nParity=0\r\nDataBits=8\r\n'
    printf 'StopBits=1\r\nControlloFlusso=NESSUNO\r\n'
    printf '[File Configuration]\r\nNomeFile=%s\r\nNomeCartella=%s\\\r\nOverwrite=0\r\n' \
           "$(winepath -w "$data")" "$(winepath -w "$upload")"
    printf '[Modality]\r\nModo=KR418\r\n'
    printf '[Delay Emulation]\r\nIntercar=0\r\nRecord=0\r\nOgniXcar=0\r\n'
    printf '[Terminal Configuration]\r\n'
    local key
    for key in Preamble1 Preamble2 Preamble3 Postamble1 Postamble2 Postamble3; do
      printf '%s=-1\r\n' "$key"
    done
    printf '[Optional Replacement]\r\n'
    for i in 1 2 3 4 5; do printf 'Character%s=-1\r\nSubstitute%s=-1\r\n' "$i" "$i"; done
  } >"$app/quorvane.INI"

  # Records with what a record may hold: accents, separators, spaces at both ends.
  local records="$QV_WORK/records.txt"
  printf '%s\n' 'A12345;10;lotto 42' '  spazi ai lati  ' 'caff\xE8;1,50;\xE0\xE9' \
         '0000000000000000000000000000000000000000000000000000000000000000000000000000' \
         '#&~!' >"$records"

  # In a subshell of its own: the session's end kills the process (as Windows does once the
  # program has answered), which is no news to report.
  (wine "$app/quorvane.exe" 2>"$log"; true) 2>/dev/null &
  local program=$!
  # The status lines come out on standard error (a file here): the port is open once the
  # program says so, and what the terminal sends before that would be flushed by the open.
  local opened=""
  for _ in $(seq 1 300); do
    if grep -q 'Seriale Aperta Com1' "$log" 2>/dev/null; then opened=1; break; fi
    sleep 0.1
  done
  if [ -z "$opened" ]; then
    echo "quorvane.exe did not open COM1; its status lines:" >&2
    cat "$log" >&2
    kill "$program" 2>/dev/null || true
    return 1
  fi

  local result=0 out
  # A second start finds the first through the named mutex, calls its window and ends at once,
  # without touching the port.
  if timeout 60 wine "$app/quorvane.exe" 2>"$QV_WORK/second.log" &&
     ! grep -q 'Seriale' "$QV_WORK/second.log"; then
    echo "program e2e: a second start handed over to the running one and ended"
  else
    echo "program e2e: a second start did not end at once, or opened the port" >&2
    cat "$QV_WORK/second.log" >&2
    result=1
  fi
  out=$("$QV_TERMSIM" --line "$QV_TERMINAL" --baud 115200 --timeout 10000 \
          --download "$download" --records "$records" --bad-checksum "NOT STORED" \
          --record "after the bad one" --eot --compare "$upload" --transfer-timeout 120000 \
          2>&1) || result=1
  echo "$out" | tail -n 3
  if ! echo "$out" | grep -q '"o" 6, "k" 1'; then
    echo "program e2e: the answers were not 6 \"o\" and 1 \"k\"" >&2
    result=1
  fi
  if ! echo "$out" | grep -q "files received 4, resume commands 1"; then
    echo "program e2e: the upload or its resume command did not arrive" >&2
    result=1
  fi
  if ! diff -r "$upload" "$download" >/dev/null; then
    echo "program e2e: the received files differ from the upload folder" >&2
    result=1
  fi
  local expected="$QV_WORK/expected.txt"
  { printf 'A12345;10;lotto 42  spazi ai lati  caff\xE8;1,50;\xE0\xE9'
    printf '0000000000000000000000000000000000000000000000000000000000000000000000000000'
    printf '#&~!after the bad one'; } >"$expected"
  if cmp -s "$expected" "$data"; then
    echo "program e2e: 6 records stored byte-exact in $(basename "$data")"
  else
    echo "program e2e: the data file differs from the accepted records" >&2
    cmp "$expected" "$data" >&2 || true
    result=1
  fi

  # The session's end (as at logoff) closes the program, and its port with it.
  wine wineboot --end-session >/dev/null 2>&1 || true
  local ended=""
  for _ in $(seq 1 100); do
    if ! kill -0 "$program" 2>/dev/null; then ended=1; break; fi
    sleep 0.1
  done
  if [ -z "$ended" ]; then
    echo "program e2e: quorvane.exe did not end with the session" >&2
    kill "$program" 2>/dev/null || true
    result=1
  else
    echo "program e2e: quorvane.exe ended with the session"
  fi
  [ "$result" -eq 0 ] || { echo "quorvane.exe status lines:" >&2; cat "$log" >&2; }
  return "$result"
}
