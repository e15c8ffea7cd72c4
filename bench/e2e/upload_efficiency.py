#!/usr/bin/env python3
"""Upload efficiency through the simulated line: file bytes / (transfer seconds x line chars/s).

Each run sends one file from end A of a qv-linesim cable to a Kermit receiver on end B:
  quorvane (a)         the real program with its own configuration (80-character packets, one
                       window slot, one-character checksum), to gkermit; the test sends the
                       terminal's EOT and then hands the line to gkermit
  C-Kermit (a)         C-Kermit as the sender with the same parameters, to gkermit
  ours (b)             our transfer component through qv-kermit-send with 1024-character
                       packets, 27 window slots and CRC-16, to C-Kermit (gkermit has no windows)
  C-Kermit (b)         C-Kermit as the sender with the same parameters, to C-Kermit
(b) also runs with 50 ms one-way latency on the cable.

Transfer seconds are read from the line, the same way for every sender, so no program's
start-up counts: from the moment the Send-Init's first character went onto the wire (its
arrival at the receiver less one character time and the one-way latency) to the arrival at the
sender of the last character of the acknowledgement of the break packet. qv-linesim records
every byte's arrival (--capture). Each run also prints its line limit: the efficiency it would
reach with the same characters on the line and no time lost between them (line_limit).

  bench/e2e/upload_efficiency.py --build build [--doc docs/performance.md] [--quick]
      [--only NAME] [--baud N] [--kind text|binary] [--repeat N]
"""
import argparse
import bisect
import fcntl
import os
import random
import shutil
import signal
import statistics
import struct
import subprocess
import sys
import tempfile
import time

LATENCY_MS = 50
SOH = 1


def sample(kind, size):
    if kind == "text":
        rows, i = [], 0
        while sum(map(len, rows)) < size:
            rows.append(f"{1000 + i};Articolo numero {i};{i % 97},{i % 10}0\r\n")
            i += 1
        return "".join(rows).encode("cp1252")[:size]
    rng = random.Random(size)
    return bytes(rng.randrange(256) for _ in range(size))


class Stream:
    """The bytes that arrived in one direction, with each byte's arrival time in seconds."""

    def __init__(self):
        self.data = bytearray()
        self.starts, self.times = [], []

    def add(self, seconds, chunk):
        self.starts.append(len(self.data))
        self.times.append(seconds)
        self.data += chunk

    def time_of(self, index):
        return self.times[bisect.bisect_right(self.starts, index) - 1]

    def packets(self):
        """(index of the mark, index of the last character, sequence, type) of each packet."""
        at = self.data.find(SOH)
        while at >= 0 and at + 3 < len(self.data):
            end = at + 1 + self.data[at + 1] - 32  # LEN counts what follows it
            if end == at + 1 and at + 5 < len(self.data):  # extended: LENX1 LENX2 HCHECK
                end = at + 6 + (self.data[at + 4] - 32) * 95 + self.data[at + 5] - 32
            end = min(end, len(self.data) - 1)
            yield at, end, self.data[at + 2] - 32, chr(self.data[at + 3])
            at = self.data.find(SOH, at + 1)


def read_capture(path):
    streams = (Stream(), Stream())
    with open(path, "rb") as f:
        blob = f.read()
    at = 0
    while at < len(blob):
        direction, micros, length = struct.unpack_from("<BqI", blob, at)
        at += 13
        streams[direction].add(micros / 1e6, blob[at:at + length])
        at += length
    return streams


def line_use(capture, baud, latency_ms):
    """(transfer seconds, characters sent, characters replied, packets in both directions) of
    the transfer on the line."""
    to_receiver, to_sender = read_capture(capture)
    sent = list(to_receiver.packets())
    init = next(p for p in sent if p[3] == "S")
    brk = [p for p in sent if p[3] == "B"][-1]
    brk_time = to_receiver.time_of(brk[1])
    replies = list(to_sender.packets())
    ack = next(p for p in replies
               if p[3] == "Y" and p[2] == brk[2] and to_sender.time_of(p[1]) >= brk_time)
    start = to_receiver.time_of(init[0]) - 10 / baud - latency_ms / 1000
    first_reply = bisect.bisect_left(to_sender.times, start)
    replied = ack[1] + 1 - (to_sender.starts[first_reply] if first_reply < len(to_sender.starts)
                            else 0)
    packets = (sum(1 for p in sent if init[0] <= p[0] <= brk[0])
               + sum(1 for p in replies if to_sender.time_of(p[0]) >= start and p[0] <= ack[0]))
    return to_sender.time_of(ack[1]) - start, brk[1] + 1 - init[0], replied, packets


