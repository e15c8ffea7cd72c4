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
  usr/bin/qv-termsim
  usr/bin/qv-linesim
  usr/share/applications/quorvane.desktop
  usr/share/icons/hicolor/48x48/apps/quorvane.png
  usr/share/icons/hicolor/scalable/apps/quorvane.svg
  usr/share/quorvane/autostart/quorvane.desktop
  usr/share/quorvane/udev/60-quorvane-serial.rules
  usr/share/man/man1/quorvane.1
)
missing=0
for f in "${expected[@]}"; do
  if [ ! -e "$root/$f" ]; then echo "missing from the package: $f"; missing=1; fi
done
[ "$missing" -eq 0 ]

desktop-file-validate "$root/usr/share/applications/quorvane.desktop"
desktop-file-validate "$root/usr/share/quorvane/autostart/quorvane.desktop"
grep -q 'TAG+="uaccess"' "$root/usr/share/quorvane/udev/60-quorvane-serial.rules"
grep -q 'ENV{ID_MM_DEVICE_IGNORE}="1"' "$root/usr/share/quorvane/udev/60-quorvane-serial.rules"
echo "package contents OK"
