#!/usr/bin/env bash
# The installer under Wine.
# Per machine: a silent install with the collection service (/Servizio), which must be registered
# to start with Windows; the program started from its installed place with that folder made
# read-only, so that it must keep its INI, data file and upload folder in %APPDATA%\Quorvane;
# the service started on an INI in %ProgramData%\Quorvane that serves COM1 (nothing is sent);
# then a plain silent uninstall (no /AllUsers) while both run, which must stop the service
# cleanly, end the program and leave nothing of the installation behind, the service's
# registration, the all-users Start-menu entry and the machine's uninstall entry included.
# Per user: the collection service refused (exit code 2, nothing installed); a silent install; an
# upgrade over the running program, which must replace its file
# and start it again; an uninstall while that copy is suspended (it cannot end), which must fail
# with a message and leave the installation whole; then the uninstall entry's own command with
# the program running: exit code 0, the program ended, nothing left.
#
# Sourced by scripts/windows-test.sh after service-e2e.sh (its service_* helpers) and wait.sh
# (the deadline waits); uses its WINEPREFIX and needs QV_SETUP (the installer), QV_WORK
# (an empty folder) and QV_COM1_PTY (the pty Wine's COM1 must lead to, checked before the
# service starts). Returns non-zero on any failure.

# installer_unlock FOLDER: makes FOLDER writable again (the read-only step below, undone).
installer_unlock() {
  [ -d "$1" ] || return 0
  chattr -i "$1" 2>/dev/null || true
  chmod u+w "$1"
}

source tests/windows/wait.sh

# installer_start FOLDER LOG: starts FOLDER/quorvane.exe (pid in installer_program) and waits
# for its first status line, the one about the missing configuration.
installer_start() {
  wine "$1/quorvane.exe" 2>"$2" &
  installer_program=$!
  qv_wait_line "$2" 'Nessun file di configurazione' 30 && return 0
  echo "installer: $1/quorvane.exe did not start; its status lines:" >&2
  cat "$2" >&2
  return 1
}

