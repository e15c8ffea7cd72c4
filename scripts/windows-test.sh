#!/usr/bin/env bash
# Cross-builds the core for Windows with MinGW-w64 and runs its suites under Wine: every suite
# through CTest, then a Kermit upload from the Windows build through Wine's COM3 to a native
# `gkermit -r`, compared byte for byte. Then the program itself: quorvane.exe built with the Qt
# MinGW kit, its deployment folder and NSIS installer, an end-to-end run against the native
# simulated terminal over COM1 (tests/windows/program-e2e.sh), the service quorvane-service.exe
# under Wine's service manager (tests/windows/service-e2e.sh), and the installer's silent
# install, start and uninstall. Exits non-zero on any failure.
#
# The Wine prefix is private to this project and made once per machine
# (QV_WINEPREFIX, default ~/.cache/quorvane/wine), then reused. COM ports are mapped to socat
# pty pairs through HKLM\Software\Wine\Ports; before anything is written, every mapped port is
# checked with readlink to lead to the pty meant for it, and the run stops otherwise: a test
# must never write to a real serial port of this machine.
#
# Usage: scripts/windows-test.sh [build dir, default build-windows]
#        QV_WINDOWS_BENCH=1 also runs the port benchmark on the Win32 device.
#        QV_QT_MINGW names the Qt kit for MinGW (default: ../shared/qt6-mingw beside the clone).
#        QV_WINDOWS_SCREENSHOTS=<folder> also saves the Windows screenshots there.
#        QV_WINDOWS_SUITES=0 leaves out the core suites and the core upload (while working on
#        the program).
#        QV_WINDOWS_PROGRAM_E2E=0 leaves out the program's own runs (terminal, keyboard modes,
#        screenshots, unplug, the service), keeping the installer's (while working on the
#        installer).
set -euo pipefail
# The keystroke test types into a window of its own and the program draws its windows: Wine needs
# an X server, one of the run's own that ends with it.
source "$(dirname "$0")/xvfb.sh"
qv_rerun_in_xvfb "$0" "$@"
cd "$(dirname "$0")/.."
root=$(pwd)
source scripts/deps.sh
qv_install_packages "${QV_BUILD_PACKAGES[@]}" "${QV_WINDOWS_PACKAGES[@]}"

build=${1:-build-windows}
echo "== windows: build"
qv_configure windows-core -B "$build"
cmake --build "$build" -j2

# The program: the same sources with Qt's Windows kit (its DLLs, so no -static runtime), built
# apart from the core's suites; only the program, its deployment folder and the installer.
qt_mingw=${QV_QT_MINGW:-$root/../shared/qt6-mingw}
if [ ! -f "$qt_mingw/lib/cmake/Qt6/qt.toolchain.cmake" ]; then
  echo "No Qt kit for MinGW found (set QV_QT_MINGW); the program cannot be built" >&2
  exit 1
fi
program_build="$build/program"
echo "== windows: the program, with the Qt kit in $qt_mingw"
program_build_start=$SECONDS
qv_configure windows-app -B "$program_build" \
  -DCMAKE_TOOLCHAIN_FILE="$qt_mingw/lib/cmake/Qt6/qt.toolchain.cmake"
cmake --build "$program_build" -j2 --target qv_windows_setup qv-typing-sink qv-window-shot
echo "program build: $((SECONDS - program_build_start)) s"
# The terminal's side runs natively: the simulator of the Linux build when there is one (test.sh
# makes it first), else of a native build of its own without the suites.
if [ -f build/CMakeCache.txt ]; then
  termsim_build=build
else
  termsim_build="$build/native"
  qv_configure app -B "$termsim_build"
fi
cmake --build "$termsim_build" -j2 --target qv-termsim
termsim="$root/$termsim_build/tools/termsim/qv-termsim"

export WINEPREFIX=${QV_WINEPREFIX:-$HOME/.cache/quorvane/wine}
export WINEARCH=win64 WINEDEBUG=-all
# No Mono or Gecko download prompts: the suites need neither.
export WINEDLLOVERRIDES="mscoree,mshtml="
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "== windows: making the Wine prefix $WINEPREFIX (once per machine)"
  mkdir -p "$WINEPREFIX"
  wineboot --init >/dev/null 2>&1
  wineserver -w
fi

source tests/windows/wait.sh

run=$(mktemp -d)
socat_pids=()
gkermit_pid=""
cleanup() {
  local pid
  [ -n "$gkermit_pid" ] && kill "$gkermit_pid" 2>/dev/null
  for pid in "${socat_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  # The installer test makes the installed folder read-only for a while: never leave it so.
  if declare -F installer_unlock >/dev/null; then
    installer_unlock "$WINEPREFIX/drive_c/Program Files/Quorvane"
  fi
  wineserver -k >/dev/null 2>&1 || true
  rm -rf "$run"
  return 0
}
trap cleanup EXIT

