#!/usr/bin/env python3
"""Power-cut rig: proves that every record answered "o" survives a power cut, and that a
configuration save leaves the old file or the new one, never a mix.

A QEMU guest (TCG, Debian's cloud kernel, a busybox initramfs) runs the real program in KR418
mode with its data file on an ext4 disk (virtio, cache=writeback); its COM1 is the guest's
second UART, a pty on the host where qv-termsim plays the terminal. The guest also saves a
configuration file in a loop through the program's own save code (qv-inisave). At a random
instant while records flow, QEMU gets SIGKILL: a power cut. Then e2fsck replays the journal,
debugfs reads the data file and the saved configuration, and the next boot goes on from that
disk, the terminal first resending the record the cut left unanswered.

    bench/powercut/powercut.py [--cuts 200] [--minutes 40] [--guests 2] [--seed 1]
                               [--build DIR] [--out FILE]

Without --build it configures and builds bench/powercut into build-powercut. The rig stops by
itself after --cuts cuts or --minutes minutes, whichever comes first. Exit status 0 when records
were answered, none of them was lost or stored twice unexplained, and no save left a mixed file.
QV_POWERCUT_KEEP=1 keeps the work folder (disks, console and terminal logs) for a look."""

import argparse
import os
import random
import re
import shutil
import signal
import subprocess
import sys
import threading
import time
from pathlib import Path

import guestkit
import ledger

HERE = Path(__file__).resolve().parent
REPO = HERE.parent.parent
PORT_READY = b" Attesa Dati Dalla Seriale"
DISK_READY = b"qv-guest: disk mounted"
PTY_LINE = re.compile(rb"char device redirected to (/dev/pts/\d+) \(label serial1\)")
SAVE_LINE = re.compile(rb"save (\d+) (begin|end)")

PROGRAM_INI = (
    "[Port Configuration]\r\nPorta=1\r\nBaudRate=115200\r\nParity=0\r\nDataBits=8\r\n"
    "StopBits=1\r\nControlloFlusso=NESSUNO\r\n"
    "[File Configuration]\r\nNomeFile=/data/records.txt\r\nNomeCartella=/data/\r\nOverwrite=0\r\n"
    "[Modality]\r\nModo=KR418\r\n"
    "[Delay Emulation]\r\nIntercar=0\r\nRecord=0\r\nOgniXcar=0\r\n"
    "[Terminal Configuration]\r\n"
    + "".join(f"{k}{i}=-1\r\n" for k in ("Preamble", "Postamble") for i in (1, 2, 3))
    + "[Optional Replacement]\r\n"
    + "".join(f"{k}{i}=-1\r\n" for i in range(1, 6) for k in ("Character", "Substitute"))
    + "[Device Map]\r\nCOM1=/dev/ttyS1\r\n").encode()


def build(build_dir):
    launcher = ["-DCMAKE_CXX_COMPILER_LAUNCHER=ccache"] if shutil.which("ccache") else []
    guestkit.run(["cmake", "-S", str(HERE), "-B", str(build_dir), "-G", "Ninja",
                  "-DCMAKE_BUILD_TYPE=RelWithDebInfo", *launcher], stdout=subprocess.DEVNULL)
    guestkit.run(["cmake", "--build", str(build_dir), "-j2", "--target", "quorvane",
                  "qv-termsim", "qv-inisave"], stdout=subprocess.DEVNULL)


def find_binary(build_dir, name):
    found = [p for p in Path(build_dir).rglob(name) if p.is_file() and os.access(p, os.X_OK)]
    if not found:
        raise RuntimeError(f"{name} not found under {build_dir}")
    return found[0]


def wait_for(predicate, seconds, step=0.05):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(step)
    return None


