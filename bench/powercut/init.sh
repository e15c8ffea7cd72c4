#!/bin/busybox sh
# The power-cut guest's first process. It starts the program at once (the program opens its data
# file only when a record comes, and its start is the slowest part of a boot under emulation),
# meanwhile brings up the virtio disk and mounts it where the data file lives, and starts the
# configuration saver once the program holds its port, when the kernel command line asks for it.
# Everything printed in the guest goes to the first UART, which the host reads: the "qv-guest:"
# lines, the program's status lines and the saver's "save N begin/end" lines. The host sends no
# record before it has seen both "qv-guest: disk mounted" and the program's wait for data.
/bin/busybox mkdir -p /proc /sys /dev /tmp /data /usr/bin /sbin /usr/sbin
/bin/busybox --install -s
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev
exec >/dev/console 2>&1

mkdir -p /tmp/run /root
chmod 700 /tmp/run
export HOME=/root XDG_RUNTIME_DIR=/tmp/run QT_QPA_PLATFORM=offscreen
/qv/quorvane &
app=$!

for module in virtio_ring virtio virtio_pci_modern_dev virtio_pci_legacy_dev virtio_pci virtio_blk; do
  insmod /lib/modules/$module.ko || echo "qv-guest: insmod $module failed"
done
# A cycle lasts seconds, not the minutes a machine runs between cuts: write back dirty pages
# after 1 s instead of 30 s and commit the journal every second instead of every 5, so that the
# disk moves on as it would over a longer run. A write that was flushed before its answer is on
# the disk whatever these say; one that was not is caught sooner or later, and here sooner.
echo 100 >/proc/sys/vm/dirty_expire_centisecs
echo 20 >/proc/sys/vm/dirty_writeback_centisecs
n=0
while [ ! -b /dev/vda ] && [ $n -lt 200 ]; do usleep 50000; n=$((n + 1)); done
if mount -t ext4 -o commit=1 /dev/vda /data; then
  echo "qv-guest: disk mounted"
else
  echo "qv-guest: mount failed"
fi

if grep -q qv.inisave /proc/cmdline; then
  n=0
  while ! ls -l /proc/$app/fd 2>/dev/null | grep -q ttyS1 && [ $n -lt 600 ]; do
    usleep 100000
    n=$((n + 1))
  done
  /qv/qv-inisave /data/saver.INI --pause-ms 100 &
fi
while true; do sleep 3600; done
