#!/usr/bin/env bash
# The installer under Wine: a silent install per machine, the program started from its installed
# place with that folder made read-only, so that it must keep its INI, data file and upload
# folder in %APPDATA%\Quorvane, then the silent uninstall, which must leave nothing of the
# installation behind; then the same install and uninstall per user.
#
# Sourced by scripts/windows-test.sh; uses its WINEPREFIX and needs QV_SETUP (the installer)
# and QV_WORK (an empty folder). Returns non-zero on any failure.

# installer_unlock FOLDER: makes FOLDER writable again (the read-only step below, undone).
installer_unlock() {
  [ -d "$1" ] || return 0
  chattr -i "$1" 2>/dev/null || true
  chmod u+w "$1"
}

installer_e2e() {
  local programs="$WINEPREFIX/drive_c/Program Files/Quorvane"
  local menu="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Quorvane.lnk"
  local key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quorvane'
  local appdata log="$QV_WORK/installed.log" result=0
  appdata=$(winepath -u "$(wine cmd /c 'echo %APPDATA%' 2>/dev/null | tr -d '\r')")/Quorvane
  # What an earlier, interrupted run may have left in this private prefix.
  installer_unlock "$programs"
  rm -rf "$programs" "$appdata"

  wine "$QV_SETUP" /AllUsers /S
  local missing=""
  for file in quorvane.exe uninstall.exe Qt6Core.dll platforms/qwindows.dll; do
    [ -f "$programs/$file" ] || missing+=" $file"
  done
  [ -f "$menu" ] || missing+=" (the Start-menu entry)"
  wine reg query "$key" /v DisplayVersion >/dev/null 2>&1 || missing+=" (the uninstall entry)"
  if [ -n "$missing" ]; then
    echo "installer: missing after the silent install:$missing" >&2
    return 1
  fi
  echo "installer: installed in C:\\Program Files\\Quorvane, with its Start-menu entry"

  # Program Files refuses a user's writes on Windows. Root is refused only by an immutable
  # folder; another user by the folder's mode.
  local readonly_folder=""
  chmod a-w "$programs"
  if [ "$(id -u)" -ne 0 ] || chattr +i "$programs" 2>/dev/null; then readonly_folder=1; fi

  (wine "$programs/quorvane.exe" 2>"$log"; true) 2>/dev/null &
  local program=$! started=""
  for _ in $(seq 1 300); do
    if grep -q 'Nessun file di configurazione' "$log" 2>/dev/null; then started=1; break; fi
    sleep 0.1
  done
  if [ -z "$started" ]; then
    echo "installer: the installed program did not start; its status lines:" >&2
    cat "$log" >&2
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
  wine wineboot --end-session >/dev/null 2>&1 || true
  wait "$program" 2>/dev/null || true
  installer_unlock "$programs"

  # The uninstaller runs from a copy in the temporary folder: wait for the folder to go.
  wine "$programs/uninstall.exe" /AllUsers /S
  for _ in $(seq 1 300); do
    [ -e "$programs" ] || break
    sleep 0.1
  done
  local left=""
  [ -e "$programs" ] && left+=" $(cd "$programs" && find . -mindepth 1 | tr '\n' ' ')(in the program folder)"
  [ -e "$menu" ] && left+=" (the Start-menu entry)"
  wine reg query "$key" >/dev/null 2>&1 && left+=" (the uninstall entry)"
  if [ -n "$left" ]; then
    echo "installer: the uninstaller left:$left" >&2
    result=1
  else
    echo "installer: the uninstaller left nothing of the installation behind"
  fi
  # The user's own settings and data stay with the user, as on Windows; this test made them.
  rm -rf "$appdata"

  # Per user: no administrator needed, the user's own program folder and Start menu.
  local own own_menu own_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quorvane'
  own=$(winepath -u "$(wine cmd /c 'echo %LOCALAPPDATA%' 2>/dev/null | tr -d '\r')")/Programs/Quorvane
  own_menu=$(winepath -u "$(wine cmd /c 'echo %APPDATA%' 2>/dev/null | tr -d '\r')")
  own_menu+="/Microsoft/Windows/Start Menu/Programs/Quorvane.lnk"
  rm -rf "$own"
  wine "$QV_SETUP" /CurrentUser /S
  if [ -f "$own/quorvane.exe" ] && [ -f "$own_menu" ] && [ ! -e "$programs" ] &&
     wine reg query "$own_key" /v DisplayVersion >/dev/null 2>&1; then
    echo "installer: installed for the user alone in %LOCALAPPDATA%\Programs\Quorvane"
  else
    echo "installer: the per-user install is not where it belongs" >&2
    result=1
  fi
  wine "$own/uninstall.exe" /CurrentUser /S
  for _ in $(seq 1 300); do
    [ -e "$own" ] || break
    sleep 0.1
  done
  if [ -e "$own" ] || [ -e "$own_menu" ] || wine reg query "$own_key" >/dev/null 2>&1; then
    echo "installer: the per-user uninstall left something behind" >&2
    result=1
  else
    echo "installer: the per-user uninstall left nothing behind"
  fi
  return "$result"
}