class Rig:
    def __init__(self, args, work):
        self.args = args
        self.work = work
        self.lock = threading.Lock()
        self.cuts_started = 0
        self.stop_at = time.monotonic() + args.minutes * 60
        self.boot_failures = 0
        self.ini = {"cuts": 0, "during_save": 0, "neither": 0, "neither_during_save": 0}
        self.version = program_version()  # before the run: the tree may move on meanwhile
        self.termsim = find_binary(args.build, "qv-termsim")
        saver = find_binary(args.build, "qv-inisave")
        program = find_binary(args.build, "quorvane")
        self.variants = []
        for variant in (0, 1):
            path = work / f"variant{variant}.INI"
            guestkit.run([str(saver), str(path), "--once", str(variant)])
            self.variants.append(path.read_bytes())
        self.vmlinuz, modules = guestkit.fetch_kernel()
        self.initramfs = work / "initramfs.cpio"
        guestkit.build_initramfs(self.initramfs, program, saver, PROGRAM_INI, modules)

    def take_cut(self):
        with self.lock:
            if self.cuts_started >= self.args.cuts or time.monotonic() > self.stop_at:
                return False
            self.cuts_started += 1
            return True

    def run_chain(self, index):
        chain = ledger.Chain(letter="ABCDEFGH"[index], rng=random.Random(self.args.seed * 100 + index))
        folder = self.work / f"guest{index}"
        folder.mkdir()
        disk = folder / "disk.img"
        guestkit.make_disk(disk, {"saver.INI": self.variants[0]})
        failures_in_a_row = 0
        while failures_in_a_row < 3 and self.take_cut():
            if self.cycle(chain, folder, disk):
                failures_in_a_row = 0
            else:
                failures_in_a_row += 1
                with self.lock:
                    self.boot_failures += 1
                    self.cuts_started -= 1
        return chain

    def cycle(self, chain, folder, disk):
        ids = chain.records_for_cycle(self.args.records_per_cycle)
        records = folder / "records.txt"
        records.write_text("".join(ledger.encode_line(chain.texts[r]) + "\n" for r in ids))
        console = folder / "console.log"
        qemu_log = folder / "qemu.log"
        console.write_bytes(b"")
        with open(qemu_log, "wb") as qlog:
            qemu = subprocess.Popen(
                ["qemu-system-x86_64", "-accel", "tcg", "-m", "512", "-smp", "1", "-nodefaults",
                 "-no-user-config", "-display", "none", "-no-reboot", "-kernel",
                 str(self.vmlinuz), "-initrd", str(self.initramfs), "-append",
                 guestkit.KERNEL_OPTIONS + ("" if self.args.no_ini else " qv.inisave"),
                 "-drive", f"file={disk},format=raw,if=virtio,cache=writeback",
                 "-serial", f"file:{console}", "-serial", "pty", "-monitor", "none"],
                stdout=qlog, stderr=subprocess.STDOUT)
        terminal = None
        started = time.monotonic()
        try:
            pty = wait_for(lambda: PTY_LINE.search(qemu_log.read_bytes()), 20)
            ready = pty and wait_for(
                lambda: all(m in console.read_bytes() for m in (PORT_READY, DISK_READY)), 120, 0.1)
            if not ready:
                print(f"guest {chain.letter}: no ready program; console in {console}",
                      file=sys.stderr)
                return False
            with open(folder / "terminal.log", "wb") as tlog:
                terminal = subprocess.Popen(
                    [str(self.termsim), "--line", pty.group(1).decode(), "--baud", "115200",
                     "--timeout", "10000", "--verbose", "--records", str(records)],
                    stdout=tlog, stderr=subprocess.STDOUT)
            chain.boot_seconds.append(time.monotonic() - started)
            # The cut: at a random instant while the records flow.
            time.sleep(chain.rng.uniform(0.0, self.args.window))
        finally:
            qemu.send_signal(signal.SIGKILL)
            qemu.wait()
            if terminal:
                try:
                    terminal.wait(timeout=15)
                except subprocess.TimeoutExpired:
                    terminal.kill()
                    terminal.wait()
        self.settle(chain, folder, disk, ids)
        return True

    def settle(self, chain, folder, disk, ids):
        log = (folder / "terminal.log").read_text(errors="replace")
        sent, answered, other = ledger.read_terminal_log(log, ids)
        # What the disk holds after the cut, as the next boot will find it.
        if guestkit.replay_journal(disk) >= 4:
            chain.tally.fsck_errors_left += 1
        data = guestkit.read_from_image(disk, "/records.txt") or b""
        chain.settle_cut(sent, answered, other, data)
        if not self.args.no_ini:
            self.settle_ini(folder, disk, (folder / "console.log").read_bytes())
        if self.args.verbose:
            t = chain.tally
            print(f"guest {chain.letter} cut {t.cuts}: sent {len(sent)}, answered {len(answered)}, "
                  f"lost so far {t.lost}, stored twice {t.stored_twice}, boot "
                  f"{chain.boot_seconds[-1]:.1f} s", file=sys.stderr)

    def settle_ini(self, folder, disk, console):
        saves = SAVE_LINE.findall(console)
        during = bool(saves) and saves[-1][1] == b"begin"
        ini = guestkit.read_from_image(disk, "/saver.INI")
        with self.lock:
            self.ini["cuts"] += 1
            self.ini["during_save"] += during
            if ini not in self.variants:
                # Kept for a look (QV_POWERCUT_KEEP=1 keeps the work folder).
                (folder / f"neither-{self.ini['cuts']}.INI").write_bytes(ini or b"")
                self.ini["neither"] += 1
                self.ini["neither_during_save"] += during


