#!/usr/bin/env python3
"""Upload efficiency through the simulated line: file bytes / (elapsed s x line chars/s).

Runs the real quorvane (its own configuration: 80-character packets, one window slot) against
qv-termsim + gkermit through qv-linesim, and C-Kermit as the sender through the same cable with
the same parameters and with 1024-character packets and 27 window slots (C-Kermit receiver),
with and without 50 ms one-way latency. Writes a Markdown table and an SVG plot.

  bench/e2e/upload_efficiency.py --build build [--doc docs/performance.md] [--quick]
"""
import argparse
import os
import random
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

LATENCY_MS = 50


def sample(kind, size):
    if kind == "text":
        rows, i = [], 0
        while sum(map(len, rows)) < size:
            rows.append(f"{1000 + i};Articolo numero {i};{i % 97},{i % 10}0\r\n")
            i += 1
        return "".join(rows).encode("cp1252")[:size]
    rng = random.Random(size)
    return bytes(rng.randrange(256) for _ in range(size))


class Cable:
    def __init__(self, build, work, baud, latency_ms=0):
        self.a, self.b = os.path.join(work, "com1"), os.path.join(work, "terminal")
        self.proc = subprocess.Popen(
            [os.path.join(build, "tools/linesim/qv-linesim"), "--baud", str(baud),
             "--latency-ms", str(latency_ms), "--link-a", self.a, "--link-b", self.b],
            stdout=subprocess.PIPE, text=True)
        self.proc.stdout.readline()
        self.proc.stdout.readline()

    def close(self):
        self.proc.send_signal(signal.SIGTERM)
        self.proc.communicate(timeout=5)


def ini(work, baud):
    codes = "".join(f"{k}{i}=-1\r\n" for k in ("Preamble", "Postamble") for i in (1, 2, 3))
    subs = "".join(f"Character{i}=-1\r\nSubstitute{i}=-1\r\n" for i in range(1, 6))
    return (f"[Port Configuration]\r\nPorta=1\r\nBaudRate={baud}\r\nParity=0\r\nDataBits=8\r\n"
            f"StopBits=1\r\nControlloFlusso=NESSUNO\r\n[File Configuration]\r\n"
            f"NomeFile={work}/data.txt\r\nNomeCartella={work}/upload/\r\nOverwrite=0\r\n"
            f"[Modality]\r\nModo=KR418\r\n[Delay Emulation]\r\nIntercar=0\r\nRecord=0\r\n"
            f"OgniXcar=0\r\n[Terminal Configuration]\r\n{codes}[Optional Replacement]\r\n{subs}"
            f"[Device Map]\r\nCOM1={work}/com1\r\n")


