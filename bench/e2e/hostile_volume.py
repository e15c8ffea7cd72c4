#!/usr/bin/env python3
"""What hostile volume on the line costs the real program, measured from the terminal's side.

The program runs offscreen with its INI beside a copy of it, its COM1 led to a pseudo-terminal
whose other end this script plays as the terminal, in "KR418" mode with the data file written:

  noise     N MB of unframed bytes (no STX, ETX, EOT or ESC), then one small record: seconds
            from the first byte of noise to the record's "o"
  records   one record of each size (64 KiB, 256 KiB and 1 MB, the largest the program takes,
            by default): seconds from the first
            byte of its length message to its "o", repeated, the median kept
  burst     small records sent back to back for a number of seconds: records per second, the
            longest wait between two replies (with --burst-seconds 130 the first trim of the
            log panes, 120 s after start, falls inside it), the program's resident memory at
            its peak (VmHWM) and once the line has been idle for a while (VmRSS)

Every reply is checked ("o" expected) and the data file is compared with the records sent.
Seconds per MB are printed with each figure, so whether the cost is linear can be read off.

  bench/e2e/hostile_volume.py --build build [--program PATH] [--noise-mb 1,4,16]
      [--record-bytes 65536,262144,1000000] [--repeat 3] [--burst-seconds 20] [--idle-seconds 5]
      [--skip noise,records,burst] [--shown]
"""
import argparse
import os
import select
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

from upload_efficiency import ini

STX, ETX = b"\x02", b"\x03"
CONTROL = b"\x02\x03\x04\x1b"


def frame(content):
    return STX + content + ETX


def record(data):
    return (frame(b"@1" + str(len(data)).encode()) + frame(b"@3" + str(sum(data)).encode())
            + frame(b"@2" + data))


def printable(size, seed):
    """Record bytes: printable characters without "@" (which would be read as a marker)."""
    alphabet = bytes(c for c in range(32, 127) if c != ord("@"))
    raw = os.urandom(size) if seed is None else bytes((seed * 7 + i * 13) % 256
                                                      for i in range(size))
    return raw.translate(bytes(alphabet[b % len(alphabet)] for b in range(256)))


def noise(size):
    """Random bytes outside any message: every value but the four the protocol acts on."""
    table = bytes((b if bytes([b]) not in CONTROL else ord("x")) for b in range(256))
    return os.urandom(size).translate(table)


def memory_kb(pid):
    """(VmRSS, VmHWM) of the process, in kB."""
    values = {}
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            key, _, rest = line.partition(":")
            if key in ("VmRSS", "VmHWM"):
                values[key] = int(rest.split()[0])
    return values["VmRSS"], values["VmHWM"]


