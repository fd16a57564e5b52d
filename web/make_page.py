#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Puts the page together as one self-contained HTML file.

Takes the page's template, style sheet and script, the WebAssembly module and
its embind glue, the zip library's browser build, and the window's button
pictures (XPM files), and writes one HTML file that holds all of them: the module as base64 text that the page's
script decodes itself, the pictures as inline SVG. Nothing in the result
refers to another file. Python's standard library is all it needs.

The page says its version and licence in one line, LICENSE_LINE, and
carries the licence of the WebAssembly runtime, RUNTIME_LICENCE, as a
comment before the runtime's script, and the zip library's own licence (the
LICENSE file of its npm package, beside the folder of ZIP_LIBRARY) as a
comment before that library's script.

Usage: make_page.py TEMPLATE CSS SCRIPT GLUE WASM ZIP_LIBRARY IMAGES_FOLDER OUTPUT LICENSE_LINE RUNTIME_LICENCE
"""

import base64
import html
import os
import re
import sys
import urllib.parse


def read_xpm(path):
    """Gives (width, height, palette, rows) of an XPM file; palette maps a
    pixel's character to '#RRGGBB' or None for a transparent pixel."""
    with open(path, encoding="ascii") as f:
        strings = re.findall(r'"([^"]*)"', f.read())
    width, height, colours, chars = (int(x) for x in strings[0].split()[:4])
    palette = {}
    for line in strings[1:1 + colours]:
        key, rest = line[:chars], line[chars:].split()
        value = rest[rest.index("c") + 1]
        palette[key] = None if value.lower() == "none" else value
    rows = strings[1 + colours:1 + colours + height]
    return width, height, palette, rows, chars


def svg_rects(path):
    """The picture pixel for pixel as SVG: a rectangle for each run of one
    colour in a row. Gives (width, height, rectangles)."""
    width, height, palette, rows, chars = read_xpm(path)
    rects = []
    for y, row in enumerate(rows):
        pixels = [row[i:i + chars] for i in range(0, width * chars, chars)]
        x = 0
        while x < width:
            colour = palette[pixels[x]]
            run = x
            while run < width and pixels[run] == pixels[x]:
                run += 1
            if colour is not None:
                rects.append(f'<rect x="{x}" y="{y}" width="{run - x}" height="1" fill="{colour}"/>')
            x = run
    return width, height, "".join(rects)


def svg_symbol(name, path):
    """The picture as a <symbol> the page's buttons show with <use>."""
    width, height, rects = svg_rects(path)
    return (f'<symbol id="picture-{name}" viewBox="0 0 {width} {height}" '
            f'data-width="{width}" data-height="{height}">{rects}</symbol>')


def svg_data_uri(path):
    """The picture as a data: URI, for the page's icon."""
    width, height, rects = svg_rects(path)
    svg = (f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" '
           f'viewBox="0 0 {width} {height}" shape-rendering="crispEdges">{rects}</svg>')
    return "data:image/svg+xml," + urllib.parse.quote(svg)


def script_text(text):
    # A script element ends at the first "</script": the glue must not hold one.
    if "</script" in text.lower():
        raise SystemExit("make_page.py: a script holds </script and cannot be inlined")
    return text


def main(argv):
    if len(argv) != 11:
        raise SystemExit(__doc__)
    template, css, script, glue, wasm, zip_library, images, output, license_line, runtime_licence = argv[1:]
    read = lambda path: open(path, encoding="utf-8").read()
    pictures = sorted(f[:-4] for f in os.listdir(images)
                      if f.endswith(".xpm") and f != "window.xpm")
    symbols = "".join(svg_symbol(name, os.path.join(images, name + ".xpm")) for name in pictures)
    with open(wasm, "rb") as f:
        module = base64.b64encode(f.read()).decode("ascii")
    parts = {
        "STYLE": read(css),
        "PICTURES": symbols,
        "WINDOW_ICON": svg_data_uri(os.path.join(images, "window.xpm")),
        "MODULE": module,
        "GLUE": script_text(read(glue)),
        "ZIP": script_text(read(zip_library)),
        "SCRIPT": script_text(read(script)),
        "LICENSE": html.escape(license_line),
        "RUNTIME_LICENCE": read(runtime_licence).replace("--", "- -"),
        "ZIP_LICENCE": read(os.path.join(os.path.dirname(os.path.dirname(zip_library)),
                                         "LICENSE")).replace("--", "- -"),
    }
    page = read(template)
    for key in parts:
        if page.count("@" + key + "@") != 1:
            raise SystemExit(f"make_page.py: the template must hold @{key}@ once")
    # One pass, so that nothing put in is read again as a marker.
    page = re.sub(r"@([A-Z_]+)@", lambda m: parts.get(m.group(1), m.group(0)), page)
    with open(output + ".part", "w", encoding="utf-8", newline="\n") as f:
        f.write(page)
    os.replace(output + ".part", output)


if __name__ == "__main__":
    main(sys.argv)
