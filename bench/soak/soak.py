#!/usr/bin/env python3
"""Soak run: the real program in KR418 mode for a long stretch of terminal sessions over a noisy
simulated line, checking that no accepted record is lost or damaged and that memory stays flat.

  bench/soak/soak.py --build build [--minutes 60] [--out bench/soak/last-run.txt]
  bench/soak/soak.py --build build --unplug-every 180     (with unplugs, see below)
  bench/soak/soak.py --build build --records 3000 --error-rate 2e-3 --upload-every 0 \
      --disconnect-every 0        (the noisy-cable run: records only, a very bad line)

The rig: quorvane (a copy, its INI beside it, offscreen, its own runtime folder) on end A of a
qv-linesim cable with a byte error rate of 1e-4 both ways; this script plays the KR418 terminal
on end B the way a real one behaves:
  - records: length, checksum and data messages; on "k", on any other reply and on silence the
    record is sent again (after the line has gone quiet), until it is answered "o";
  - pauses: a short random gap after each record, now and then a long one (seconds);
  - uploads: every few minutes an EOT; qv-termsim takes the line for the upload (gkermit as the
    receiver), compares every received file with the upload folder and waits for the resume
    command;
  - disconnects: now and then the terminal drops off in the middle of a data message (the cable
    pulled at the terminal's end): the script stops writing, closes its end, waits, reopens it,
    and sends the interrupted record again from the start.
The program runs on an Xvfb server of its own, because the line's noise can reach it in a way that
shows an operator something: a length field damaged into something that is not a number raises
the standard error box (it does not wait to be closed). When the terminal gets no reply twice in
a row, the script plays the operator and presses Return on the program's visible windows
(xdotool); every such press that brought the replies back is counted as "error boxes closed".
A disconnect is made at the terminal's end: the program's device stays.

With --unplug-every, the program's device itself goes away now and then, as a USB adapter pulled
out: the script cuts a data message short, ends qv-linesim (both pty pairs and their link names
go), waits 2 to 10 seconds, and starts it again under the same link names. The program must reopen
its port by itself; the delay from the device's return to the program holding it again is read
from /proc/<pid>/fd (opening the device to look would compete with the program's own open). Then
the terminal sends the cut record again. The program's status lines (its standard error) are
kept in the work folder as status.log.

Counted at the end: records answered "o", resent records, records lost (answered "o" and not in
the data file), records damaged (a data file line that matches no record sent), records damaged
so that their length and checksum still held (counted apart: the line protocol's additive
checksum cannot see two bit errors of the same weight in opposite directions), duplicates
(stored twice; only expected when the line damaged the "o" of the first copy, so the terminal
could not know it was stored), failed uploads, and the program's resident memory at the start
(after the first upload) and at the end.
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
import termios
import time
import tty

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from upload_efficiency import ini, wait_until_held  # noqa: E402  (the same rig as the benchmark)

STX, ETX = b"\x02", b"\x03"
RESUME = b"\x01$ GL:\r"
# Record bytes: no STX, ETX, ESC or EOT, no "@" (a field marker inside data is ambiguous), and no
# CR or LF, which end a record in the data file here.
ALPHABET = bytes(b for b in range(32, 256) if b not in b"@\x7f") + b"\t"


def frame(content):
    return STX + content + ETX


def messages(data):
    return (frame(b"@1" + str(len(data)).encode()) + frame(b"@3" + str(sum(data)).encode())
            + frame(b"@2" + data))


def rss_kib(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return -1


class Terminal:
    """End B of the cable as the terminal's serial port."""

    def __init__(self, path):
        self.path, self.fd = path, None
        self.open()

    def open(self):
        self.fd = os.open(self.path, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
        tty.setraw(self.fd)

    def close(self):
        os.close(self.fd)
        self.fd = None

    def write(self, data):
        while data:
            try:
                data = data[os.write(self.fd, data):]
            except BlockingIOError:
                time.sleep(0.005)

    def read(self, timeout):
        """The first bytes that arrive within `timeout`, or b""."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            try:
                data = os.read(self.fd, 4096)
                if data:
                    return data
            except BlockingIOError:
                pass
            time.sleep(0.002)
        return b""

    def drain(self, quiet=0.3):
        got = b""
        while True:
            data = self.read(quiet)
            if not data:
                return got
            got += data


class Soak:
    def __init__(self, args):
        self.args = args
        self.rng = random.Random(args.seed)
        self.work = tempfile.mkdtemp(prefix="qv-soak-")
        self.sent = {}          # seq -> record bytes
        self.answered = set()   # seq answered "o"
        self.unclear = set()    # seq that met a damaged reply or silence before its "o"
        self.after_k = set()    # seq that was answered "k" before its "o"
        self.k = self.resends = self.records = 0
        self.uploads = self.failed_uploads = self.disconnects = 0
        self.upload_notes = []
        self.rss = {}
        self.unplugs, self.reconnect_delays, self.not_reopened = 0, [], 0
        self.cable_reports = []
        self.boxes_closed = 0
        self.log = open(args.out, "w", buffering=1) if args.out else sys.stdout

    def say(self, text):
        stamp = time.strftime("%H:%M:%S")
        print(f"{stamp} {text}", file=self.log)
        if self.log is not sys.stdout:
            print(f"{stamp} {text}")

    def start(self):
        a = self.args
        for sub in ("bin", "upload", "run"):
            os.makedirs(os.path.join(self.work, sub))
        os.chmod(os.path.join(self.work, "run"), 0o700)
        up = random.Random(7)
        files = {"articoli.txt": b"".join(b"%05d;Articolo %d;%d\r\n" % (i, i, i % 97)
                                          for i in range(400)),
                 "listino.bin": bytes(up.randrange(256) for _ in range(12000)),
                 "vuoto.dat": b""}
        for name, data in files.items():
            with open(os.path.join(self.work, "upload", name), "wb") as f:
                f.write(data)
        exe = os.path.join(self.work, "bin", "quorvane")
        shutil.copy(os.path.join(a.build, "src/app/quorvane"), exe)
        with open(exe + ".INI", "w", newline="") as f:
            f.write(ini(self.work, a.baud))
        self.start_cable()
        display = next(n for n in range(150, 250) if not os.path.exists(f"/tmp/.X11-unix/X{n}"))
        self.xvfb = subprocess.Popen(["Xvfb", f":{display}", "-nolisten", "tcp", "-screen", "0",
                                      "1024x768x24"], stdin=subprocess.DEVNULL,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        while not os.path.exists(f"/tmp/.X11-unix/X{display}"):
            time.sleep(0.05)
        self.display = f":{display}"
        env = dict(os.environ, QT_QPA_PLATFORM="xcb", DISPLAY=self.display,
                   XDG_RUNTIME_DIR=os.path.join(self.work, "run"))
        self.status_log = open(os.path.join(self.work, "status.log"), "wb")
        self.app = subprocess.Popen([exe], env=env, stdin=subprocess.DEVNULL,
                                    stdout=subprocess.DEVNULL, stderr=self.status_log)
        wait_until_held(os.path.join(self.work, "com1"))
        self.terminal = Terminal(os.path.join(self.work, "terminal"))
        self.rss["open"] = rss_kib(self.app.pid)

    def start_cable(self):
        a = self.args
        self.cable = subprocess.Popen(
            [os.path.join(a.build, "tools/linesim/qv-linesim"), "--baud", str(a.baud),
             "--error-rate", str(a.error_rate), "--seed", str(a.seed + len(self.cable_reports)),
             "--link-a", os.path.join(self.work, "com1"),
             "--link-b", os.path.join(self.work, "terminal")],
            stdout=subprocess.PIPE, text=True)
        self.cable.stdout.readline()
        self.cable.stdout.readline()

    def stop_cable(self):
        self.cable.send_signal(signal.SIGTERM)
        self.cable_reports.append(self.cable.communicate(timeout=10)[0].strip())

    def holds_port(self):
        """Whether the program has the pty behind the com1 link open."""
        target = os.path.realpath(os.path.join(self.work, "com1"))
        fds = f"/proc/{self.app.pid}/fd"
        for name in os.listdir(fds):
            try:
                if os.readlink(os.path.join(fds, name)) == target:
                    return True
            except OSError:
                pass
        return False

    def unplug(self, seq):
        data = b"R%07d;unplugged" % seq
        self.terminal.write(STX + b"@2" + data[:self.rng.randrange(1, len(data))])
        self.terminal.close()
        self.stop_cable()
        time.sleep(self.rng.uniform(2, 10))
        self.start_cable()
        back = time.monotonic()
        self.unplugs += 1
        while not self.holds_port():
            if time.monotonic() - back > 30:
                self.not_reopened += 1
                self.say(f"unplug {self.unplugs}: the port was not reopened within 30 s")
                break
            time.sleep(0.01)
        else:
            self.reconnect_delays.append(time.monotonic() - back)
            self.say(f"unplug {self.unplugs}: reopened {self.reconnect_delays[-1]:.2f} s after "
                     "the device came back")
        self.terminal.open()

    def close_boxes(self):
        """The operator's Return on each visible window of the program (a box is modal)."""
        if shutil.which("xdotool") is None:
            return False  # no operator's hand here: a modal box would show as lost replies
        env = dict(os.environ, DISPLAY=self.display)
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "Quorvane"],
                               env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        for window in found.stdout.split():
            subprocess.run(["xdotool", "windowfocus", window, "key", "Return"], env=env,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return bool(found.stdout.split())

    def record(self, seq):
        body = bytes(self.rng.choice(ALPHABET) for _ in range(self.rng.randrange(0, 120)))
        data = b"R%07d;" % seq + body + b"\r\n"
        self.sent[seq] = data
        silent = 0
        while True:
            if self.app.poll() is not None:
                raise RuntimeError("the program ended")
            self.terminal.write(messages(data))
            reply = self.terminal.read(self.args.reply_timeout)
            if reply == b"o":
                self.answered.add(seq)
                if silent >= 2:
                    self.boxes_closed += 1
                return
            silent = silent + 1 if not reply else 0
            if silent >= 2 and self.close_boxes():
                self.say(f"record {seq}: no reply twice; the operator pressed Return")
            if reply == b"k":
                # Refused, so not stored; unless the line turned an "o" into a "k" (one bit).
                self.k += 1
                self.after_k.add(seq)
            else:
                # Silence, a damaged reply, or more than one: the record may or may not have been
                # stored, and only the line's noise can cause it.
                self.unclear.add(seq)
            self.terminal.drain()
            self.resends += 1

    def disconnect(self, seq):
        data = b"R%07d;cut off" % seq
        self.terminal.write(STX + b"@2" + data[:self.rng.randrange(1, len(data))])
        self.terminal.close()
        time.sleep(self.rng.uniform(1, 5))
        self.terminal.open()
        self.disconnects += 1

    def upload(self):
        self.terminal.close()
        self.uploads += 1
        download = os.path.join(self.work, f"download{self.uploads}")
        run = subprocess.run(
            [os.path.join(self.args.build, "tools/termsim/qv-termsim"), "--line",
             os.path.join(self.work, "terminal"), "--baud", str(self.args.baud), "--eot",
             "--download", download, "--compare", os.path.join(self.work, "upload"),
             "--timeout", "10000", "--transfer-timeout", "900000"],
            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        shutil.rmtree(download, ignore_errors=True)
        if run.returncode != 0:
            self.failed_uploads += 1
            self.upload_notes.append(f"upload {self.uploads}: " + " | ".join(
                run.stdout.strip().splitlines()[-4:]))
        self.terminal.open()
        if "after_upload" not in self.rss:
            self.rss["after_upload"] = rss_kib(self.app.pid)
        return run.returncode == 0

    def run(self):
        a = self.args
        self.start()
        self.say(f"soak: {a.minutes} min, {a.baud} baud, error rate {a.error_rate}, seed {a.seed}, "
                 f"work folder {self.work}, program pid {self.app.pid}")
        end = time.monotonic() + a.minutes * 60
        never = float("inf")
        next_upload = time.monotonic() + 20 if a.upload_every > 0 else never
        next_disconnect = (time.monotonic() + self.rng.uniform(0.5, 1.5) * a.disconnect_every
                           if a.disconnect_every > 0 else never)
        self.next_unplug = (time.monotonic() + self.rng.uniform(0.5, 1.5) * a.unplug_every
                            if a.unplug_every else never)
        next_note = time.monotonic() + 60
        try:
            self.loop(end, next_upload, next_disconnect, next_note)
        except RuntimeError as e:
            self.say(str(e))
        return self.finish()

    def loop(self, end, next_upload, next_disconnect, next_note):
        a = self.args
        seq = 0
        while (time.monotonic() < end and self.app.poll() is None
               and (not a.records or self.records < a.records)):
            now = time.monotonic()
            if now >= next_upload:
                ok = self.upload()
                self.say(f"upload {self.uploads}: {'ok' if ok else 'FAILED'}")
                next_upload = time.monotonic() + self.rng.uniform(0.5, 1.5) * a.upload_every
                if a.upload_every <= 0:
                    next_upload = float("inf")
            else:
                if now >= next_disconnect:
                    # Cut off mid-message. Once back, the terminal sends that record again before
                    # anything else: an EOT straight after a message cut short would be taken as
                    # part of that message, and no upload would start.
                    self.disconnect(seq)
                    next_disconnect = now + self.rng.uniform(0.5, 1.5) * a.disconnect_every
                elif now >= self.next_unplug:
                    self.unplug(seq)
                    self.next_unplug = now + self.rng.uniform(0.5, 1.5) * a.unplug_every
                self.record(seq)
                seq += 1
                self.records = seq
                time.sleep(self.rng.uniform(0, 0.05) if self.rng.random() > 0.01
                           else self.rng.uniform(1, 8))
            if now >= next_note:
                self.say(f"records {self.records}, resent {self.resends}, uploads {self.uploads} "
                         f"(failed {self.failed_uploads}), disconnects {self.disconnects}, "
                         f"unplugs {self.unplugs}, RSS {rss_kib(self.app.pid)} KiB")
                next_note = now + 60

    def finish(self):
        alive = self.app.poll() is None
        self.rss["end"] = rss_kib(self.app.pid) if alive else -1
        time.sleep(1)  # the last record is written after its "o"
        with open(os.path.join(self.work, "data.txt"), "rb") as f:
            stored = f.read()
        lines = stored.split(b"\r\n")
        tail = lines.pop()  # after the last CR LF: nothing, unless a record was cut short
        counts, damaged, collisions = {}, [], []
        for line in lines:
            m = re.match(rb"R(\d{7});", line)
            seq = int(m.group(1)) if m else -1
            if seq in self.sent and self.sent[seq] == line + b"\r\n":
                counts[seq] = counts.get(seq, 0) + 1
            elif (seq in self.sent and len(self.sent[seq]) == len(line) + 2
                  and sum(self.sent[seq]) == sum(line) + 13 + 10):
                # Damaged so that length and checksum still hold (two bit errors of the same
                # weight, one up and one down): the line protocol cannot tell, no receiver can.
                collisions.append(seq)
            else:
                damaged.append(line[:40])
        if tail:
            damaged.append(tail[:40])
        lost = sorted(s for s in self.answered if counts.get(s, 0) == 0 and s not in collisions)
        dup = sorted(s for s, n in counts.items() if n > 1)
        dup_unclear = [s for s in dup if s in self.unclear]
        dup_after_k = [s for s in dup if s not in self.unclear and s in self.after_k]
        dup_unexplained = [s for s in dup if s not in self.unclear and s not in self.after_k]
        stored_unanswered = sorted(s for s in counts if s not in self.answered)
        if alive:
            self.app.send_signal(signal.SIGTERM)
            try:
                self.app.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.app.kill()
        self.xvfb.send_signal(signal.SIGTERM)
        self.xvfb.wait(timeout=10)
        self.stop_cable()
        self.status_log.close()
        with open(os.path.join(self.work, "status.log"), "rb") as f:
            status = f.read()
        delays = sorted(self.reconnect_delays)
        late = [d for d in delays if d > 2.0]
        summary = [
            f"program alive at the end: {'yes' if alive else 'NO'}",
            f"records answered \"o\": {len(self.answered)} of {self.records} sent; "
            f"\"k\" replies {self.k}; resends {self.resends}",
            f"records lost: {len(lost)}{' ' + str(lost[:10]) if lost else ''}",
            f"damaged data file lines: {len(damaged)}{' ' + repr(damaged[:5]) if damaged else ''}",
            f"damaged so that length and checksum still matched (the protocol cannot see it): "
            f"{len(collisions)}{' ' + str(collisions[:10]) if collisions else ''}",
            f"duplicates: {len(dup)} (after a damaged or missing reply: {len(dup_unclear)}; after "
            f"a \"k\", an \"o\" one bit away: {len(dup_after_k)}; unexplained: "
            f"{len(dup_unexplained)})",
            f"stored without an \"o\" seen (reply damaged on the line): {len(stored_unanswered)}",
            f"uploads: {self.uploads}, failed: {self.failed_uploads}",
            f"disconnects at the terminal's end: {self.disconnects}",
            f"error boxes closed by the operator: {self.boxes_closed}",
            f"RSS KiB: after opening the port {self.rss.get('open')}, after the first upload "
            f"{self.rss.get('after_upload')}, at the end {self.rss.get('end')}",
        ] + [f"line {i + 1}: " + r.replace("\n", "; ") for i, r in enumerate(self.cable_reports)]
        if self.unplugs:
            summary += [
                f"unplugs: {self.unplugs}; reopened by itself: {len(delays)}; not within 30 s: "
                f"{self.not_reopened}; later than 2 s: {len(late)}",
                "reopen delay after the device came back, s: " + (
                    f"min {delays[0]:.2f}, median {delays[len(delays) // 2]:.2f}, "
                    f"max {delays[-1]:.2f}" if delays else "none"),
                f"status lines: lost {status.count(b' scollegata (')}, waiting "
                f"{status.count(b' In attesa di Com')}, back {status.count(b' ricollegata dopo ')}, "
                f"refused reopens {status.count(b' non riuscita (')}",
            ]
        summary += self.upload_notes
        for line in summary:
            self.say(line)
        ok = (alive and not lost and not damaged and not dup_unexplained and not self.failed_uploads
              and not self.not_reopened and not late)
        self.say("result: " + ("all as expected" if ok else "PROBLEMS"))
        if ok and not self.args.keep:
            shutil.rmtree(self.work, ignore_errors=True)
        return 0 if ok else 1


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    p.add_argument("--build", required=True, help="build folder with quorvane and the tools")
    p.add_argument("--minutes", type=float, default=60)
    p.add_argument("--baud", type=int, default=115200)
    p.add_argument("--error-rate", type=float, default=1e-4)
    p.add_argument("--seed", type=int, default=1)
    p.add_argument("--records", type=int, default=0,
                   help="stop after this many records (0: run for --minutes)")
    p.add_argument("--upload-every", type=float, default=180, help="seconds, +-50%%; 0: none")
    p.add_argument("--disconnect-every", type=float, default=300,
                   help="seconds, +-50%%; 0: none")
    p.add_argument("--unplug-every", type=float, default=0,
                   help="seconds, +-50%%: take the program's device away and back (0: never)")
    p.add_argument("--reply-timeout", type=float, default=2.0, help="seconds")
    p.add_argument("--out", help="write the progress and the figures here too")
    p.add_argument("--keep", action="store_true", help="keep the work folder")
    sys.exit(Soak(p.parse_args()).run())


if __name__ == "__main__":
    main()
