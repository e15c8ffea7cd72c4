#!/usr/bin/env python3
"""A site's worth of PCs on one machine: N copies of the real program, each with its own INI,
its own simulated cable (qv-linesim) and terminal (qv-termsim), all forwarding to one mosquitto.

  bench/forward/fleet.py --build build [--instances 50] [--records 200]

Each copy runs offscreen (QT_QPA_PLATFORM=offscreen) in KR418 mode with a [Forwarding] section
naming the broker and a topic of its own (qvfleet/pc<i>/quorvane). Once every copy says it is
connected, all terminals send their records at once; one subscriber (mosquitto_sub, QoS 1) on
qvfleet/+/+/records counts what arrives. Printed: records per second end to end (from the first
terminal starting to the last record at the subscriber), records lost (answered "o" by the
program, i.e. in a data file, and never seen at the subscriber, by (topic, seq)), duplicates,
and the CPU seconds and resident memory of one copy (the first) and of the broker over the run.
Every process is started here and stopped by its PID.
"""
import argparse
import collections
import json
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from upload_efficiency import ini, wait_until_held, QUIET  # noqa: E402  (the same rig)

TICKS = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS


def rss_mib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024
    return 0.0


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_for(predicate, seconds, what):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if predicate():
            return
        time.sleep(0.1)
    raise RuntimeError(f"timed out waiting for {what}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default="build")
    parser.add_argument("--instances", type=int, default=50)
    parser.add_argument("--records", type=int, default=200)
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    exe = f"{build}/src/app/quorvane"
    linesim = f"{build}/tools/linesim/qv-linesim"
    termsim = f"{build}/tools/termsim/qv-termsim"
    work = tempfile.mkdtemp(prefix="qv-fleet-")
    procs = []

    def start(argv, **kw):
        p = subprocess.Popen(argv, **kw)
        procs.append(p)
        return p

    try:
        port = free_port()
        with open(f"{work}/broker.conf", "w") as f:
            f.write(f"listener {port} 127.0.0.1\nallow_anonymous true\n"
                    "max_queued_messages 10000000\nmax_inflight_messages 100\n")
            if os.geteuid() == 0:
                f.write("user root\n")
        broker = start(["mosquitto", "-c", f"{work}/broker.conf"], **QUIET)
        wait_for(lambda: socket.socket().connect_ex(("127.0.0.1", port)) == 0, 10, "the broker")
        sub_out = open(f"{work}/sub.out", "wb")
        start(["stdbuf", "-oL", "mosquitto_sub", "-d", "-h", "127.0.0.1", "-p", str(port), "-q",
               "1", "-v", "-t", "qvfleet/+/+/records"], stdout=sub_out,
              stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL)
        wait_for(lambda: b"SUBACK" in open(f"{work}/sub.out", "rb").read(), 10, "the subscriber")

        apps = []
        for i in range(args.instances):
            d = f"{work}/pc{i}"
            os.makedirs(f"{d}/bin")
            os.makedirs(f"{d}/upload")
            os.makedirs(f"{d}/run", mode=0o700)
            try:
                os.link(exe, f"{d}/bin/quorvane")
            except OSError:
                shutil.copy(exe, f"{d}/bin/quorvane")
            with open(f"{d}/bin/quorvane.INI", "w", newline="") as f:
                f.write(ini(d, 115200) + f"[Forwarding]\r\nBroker=mqtt://127.0.0.1:{port}\r\n"
                        f"Topic=qvfleet/pc{i}/quorvane\r\n")
            with open(f"{d}/records.txt", "w") as f:
                f.writelines(f"pc{i} record {n:06d};lotto 42;qty 7\n" for n in range(args.records))
            start([linesim, "--baud", "115200", "--link-a", f"{d}/com1", "--link-b",
                   f"{d}/terminal"], **QUIET)
            wait_for(lambda: os.path.exists(f"{d}/terminal"), 10, "qv-linesim")
            env = dict(os.environ, QT_QPA_PLATFORM="offscreen", XDG_RUNTIME_DIR=f"{d}/run")
            app = start([f"{d}/bin/quorvane"], env=env, stdin=subprocess.DEVNULL,
                        stdout=subprocess.DEVNULL, stderr=open(f"{d}/status.log", "wb"))
            apps.append((d, app))
        for d, _ in apps:
            wait_until_held(os.path.realpath(f"{d}/com1"), 60)
            wait_for(lambda: b"Inoltro al broker: connesso" in open(f"{d}/status.log", "rb").read(),
                     60, f"{d} to connect")

        first = apps[0][1].pid
        cpu0 = (cpu_seconds(first), cpu_seconds(broker.pid))
        started = time.monotonic()
        terminals = [start([termsim, "--line", f"{d}/terminal", "--baud", "115200", "--timeout",
                            "20000", "--records", f"{d}/records.txt"], **QUIET)
                     for d, _ in apps]
        total = args.instances * args.records
        rss_app = rss_broker = 0.0

        def arrived():
            nonlocal rss_app, rss_broker
            rss_app = max(rss_app, rss_mib(first))
            rss_broker = max(rss_broker, rss_mib(broker.pid))
            with open(f"{work}/sub.out", "rb") as f:
                return len({line.split(b" ")[0] + line.split(b'"seq":')[1].split(b",")[0]
                            for line in f if line.startswith(b"qvfleet/")}) >= total

        wait_for(arrived, 600, "every record at the subscriber")
        elapsed = time.monotonic() - started
        cpu1 = (cpu_seconds(first), cpu_seconds(broker.pid))
        failed_terminals = sum(1 for t in terminals if t.wait() != 0)

        seen = collections.Counter()
        with open(f"{work}/sub.out", "rb") as f:
            for line in f:
                if line.startswith(b"qvfleet/"):
                    topic, payload = line.split(b" ", 1)
                    seen[(topic, json.loads(payload)["seq"])] += 1
        stored = sum(os.path.getsize(f"{d}/data.txt") // len(f"pc{i} record {0:06d};lotto 42;qty 7")
                     for i, (d, _) in enumerate(apps))
        print(f"instances {args.instances}, records each {args.records}, total {total}")
        print(f"stored in the data files: {stored} records "
              f"(terminals that failed: {failed_terminals})")
        print(f"arrived: {len(seen)} distinct, lost {total - len(seen)}, "
              f"duplicates {sum(seen.values()) - len(seen)}")
        print(f"end to end: {elapsed:.1f} s, {total / elapsed:.0f} records/s")
        print(f"one instance: {cpu1[0] - cpu0[0]:.2f} CPU s over the run, "
              f"{(cpu1[0] - cpu0[0]) / elapsed * 100:.1f} % of a core, RSS {rss_app:.1f} MiB")
        print(f"broker: {cpu1[1] - cpu0[1]:.2f} CPU s over the run, "
              f"{(cpu1[1] - cpu0[1]) / elapsed * 100:.1f} % of a core, RSS {rss_broker:.1f} MiB")
    finally:
        for p in reversed(procs):
            if p.poll() is None:
                p.send_signal(signal.SIGTERM)
        for p in procs:
            try:
                p.wait(10)
            except subprocess.TimeoutExpired:
                p.kill()
                p.wait()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