# pty_pair NAME_A NAME_B: a socat pair of linked ptys, as $run/NAME_A and $run/NAME_B.
pty_pair() {
  socat PTY,rawer,link="$run/$1" PTY,rawer,link="$run/$2" &
  socat_pids+=($!)
  local _
  for _ in $(seq 1 100); do
    [ -L "$run/$1" ] && [ -L "$run/$2" ] && return 0
    sleep 0.05
  done
  echo "socat did not make the pty pair $1/$2" >&2
  return 1
}

# pty_of NAME: the pty a socat link leads to; refuses anything that is not a /dev/pts entry.
pty_of() {
  local target
  target=$(readlink "$run/$1")
  if [[ ! "$target" =~ ^/dev/pts/[0-9]+$ ]]; then
    echo "REFUSED: $run/$1 leads to '$target', not a pseudo-terminal" >&2
    return 1
  fi
  echo "$target"
}

pty_pair near far           # COM1 <-> COM2: the port and link suites
pty_pair upload kermit      # COM3 <-> gkermit: the upload
declare -A ports=([com1]=$(pty_of near) [com2]=$(pty_of far) [com3]=$(pty_of upload))
# COM4 <-> the terminal of the unplug test. Wine's COM4 leads to socat's link name rather than
# to a pty, so that the pair, taken away and made again, is found under the same name.
pty_pair replug-near replug-far
replug_pid=${socat_pids[-1]}
pty_of replug-near >/dev/null
ports[com4]="$run/replug-near"

wineserver -k >/dev/null 2>&1 || true
wineserver -w
for com in "${!ports[@]}"; do
  wine reg add 'HKLM\Software\Wine\Ports' /v "${com^^}" /d "${ports[$com]}" /f >/dev/null 2>&1
done
# Wine makes its COM links when the server starts; keep one server for the whole run, so
# that the links stay as checked and every test process starts quickly.
wineserver -k >/dev/null 2>&1 || true
wineserver -w
wineserver -p >/dev/null 2>&1
wine cmd /c exit >/dev/null 2>&1
for com in "${!ports[@]}"; do
  link=$(readlink "$WINEPREFIX/dosdevices/$com" || true)
  if [ "$link" != "${ports[$com]}" ]; then
    echo "REFUSED: Wine's $com leads to '$link', not to ${ports[$com]}; nothing was written" >&2
    exit 1
  fi
done
# Wine offers this machine's own serial devices at the free COM numbers (/dev/ttyS0 becomes
# COM4 once COM1 is ours). The suites open only COM1-COM3 and, as a port that is missing, COM9:
# that one must lead nowhere.
if [ -e "$WINEPREFIX/dosdevices/com9" ]; then
  echo "REFUSED: Wine's com9 leads to the device $(readlink "$WINEPREFIX/dosdevices/com9")" >&2
  exit 1
fi
echo "== windows: COM1=${ports[com1]} COM2=${ports[com2]} COM3=${ports[com3]}" \
     "COM4=${ports[com4]} -> $(pty_of replug-near) (checked)"

failed=0
core_suites_and_upload() {
  echo "== windows: suites under Wine"
  set +e
  # QV_WINDOWS_CTEST_ARGS narrows the run while working on one suite, e.g. "-R EngineEvent".
  (cd "$build" && ctest -j2 --output-on-failure ${QV_WINDOWS_CTEST_ARGS:-} >ctest.log 2>&1)
  status=$?
  set -e
  grep -E '^[0-9]+% tests passed|^Total Test time' "$build/ctest.log" || true
  # A build that made no suites must not pass for one whose suites all passed.
  if grep -q 'No tests were found' "$build/ctest.log"; then
    status=1
  elif [ "$status" -ne 0 ]; then
    grep -E 'Failed|Not Run|\*\*\*' "$build/ctest.log" || true
    # Wine now and then fails a test process for reasons of its own (a one-off in a
    # deterministic test that passes in every other run). The failed tests run once more on
    # their own; their first output stays in ctest.log and is printed here, so a fault of ours,
    # which fails again, still fails the run, and a one-off is still seen.
    echo "windows: the failed suites once more; their first output:"
    sed -nE '/^ *[0-9]+\/[0-9]+ Test +#[0-9]+: .*\*\*\*(Failed|Exception|Timeout)/,/^ *[0-9]+\/[0-9]+ Test/p' \
      "$build/ctest.log"
    set +e
    (cd "$build" && ctest --rerun-failed --output-on-failure >ctest-rerun.log 2>&1)
    status=$?
    set -e
    grep -E '^[0-9]+% tests passed' "$build/ctest-rerun.log" || true
    if [ "$status" -eq 0 ]; then echo "windows: they passed on the second run"; fi
  fi
  if [ "$status" -ne 0 ]; then failed=1; fi

  echo "== windows: Kermit upload through COM3 to gkermit -r"
  out="$run/out" rx="$run/rx"
  mkdir -p "$out" "$rx"
  head -c 300000 /dev/urandom >"$out/random.bin"
  for i in $(seq 0 255); do printf "\\$(printf %03o "$i")"; done >"$out/all256.bin"
  printf 'Quorvane lotto 42\r\narticolo;7\r\n' >"$out/record.txt"
  : >"$out/empty.dat"
  (cd "$rx" && exec gkermit -r -i -q <"$run/kermit" >"$run/kermit") &
  gkermit_pid=$!
  qv_wait_reading "$gkermit_pid" 10 || echo "upload: gkermit does not read its line yet" >&2
  if wine "$build/tools/kermitsend/qv-kermit-send.exe" --line '\\.\COM3' --baud 115200 \
          --folder "$(winepath -w "$out")"; then
    wait "$gkermit_pid" || true
    gkermit_pid=""
    if diff -r "$out" "$rx" >/dev/null; then
      echo "upload: $(ls "$out" | wc -l) files arrived byte-identical"
    else
      echo "upload: the received files differ from the sent ones" >&2
      diff -r "$out" "$rx" >&2 || true
      failed=1
    fi
  else
    echo "upload: the sender failed" >&2
    failed=1
  fi
}
if [ "${QV_WINDOWS_SUITES:-1}" = 1 ]; then
  core_suites_and_upload