# installer_find_restarted FOLDER OLD_PID: waits up to 30 s for a quorvane.exe of FOLDER in this
# Wine prefix that is not OLD_PID (one the setup started); its pid in installer_program.
installer_find_restarted() {
  local exe proc pid
  exe="$(winepath -w "$1")\\quorvane.exe"
  for _ in $(seq 1 300); do
    for proc in /proc/[0-9]*; do
      pid=${proc#/proc/}
      [ "$pid" = "$2" ] && continue
      # A process may end while it is looked at.
      { tr '\0' '\n' <"$proc/cmdline"; } 2>/dev/null | grep -qixF "$exe" || continue
      { tr '\0' '\n' <"$proc/environ"; } 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX" ||
        continue
      installer_program=$pid
      return 0
    done
    sleep 0.1
  done
  return 1
}

# installer_leftovers FOLDER MENU KEY: waits for FOLDER to go (the uninstaller finishes in a
# process of its own), then names what an uninstall left: files of FOLDER, the Start-menu entry
# MENU, the uninstall entry KEY, the program started last (installer_program). Empty: nothing.
installer_leftovers() {
  local left=""
  qv_wait_gone "$1" 30 || true
  [ -e "$1" ] && left+=" $(cd "$1" && find . -mindepth 1 | tr '\n' ' ')(in the program folder)"
  [ -e "$2" ] && left+=" (the Start-menu entry)"
  wine reg query "$3" >/dev/null 2>&1 && left+=" (the uninstall entry)"
  qv_wait_ended "$installer_program" 30 || left+=" (the running program)"
  echo "$left"
}

# installer_missing FOLDER: names the installed files missing from FOLDER (none: empty).
installer_missing() {
  local file missing=""
  for file in quorvane.exe uninstall.exe uninstall.ini Qt6Core.dll Qt6Widgets.dll \
              platforms/qwindows.dll translations/qtbase_it.qm; do
    [ -f "$1/$file" ] || missing+=" $file"
  done
  echo "$missing"
}

# installer_start_service FOLDER: starts the installed service on an INI of FOLDER (its
# %ProgramData%\Quorvane) that serves COM1 in KR418 mode, and waits until it runs with its
# port open.
installer_start_service() {
  local link
  link=$(readlink "$WINEPREFIX/dosdevices/com1" || true)
  if [ "$link" != "$QV_COM1_PTY" ]; then
    echo "REFUSED: Wine's com1 leads to '$link', not to $QV_COM1_PTY; the service not started" >&2
    return 1
  fi
  printf '[Port Configuration]\r\nPorta=1\r\nBaudRate=115200\r\nParity=0\r\nDataBits=8\r\n' \
         >"$1/quorvane.INI"
  printf 'StopBits=1\r\nControlloFlusso=NESSUNO\r\n[Modality]\r\nModo=KR418\r\n' >>"$1/quorvane.INI"
  wine sc start Quorvane >/dev/null 2>&1
  if service_wait_state Quorvane RUNNING 30 &&
     qv_wait_line "$1/quorvane-service.log" 'Seriale Aperta Com1' 10; then
    return 0
  fi
  echo "installer: the installed service did not come up (state '$(service_state Quorvane)'):" >&2
  cat "$1/quorvane-service.log" >&2
  return 1
}

installer_per_machine() {
  local programs="$WINEPREFIX/drive_c/Program Files/Quorvane"
  local menu="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Quorvane.lnk"
  local key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quorvane'
  local service_key='HKLM\System\CurrentControlSet\Services\Quorvane'
  local collect="$WINEPREFIX/drive_c/ProgramData/Quorvane"
  local appdata log="$QV_WORK/installed.log" result=0
  appdata=$(winepath -u "$(wine cmd /c 'echo %APPDATA%' 2>/dev/null | tr -d '\r')")/Quorvane
  # What an earlier, interrupted run may have left in this private prefix.
  installer_unlock "$programs"
  wine sc delete Quorvane >/dev/null 2>&1 || true
  rm -rf "$programs" "$appdata" "$collect"

  wine "$QV_SETUP" /AllUsers /S /Servizio
  local missing
  missing=$(installer_missing "$programs")
  [ -f "$programs/quorvane-service.exe" ] || missing+=" quorvane-service.exe"
  [ -f "$menu" ] || missing+=" (the Start-menu entry)"
  wine reg query "$key" /v DisplayVersion >/dev/null 2>&1 || missing+=" (the uninstall entry)"
  # Start type 2: automatic, with Windows.
  wine reg query "$service_key" /v Start 2>/dev/null | grep -q 'REG_DWORD *0x2' ||
    missing+=" (the service, to start with Windows)"
  [ -d "$collect" ] || missing+=" (the service's folder %ProgramData%\\Quorvane)"
  if [ -n "$missing" ]; then
    echo "installer: missing after the silent install:$missing" >&2
    return 1
  fi
  echo "installer: installed in C:\\Program Files\\Quorvane, with its Start-menu entry and the service Quorvane (automatic start)"

  # Program Files refuses a user's writes on Windows. Root is refused only by an immutable
  # folder; another user by the folder's mode.
  local readonly_folder=""
  chmod a-w "$programs"
  if [ "$(id -u)" -ne 0 ] || chattr +i "$programs" 2>/dev/null; then readonly_folder=1; fi
  if ! installer_start "$programs" "$log"; then
    result=1
  elif [ -n "$readonly_folder" ]; then
    if grep -q 'AppData\\Roaming\\Quorvane\\quorvane.INI' "$log" && [ -d "$appdata/upload" ] &&
       [ ! -e "$programs/upload" ]; then
      echo "installer: the program started from its read-only folder; its INI and upload folder go to %APPDATA%\\Quorvane"
    else
      echo "installer: the installed program did not turn to %APPDATA%\\Quorvane; its status lines:" >&2
      cat "$log" >&2
      result=1
    fi
  else
    echo "installer: the program started from its folder (that folder could not be made read-only here)"
  fi
  installer_unlock "$programs"
  installer_start_service "$collect" || result=1

  # Run directly, with neither /AllUsers nor /CurrentUser, while the program runs: the
  # uninstaller follows the install's record. It runs from a copy in the temporary folder and
  # its caller gets 0 at once, so the folder's going is the sign that it has finished.
  wine "$programs/uninstall.exe" /S
  local left
  left=$(installer_leftovers "$programs" "$menu" "$key")
  wine reg query "$service_key" >/dev/null 2>&1 && left+=" (the service's registration)"
  [ -n "$(service_processes "C:\\Program Files\\Quorvane\\quorvane-service.exe")" ] &&
    left+=" (the running service)"
  grep -q 'Seriale Com 1 Chiusa' "$collect/quorvane-service.log" 2>/dev/null ||
    left+=" (the service, not stopped cleanly)"
  if [ -n "$left" ]; then
    echo "installer: the plain uninstall left:$left" >&2
    kill "$installer_program" 2>/dev/null || true
    cat "$collect/quorvane-service.log" >&2 2>/dev/null
    result=1
  else
    echo "installer: the plain uninstall stopped the service cleanly, ended the running program and left nothing of the per-machine installation behind (service registration, all-users Start-menu entry and machine's uninstall entry included)"
  fi
  # The user's own settings and data stay with the user, as on Windows (the service's INI and
  # log in %ProgramData%\Quorvane too); this test made them.
  rm -rf "$appdata" "$collect"
  return "$result"
}

installer_per_user() {
  local own own_menu key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quorvane'
  local log="$QV_WORK/own.log" errors="$QV_WORK/uninstall.err" result=0 status
  own=$(winepath -u "$(wine cmd /c 'echo %LOCALAPPDATA%' 2>/dev/null | tr -d '\r')")/Programs/Quorvane
  own_menu=$(winepath -u "$(wine cmd /c 'echo %APPDATA%' 2>/dev/null | tr -d '\r')")
  own_menu+="/Microsoft/Windows/Start Menu/Programs/Quorvane.lnk"
  rm -rf "$own"
  # The service runs for the machine: a per-user install refuses it before touching anything.
  wine "$QV_SETUP" /CurrentUser /S /Servizio
  status=$?
  if [ "$status" -eq 2 ] && [ ! -e "$own" ]; then
    echo "installer: the service refused in a per-user install (exit code 2, nothing installed)"
  else
    echo "installer: a per-user install with /Servizio gave exit code $status" >&2
    result=1
  fi
  wine "$QV_SETUP" /CurrentUser /S
  if [ -z "$(installer_missing "$own")" ] && [ -f "$own_menu" ] &&
     [ ! -e "$WINEPREFIX/drive_c/Program Files/Quorvane" ] &&
     wine reg query "$key" /v DisplayVersion >/dev/null 2>&1; then
    echo "installer: installed for the user alone in %LOCALAPPDATA%\\Programs\\Quorvane"
  else
    echo "installer: the per-user install is not where it belongs" >&2
    return 1
  fi

  # The upgrade over a running copy: the program's file is replaced (its change time moves,
  # even though the setup gives it the build's modification time) and the program runs again.
  installer_start "$own" "$log" || return 1
  local before=$installer_program
  touch "$QV_WORK/before-upgrade"
  wine "$QV_SETUP" /CurrentUser /S
  status=$?
  if [ "$status" -ne 0 ]; then
    echo "installer: the upgrade over the running program failed (exit code $status)" >&2
    result=1
  elif ! qv_wait_ended "$before" 30; then
    echo "installer: the upgrade left the old program running" >&2
    result=1
  elif [ -z "$(find "$own/quorvane.exe" -cnewer "$QV_WORK/before-upgrade")" ]; then
    echo "installer: the upgrade did not replace quorvane.exe" >&2
    result=1
  elif ! installer_find_restarted "$own" "$before"; then
    echo "installer: the upgrade did not start the program again" >&2
    result=1
  else
    echo "installer: the upgrade ended the running program, replaced it and started it again"
  fi
  kill "$before" 2>/dev/null || true
  [ "$result" -eq 0 ] || return 1

  # A copy that cannot end (suspended): the uninstall stops before touching anything, says why
  # and fails. The uninstall entry's command runs the uninstaller in place, for its exit code.
  if ! wine reg query "$key" /v QuietUninstallString 2>/dev/null | grep -qF '/S _?='; then
    echo "installer: the uninstall entry's quiet command does not run the uninstaller in place" >&2
    result=1
  fi
  local stuck=$installer_program here
  here=$(winepath -w "$own")
  kill -STOP "$stuck"
  wine "$own/uninstall.exe" /S "_?=$here" 2>"$errors"
  status=$?
  kill -CONT "$stuck"
  local missing
  missing=$(installer_missing "$own")
  [ -f "$own_menu" ] || missing+=" (the Start-menu entry)"
  wine reg query "$key" /v DisplayVersion >/dev/null 2>&1 || missing+=" (the uninstall entry)"
  if [ "$status" -ne 0 ] && grep -q 'non si è chiuso' "$errors" && [ -z "$missing" ]; then
    echo "installer: a program that does not end stops the uninstall (exit code $status):" \
         "$(tr -d '\r' <"$errors")"
  else
    echo "installer: with a program that does not end, the uninstall gave exit code $status," \
         "said '$(tr -d '\r' <"$errors")' and removed:$missing" >&2
    result=1
  fi
  # Resumed, it takes the request it missed, or this one.
  wine "$own/quorvane.exe" --quit 2>/dev/null
  if ! qv_wait_ended "$stuck" 30; then
    echo "installer: the resumed program did not end" >&2
    kill "$stuck" 2>/dev/null || true
    result=1
  fi

  # The uninstall entry's command with the program running: it ends, nothing stays, exit code 0.
  installer_start "$own" "$log" || return 1
  wine "$own/uninstall.exe" /S "_?=$here" 2>"$errors"
  status=$?
  # The uninstaller's own file goes a moment after it has ended, with the folder.
  local left
  left=$(installer_leftovers "$own" "$own_menu" "$key")
  if [ "$status" -eq 0 ] && [ -z "$left" ]; then
    echo "installer: the per-user uninstall ended the running program, left nothing behind and gave exit code 0"
  else
    echo "installer: the per-user uninstall gave exit code $status and left:$left" \
         "$(tr -d '\r' <"$errors")" >&2
    kill "$installer_program" 2>/dev/null || true
    result=1
  fi
  return "$result"
}

installer_e2e() {
  local result=0
  installer_per_machine || result=1
  installer_per_user || result=1
  return "$result"
}