def run_quorvane(build, work, baud, latency_ms):
    """Seconds from the first Kermit byte to the receiver's end, as qv-termsim measures it."""
    os.makedirs(os.path.join(work, "bin"))
    os.makedirs(os.path.join(work, "run"), mode=0o700)
    shutil.copy(os.path.join(build, "src/app/quorvane"), os.path.join(work, "bin/quorvane"))
    with open(os.path.join(work, "bin/quorvane.INI"), "w", newline="") as f:
        f.write(ini(work, baud))
    cable = Cable(build, work, baud, latency_ms)
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen", XDG_RUNTIME_DIR=os.path.join(work, "run"))
    app = subprocess.Popen([os.path.join(work, "bin/quorvane")], env=env,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        time.sleep(3)  # the program waits a second before it opens its port
        out = subprocess.run(
            [os.path.join(build, "tools/termsim/qv-termsim"), "--line", cable.b, "--baud",
             str(baud), "--eot", "--download", os.path.join(work, "download"), "--compare",
             os.path.join(work, "upload")], capture_output=True, text=True, timeout=900)
        if out.returncode != 0:
            raise RuntimeError(out.stdout + out.stderr)
        return float(re.search(r"transfer seconds ([0-9.e+-]+)", out.stdout).group(1))
    finally:
        app.terminate()
        app.wait(timeout=10)
        cable.close()


def kermit(line, baud, settings, action):
    command = ", ".join(["set carrier-watch off", "set flow none", "set file type binary"]
                        + settings + [action, "exit"])
    return ["kermit", "-Y", "-q", "-l", line, "-b", str(baud), "-C", command]


def run_ckermit(build, work, baud, latency_ms, big):
    """Seconds from C-Kermit's start as sender to the receiver's end."""
    download = os.path.join(work, "download")
    os.makedirs(download)
    cable = Cable(build, work, baud, latency_ms)
    quiet = dict(stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        if big:
            receiver = subprocess.Popen(
                kermit(cable.b, baud, ["set receive packet-length 1024", "set window 27",
                                       f"cd {download}"], "receive"), **quiet)
            send = ["set send packet-length 1024", "set window 27"]
        else:
            line = os.open(cable.b, os.O_RDWR | os.O_NOCTTY)
            receiver = subprocess.Popen(["gkermit", "-r", "-i", "-P", "-q"], cwd=download,
                                        stdin=line, stdout=line, stderr=subprocess.DEVNULL)
            os.close(line)
            send = ["set send packet-length 80", "set window 1", "set block-check 1"]
        time.sleep(0.5)
        start = time.monotonic()
        files = sorted(os.listdir(os.path.join(work, "upload")))
        subprocess.run(kermit(cable.a, baud, send, "msend " + " ".join(
            os.path.join(work, "upload", f) for f in files)), timeout=900, **quiet)
        receiver.wait(timeout=60)
        elapsed = time.monotonic() - start
        for f in files:
            with open(os.path.join(work, "upload", f), "rb") as a, \
                    open(os.path.join(download, f), "rb") as b:
                if a.read() != b.read():
                    raise RuntimeError(f"C-Kermit run: {f} differs")
        return elapsed
    finally:
        cable.close()


CONFIGS = [
    ("quorvane (a) 80/1", lambda b, w, baud: run_quorvane(b, w, baud, 0)),
    ("C-Kermit (a) 80/1", lambda b, w, baud: run_ckermit(b, w, baud, 0, False)),
    ("C-Kermit (b) 1024/27", lambda b, w, baud: run_ckermit(b, w, baud, 0, True)),
    (f"C-Kermit (b) 1024/27, {LATENCY_MS} ms", lambda b, w, baud: run_ckermit(b, w, baud, LATENCY_MS, True)),
]


def svg(results, cases):
    width, height, left, bottom, top = 760, 360, 60, 60, 30
    plot_h = height - bottom - top
    group_w = (width - left - 20) / len(cases)
    colors = ["#1f77b4", "#ff7f0e", "#2ca02c", "#9467bd"]
    bar_w = group_w * 0.8 / len(CONFIGS)
    y = lambda v: top + plot_h * (1 - v / 1.1)
    parts = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" '
             f'font-family="sans-serif" font-size="11">',
             f'<line x1="{left}" y1="{y(0)}" x2="{width - 20}" y2="{y(0)}" stroke="black"/>']
    for tick in (0, 0.25, 0.5, 0.75, 1.0):
        parts.append(f'<text x="{left - 6}" y="{y(tick) + 4}" text-anchor="end">{tick:.2f}</text>')
    for gi, case in enumerate(cases):
        x0 = left + gi * group_w + group_w * 0.1
        for ci, (name, _) in enumerate(CONFIGS):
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
    for ci, (name, _) in enumerate(CONFIGS):
        lx = left + ci * 175
        parts.append(f'<rect x="{lx}" y="{height - 22}" width="10" height="10" fill="{colors[ci]}"/>'
                     f'<text x="{lx + 14}" y="{height - 13}">{name}</text>')
    parts.append("</svg>")
    return "\n".join(parts)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default="build")
    parser.add_argument("--doc", default="docs/performance.md")
    parser.add_argument("--quick", action="store_true", help="smaller files")
    parser.add_argument("--without-app", action="store_true",
                        help="only the C-Kermit runs (when quorvane is not built)")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    sizes = {9600: 3000 if args.quick else 8000, 115200: 30000 if args.quick else 100000}
    results, cases = {}, []
    for baud, size in sizes.items():
        for kind in ("text", "binary"):
            case = f"{baud} {kind}"
            cases.append(case)
            for name, run in CONFIGS:
                if args.without_app and name.startswith("quorvane"):
                    continue
                with tempfile.TemporaryDirectory(prefix="qv-bench-") as work:
                    os.makedirs(os.path.join(work, "upload"))
                    with open(os.path.join(work, "upload", f"sample.{kind}"), "wb") as f:
                        f.write(sample(kind, size))
                    try:
                        seconds = run(build, work, baud)
                    except Exception as error:  # a failed run is reported, not hidden
                        print(f"{case} {name}: FAILED {error}", file=sys.stderr)
                        continue
                    results[(case, name)] = size / (seconds * baud / 10)
                    print(f"{case:14} {name:32} {size:7} bytes {seconds:8.2f} s "
                          f"efficiency {results[(case, name)]:.3f}", flush=True)
    header = "| line | file bytes | " + " | ".join(n for n, _ in CONFIGS) + " |"
    rows = [header, "|" + "---|" * (len(CONFIGS) + 2)]
    for case in cases:
        size = sizes[int(case.split()[0])]
        cells = [f"{results[(case, n)]:.3f}" if (case, n) in results else "failed"
                 for n, _ in CONFIGS]
        rows.append(f"| {case} | {size} | " + " | ".join(cells) + " |")
    table = "\n".join(rows)
    svg_path = os.path.splitext(args.doc)[0] + "-upload.svg"
    with open(svg_path, "w") as f:
        f.write(svg(results, cases))
    print(table)
    return table, os.path.basename(svg_path)


if __name__ == "__main__":
    main()