def cpu_seconds(pid):
    """User and system time the process has used so far, all its threads."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rpartition(")")[2].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


class Program:
    """The real program on one end of a pty; this object is the terminal on the other."""

    def __init__(self, binary, work, shown=False):
        self.work = work
        self.master, slave = os.openpty()
        # The configuration leads COM1 to <work>/com1.
        os.symlink(os.ttyname(slave), os.path.join(work, "com1"))
        os.close(slave)
        for sub in ("bin", "upload"):
            os.makedirs(os.path.join(work, sub))
        os.makedirs(os.path.join(work, "run"), mode=0o700)
        shutil.copy(binary, os.path.join(work, "bin/quorvane"))
        with open(os.path.join(work, "bin/quorvane.INI"), "w", newline="") as f:
            f.write(ini(work, 115200))
        # Offscreen, the panes are never drawn; on a display (--shown) the window is drawn, as
        # on a desk, and the panes lay their lines out.
        env = dict(os.environ, QT_QPA_PLATFORM="xcb" if shown else "offscreen",
                   XDG_RUNTIME_DIR=os.path.join(work, "run"))
        self.started = time.monotonic()
        self.proc = subprocess.Popen([os.path.join(work, "bin/quorvane")], env=env,
                                     stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.PIPE)
        self.ready = threading.Event()
        self.status_lines = 0
        threading.Thread(target=self._read_status, daemon=True).start()
        if not self.ready.wait(30):
            raise RuntimeError("the program did not open its port")
        self.replies = bytearray()

    def _read_status(self):
        for line in self.proc.stderr:
            self.status_lines += 1
            if b"Attesa Dati Dalla Seriale" in line:
                self.ready.set()

    def send(self, data):
        """Writes all of data from a thread of its own (the pty takes only so much at once)."""
        def write():
            view = memoryview(data)
            while view:
                view = view[os.write(self.master, view[:65536]):]
        writer = threading.Thread(target=write, daemon=True)
        writer.start()
        return writer

    def replies_until(self, count, timeout):
        """Reads replies until `count` have arrived in all; returns the time of the last."""
        deadline = time.monotonic() + timeout
        while len(self.replies) < count:
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([self.master], [], [], left)[0]:
                raise RuntimeError(f"no reply within {timeout} s")
            self.replies += os.read(self.master, 4096)
        return time.monotonic()

    def exchange(self, data, timeout=600):
        """Sends data ending with one record; (seconds until its reply, which must be "o", and
        the processor seconds the program used meanwhile)."""
        expected = len(self.replies) + 1
        cpu = self.cpu_seconds()
        start = time.monotonic()
        writer = self.send(data)
        end = self.replies_until(expected, timeout)
        writer.join()
        if self.replies[expected - 1:expected] != b"o":
            raise RuntimeError(f"reply {bytes(self.replies[expected - 1:])!r}, not o")
        return end - start, self.cpu_seconds() - cpu

    def data_file(self):
        path = os.path.join(self.work, "data.txt")
        return open(path, "rb").read() if os.path.exists(path) else b""

    def memory_kb(self):
        return memory_kb(self.proc.pid)

    def cpu_seconds(self):
        return cpu_seconds(self.proc.pid)

    def close(self):
        self.proc.terminate()
        self.proc.wait(timeout=30)
        os.close(self.master)


def run_noise(program, sizes_mb, stored):
    print("noise MB | seconds to the next record's reply | per MB | program CPU s | per MB")
    for mb in sizes_mb:
        small = printable(20, mb)
        seconds, cpu = program.exchange(noise(mb << 20) + record(small))
        stored.append(small)
        print(f"{mb:8} | {seconds:8.3f} | {seconds / mb:6.3f} | {cpu:6.2f} | {cpu / mb:6.3f}",
              flush=True)


def run_records(program, sizes, repeat, stored):
    print("record bytes | seconds to its reply | per MB | program CPU s | per MB "
          "(medians of the runs) | seconds of each run")
    for size in sizes:
        runs = []
        for i in range(repeat):
            data = printable(size, None)
            runs.append(program.exchange(record(data)))
            stored.append(data)
        seconds = statistics.median(r[0] for r in runs)
        cpu = statistics.median(r[1] for r in runs)
        mb = size / (1 << 20)
        print(f"{size:12} | {seconds:8.3f} | {seconds / mb:6.3f} | {cpu:6.2f} | {cpu / mb:6.3f} | "
              + " ".join(f"{r[0]:.3f}" for r in runs), flush=True)


def run_burst(program, seconds, idle_seconds, stored):
    rss_before, _ = program.memory_kb()
    cpu_before = program.cpu_seconds()
    base = len(program.replies)
    datas = [f"{1000 + i};Articolo numero {i};{i % 97},{i % 10}0".encode()
             for i in range(200000)]
    sent = [0]
    stop = threading.Event()

    def write():
        # Ahead of the replies by at most 64 records: the terminal sends, the line carries.
        i = 0
        while not stop.is_set():
            if i - (len(program.replies) - base) >= 64:
                time.sleep(0.0005)
                continue
            chunk = record(datas[i % len(datas)])
            view = memoryview(chunk)
            while view:
                view = view[os.write(program.master, view):]
            i += 1
            sent[0] = i

    writer = threading.Thread(target=write, daemon=True)
    start = time.monotonic()
    writer.start()
    last, longest, longest_at, peak_rss = start, 0.0, 0.0, rss_before
    next_sample = start
    while time.monotonic() - start < seconds:
        if select.select([program.master], [], [], 0.5)[0]:
            got = os.read(program.master, 4096)
            now = time.monotonic()
            if got:
                if now - last > longest:
                    longest, longest_at = now - last, last - program.started
                last = now
                program.replies += got
        if time.monotonic() >= next_sample:
            peak_rss = max(peak_rss, program.memory_kb()[0])
            next_sample = time.monotonic() + 0.25
    stop.set()
    writer.join()
    end = program.replies_until(base + sent[0], 120)
    if end - last > longest:
        longest, longest_at = end - last, last - program.started
    replies = bytes(program.replies[base:])
    if replies != b"o" * sent[0]:
        raise RuntimeError(f"burst replies: {replies.count(b'o')} o of {len(replies)}")
    stored.extend(datas[i % len(datas)] for i in range(sent[0]))
    elapsed = end - start
    cpu = program.cpu_seconds() - cpu_before
    time.sleep(idle_seconds)
    rss_idle, hwm = program.memory_kb()
    print(f"burst: {sent[0]} records in {elapsed:.1f} s ({sent[0] / elapsed:.0f} records/s), "
          f"longest wait between replies {longest:.3f} s ({longest_at:.0f} s after the "
          f"program started), program CPU "
          f"{cpu * 1e6 / sent[0]:.0f} \u00b5s a record")
    print(f"memory: {rss_before / 1024:.0f} MB before, peak {hwm / 1024:.0f} MB (sampled "
          f"{peak_rss / 1024:.0f} MB), {rss_idle / 1024:.0f} MB after {idle_seconds} s idle")


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default="build")
    parser.add_argument("--program", help="the quorvane binary (default: BUILD/src/app/quorvane)")
    parser.add_argument("--noise-mb", default="1,4,16")
    parser.add_argument("--record-bytes", default="65536,262144,1000000")
    parser.add_argument("--repeat", type=int, default=3)
    parser.add_argument("--burst-seconds", type=float, default=20)
    parser.add_argument("--idle-seconds", type=float, default=5)
    parser.add_argument("--skip", default="")
    parser.add_argument("--shown", action="store_true",
                        help="the window drawn on $DISPLAY (an X server with no tray)")
    args = parser.parse_args()
    binary = args.program or os.path.join(args.build, "src/app/quorvane")
    skip = set(filter(None, args.skip.split(",")))
    with tempfile.TemporaryDirectory(prefix="qv-volume-") as work:
        program = Program(binary, work, args.shown)
        stored = []
        try:
            rss, _ = program.memory_kb()
            print(f"program started: {rss / 1024:.0f} MB resident")
            if "noise" not in skip:
                run_noise(program, [int(n) for n in args.noise_mb.split(",")], stored)
            if "records" not in skip:
                run_records(program, [int(k) for k in args.record_bytes.split(",")], args.repeat,
                            stored)
            if "burst" not in skip:
                run_burst(program, args.burst_seconds, args.idle_seconds, stored)
            if program.data_file() != b"".join(stored):
                raise RuntimeError("the data file differs from the records sent")
            print("data file: every record stored, byte for byte")
        finally:
            program.close()


if __name__ == "__main__":
    sys.exit(main())
