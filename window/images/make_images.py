#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Draws the window's icons and button pictures as XPM files.

Each picture is pixel art: one string a row, one character a pixel, and a
palette that maps characters to colours ('.' is transparent). Run it from any
folder; it rewrites the XPM files beside this script. Python's standard
library is all it needs.

An XPM file is C source: the window includes the files and builds its
pictures from them directly, with no image file to find or decode when it
starts. The window icon is also written as window.ico, the icon of the
Windows program and its installer (their resources include it), at 16, 24,
32, 48, 64, 128 and 256 pixels: Explorer and the title bar pick the size
that fits the screen's scale, so none of them is a blurry enlargement. The
sizes that are multiples of 16 repeat each pixel of the 16 px drawing; 24 px
has a drawing of its own; the 256 px image is stored as PNG, as Windows
expects.
"""

import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))

# Icons of the five command buttons: 16 x 16, palette images (<= 256 colours).
ICON_COLOURS = {
    "k": (0, 0, 0),
    "w": (255, 255, 255),
    "g": (128, 128, 128),
    "l": (192, 192, 192),
    "y": (255, 216, 64),
    "o": (200, 150, 0),
    "b": (0, 64, 200),
    "c": (96, 160, 255),
    "G": (0, 150, 0),
    "L": (96, 210, 96),
    "r": (200, 0, 0),
    "R": (255, 96, 96),
    "n": (140, 90, 40),
    "N": (190, 130, 70),
    "p": (255, 170, 170),
}

LOAD = [  # an open folder with an arrow going in
    "..........bb....",
    "..........bb....",
    "........bbbbbb..",
    ".........bbbb...",
    "..kkkk....bb....",
    ".kyyyyk...bb....",
    "kyyyyyykkkkkkk..",
    "kyyyyyyyyyyyyk..",
    "kyyokkkkkkkkkkkk",
    "kyokyyyyyyyyyyk.",
    "kyokyyyyyyyyyyk.",
    "kokyyyyyyyyyyk..",
    "kokyyyyyyyyyyk..",
    "kkyyyyyyyyyyk...",
    "kkkkkkkkkkkkk...",
    "................",
]

CONVERT = [  # one file turned into another
    "kkkkkkk.........",
    "kwwwwwk.........",
    "kwgggwkGGGGG....",
    "kwwwwwkGGGGGG...",
    "kwgggwk....GG...",
    "kkkkkkk....GG...",
    "...........GG...",
    ".........GGGGGG.",
    "..........GGGG..",
    "...........GG...",
    ".........kkkkkkk",
    ".........kccccck",
    ".........kcbbbck",
    ".........kccccck",
    ".........kcbbbck",
    ".........kkkkkkk",
]

SAVE = [  # a floppy disk
    "kkkkkkkkkkkkkkk.",
    "kbbkwwwwwwwwkbbk",
    "kbbkwwwwwwwwkbbk",
    "kbbkwggggggwkbbk",
    "kbbkwwwwwwwwkbbk",
    "kbbkwggggggwkbbk",
    "kbbkwwwwwwwwkbbk",
    "kbbbkkkkkkkkbbbk",
    "kbbbbbbbbbbbbbbk",
    "kbbbkkkkkkkkbbbk",
    "kbbbkllllkllkbbk",
    "kbbbkllllkllkbbk",
    "kbbbkllllkllkbbk",
    "kbbbkllllkllkbbk",
    "kbbbkkkkkkkkkbbk",
    "kkkkkkkkkkkkkkkk",
]

EXIT = [  # an open door and an arrow leaving through it
    "..kkkkkkkkkk....",
    "..knnnnnnnnk....",
    "..knNNNNNNnk....",
    "..knNkkkkNnk....",
    "..knNk..kNnk....",
    "..knNk..kNnk..r.",
    "..knNk..kNnk..rr",
    "..knNk.rrrrrrrrr",
    "..knNkkrrrrrrrrr",
    "..knNNNNNNnk..rr",
    "..knNNNNNNnk..r.",
    "..knNNNNNNnk....",
    "..knNNNNNNnk....",
    "..knnnnnnnnk....",
    "..kkkkkkkkkk....",
    "................",
]

EDIT = [  # a pencil writing on a line
    "............kk..",
    "...........kppk.",
    "..........kpppk.",
    ".........klkppk.",
    "........kyklkk..",
    ".......kyyykk...",
    "......kyyyok....",
    ".....kyyyok.....",
    "....kyyyok......",
    "...kyyyok.......",
    "..kNyyok........",
    "..kNNok.........",
    ".kkNNk..........",
    ".kkkk...........",
    "................",
    "bbbbbbbbbbbbbbbb",
]

# The window icon: 16 x 16 in the 16 colours of the classic 4-bit palette.
WINDOW_COLOURS = {
    "0": (0, 0, 0),
    "1": (128, 0, 0),
    "2": (0, 128, 0),
    "3": (128, 128, 0),
    "4": (0, 0, 128),
    "5": (128, 0, 128),
    "6": (0, 128, 128),
    "7": (192, 192, 192),
    "8": (128, 128, 128),
    "9": (255, 0, 0),
    "a": (0, 255, 0),
    "b": (255, 255, 0),
    "c": (0, 0, 255),
    "d": (255, 0, 255),
    "e": (0, 255, 255),
    "f": (255, 255, 255),
}

WINDOW_ICON = [  # two sheets of rows and the arrow between them
    "00000000........",
    "0ffffff0........",
    "0f8888f0........",
    "0ffffff0........",
    "0f8888f0..9.....",
    "0ffffff0..99....",
    "0f8888f09999....",
    "0ffffff0..99....",
    "00000000..9.....",
    "........00000000",
    "........0bbbbbb0",
    "........0b4444b0",
    "........0bbbbbb0",
    "........0b4444b0",
    "........0bbbbbb0",
    "........00000000",
]

# The window icon at 24 x 24, where the 16 px drawing does not scale by a
# whole number: the same two sheets and arrow, drawn again.
WINDOW_ICON_24 = [
    "000000000000............",
    "0ffffffffff0............",
    "0ffffffffff0............",
    "0ff888888ff0............",
    "0ffffffffff0............",
    "0ffffffffff0...9........",
    "0ff888888ff0...99.......",
    "0ffffffffff0999999......",
    "0ffffffffff0999999......",
    "0ff888888ff0...99.......",
    "0ffffffffff0...9........",
    "0ffffffffff0............",
    "000000000000............",
    "............000000000000",
    "............0bbbbbbbbbb0",
    "............0bbbbbbbbbb0",
    "............0bb444444bb0",
    "............0bbbbbbbbbb0",
    "............0bbbbbbbbbb0",
    "............0bb444444bb0",
    "............0bbbbbbbbbb0",
    "............0bbbbbbbbbb0",
    "............0bbbbbbbbbb0",
    "............000000000000",
]

# The sizes of window.ico, and the drawing each is made from.
WINDOW_ICON_SIZES = (16, 24, 32, 48, 64, 128, 256)

# The view buttons: 18 x 18, 24-bit colour. A blue square with clipped
# corners and a white arrow; the corners show the button face (transparent).
ARROW_COLOURS = {
    "B": (0, 128, 255),
    "w": (255, 255, 255),
}

REDUCE = [  # arrow down: shrink to the button column
    "...BBBBBBBBBBBB...",
    "..BBBBBBBBBBBBBB..",
    ".BBBBBBBBBBBBBBBB.",
    "BBBBBBBwwwwBBBBBBB",
    "BBBBBBBwwwwBBBBBBB",
    "BBBBBBBwwwwBBBBBBB",
    "BBBBBBBwwwwBBBBBBB",
    "BBBBBBBwwwwBBBBBBB",
    "BBBBBBBwwwwBBBBBBB",
    "BBBwwwwwwwwwwwwBBB",
    "BBBBwwwwwwwwwwBBBB",
    "BBBBBwwwwwwwwBBBBB",
    "BBBBBBwwwwwwBBBBBB",
    "BBBBBBBwwwwBBBBBBB",
    "BBBBBBBBwwBBBBBBBB",
    ".BBBBBBBBBBBBBBBB.",
    "..BBBBBBBBBBBBBB..",
    "...BBBBBBBBBBBB...",
]

EXPAND = list(reversed(REDUCE))  # arrow up: open the lists


def check_size(art, size):
    assert len(art) == size, f"{len(art)} rows, want {size}"
    for row in art:
        assert len(row) == size, f"row {row!r} is not {size} wide"


def xpm(name, art, colours, size):
    """The picture as XPM source; a character without a colour is transparent."""
    check_size(art, size)
    used = sorted({c for row in art for c in row})
    lines = [f"{size} {size} {len(used)} 1"]
    for key in used:
        if key in colours and key != ".":
            lines.append(f"{key} c #{bytes(colours[key]).hex().upper()}")
        else:
            lines.append(f"{key} c None")
    lines += art
    body = ",\n".join(f'"{line}"' for line in lines)
    return f"/* XPM */\nstatic const char* const {name}_xpm[] = {{\n{body}}};\n"


def scaled(art, size):
    """The rows of the drawing at `size` pixels, each of its pixels repeated."""
    scale = size // len(art)
    assert scale * len(art) == size, f"{size} is not a multiple of {len(art)}"
    return [[c for c in row for _ in range(scale)] for row in art for _ in range(scale)]


def png(rows, colours):
    """The rows as a PNG file: 8-bit RGBA, the characters without a colour
    transparent."""
    raw = bytearray()
    for row in rows:
        raw.append(0)  # filter type None
        for c in row:
            if c in colours and c != ".":
                raw += bytes(colours[c]) + b"\xff"
            else:
                raw += bytes(4)

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data
                + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    size = len(rows)
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def bitmap(rows, colours):
    """The rows as an icon image: a 32-bit bitmap and its mask, bottom-up."""
    size = len(rows)
    pixels = bytearray()
    mask = bytearray()
    mask_stride = (size + 31) // 32 * 4
    for row in reversed(rows):  # a bitmap is stored bottom-up
        bits = bytearray(mask_stride)
        for x, c in enumerate(row):
            if c in colours and c != ".":
                r, g, b = colours[c]
                pixels += bytes((b, g, r, 255))
            else:
                pixels += bytes(4)
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    header = struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, 32, 0,
                         len(pixels) + len(mask), 0, 0, 0, 0)
    return header + pixels + mask


def ico(drawings, colours, sizes):
    """An .ico file with an image at each size, from the drawing whose size
    divides it; 256 px as PNG, the others as bitmaps."""
    entries = []
    for size in sizes:
        art = next(a for a in drawings if size % len(a) == 0)
        check_size(art, len(art))
        rows = scaled(art, size)
        entries.append((size, png(rows, colours) if size >= 256 else bitmap(rows, colours)))
    out = struct.pack("<HHH", 0, 1, len(entries))
    offset = len(out) + 16 * len(entries)
    for size, image in entries:
        out += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    return out + b"".join(image for _, image in entries)


def main():
    pictures = {
        "load": (LOAD, ICON_COLOURS, 16),
        "convert": (CONVERT, ICON_COLOURS, 16),
        "save": (SAVE, ICON_COLOURS, 16),
        "exit": (EXIT, ICON_COLOURS, 16),
        "edit": (EDIT, ICON_COLOURS, 16),
        "window": (WINDOW_ICON, WINDOW_COLOURS, 16),
        "window24": (WINDOW_ICON_24, WINDOW_COLOURS, 24),
        "reduce": (REDUCE, ARROW_COLOURS, 18),
        "expand": (EXPAND, ARROW_COLOURS, 18),
    }
    for name, (art, colours, size) in pictures.items():
        with open(os.path.join(HERE, name + ".xpm"), "w", encoding="ascii", newline="\n") as out:
            out.write(xpm(name, art, colours, size))
    with open(os.path.join(HERE, "window.ico"), "wb") as out:
        out.write(ico((WINDOW_ICON_24, WINDOW_ICON), WINDOW_COLOURS, WINDOW_ICON_SIZES))


if __name__ == "__main__":
    main()
