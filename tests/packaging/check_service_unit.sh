#!/usr/bin/env bash
# Usage: check_service_unit.sh UNIT_FILE SERVICE_BINARY
# The systemd unit as systemd itself reads it, without a running systemd: installed with its
# program into a scratch root beside the system's own units, it must pass "systemd-analyze
# verify" for an instance, and "systemd-analyze security" must rate its exposure 3.0 or lower.
set -euo pipefail
unit=$1
binary=$2

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
mkdir -p "$root/usr/bin" "$root/lib/systemd/system"
# The targets the unit is ordered against (sysinit.target, multi-user.target, ...).
cp -a /lib/systemd/system/. "$root/lib/systemd/system/"
install -m 0644 "$unit" "$root/lib/systemd/system/quorvane@.service"
install -m 0755 "$binary" "$root/usr/bin/quorvane-service"

instance=quorvane@banco1.service
systemd-analyze verify --man=no --root="$root" "$instance"

report=$(systemd-analyze security --offline=yes --root="$root" "$instance")
score=$(sed -n 's/.*Overall exposure level for [^:]*: \([0-9.]*\).*/\1/p' <<<"$report")
[ -n "$score" ] || { echo "no exposure level in:"; echo "$report"; exit 1; }
echo "exposure level $score"
# The threshold is in tenths: 30 is 3.0.
systemd-analyze security --offline=yes --root="$root" --threshold=30 "$instance" >/dev/null || {
  echo "exposure $score is above 3.0:"
  grep '✗' <<<"$report"
  exit 1
}

# What the service needs from the sandbox, which a stricter edit could take away unnoticed: the
# serial devices, the dialout group, the state folder, and the notifications.
for line in 'Type=notify' 'WatchdogSec=' 'DeviceAllow=char-ttyUSB rw' 'DeviceAllow=char-ttyS rw' \
            'DeviceAllow=char-ttyACM rw' 'SupplementaryGroups=dialout' 'StateDirectory=quorvane/%i' \
            'ExecStart=/usr/bin/quorvane-service --config /etc/quorvane/%i.INI'; do
  grep -q "^$line" "$unit" || { echo "the unit lost: $line"; exit 1; }
done
# Not enabled by the package: the administrator chooses the INI.
if grep -q '^Alias=' "$unit"; then echo "the unit must not alias itself"; exit 1; fi
echo "unit OK"