class Cable:
    def __init__(self, build, work, baud, latency_ms):
        self.a, self.b = os.path.join(work, "com1"), os.path.join(work, "terminal")
        self.capture = os.path.join(work, "capture.bin")
        self.baud, self.latency_ms = baud, latency_ms
        self.proc = subprocess.Popen(
            [os.path.join(build, "tools/linesim/qv-linesim"), "--baud", str(baud),
             "--latency-ms", str(latency_ms), "--link-a", self.a, "--link-b", self.b,
             "--capture", self.capture], stdout=subprocess.PIPE, text=True)
        self.proc.stdout.readline()
        self.proc.stdout.readline()

    def line_use(self):
        """Ends the cable and reads the transfer's span from its capture (line_use)."""
        self.close()
        return line_use(self.capture, self.baud, self.latency_ms)

    def close(self):
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
            self.proc.communicate(timeout=10)


def ini(work, baud):
    codes = "".join(f"{k}{i}=-1\r\n" for k in ("Preamble", "Postamble") for i in (1, 2, 3))
    subs = "".join(f"Character{i}=-1\r\nSubstitute{i}=-1\r\n" for i in range(1, 6))
    return (f"[Port Configuration]\r\nPorta=1\r\nBaudRate={baud}\r\nParity=0\r\nDataBits=8\r\n"
            f"StopBits=1\r\nControlloFlusso=NESSUNO\r\n[File Configuration]\r\n"
            f"NomeFile={work}/data.txt\r\nNomeCartella={work}/upload/\r\nOverwrite=0\r\n"
            f"[Modality]\r\nModo=KR418\r\n[Delay Emulation]\r\nIntercar=0\r\nRecord=0\r\n"
            f"OgniXcar=0\r\n[Terminal Configuration]\r\n{codes}[Optional Replacement]\r\n{subs}"
            f"[Device Map]\r\nCOM1={work}/com1\r\n")