def program_version():
    """The commit under test, marked when the tree has changes on top of it."""
    def git(*args):
        return subprocess.run(["git", "-C", str(REPO), *args], capture_output=True,
                              text=True).stdout.strip()
    return git("rev-parse", "--short", "HEAD") + (" (with local changes)" if git(
        "status", "--porcelain", "--untracked-files=no") else "")


def report(rig, chains, seconds, command):
    total = ledger.Tally()
    for chain in chains:
        total.add(chain.tally)
    lines = [
        f"command: {command}",
        f"program: {rig.version}",
        f"wall time: {seconds / 60:.1f} min; guests: {rig.args.guests}; boot failures: "
        f"{rig.boot_failures}",
        f"cuts: {total.cuts} (cuts with an answered record missing: {total.lost_cuts})",
        f"records answered \"o\": {total.answered}",
        f"records answered \"o\" and missing after a cut: {total.lost}",
        f"records stored twice after a resend (allowed): {total.stored_twice}",
        f"records stored twice with no resend to explain it: {total.unexplained_twice}",
        f"good records answered other than \"o\": {total.refused}",
        f"data-file bytes in no whole record: {total.damaged_bytes} (of them 0: "
        f"{total.zero_bytes})",
        f"e2fsck runs that left errors: {total.fsck_errors_left}",
    ]
    if not rig.args.no_ini:
        i = rig.ini
        lines += [
            f"configuration: cuts {i['cuts']}, of them during a save {i['during_save']}",
            f"configuration neither the old nor the new after a cut: {i['neither']} "
            f"(during a save: {i['neither_during_save']})",
        ]
    text = "\n".join(lines) + "\n"
    print(text, end="")
    if rig.args.out:
        Path(rig.args.out).write_text(text)
    proved = total.cuts > 0 and total.answered > 0
    if not proved:
        print("nothing was answered: the rig proved nothing", file=sys.stderr)
    return proved and total.lost == 0 and total.unexplained_twice == 0 and rig.ini["neither"] == 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--cuts", type=int, default=200)
    parser.add_argument("--minutes", type=float, default=40)
    parser.add_argument("--guests", type=int, default=2)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--window", type=float, default=6.0,
                        help="the cut comes 0 to this many seconds after the records start")
    parser.add_argument("--records-per-cycle", type=int, default=2000)
    parser.add_argument("--no-ini", action="store_true", help="no configuration saves")
    parser.add_argument("--build", type=Path, help="a build of bench/powercut")
    parser.add_argument("--out", type=Path)
    parser.add_argument("--verbose", action="store_true")
    args = parser.parse_args()
    started = time.monotonic()
    if not args.build:
        args.build = REPO / "build-powercut"
        build(args.build)
    work = guestkit.CACHE / f"run-{os.getpid()}"
    work.mkdir(parents=True)
    try:
        rig = Rig(args, work)
        chains = [None] * args.guests

        def chain_thread(i):
            chains[i] = rig.run_chain(i)

        # SIGTERM ends the run early but in order: the cycles under way finish, then the report.
        signal.signal(signal.SIGTERM, lambda *_: setattr(rig, "stop_at", 0))
        threads = [threading.Thread(target=chain_thread, args=(i,)) for i in range(args.guests)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        ok = report(rig, [c for c in chains if c], time.monotonic() - started,
                    " ".join(["python3"] + sys.argv))
    finally:
        if not os.environ.get("QV_POWERCUT_KEEP"):
            shutil.rmtree(work, ignore_errors=True)
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
