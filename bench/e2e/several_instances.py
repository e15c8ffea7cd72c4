#!/usr/bin/env python3
"""Several devices on one PC: what each copy costs while it waits with its port open.

Starts N copies of the desktop program (offscreen, each with its own INI named by --config, its
own pseudo-terminal as COM1 and one shared runtime folder, as one user's copies share theirs)
and the service program on one more INI and pty. Once every one has said that its port is open,
it samples each process's CPU time over the idle period and reads its memory:

  copy       the INI it serves
  cpu        CPU time used during the idle period, as a share of one core
  VmRSS      resident memory at the end (kB)
  VmHWM      peak resident memory (kB)
  libraries  how many shared libraries the process has mapped (Qt's GUI or not)

  bench/e2e/several_instances.py --build build [--copies 3] [--idle-seconds 60]
"""
import argparse
import os
import pty
import select
import shutil
import subprocess
import sys
import tempfile
import time

from hostile_volume import cpu_seconds, memory_kb
from upload_efficiency import ini

LISTENING = b" Attesa Dati Dalla Seriale"
TICKS = os.sysconf("SC_CLK_TCK")


def libraries(pid):
    with open(f"/proc/{pid}/maps") as maps:
        return len({line.split()[-1] for line in maps if ".so" in line.split()[-1]})


def await_listening(proc, seconds=30):
    """Reads the process's standard error until it says its port is open."""
    seen = b""
    deadline = time.monotonic() + seconds
    while LISTENING not in seen:
        left = deadline - time.monotonic()
        if left <= 0 or not select.select([proc.stderr], [], [], left)[0]:
            raise RuntimeError(f"no open port after {seconds} s:\n{seen.decode('cp1252')}")
        chunk = os.read(proc.stderr.fileno(), 4096)
        if not chunk:
            raise RuntimeError(f"ended before opening its port:\n{seen.decode('cp1252')}")
        seen += chunk


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", required=True)
    parser.add_argument("--copies", type=int, default=3)
    parser.add_argument("--idle-seconds", type=float, default=60)
    args = parser.parse_args()
    desktop = os.path.abspath(os.path.join(args.build, "src/app/quorvane"))
    service = os.path.abspath(os.path.join(args.build, "src/service/quorvane-service"))

    work = tempfile.mkdtemp(prefix="qv-instances-")
    runtime = os.path.join(work, "run")
    os.mkdir(runtime, 0o700)
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen", XDG_RUNTIME_DIR=runtime)
    runs, masters = [], []
    try:
        for n in range(args.copies + 1):
            name = f"linea{n + 1}" if n < args.copies else "servizio"
            folder = os.path.join(work, name)
            os.makedirs(os.path.join(folder, "upload"))
            master, slave = pty.openpty()
            masters.append(master)
            os.symlink(os.ttyname(slave), os.path.join(folder, "com1"))
            os.close(slave)
            with open(os.path.join(folder, f"{name}.INI"), "w", newline="") as f:
                f.write(ini(folder, 115200))
            program = [desktop] if n < args.copies else [service]
            proc = subprocess.Popen(program + ["--config", os.path.join(folder, f"{name}.INI")],
                                    env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                    stderr=subprocess.PIPE)
            runs.append((name, proc))
        for _, proc in runs:
            await_listening(proc)
        start = {proc.pid: cpu_seconds(proc.pid) for _, proc in runs}
        began = time.monotonic()
        time.sleep(args.idle_seconds)  # the idle period being measured
        elapsed = time.monotonic() - began
        print(f"{'copy':10} {'cpu':>8} {'VmRSS kB':>9} {'VmHWM kB':>9} {'libraries':>9}")
        for name, proc in runs:
            used = cpu_seconds(proc.pid) - start[proc.pid]
            rss, hwm = memory_kb(proc.pid)
            print(f"{name:10} {100 * used / elapsed:7.3f}% {rss:9} {hwm:9} "
                  f"{libraries(proc.pid):9}")
        print(f"idle period {elapsed:.1f} s, clock tick {1000 / TICKS:.0f} ms")
    finally:
        for _, proc in runs:
            proc.terminate()
            try:
                proc.wait(10)
            except subprocess.TimeoutExpired:
                proc.kill()
        for master in masters:
            os.close(master)
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
