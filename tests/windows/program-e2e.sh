#!/usr/bin/env bash
# The Windows program end to end under Wine: quorvane.exe from its deployment folder, with an
# INI beside it, on COM1; the simulated KR418 terminal (qv-termsim, native) on the Linux end of
# the same pty pair. Records must be answered "o" and stored byte-exact, a bad record answered
# "k", and after the end of transmission the upload folder must reach gkermit byte-identical,
# followed by the resume command. A second start must hand over to the first and end, a copy
# for another INI must run beside it without its port, and the session's end must end the
# program.
#
# Sourced by scripts/windows-test.sh after its checks of the COM mapping; it uses that script's
# WINEPREFIX and needs, set by the caller:
#   QV_DEPLOY    the deployment folder (copied, never run in place)
#   QV_COM1_PTY  the pty Wine's COM1 must lead to (checked again here before anything starts)
#   QV_TERMINAL  the Linux end of that pty pair
#   QV_TERMSIM   the native qv-termsim
#   QV_WORK      an empty folder for this run
# Returns non-zero on any failure, with the program's status lines printed.

source tests/windows/wait.sh

# The COM port the program is set to (a caller may set e2e_port for its own run).
e2e_port=1

# e2e_write_ini APP MODE DATAFILE UPLOAD [KEY=CODE...]: the INI the program reads beside
# itself: COM<e2e_port>, 115200 8N1, the mode, and the codes named (every other code unset).
e2e_write_ini() {
  local app=$1 mode=$2 data=$3 upload=$4
  shift 4
  declare -A codes=()
  local pair key i
  for pair in "$@"; do codes[${pair%%=*}]=${pair#*=}; done
  {
    printf '[Port Configuration]\r\nPorta=%s\r\nBaudRate=115200\r\nParity=0\r\nDataBits=8\r\n' \
           "$e2e_port"
    printf 'StopBits=1\r\nControlloFlusso=NESSUNO\r\n'
    printf '[File Configuration]\r\nNomeFile=%s\r\nNomeCartella=%s\\\r\nOverwrite=0\r\n' \
           "$(winepath -w "$data")" "$(winepath -w "$upload")"
    printf '[Modality]\r\nModo=%s\r\n' "$mode"
    printf '[Delay Emulation]\r\nIntercar=0\r\nRecord=0\r\nOgniXcar=0\r\n'
    printf '[Terminal Configuration]\r\n'
    for key in Preamble1 Preamble2 Preamble3 Postamble1 Postamble2 Postamble3; do
      printf '%s=%s\r\n' "$key" "${codes[$key]:--1}"
    done
    printf '[Optional Replacement]\r\n'
    for i in 1 2 3 4 5; do
      printf 'Character%s=%s\r\nSubstitute%s=%s\r\n' "$i" "${codes[Character$i]:--1}" \
             "$i" "${codes[Substitute$i]:--1}"
    done
  } >"$app/quorvane.INI"
}

# e2e_start APP LOG [ARG...]: starts APP/quorvane.exe with ARGs (pid in e2e_program) and waits
# until it says its port is open: what the terminal sends before that would be flushed by the
# open.
e2e_start() {
  local app=$1 log=$2
  shift 2
  # In a subshell of its own: the session's end kills the process (as Windows does once the
  # program has answered), which is no news to report.
  (wine "$app/quorvane.exe" "$@" 2>"$log"; true) 2>/dev/null &
  e2e_program=$!
  qv_wait_line "$log" "Seriale Aperta Com$e2e_port" 30 && return 0
  echo "quorvane.exe did not open COM$e2e_port; its status lines:" >&2
  cat "$log" >&2
  e2e_end
  return 1
}

# e2e_end: the session's end (as at logoff), which must end the program and its port.
e2e_end() {
  wine wineboot --end-session >/dev/null 2>&1 || true
  qv_wait_ended "$e2e_program" 10 && return 0
  kill "$e2e_program" 2>/dev/null || true
  echo "quorvane.exe did not end with the session" >&2
  return 1
}

# e2e_check_com1: Wine's COM1 must still lead to the pty meant for it.
e2e_check_com1() {
  local link
  link=$(readlink "$WINEPREFIX/dosdevices/com1" || true)
  [ "$link" = "$QV_COM1_PTY" ] && return 0
  echo "REFUSED: Wine's com1 leads to '$link', not to $QV_COM1_PTY; quorvane.exe not started" >&2
  return 1
}

program_e2e() {
  local app="$QV_WORK/app" data="$QV_WORK/data.txt" upload="$QV_WORK/upload"
  local download="$QV_WORK/download" log="$QV_WORK/quorvane.log"
  mkdir -p "$app" "$upload" "$download"
  cp -r "$QV_DEPLOY/." "$app/"
  chmod -R u+w "$app"

  e2e_check_com1 || return 1

  # The upload: text with CR LF and an accented byte, every byte value, an empty file.
  printf 'articolo;7;\xe8\r\nlotto 42\r\n' >"$upload/articoli.txt"
  local i
  for i in $(seq 0 255); do printf "\\$(printf %03o "$i")"; done >"$upload/all256.bin"
  head -c 20000 /dev/urandom >"$upload/random.bin"
  : >"$upload/empty.dat"

  e2e_write_ini "$app" KR418 "$data" "$upload"

  # Records with what a record may hold: accents, separators, spaces at both ends.
  local records="$QV_WORK/records.txt"
  printf '%s\n' 'A12345;10;lotto 42' '  spazi ai lati  ' 'caff\xE8;1,50;\xE0\xE9' \
         '0000000000000000000000000000000000000000000000000000000000000000000000000000' \
         '#&~!' >"$records"

  e2e_start "$app" "$log" || return 1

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
  # A copy for another INI runs beside the first, with a mutex and events of its own: the port
  # the first one holds is refused, with the holder named, and "--quit" with that INI ends that
  # copy alone (the first one goes on to serve the terminal below).
  local other="$QV_WORK/altro.INI" otherlog="$QV_WORK/other.log" held="" otherpid
  cp "$app/quorvane.INI" "$other"
  (wine "$app/quorvane.exe" --config "$(winepath -w "$other")" 2>"$otherlog"; true) \
    2>/dev/null &
  otherpid=$!
  for _ in $(seq 1 300); do
    held=$(grep -ao 'Porta seriale in uso da quorvane.exe (PID [0-9]*)' "$otherlog" 2>/dev/null) &&
      break
    sleep 0.1
  done
  if [ -n "$held" ] &&
     timeout 60 wine "$app/quorvane.exe" --quit --config "$(winepath -w "$other")" 2>/dev/null; then
    echo "program e2e: a copy for another INI ran beside, was refused COM1 ($held), ended by --quit"
  else
    echo "program e2e: a copy for another INI did not name COM1's holder or did not end" >&2
    cat "$otherlog" >&2
    kill "$otherpid" 2>/dev/null || true
    result=1
  fi
  wait "$otherpid" 2>/dev/null || true
  # The version from the command line, printed without a window, as at a command prompt.
  out=$(timeout 60 wine "$app/quorvane.exe" --version 2>/dev/null || true)
  if [ "$out" = "quorvane 1.6.0.0" ]; then
    echo "program e2e: --version printed \"$out\""
  else
    echo "program e2e: --version printed \"$out\"" >&2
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

  # The session's end (as at logoff) ends the program, and its port with it.
  if e2e_end; then
    echo "program e2e: quorvane.exe ended with the session"
  else
    result=1
  fi
  [ "$result" -eq 0 ] || { echo "quorvane.exe status lines:" >&2; cat "$log" >&2; }
  return "$result"
}

# Paths longer than the 260 characters of the classic Windows calls: the data file and the
# upload folder lie three 100-character folders deep. The record must be stored ("o") and every
# file of the folder must reach the terminal, never "no file to send".
long_path_e2e() {
  local app="$QV_WORK/long-app" deep="$QV_WORK/long" log="$QV_WORK/long.log" level
  for level in a b c; do deep="$deep/$level$(printf 'x%.0s' $(seq 1 99))"; done
  local upload="$deep/upload" download="$QV_WORK/long-download" data="$deep/dati.txt"
  mkdir -p "$app" "$upload" "$download"
  cp -r "$QV_DEPLOY/." "$app/"
  chmod -R u+w "$app"
  printf 'lotto lungo\r\n' >"$upload/lungo.txt"
  head -c 5000 /dev/urandom >"$upload/random.bin"
  e2e_check_com1 || return 1
  # winepath cuts its answers at 260 characters: the two paths are written as Wine names them,
  # on its drive Z:, in place of what e2e_write_ini put.
  e2e_write_ini "$app" KR418 "$data" "$upload"
  local ini="$app/quorvane.INI" windata="Z:${data//\//\\}" winupload="Z:${upload//\//\\}\\"
  QV_DATA="$windata" QV_UPLOAD="$winupload" awk '
    /^NomeFile=/ { printf "NomeFile=%s\r\n", ENVIRON["QV_DATA"]; next }
    /^NomeCartella=/ { printf "NomeCartella=%s\r\n", ENVIRON["QV_UPLOAD"]; next }
    { print }' "$ini" >"$ini.new" && mv "$ini.new" "$ini"
  echo "long path e2e: upload folder of ${#winupload} characters"
  e2e_start "$app" "$log" || return 1
  local out result=0
  out=$("$QV_TERMSIM" --line "$QV_TERMINAL" --baud 115200 --timeout 10000 \
          --download "$download" --record "record lungo" --eot --compare "$upload" \
          --transfer-timeout 60000 2>&1) || result=1
  echo "$out" | tail -n 3
  echo "$out" | grep -q '"o" 1, "k" 0' || { echo "long path e2e: the record was refused" >&2; result=1; }
  if ! echo "$out" | grep -q "files received 2, resume commands 1" ||
     ! diff -r "$upload" "$download" >/dev/null; then
    echo "long path e2e: the upload did not arrive whole" >&2
    result=1
  fi
  [ "$(cat "$data" 2>/dev/null)" = "record lungo" ] ||
    { echo "long path e2e: the data file does not hold the record" >&2; result=1; }
  e2e_end || result=1
  [ "$result" -eq 0 ] || { echo "quorvane.exe status lines:" >&2; cat "$log" >&2; }
  return "$result"
}

# The keyboard modes: what the program types reaches the focused window of another Windows
# program (qv-typing-sink.exe, beside quorvane.exe), decorated or substituted as configured,
# every Windows-1252 character exact whether the layout has a key for it or not; a refused
# record is never typed. Needs QV_SINK, the sink's executable.
keyboard_e2e() {
  local app="$QV_WORK/keys" result=0
  mkdir -p "$app" "$QV_WORK/keys-upload"
  cp -r "$QV_DEPLOY/." "$app/"
  cp "$QV_SINK" "$app/"
  chmod -R u+w "$app"
  # Every character of Windows-1252 a record may carry: printable ASCII, the code page's
  # defined bytes 0x80-0x9F, and 0xA0-0xFF. As the simulator's escapes, and as typed once ";"
  # is substituted by ",".
  local every="" every_substituted="" byte
  for byte in $(seq 32 126) $(seq 128 255); do
    case $byte in 129 | 141 | 143 | 144 | 157) continue ;; esac
    every+=$(printf '\\x%02X' "$byte")
    every_substituted+=$(printf '\\x%02X' $((byte == 59 ? 44 : byte)))
  done
  local -a names=("reader strings with preamble and postamble" "terminal records substituted")
  local -a modes=("VO61/VU51" "EMULAZIONE TASTIERA")
  local -a codes=("Preamble1=91 Preamble3=60 Postamble1=62 Postamble2=93 Postamble3=13"
                  "Character1=59 Substitute1=44")
  # Each mode ends with a closing string: the program types in the order records arrive, so a
  # stray keystroke from the ones before it would land ahead of it, and once it is there the
  # text is whole.
  local -a steps=("--reader ABC123 --reader hello_world --reader $every --reader FINE"
                  "--record art;12\\r --record x;y --bad-checksum never_typed --record $every
                   --record fine\\r")
  # What the sink must read, as escapes of Windows-1252 bytes (the sink writes UTF-16LE).
  local -a typed=("[<ABC123>]\\r\\n[<hello_world>]\\r\\n[<$every>]\\r\\n[<FINE>]\\r\\n"
                  "art,12\\r\\nx,y${every_substituted}fine\\r\\n")
  local i
  for i in 0 1; do
    e2e_check_com1 || return 1
    # shellcheck disable=SC2086 # the codes are words on purpose
    e2e_write_ini "$app" "${modes[$i]}" "$QV_WORK/keys-data.txt" "$QV_WORK/keys-upload" ${codes[$i]}
    local text="$QV_WORK/typed-$i.txt" log="$QV_WORK/keys-$i.log"
    e2e_start "$app" "$log" || return 1
    (wine "$app/qv-typing-sink.exe" "$(winepath -w "$text")" 60; true) 2>/dev/null &
    qv_wait 20 test -e "$text" || true
    local out
    # shellcheck disable=SC2086 # the steps are words on purpose
    out=$("$QV_TERMSIM" --line "$QV_TERMINAL" --baud 115200 --timeout 10000 ${steps[$i]} 2>&1) ||
      { echo "keyboard e2e (${names[$i]}): $out" >&2; result=1; }
    # Keystrokes arrive a little after the answers, up to the closing string.
    local expected="$QV_WORK/expected-typed-$i.txt"
    printf '%b' "${typed[$i]}" | iconv -f CP1252 -t UTF-16LE >"$expected"
    qv_wait 10 cmp -s "$expected" "$text" || true
    if cmp -s "$expected" "$text"; then
      echo "keyboard e2e: ${names[$i]} (${modes[$i]}) typed into a Win32 window as expected," \
           "every Windows-1252 character exact"
    else
      echo "keyboard e2e: ${names[$i]} (${modes[$i]}): typed" \
           "$(iconv -f UTF-16LE -t UTF-8 "$text" | od -c | head -n 5)" >&2
      cat "$log" >&2
      result=1
    fi
    e2e_end || result=1
  done
  return "$result"
}

# The documentation's pictures of the Windows program under Wine: the main window after a few
# records, the settings dialog and the About box, as PNG files windows-*.png in QV_SHOTS. Needs
# QV_SHOT, the camera (qv-window-shot.exe). The window is brought out of the tray by a second
# start, the dialogs opened from the menu bar with the keyboard.
windows_screenshots() {
  # From a default per-user install, made by the installer as a user makes it, so that the
  # pictures show the program where users have it, and its INI path as deep as theirs.
  local app="" local_appdata=""
  # Wine's cmd has been seen to print nothing once, on a prefix whose display settings had just
  # changed: ask again before giving up.
  for _ in 1 2 3 4 5; do
    local_appdata=$(wine cmd /c 'echo %LOCALAPPDATA%' 2>/dev/null | tr -d '\r')
    [ -n "$local_appdata" ] && break
  done
  if [ -z "$local_appdata" ]; then
    echo "screenshots: Wine does not say where %LOCALAPPDATA% is" >&2
    return 1
  fi
  app=$(winepath -u "$local_appdata")/Programs/Quorvane
  rm -rf "$app"
  wine "$QV_SETUP" /CurrentUser /S
  if [ ! -f "$app/quorvane.exe" ]; then
    echo "screenshots: the per-user install is missing from $app" >&2
    return 1
  fi
  local data="$app/quorvane.Txt" upload="$app/upload"
  mkdir -p "$upload" "$QV_SHOTS"
  e2e_check_com1 || return 1
  e2e_write_ini "$app" KR418 "$data" "$upload"
  # Under Wine on a bare X server: frames drawn by Wine itself, as Windows draws them (there is
  # no window manager to draw them), and text through FreeType, as Wine's GDI fonts leave the
  # text of line edits and spin boxes unpainted. Both for these pictures only.
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
  # The picture taker runs on the program's runtime libraries: beside it.
  local result=0 out shot="$app/qv-window-shot.exe" log="$QV_WORK/shots.log"
  cp "$QV_SHOT" "$shot"
  # Italian regional settings, as the program's users have them: Wine takes them from the
  # locale variables, and the status log's day names must follow them. (Bash itself, which
  # may have no Italian locale, would warn of the assignment.)
  if ! { LC_ALL=it_IT.UTF-8 e2e_start "$app" "$log" -platform windows:fontengine=freetype; } \
       2>/dev/null; then
    echo "screenshots: quorvane.exe did not open its port:" >&2
    cat "$log" >&2
    result=1
  fi
  if [ "$result" = 0 ]; then
    if grep -qE '^(lun|mar|mer|gio|ven|sab|dom) [0-9]{2} [0-9:]{8} Seriale Aperta' \
         "$log"; then
      echo "screenshots: the status log names the day in Italian"
    else
      echo "screenshots: the status log does not name the day as the Italian settings do:" >&2
      grep 'Seriale Aperta' "$log" >&2
      result=1
    fi
    "$QV_TERMSIM" --line "$QV_TERMINAL" --baud 115200 --timeout 10000 \
        --record 'A12345;10;lotto 42' --record 'B77;3;caff\xE8' --bad-checksum 'rifiutato' \
        >/dev/null 2>&1 || true
    LC_ALL=it_IT.UTF-8 wine "$app/quorvane.exe" 2>/dev/null
    out=$(winepath -w "$QV_SHOTS")
    LC_ALL=it_IT.UTF-8 wine "$shot" shot Quorvane "$out\\windows-main-window.png" || result=1
    LC_ALL=it_IT.UTF-8 wine "$shot" wait Quorvane keys alt,enter,up,up,enter shot Configurazione \
         "$out\\windows-settings.png" keys escape || result=1
    LC_ALL=it_IT.UTF-8 wine "$shot" wait Quorvane keys alt,right,enter shot About \
         "$out\\windows-about.png" keys escape || result=1
    e2e_end || result=1
  fi
  wine reg delete 'HKCU\Software\Wine\X11 Driver' /v Managed /f >/dev/null 2>&1
  # What this run added to the folder goes first, so that the uninstaller, which runs on after
  # it has been started, removes the folder; the next install must not meet it at work.
  rm -rf "$shot" "$app/quorvane.INI" "$data" "$upload"
  wine "$app/uninstall.exe" /CurrentUser /S
  qv_wait_gone "$app" 30 || true
  if [ -e "$app" ]; then
    echo "screenshots: the per-user uninstall left $app behind:" $(ls -A "$app") >&2
    rm -rf "$app"
    result=1
  fi
  return "$result"
}
