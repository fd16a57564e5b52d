#!/usr/bin/env python3
"""Draws the window's icons and button pictures as PNG files.

Each picture is pixel art: one string a row, one character a pixel, and a
palette that maps characters to colours ('.' is transparent). Run it from any
folder; it rewrites the PNG files beside this script. Python's standard
library is all it needs.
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


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def png(width, height, colour_type, raw_rows, extra_chunks=b""):
    header = struct.pack(">IIBBBBB", width, height, 8, colour_type, 0, 0, 0)
    raw = b"".join(b"\x00" + row for row in raw_rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + extra_chunks +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def check_size(art, size):
    assert len(art) == size, f"{len(art)} rows, want {size}"
    for row in art:
        assert len(row) == size, f"row {row!r} is not {size} wide"


def palette_png(art, colours, size):
    """A palette image; index 0 is the transparent colour."""
    check_size(art, size)
    used = sorted({c for row in art for c in row if c != "."})
    keys = ["."] + used
    palette = b"".join(bytes(colours.get(k, (0, 0, 0))) for k in keys)
    transparency = b"\x00" + b"\xff" * len(used)
    rows = [bytes(keys.index(c) for c in row) for row in art]
    extra = chunk(b"PLTE", palette) + chunk(b"tRNS", transparency)
    return png(size, size, 3, rows, extra)


def rgb_png(art, colours, size, face=(240, 240, 240)):
    """A 24-bit image; the face colour of the corners is marked transparent."""
    check_size(art, size)
    rows = [b"".join(bytes(colours.get(c, face)) for c in row) for row in art]
    return png(size, size, 2, rows, chunk(b"tRNS", struct.pack(">HHH", *face)))


def main():
    pictures = {
        "load.png": palette_png(LOAD, ICON_COLOURS, 16),
        "convert.png": palette_png(CONVERT, ICON_COLOURS, 16),
        "save.png": palette_png(SAVE, ICON_COLOURS, 16),
        "exit.png": palette_png(EXIT, ICON_COLOURS, 16),
        "edit.png": palette_png(EDIT, ICON_COLOURS, 16),
        "window.png": palette_png(WINDOW_ICON, WINDOW_COLOURS, 16),
        "reduce.png": rgb_png(REDUCE, ARROW_COLOURS, 18),
        "expand.png": rgb_png(EXPAND, ARROW_COLOURS, 18),
    }
    for name, data in pictures.items():
        with open(os.path.join(HERE, name), "wb") as out:
            out.write(data)


if __name__ == "__main__":
    main()