def wait_until_held(device, seconds=20):
    """The program locks the port it opened; until then the EOT would be flushed away."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        fd = os.open(device, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
        try:
            fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
        except BlockingIOError:
            return
        finally:
            os.close(fd)
        time.sleep(0.05)
    raise RuntimeError("quorvane did not open its port")


QUIET = dict(stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def gkermit_on(line_path, download, first=b""):
    """gkermit receiving on the line, after `first` was written to it."""
    line = os.open(line_path, os.O_RDWR | os.O_NOCTTY)
    try:
        os.write(line, first)
        return line, subprocess.Popen(["gkermit", "-r", "-i", "-P", "-q"], cwd=download,
                                      stdin=line, stdout=line, stderr=subprocess.DEVNULL)
    except BaseException:
        os.close(line)
        raise


def kermit(line, baud, settings, action):
    command = ", ".join(["set carrier-watch off", "set flow none", "set file type binary"]
                        + settings + [action, "exit"])
    return ["kermit", "-Y", "-q", "-l", line, "-b", str(baud), "-C", command]


def ckermit_receiver(cable, download):
    return subprocess.Popen(kermit(cable.b, cable.baud, [
        "set receive packet-length 1024", "set window 27", f"cd {download}"], "receive"), **QUIET)


def run_quorvane(build, work, cable):
    os.makedirs(os.path.join(work, "bin"))
    os.makedirs(os.path.join(work, "run"), mode=0o700)
    shutil.copy(os.path.join(build, "src/app/quorvane"), os.path.join(work, "bin/quorvane"))
    with open(os.path.join(work, "bin/quorvane.INI"), "w", newline="") as f:
        f.write(ini(work, cable.baud))
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen", XDG_RUNTIME_DIR=os.path.join(work, "run"))
    app = subprocess.Popen([os.path.join(work, "bin/quorvane")], env=env, **QUIET)
    try:
        wait_until_held(cable.a)
        # The terminal's end of transmission; the program starts the upload two seconds later,
        # and gkermit passes over the program's "?" reply as noise before the first packet.
        line, receiver = gkermit_on(cable.b, os.path.join(work, "download"), b"\x04")
        os.close(line)
        if receiver.wait(timeout=1800) != 0:
            raise RuntimeError("gkermit failed")
    finally:
        app.terminate()
        app.wait(timeout=10)


def run_ckermit_a(build, work, cable):
    line, receiver = gkermit_on(cable.b, os.path.join(work, "download"))
    os.close(line)
    send_ckermit(work, cable, ["set send packet-length 80", "set window 1", "set block-check 1"])
    receiver.wait(timeout=60)


def run_ours_b(build, work, cable):
    receiver = ckermit_receiver(cable, os.path.join(work, "download"))
    time.sleep(0.5)
    subprocess.run([os.path.join(build, "tools/kermitsend/qv-kermit-send"), "--line", cable.a, "--baud",
                    str(cable.baud), "--folder", os.path.join(work, "upload"), "--max-len", "1024",
                    "--windows", "27", "--check", "3"], check=True, timeout=1800, **QUIET)
    receiver.wait(timeout=60)


def run_ckermit_b(build, work, cable):
    receiver = ckermit_receiver(cable, os.path.join(work, "download"))
    time.sleep(0.5)
    send_ckermit(work, cable, ["set send packet-length 1024", "set window 27",
                               "set block-check 3"])
    receiver.wait(timeout=60)


def send_ckermit(work, cable, settings):
    files = sorted(os.listdir(os.path.join(work, "upload")))
    subprocess.run(kermit(cable.a, cable.baud, settings, "msend " + " ".join(
        os.path.join(work, "upload", f) for f in files)), timeout=1800, **QUIET)


CONFIGS = [  # name, run, one-way latency in ms
    ("quorvane (a) 80/1", run_quorvane, 0),
    ("C-Kermit (a) 80/1", run_ckermit_a, 0),
    ("ours (b) 1024/27", run_ours_b, 0),
    ("C-Kermit (b) 1024/27", run_ckermit_b, 0),
    (f"ours (b) 1024/27, {LATENCY_MS} ms", run_ours_b, LATENCY_MS),
    (f"C-Kermit (b) 1024/27, {LATENCY_MS} ms", run_ckermit_b, LATENCY_MS),
]
STOP_AND_WAIT = {"quorvane (a) 80/1", "C-Kermit (a) 80/1"}


def line_limit(name, size, sent, replied, packets):
    """The efficiency with no turnaround and no latency at all. With one window slot, packets
    and replies take turns on the line, each side free to start once the other's checksum has
    arrived (the terminator that follows it overlaps); with a window, replies travel beside
    the packets."""
    return size / (sent + replied - packets if name in STOP_AND_WAIT else sent)


def measure(build, baud, kind, data, run, latency_ms):
    """Transfer seconds of one run in a fresh folder and cable; the file must arrive intact."""
    with tempfile.TemporaryDirectory(prefix="qv-bench-") as work:
        for folder in ("upload", "download"):
            os.makedirs(os.path.join(work, folder))
        name = f"sample.{kind}"
        with open(os.path.join(work, "upload", name), "wb") as f:
            f.write(data)
        cable = Cable(build, work, baud, latency_ms)
        try:
            run(build, work, cable)
        finally:
            cable.close()
        with open(os.path.join(work, "download", name), "rb") as f:
            if f.read() != data:
                raise RuntimeError("the received file differs")
        return cable.line_use()


def svg(results, cases):
    width, height, left, bottom, top = 860, 400, 60, 90, 30
    plot_h = height - bottom - top
    group_w = (width - left - 20) / len(cases)
    colors = ["#1f77b4", "#aec7e8", "#2ca02c", "#98df8a", "#d62728", "#ff9896"]
    bar_w = group_w * 0.8 / len(CONFIGS)
    y = lambda v: top + plot_h * (1 - v / 1.1)
    parts = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" '
             f'font-family="sans-serif" font-size="11">',
             f'<line x1="{left}" y1="{y(0)}" x2="{width - 20}" y2="{y(0)}" stroke="black"/>']
    for tick in (0, 0.25, 0.5, 0.75, 1.0):
        parts.append(f'<text x="{left - 6}" y="{y(tick) + 4}" text-anchor="end">{tick:.2f}</text>')
    for gi, case in enumerate(cases):
        x0 = left + gi * group_w + group_w * 0.1
        for ci, (name, _, _) in enumerate(CONFIGS):
            value = results.get((case, name))
            if value is None:
                continue
            x = x0 + ci * bar_w
            parts.append(f'<rect x="{x:.1f}" y="{y(value):.1f}" width="{bar_w - 2:.1f}" '
                         f'height="{y(0) - y(value):.1f}" fill="{colors[ci]}"/>')
        parts.append(f'<text x="{x0 + group_w * 0.4:.1f}" y="{y(0) + 16}" '
                     f'text-anchor="middle">{case}</text>')
    parts.append(f'<line x1="{left}" y1="{y(1)}" x2="{width - 20}" y2="{y(1)}" stroke="red" '
                 f'stroke-dasharray="6,4"/><text x="{width - 22}" y="{y(1) - 4}" '
                 f'text-anchor="end" fill="red">physical limit 1.0</text>')
    for ci, (name, _, _) in enumerate(CONFIGS):
        lx, ly = left + (ci % 3) * 260, height - 44 + (ci // 3) * 18
        parts.append(f'<rect x="{lx}" y="{ly}" width="10" height="10" fill="{colors[ci]}"/>'
                     f'<text x="{lx + 14}" y="{ly + 9}">{name}</text>')
    parts.append("</svg>")
    return "\n".join(parts)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default="build-bench")
    parser.add_argument("--doc", default="docs/performance.md")
    parser.add_argument("--quick", action="store_true", help="small files, for a trial run")
    parser.add_argument("--only", help="run only the configurations whose name contains this")
    parser.add_argument("--baud", type=int, action="append", help="only this line speed")
    parser.add_argument("--kind", action="append", help="only this file kind (text, binary)")
    parser.add_argument("--repeat", type=int, default=1,
                        help="runs of each case; the table shows their median")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    sizes = {9600: 4096 if args.quick else 32768, 115200: 32768 if args.quick else 262144}
    sizes = {baud: size for baud, size in sizes.items() if not args.baud or baud in args.baud}
    configs = [c for c in CONFIGS if not args.only or args.only in c[0]]
    results, cases = {}, []
    for baud, size in sizes.items():
        for kind in args.kind or ("text", "binary"):
            case = f"{baud} {kind}"
            cases.append(case)
            data = sample(kind, size)
            for name, run, latency_ms in configs:
                runs = []
                for _ in range(args.repeat):
                    try:
                        seconds, sent, replied, packets = measure(build, baud, kind, data,
                                                                  run, latency_ms)
                    except Exception as error:  # a failed run is reported, not hidden
                        print(f"{case} {name}: FAILED {error}", file=sys.stderr, flush=True)
                        continue
                    runs.append(size / (seconds * baud / 10))
                    print(f"{case:14} {name:30} {size:7} bytes {seconds:8.3f} s "
                          f"efficiency {runs[-1]:.3f}  characters sent {sent} "
                          f"replied {replied}, line limit "
                          f"{line_limit(name, size, sent, replied, packets):.3f}", flush=True)
                if runs:
                    results[(case, name)] = statistics.median(runs)
    header = "| line | file bytes | " + " | ".join(n for n, _, _ in CONFIGS) + " |"
    rows = [header, "|" + "---|" * (len(CONFIGS) + 2)]
    for case in cases:
        size = sizes[int(case.split()[0])]
        cells = [f"{results[(case, n)]:.3f}" if (case, n) in results else "-"
                 for n, _, _ in CONFIGS]
        rows.append(f"| {case} | {size} | " + " | ".join(cells) + " |")
    svg_path = os.path.splitext(args.doc)[0] + "-upload.svg"
    with open(svg_path, "w") as f:
        f.write(svg(results, cases))
    print("\n".join(rows))


if __name__ == "__main__":
    main()
