#!/usr/bin/env bash
# Usage: check_deb.sh BUILD_DIR VERSION. test.sh builds the package before the tests run.
set -euo pipefail
build=$1
version=$2
deb="$build/quorvane_${version}_amd64.deb"
[ -f "$deb" ] || { echo "no package at $deb (run cpack in $build)"; exit 1; }

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg -x "$deb" "$root"

expected=(
  usr/bin/quorvane
  usr/bin/quorvane-service
  usr/bin/qv-termsim
  usr/bin/qv-linesim
  usr/share/applications/quorvane.desktop
  usr/share/icons/hicolor/48x48/apps/quorvane.png
  usr/share/icons/hicolor/scalable/apps/quorvane.svg
  usr/share/quorvane/autostart/quorvane.desktop
  usr/share/quorvane/udev/60-quorvane-serial.rules
  lib/systemd/system/quorvane@.service
  usr/share/man/man1/quorvane.1.gz
  usr/share/man/man1/qv-termsim.1.gz
  usr/share/man/man1/qv-linesim.1.gz
  usr/share/doc/quorvane/copyright
  usr/share/doc/quorvane/changelog.gz
)
missing=0
for f in "${expected[@]}"; do
  if [ ! -e "$root/$f" ]; then echo "missing from the package: $f"; missing=1; fi
done
[ "$missing" -eq 0 ]

# Debug information stays in the build folder.
for exe in quorvane quorvane-service qv-termsim qv-linesim; do
  if readelf -S "$root/usr/bin/$exe" | grep -q '\.debug_info'; then
    echo "usr/bin/$exe is not stripped"
    exit 1
  fi
done
for page in quorvane qv-termsim qv-linesim; do
  gzip -t "$root/usr/share/man/man1/$page.1.gz"
done

# The service runs where no desktop is installed: no Qt, no X11 or Wayland library.
if readelf -d "$root/usr/bin/quorvane-service" | grep -E 'NEEDED.*(Qt|X11|Xtst|wayland|dbus)'; then
  echo "usr/bin/quorvane-service needs a desktop library"
  exit 1
fi
# libsystemd's notifications: the dependency comes from the binary's own needs.
dpkg-deb -f "$deb" Depends | grep -q 'libsystemd0' || { echo "no libsystemd0 among the dependencies"; exit 1; }
# Installed, never enabled: no link of the package's own makes the service start.
if [ -e "$root/etc/systemd" ]; then echo "the package enables a unit"; exit 1; fi
# The forwarder's MQTT library comes with the package's dependencies.
dpkg-deb -f "$deb" Depends | grep -q 'libmosquitto1' ||
  { echo "the package does not depend on libmosquitto1"; exit 1; }

desktop-file-validate "$root/usr/share/applications/quorvane.desktop"
desktop-file-validate "$root/usr/share/quorvane/autostart/quorvane.desktop"
grep -q 'TAG+="uaccess"' "$root/usr/share/quorvane/udev/60-quorvane-serial.rules"
grep -q 'ENV{ID_MM_DEVICE_IGNORE}="1"' "$root/usr/share/quorvane/udev/60-quorvane-serial.rules"

# The installed program's folder is not the user's to write, so its configuration lives under
# $XDG_CONFIG_HOME. Run it as an unprivileged user (root may write anywhere) and watch which INI
# it reads.
chmod -R a+rX "$root"
home=$(mktemp -d)
trap 'rm -rf "$root" "$home"' EXIT
mkdir -p "$home/cfg" "$home/run"
chmod 700 "$home/run"
chown -R 65534:65534 "$home"
chmod 755 "$home"
set +e
env -i PATH=/usr/bin:/bin HOME="$home" XDG_CONFIG_HOME="$home/cfg" XDG_RUNTIME_DIR="$home/run" \
    QT_QPA_PLATFORM=offscreen \
    timeout 5 strace -f -qq -e trace=openat -o "$home/trace" \
    setpriv --reuid=65534 --regid=65534 --clear-groups "$root/usr/bin/quorvane"
set -e
if ! grep -q "\"$home/cfg/quorvane/quorvane.INI\"" "$home/trace"; then
  echo "the installed program did not read $home/cfg/quorvane/quorvane.INI:"
  grep -i '\.ini' "$home/trace" || echo "(no INI opened)"
  exit 1
fi
echo "package contents OK; the installed program reads its INI from XDG_CONFIG_HOME"
