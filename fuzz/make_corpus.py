#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets into fuzz/corpus/<target>/.

The seeds are the byte streams of the unit tests' own cases (tests/link, tests/transfer,
tests/config), each behind the few option bytes its target reads first. Run it again after
changing a seed; the fuzz runs copy the corpus and never grow the committed one.
"""
import hashlib
import pathlib
import shutil

HERE = pathlib.Path(__file__).resolve().parent
STX, ETX, EOT, ESC = b"\x02", b"\x03", b"\x04", b"\x1b"


def frame(content: bytes) -> bytes:
    return STX + content + ETX


def tochar(x: int) -> int:
    return (x + 32) & 0xFF


def check(covered: bytes, ctype: int) -> bytes:
    s = sum(covered)
    if ctype == 1:
        t = s & 255
        return bytes([tochar((t + (t >> 6)) & 63)])
    if ctype == 2:
        return bytes([tochar((s >> 6) & 63), tochar(s & 63)])
    crc = 0
    for c in covered:
        for _ in range(8):
            crc = (crc >> 1) ^ 0x8408 if (c ^ crc) & 1 else crc >> 1
            c >>= 1
    return bytes([tochar((crc >> 12) & 15), tochar((crc >> 6) & 63), tochar(crc & 63)])


def packet(ptype: bytes, seq: int, data: bytes, ctype: int) -> bytes:
    n = 2 + len(data) + ctype
    if n <= 94:
        covered = bytes([tochar(n), tochar(seq)]) + ptype + data
    else:
        head = bytes([tochar(0), tochar(seq)]) + ptype + bytes([tochar((n - 2) // 95), tochar((n - 2) % 95)])
        covered = head + check(head, 1) + data
    return b"\x01" + covered + check(covered, ctype) + b"\r"


def line_protocol():
    length5, good_sum, data5 = frame(b"@15"), frame(b"@3335"), frame(b"@2ABCDE")
    streams = [
        length5 + good_sum + data5,
        length5 + frame(b"@3336") + data5,
        frame(b"@2AB"),
        frame(b"@10") + frame(b"@2"),
        length5 + frame(b"@30") + data5,
        length5 + frame(b"@3 0x14F") + data5,
        frame(b"@3999") + length5 + data5,
        length5 + frame(b"@2AB@37"),
        length5 + frame(b"@2AB@1x") + data5,
        frame(b"@1"),
        STX + b"abc" + ESC + b"abc" + ETX,
        ETX + ETX,
        frame(b"@11") + STX + b"@2AB" + frame(b"@2C"),
        b"\xff\x00@2AB\r\n\x1b\x7f" + frame(b"@2"),
        STX + b"@2A" + EOT + b"B" + ETX + EOT + b"after",
        frame(b"@15") + frame(b"@3 3.35e2 ") + frame(b"@21;2\r\n"),
        frame(b"0123456789\r") + frame(b"@16") + frame(b"@2\x01\xe8\x7f\x80\xff "),
    ]
    seeds = []
    # Byte 0: mode in bits 0-1, ASCII view bit 2, overwrite bit 3; byte 1: a character code.
    for i, stream in enumerate(streams):
        for options in (0, 1, 2, 3 | 4, 8):
            seeds.append(bytes([options, 0x41 + i]) + stream)
    return seeds


def kermit_collect():
    seeds = []
    oversized = b"\x01 #D" + bytes([tochar(2000 // 95), tochar(2000 % 95)])
    oversized += check(oversized[1:6], 1) + b"x" * 1030
    for ctype in (1, 2, 3):
        streams = [
            b"junk" + packet(b"D", 5, bytes(range(32, 32 + 10)), ctype),
            packet(b"Y", 3, b"", ctype),
            packet(b"D", 7, b"x" * 92, ctype),
            packet(b"D", 9, bytes(range(256)) * 2, ctype),
            b"\x015" + packet(b"Y", 3, b"", ctype),
            packet(b"Y", 0, b"a\x01z", ctype) + packet(b"N", 1, b"", ctype),
            oversized,
            oversized[:6] + b"!xx",
        ]
        # Byte 0: check type (and bit 7: after the exchange); byte 1: burst size.
        for stream in streams:
            for burst in (0, 6, 63):
                seeds.append(bytes([ctype - 1 | 0x80, burst]) + stream)
        seeds.append(bytes([ctype - 1, 0]) + packet(b"Y", 0, b"p% @-#Y1~", 1))
    return seeds


def kermit_peer_params():
    # Fields: MAXL TIME NPAD PADC EOL QCTL QBIN CHKT REPT CAPAS WINDO MAXLX1 MAXLX2
    answers = [
        (0, 0, 0, b"p% @-#Y1~"),
        (0, 0, 0, b"\\% @-#N1 "),
        (0, 0, 0, b"~% @-#N1 "),
        (0, 0, 0, b"p% @-#&1~"),
        (1, 1024, 0, b"~% @-#Y2~\" )M"),
        (1, 1024, 0, b"~% @-#Y2~\"   "),
        (1, 1024, 0, b"~% @-#Y2~\" ~~"),
        (2, 0, 8, b"~% @-#Y1~$%  "),
        (2, 0, 8, b"~% @-#Y1~$   "),
        (12, 0, 0, b"p% @-#Y3~"),
        (8, 0, 0, b"p% @-##2~"),
        (0, 0, 0, b"\"% @-#Y1~"),
    ]
    file_bytes = b"hello\r\n\x00\x7f#~&" + b"\x81" * 7 + bytes(range(120, 256)) + b"z" * 100
    seeds = []
    for flags, long_len, windows, answer in answers:
        wanted = (long_len - 95) % 930 if long_len else 0
        head = bytes([flags, wanted >> 8, wanted & 255, windows, len(answer)])
        seeds.append(head + answer + file_bytes)
    return seeds


def ini_settings():
    seeds = [
        b"[Port Configuration]\nPorta=65537\nBaudRate=-2147483648\nParity=+3\n",
        b"[Port Configuration]\nPorta=3\nBaudRate=9600\nParity=x\nDataBits=8\n[Modality]\nModo=KR418\n",
        b"[Port Configuration]\nPorta=\nBaudRate=9600\n",
        b"; Quorvane settings\r\n[Port Configuration]\r\nPorta = 1\r\nBaudRate=9600\r\nExtra=keep me\r\n\r\n"
        b"[Device Map]\r\nCOM3=/dev/ttyUSB0\r\n\r\n[modality]\r\nmodo=KR418\r\n",
        b"[File Configuration]\nNomeFile=ERROR\nNomeCartella=/out/\nOverwrite=7\n"
        b"[Delay Emulation]\nIntercar=  250  \nRecord=0\nOgniXcar=2500\n",
        b"[Terminal Configuration]\nPreamble1=13\nPostamble3=-1\n[Optional Replacement]\n"
        b"Character1=65\nSubstitute1=97\n[Port Configuration]\nStopBits=2",
        b"[Port Configuration]\nBaudRate=1\n[Port Configuration]\nPorta=2\n[ Modality ]\nModo =\xe8\n",
        # Found by the fuzzer: a file cut after the CR of its last line end.
        b"[Port Configuration]\r\nStopBits=1\r\n[Port Confita = 1\r\nBaudRate=9600\r",
    ]
    # The encodings Windows programs write: UTF-8 with and without a mark, UTF-16 LE and BE (a
    # lone surrogate and a last odd byte in one), Windows-1252 with bytes that look like UTF-8.
    text = "[File Configuration]\r\nNomeFile=C:\\Dati utente\\\u00e0\u00fc\u20ac dati.txt\r\n" \
           "[Port Configuration]\r\nPorta=3\r\n[Device Map]\r\nCOM1=\\\\.\\COM1\r\n"
    seeds += [
        text.encode("utf-8"),
        b"\xef\xbb\xbf" + text.encode("utf-8"),
        b"\xff\xfe" + text.encode("utf-16-le"),
        b"\xfe\xff" + text.encode("utf-16-be"),
        b"\xff\xfe" + text.encode("utf-16-le") + b"\x00\xd8\r\x00\n\x00\x41",
        text.encode("cp1252") + b"[Modality]\r\nModo=\xc3\xa9\r\n",
    ]
    return seeds


def file_mask():
    return [b"*.*", b"*", b"sub/*.txt", b"sub/", b"a*b?.x", b"noext.*", b".hidden", b"sub//*",
            b"./*.TXT", b"[ab]*", b"*.DAT", b"missing/*.*", b""]


def main():
    for target, seeds in [("line_protocol", line_protocol()), ("kermit_collect", kermit_collect()),
                          ("kermit_peer_params", kermit_peer_params()),
                          ("ini_settings", ini_settings()), ("file_mask", file_mask())]:
        folder = HERE / "corpus" / target
        shutil.rmtree(folder, ignore_errors=True)
        folder.mkdir(parents=True)
        for seed in seeds:
            (folder / hashlib.sha1(seed).hexdigest()).write_bytes(seed)
        print(f"{target}: {len(seeds)} seeds")


if __name__ == "__main__":
    main()
