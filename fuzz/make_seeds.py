#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes the seed corpora in fuzz/corpus/. Run again after changing a seed;
the files it writes are committed, so a build never needs Python."""

import pathlib
import struct

HERE = pathlib.Path(__file__).resolve().parent
CORPUS = HERE / "corpus"
TRACK = (HERE.parent / "documents" / "testdata" / "track.md2").read_bytes()
TRACK_LINES = TRACK.split(b"\r\n")[:-1]


def put(target, name, data):
    folder = CORPUS / target
    folder.mkdir(parents=True, exist_ok=True)
    (folder / name).write_bytes(data)


def md2(lines):
    return b"".join(line + b"\r\n" for line in lines)


def with_line(lines, position, text):
    lines = list(lines)
    lines[position] = text
    return lines


def utf16(text):
    return text.encode("utf-16-le", "surrogatepass")


# Reading: line ends of every kind, every byte value, the fixture, and the
# lists just at and just past the 32,767-line limit.
put("read_text", "empty", b"")
put("read_text", "crlf_lines", b"a\r\n\r\nb\r\n")
put("read_text", "mixed_line_ends", b"a\r\n\n\rb\r\rc\n\r\n")
put("read_text", "no_final_line_end", b"a\r\nb")
put("read_text", "every_byte", bytes(range(256)) + b"\r\n" + bytes(range(255, -1, -1)))
put("read_text", "track", TRACK)
put("read_text", "lines_32767", b"\n" * 32767)
put("read_text", "lines_32768", b"\r" * 32768)

# Conversion: flag byte (1: ',' separator, 2: UTF-16 rows; 4 to 7: a 16-bit
# count of rows "7" to append follows; the rest: the size of the pieces the
# stream takes), then the MD2 rows.
put("convert", "empty", b"\x00")
put("convert", "track", b"\x00" + TRACK)
put("convert", "track_94_rows", b"\x00" + md2(TRACK_LINES[:94]))
put("convert", "track_95_rows", b"\x00" + md2(TRACK_LINES[:95]))
put("convert", "track_40_rows", b"\x00" + md2(TRACK_LINES[:40]))
put("convert", "letter_in_row_5", b"\x00" + md2(with_line(TRACK_LINES, 5, b"x5      ; 2nd")))
put("convert", "digit_then_semicolon", b"\x00" + md2(with_line(TRACK_LINES, 54, b"5;")))
fractions = with_line(TRACK_LINES, 2, b".5      ; fw")
fractions = with_line(fractions, 54, b"2.5     ; factor 54")
fractions = with_line(fractions, 55, b".33     ; factor 55")
put("convert", "fractions_point", b"\x00" + md2(fractions))
put("convert", "fractions_comma",
    b"\x01" + md2([line.replace(b".", b",") for line in fractions]))
# Every kind of line end, around the 94th line and in the tail; the flag
# byte's upper bits cut the stream into pieces of 1 + (flag >> 2) % 64 bytes.
ENDS = [b"\r\n", b"\n", b"\r", b"\r\n", b"\n\r"]
put("convert", "track_mixed_line_ends",
    bytes([5 << 2]) + b"".join(line + ENDS[i % len(ENDS)] for i, line in enumerate(TRACK_LINES)))
put("convert", "track_utf16",
    b"\x02" + utf16("\n".join(line.decode("cp1252") for line in TRACK_LINES) + "\u20ac\ud800"))
# The fixture reaches one of the two suffixes of each factor row; these two
# lists give every factor row a value below 10000 and one of 10000 or more,
# the last value before the change (9980) and the first (10000) among them.
FACTOR_ROWS = (54, 55, 58, 59, 62, 63)


def with_factors(fields):
    lines = TRACK_LINES
    for position, field in zip(FACTOR_ROWS, fields):
        lines = with_line(lines, position, field.ljust(10) + b"; factor %d" % position)
    return lines


put("convert", "factors_below_10000",
    b"\x00" + md2(with_factors([b"499", b"49", b"50", b"250", b"1", b"333"])))
put("convert", "factors_from_10000",
    b"\x00" + md2(with_factors([b"500", b"999", b"512", b"500", b"750", b"600"])))
# Digits past the field: an offset row reads two characters and a factor row
# three, so the "3" of row 2 and the "9" of row 54 are not part of the value.
longer = with_line(TRACK_LINES, 2, b"123     ; fw")
put("convert", "digits_past_the_field", b"\x00" + md2(with_line(longer, 54, b"5129      ; factor 54")))
# No seed pads the list to its limit: every input grown from it would take
# milliseconds. The conversion's tests cover a full list.

# Row operations: flag byte (1: UTF-16 texts),
# 16-bit position, source row, then value, description, row to split and
# list rows, cut at LF.
LIST = b"[gp3 magic file]\n\n196       ; fw\n154       ; rw\n980      ; ?? cc grip factor ace"


def md_row(flags, position, source, *texts):
    return bytes([flags]) + struct.pack("<h", position) + bytes([source]) + b"\n".join(texts)


put("md_row", "plain", md_row(0, 2, 3, b"7", b"fw", b"196       ; fw", LIST))
put("md_row", "blanks", md_row(0, 4, 0, b" 12 ", b" keep ", b"  7       ;   spaced out  ", LIST))
put("md_row", "long_value", md_row(0, 3, 2, b"123456", b"fw", b"12345678901234", LIST))
put("md_row", "empty_texts", md_row(0, 0, 1, b"", b"", b"0         ;", LIST))
put("md_row", "short_row", md_row(0, -1, 4, b"12345", b"x", b"5", LIST))
put("md_row", "tab_and_high_bytes", md_row(0, 5, 2, b"\t7", b"tab\t\x80\xff", b"\t7        ; tab\t", LIST))
put("md_row", "utf16", md_row(1, 1, 0, *[utf16(t) for t in ("\u20ac1", "\ud800x", "\u4e2d" * 12)],
                              utf16(LIST.decode())))
put("md_row", "last_row", md_row(0, 256, 200, b"99", b"bump", b"99        ; bump", LIST))
