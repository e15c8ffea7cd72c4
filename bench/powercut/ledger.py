"""What the terminal was promised and what the disk kept, for one chain of power cuts.

Every record is unique (a chain letter and a sequence number lead it), so the data file can be
read back record by record. The terminal resends a record that got no answer, as the real one
does after the program comes back; a record stored just before a cut and resent after it is then
stored twice, which is allowed and counted apart from a duplicate nothing explains."""

import random
import re
import string
from dataclasses import dataclass, field

RECORD_START = re.compile(rb"R[A-Z]\d{7} ")
PAYLOAD = string.ascii_letters + string.digits + " ;,.-"


@dataclass
class Tally:
    cuts: int = 0
    answered: int = 0          # records answered "o" in all cycles
    lost: int = 0              # answered "o", absent after a cut
    stored_twice: int = 0      # stored twice after a resend: allowed
    unexplained_twice: int = 0  # stored more than once with no resend to explain it
    refused: int = 0           # "k" or another reply than "o" to a good record
    damaged_bytes: int = 0     # bytes of the data file that belong to no whole record
    zero_bytes: int = 0        # of those, bytes 0 (a length written before the data)
    fsck_errors_left: int = 0  # e2fsck exit code 4 or above
    lost_cuts: int = 0         # cuts after which at least one answered record was missing

    def add(self, other):
        for name in self.__dataclass_fields__:
            setattr(self, name, getattr(self, name) + getattr(other, name))


@dataclass
class Chain:
    """One guest's records over all its cuts."""
    letter: str
    rng: random.Random
    next_seq: int = 1
    texts: dict = field(default_factory=dict)     # id -> record bytes
    answered: set = field(default_factory=set)    # ids answered "o"
    resent: set = field(default_factory=set)      # ids sent again after a cut left them unanswered
    pending: list = field(default_factory=list)   # ids to resend first in the next cycle
    missing: set = field(default_factory=set)     # ids already counted lost
    tally: Tally = field(default_factory=Tally)
    boot_seconds: list = field(default_factory=list)  # power-on to records flowing, per cycle

    def records_for_cycle(self, count):
        """The ids to send: the unanswered ones first, then `count` new ones."""
        ids = list(self.pending)
        self.resent.update(self.pending)
        for _ in range(count):
            rid = f"R{self.letter}{self.next_seq:07d}"
            self.next_seq += 1
            size = self.rng.randint(10, 150)
            payload = "".join(self.rng.choice(PAYLOAD) for _ in range(size))
            self.texts[rid] = (rid + " " + payload + "\r\n").encode()
            ids.append(rid)
        return ids

    def settle_cut(self, sent, answered, other_replies, data):
        """Counts one cut: `sent` the ids whose messages went out, in order, `answered` those
        answered "o", `other_replies` those answered otherwise; `data` the data file as the
        disk holds it after the journal replay."""
        t = self.tally
        t.cuts += 1
        t.answered += len(answered)
        t.refused += len(other_replies)
        self.answered.update(answered)
        self.pending = [rid for rid in sent if rid not in answered]
        counts, damaged, zeros = self.read_back(data)
        t.damaged_bytes, t.zero_bytes = damaged, zeros  # the file's state now, not a sum
        newly_lost = {rid for rid in self.answered if counts.get(rid, 0) == 0} - self.missing
        self.missing |= newly_lost
        t.lost += len(newly_lost)
        t.lost_cuts += 1 if newly_lost else 0
        twice = {rid for rid, n in counts.items() if n > 1}
        t.stored_twice = len(twice & self.resent)
        t.unexplained_twice = len(twice - self.resent)

    def read_back(self, data):
        """(id -> number of whole copies in `data`, number of bytes in no whole record, number of
        those that are 0)."""
        counts = {}
        covered = 0
        for match in RECORD_START.finditer(data):
            rid = match.group()[:-1].decode()
            text = self.texts.get(rid)
            if text and data.startswith(text, match.start()):
                counts[rid] = counts.get(rid, 0) + 1
                covered += len(text)
        return counts, len(data) - covered, data.count(0)


def encode_line(text):
    """A record as one line of qv-termsim's --records file (CR and LF as escapes)."""
    return text.decode().replace("\\", "\\\\").replace("\r", "\\r").replace("\n", "\\n")


def read_terminal_log(log, ids):
    """From qv-termsim's --verbose log: (sent ids, ids answered "o", ids answered otherwise).
    A step's label is printed before it is sent, so a record whose next label (or the summary)
    was printed has had its reply; a MISMATCH line names a record that got another one."""
    labels = [int(m.group(1)) - 1 for m in re.finditer(r"^record (\d+): ", log, re.M)]
    finished = len(ids) if "result:" in log else max(labels, default=-1)
    sent = [ids[i] for i in labels]
    wrong = {rid for rid in sent if re.search(rf"^MISMATCH record {rid} .*", log, re.M)}
    done = set(ids[:max(finished, 0)])
    # The unfinished step's MISMATCH, if any, is its time-out when the guest died: no reply.
    other = {rid for rid in wrong if rid in done and "then no reply" not in _mismatch(log, rid)}
    answered = {rid for rid in done if rid not in wrong}
    return sent, answered, other


def _mismatch(log, rid):
    match = re.search(rf"^MISMATCH record {rid} .*$", log, re.M)
    return match.group() if match else ""