fi

program_runs_start=$SECONDS
# program_run WORK COMMAND...: one of the program's runs under Wine, with the settings they
# share: the deployment folder, COM1's pty and the terminal's end of the pair, the native
# simulated terminal and WORK as the run's folder. A failed run fails the whole script.
program_run() {
  local work=$1
  shift
  QV_DEPLOY="$program_build/deploy" QV_COM1_PTY="${ports[com1]}" QV_TERMINAL="$run/far" \
    QV_TERMSIM="$termsim" QV_WORK="$work" "$@" || failed=1
}
# The service's helpers and the wait for a log line serve the program's runs and the
# installer's.
source tests/windows/reconnect-e2e.sh
source tests/windows/service-e2e.sh
# The program's own runs, up to the installer's (left unindented, to keep their history).
if [ "${QV_WINDOWS_PROGRAM_E2E:-1}" = 1 ]; then
echo "== windows: quorvane.exe end to end under Wine (COM1, qv-termsim, gkermit)"
source tests/windows/program-e2e.sh
mkdir -p "$run/program"
program_run "$run/program" program_e2e
echo "== windows: quorvane.exe with a data file and an upload folder over 260 characters deep"
program_run "$run/program" long_path_e2e
echo "== windows: quorvane.exe forwards a record to a Linux mosquitto over TLS"
source tests/windows/forward-e2e.sh
mkdir -p "$run/forward"
program_run "$run/forward" forward_e2e
echo "== windows: the keyboard modes of quorvane.exe, typing into a Win32 window under Wine"
QV_SINK="$program_build/tests/windows/qv-typing-sink.exe" program_run "$run/program" keyboard_e2e

# QV_WINDOWS_SCREENSHOTS=<folder> also takes the documentation's pictures (docs/screenshots).
if [ -n "${QV_WINDOWS_SCREENSHOTS:-}" ]; then
  echo "== windows: screenshots into $QV_WINDOWS_SCREENSHOTS"
  QV_SHOT="$program_build/tests/windows/qv-window-shot.exe" \
    QV_SETUP="$program_build/quorvane-setup.exe" QV_SHOTS="$(realpath "$QV_WINDOWS_SCREENSHOTS")" \
    program_run "$run/program" windows_screenshots
fi

echo "== windows: quorvane.exe reopens COM4 by itself after an unplug"
replug_terminal="$run/replug-far"
# replug_check: Wine's COM4 still leads through the link name to a pty of ours.
replug_check() {
  local link
  link=$(readlink "$WINEPREFIX/dosdevices/com4" || true)
  if [ "$link" != "${ports[com4]}" ]; then
    echo "REFUSED: Wine's com4 leads to '$link', not to ${ports[com4]}" >&2
    return 1
  fi
  pty_of replug-near >/dev/null
}
replug_unplug() {
  kill "$replug_pid" 2>/dev/null || true
  wait "$replug_pid" 2>/dev/null || true
}
replug_plug() {
  rm -f "$run/replug-near" "$run/replug-far"
  pty_pair replug-near replug-far && replug_pid=${socat_pids[-1]} && replug_check
}
program_run "$run/program" reconnect_e2e

echo "== windows: quorvane-service.exe as a service of Wine's service manager (COM1, qv-termsim)"
program_run "$run/program" service_e2e
fi

echo "== windows: the installer under Wine (install, upgrade and uninstall, with the program running)"
source tests/windows/installer-e2e.sh
mkdir -p "$run/installer"
if ! QV_SETUP="$program_build/quorvane-setup.exe" QV_WORK="$run/installer" \
     QV_COM1_PTY="${ports[com1]}" installer_e2e; then
  failed=1
fi

echo "program runs under Wine: $((SECONDS - program_runs_start)) s"

if [ "${QV_WINDOWS_BENCH:-0}" = 1 ]; then
  echo "== windows: port benchmark on the Win32 device (Wine, COM1 <-> COM2)"
  wine "$build/bench/link/port/port_bench.exe" "${QV_BENCH_ROUNDS:-2000}" 3
fi

[ "$failed" -eq 0 ]
