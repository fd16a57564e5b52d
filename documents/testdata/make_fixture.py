#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes track.md2, a complete 140-row Gp3 2000 magic data file made up for
the tests, and track.md, the file it must convert to.

The expected file is built here from the conversion table written out by
hand, not by the program, so that the tests compare the program against an
independent statement of the rules. Run it again only to change the fixture.
"""

md2 = ["[gp3 2000 magic file]", ""]
# 2..9: the 2-character fields of the offset rows.
for field, name in [("45", "fw"), ("3 ", "rw"), ("07", "1st"), ("-5", "2nd"),
                    ("12", "3rd"), ("20", "4th"), ("27", "5th"), ("99", "6th")]:
    md2.append(f"{field}      ; {name} wing and gear setting")
for i in range(10, 36):
    md2.append(f"{1000 + i * 7:<10}; unread setting {i}")
for i in range(36, 54):
    md2.append(f"{200 + i:<10}; setting {i}")
factor_fields = {54: "512", 55: "49 ", 58: "499", 59: "500", 62: "250", 63: "75 "}
for i in range(54, 64):
    if i in factor_fields:
        md2.append(f"{factor_fields[i]}       ; factor {i}")
    else:
        md2.append(f"{i * 3:<10}; unread factor {i}")
for i in range(64, 84):
    md2.append(f"{16384 - i * 11:<10}; physics {i}")
for i in range(84, 94):
    md2.append(f"{i:<10}; unread {i}")
for i in range(94, 132):
    md2.append(f"{i * 13 % 997:<10}; car setting {i}")
for i in range(132, 140):
    md2.append(f"{i * 101 % 4096:<6}{i * 7:<6}{i:<6}; bump {i - 131}")
assert len(md2) == 140

def offset(pos, suffix):
    return str(int(md2[pos][:2]) + 151) + "       ; " + suffix

def factor(pos, suffix):
    p = int(md2[pos][:3].strip()) * 20
    return str(p) + ("      ; " if p < 10000 else "     ; ") + "?? cc " + suffix

unused = "16384     ; unused"
md = ["[gp3 magic file]", "",
      offset(2, "fw"), offset(3, "rw"), offset(4, "1st"), offset(5, "2nd"),
      offset(6, "3rd"), offset(7, "4th"), offset(8, "5th"), offset(9, "6th"),
      md2[36], md2[37], md2[38],
      unused, unused, unused, unused,
      md2[43],
      unused, unused,
      md2[46], md2[47], md2[48], md2[49], md2[50], md2[51], md2[52], md2[53],
      factor(54, "power factor ace"), factor(55, "grip factor ace"),
      factor(58, "power factor semi-pro"), factor(59, "grip factor semi-pro"),
      factor(62, "power factor rookie"), factor(63, "grip factor rookie")]
md += md2[64:84]
md.append("0         ;")
assert len(md) == 55
md += md2[94:]

with open("track.md2", "wb") as f:
    f.write("".join(row + "\r\n" for row in md2).encode("cp1252"))
with open("track.md", "wb") as f:
    f.write("".join(row + "\r\n" for row in md).encode("cp1252"))
