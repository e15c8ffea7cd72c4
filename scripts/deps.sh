#!/usr/bin/env bash
# Installs the Debian packages named as arguments that are not installed yet.
# Sourced by run.sh and test.sh; needs root or sudo only when something is missing.
qv_install_packages() {
  local missing=()
  local pkg
  for pkg in "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  echo "Installing: ${missing[*]}"
  # A fresh desktop runs its own upgrades for its first minutes and holds the package lock
  # meanwhile: wait for it (apt says whom it waits for) instead of failing at once.
  local wait=(-o DPkg::Lock::Timeout=900)
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get "${wait[@]}" update -qq
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get "${wait[@]}" install -y -qq \
    --no-install-recommends "${missing[@]}"
}

# qv_configure PRESET [cmake args...]: configures a preset, through the compiler cache when there
# is one (repeat builds then cost little; the cache lives in ~/.cache/ccache unless CCACHE_DIR
# says otherwise). The suites' files use precompiled headers, which the cache takes only with
# these two relaxations (no file of ours uses the compile date or time).
qv_configure() {
  local preset=$1
  shift
  local launcher=()
  command -v ccache >/dev/null &&
    launcher=("-DCMAKE_CXX_COMPILER_LAUNCHER=env;CCACHE_SLOPPINESS=pch_defines,time_macros;ccache")
  cmake --preset "$preset" "${launcher[@]}" "$@" >/dev/null
}

# What building and running Quorvane needs (qt6-translations-l10n: Qt's own buttons in Italian).
QV_BUILD_PACKAGES=(build-essential cmake ninja-build pkg-config ccache qt6-base-dev libgl-dev
                   libx11-dev libxtst-dev libudev-dev libwayland-dev libdbus-1-dev
                   libsystemd-dev qt6-translations-l10n libmosquitto-dev)
# What the tests need on top: the test framework, the real peers, an X server, the fuzzing
# compiler and the formatter whose rule the sources keep, a session bus for the stand-in desktop portal, systemd's analyser for the unit, a
# broker with its clients and openssl for the forwarding tests' certificates.
QV_TEST_PACKAGES=(desktop-file-utils strace libgtest-dev libgmock-dev gkermit ckermit xvfb xauth
                  x11-xkb-utils xkb-data clang clang-format libclang-rt-14-dev libxkbcommon-dev
                  sway wev locales dbus-daemon systemd mosquitto mosquitto-clients openssl)
# What scripts/screenshots.sh needs on top of the build: a window manager for the frames, input
# for the menus, and the picture taker.
QV_SCREENSHOT_PACKAGES=(xvfb xauth openbox xdotool x11-utils imagemagick gkermit)
# What the benchmarks need on top of the tests' packages.
QV_BENCH_PACKAGES=(libbenchmark-dev)
# What the Windows build and its runs under Wine need (scripts/windows-test.sh): the MinGW-w64
# cross compilers, Wine, socat for the pty pairs mapped as COM ports, the GoogleTest sources the
# suites are built from, Qt's host tools (moc, rcc, uic) for the program built with the Qt MinGW
# kit, NSIS for its installer, and the broker the Windows program forwards to.
QV_WINDOWS_PACKAGES=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-tools wine
                     wine64 socat gkermit xvfb xauth libgtest-dev libgmock-dev nsis
                     qt6-base-dev-tools mosquitto mosquitto-clients openssl)
