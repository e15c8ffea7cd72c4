#!/bin/busybox sh
# The power-cut guest's first process: brings up the virtio disk, mounts it as the data disk and
# starts the program (and, when asked on the kernel command line, the configuration saver).
# Everything printed in the guest goes to the first UART, which the host reads: the "qv-guest:"
# lines, the program's status lines and the saver's "save N begin/end" lines.
/bin/busybox mkdir -p /proc /sys /dev /tmp /data /usr/bin /sbin /usr/sbin
/bin/busybox --install -s
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev
exec >/dev/console 2>&1

for module in virtio_ring virtio virtio_pci_modern_dev virtio_pci_legacy_dev virtio_pci virtio_blk; do
  insmod /lib/modules/$module.ko || echo "qv-guest: insmod $module failed"
done
n=0
while [ ! -b /dev/vda ] && [ $n -lt 200 ]; do usleep 50000; n=$((n + 1)); done
if ! mount -t ext4 /dev/vda /data; then
  echo "qv-guest: mount failed"
  poweroff -f
fi
echo "qv-guest: disk mounted"

mkdir -p /tmp/run /root
chmod 700 /tmp/run
export HOME=/root XDG_RUNTIME_DIR=/tmp/run QT_QPA_PLATFORM=offscreen
if grep -q qv.inisave /proc/cmdline; then
  /opt/qv/qv-inisave /data/saver.INI --pause-ms 20 &
fi
/opt/qv/quorvane &
while true; do sleep 3600; done
