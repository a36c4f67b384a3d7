#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Draws docs/renderer-step.png: one step of a column's ray seen from above (rows, cell boundaries,
row crossings, portions, the walls met), and the coarse cells of the scale switch. Writes ImageMagick's
own vector format (MVG) and converts it with `convert`.

Run from the repository root: python3 docs/renderer_figure.py
"""
import os
import subprocess
import tempfile

C = 56           # pixels per cell
X0, Y0 = 40, 50  # top-left corner of the grid
COLS, ROWS = 11, 5
W, H = X0 + COLS * C + 330, Y0 + ROWS * C + 200
FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"

ops = [f"viewbox 0 0 {W} {H}", "fill white", f"rectangle 0,0 {W},{H}", f"font '{FONT}'", "font-size 13"]


def px(x):  # world x in cells -> image x
    return X0 + x * C


def py(y):  # world y in rows -> image y (y grows upwards)
    return Y0 + (ROWS - y) * C


def line(x1, y1, x2, y2, colour="#bbbbbb", width=1, dash=None):
    ops.append("push graphic-context")
    ops.append(f"stroke '{colour}'")
    ops.append(f"stroke-width {width}")
    ops.append("fill none")
    if dash:
        ops.append(f"stroke-dasharray {dash}")
    ops.append(f"line {x1},{y1} {x2},{y2}")
    ops.append("pop graphic-context")


def polyline(points, colour, width=2):
    ops.append("push graphic-context")
    ops.append(f"stroke '{colour}'")
    ops.append(f"stroke-width {width}")
    ops.append("fill none")
    ops.append("polyline " + " ".join(f"{x},{y}" for x, y in points))
    ops.append("pop graphic-context")


def rect(x1, y1, x2, y2, colour):
    ops.append(f"push graphic-context\nfill '{colour}'\nstroke none\nrectangle {x1},{y1} {x2},{y2}\npop graphic-context")


def circle(x, y, r, colour, filled):
    fill = f"'{colour}'" if filled else "none"
    ops.append(f"push graphic-context\nstroke '{colour}'\nstroke-width 2\nfill {fill}\n"
               f"circle {x},{y} {x + r},{y}\npop graphic-context")


def text(x, y, s, colour="#222222", anchor="start"):
    gravity = {"start": "", "middle": ""}[anchor]
    if anchor == "middle":
        x -= 3.6 * len(s)  # DejaVu Sans at 13 px: about 7.2 px a character
    s = s.replace("'", "\\'")
    ops.append(f"push graphic-context\nfill '{colour}'\nstroke none\ntext {x},{y} '{s}'\npop graphic-context{gravity}")


# The row being crossed in this step (NdoRow), shaded.
ndo = 2
rect(px(0), py(ndo + 1), px(COLS), py(ndo), "#eef4fb")

# Cell boundaries (x = const) and row crossings (y = const).
for i in range(COLS + 1):
    line(px(i), py(0), px(i), py(ROWS))
for j in range(ROWS + 1):
    line(px(0), py(j), px(COLS), py(j))

# The ray: DOM = x, sD = +1, sN = +1, DomStep = 2.6 cells per row.
step = 2.6


def x_at(y):
    return 0.3 + step * y


y_end = ROWS - 0.8
line(px(x_at(0)), py(0), px(x_at(y_end)), py(y_end), "#c0392b", 3)
# Arrow head along the ray.
dx, dy = step, 1.0
n = (dx * dx + dy * dy) ** 0.5
ux, uy = dx / n, -dy / n  # image direction of the ray
tipx, tipy = px(x_at(y_end)), py(y_end)
for sx in (1, -1):
    line(tipx, tipy, tipx - 14 * ux + sx * 6 * uy, tipy - 14 * uy - sx * 6 * ux, "#c0392b", 3)
circle(px(x_at(0)), py(0), 5, "#333333", True)
text(px(x_at(0)) - 20, py(0) + 22, "camera corner")

# This step: from the row crossing at y = ndo to the one at y = ndo + 1.
xa, xb = x_at(ndo), x_at(ndo + 1)
circle(px(xa), py(ndo), 6, "#c0392b", False)
circle(px(xb), py(ndo + 1), 6, "#c0392b", False)

# A cluster of NdoRow starts at x = 7: its wall profile stands on that cell boundary.
cs = 7
line(px(cs), py(ndo), px(cs), py(ndo + 1), "#2c3e50", 6)
line(px(cs), py(ndo + 0.8), px(4.2), py(3.62), "#2c3e50", 1)
text(px(0.15), py(3.75), "a cluster of NdoRow starts here:", "#2c3e50")
text(px(0.15), py(3.75) + 16, "its wall is drawn by CellWall", "#2c3e50")

# A cluster of DomRow (the cells x = 8) starts at the crossing y = ndo + 1: RowWall there.
line(px(8), py(ndo + 1), px(9), py(ndo + 1), "#8e44ad", 6)
line(px(8.7), py(ndo + 1), px(6.5), py(4.42), "#8e44ad", 1)
text(px(0.15), py(4.6), "a cluster of DomRow (cells x = 8) starts at", "#8e44ad")
text(px(0.15), py(4.6) + 16, "the row crossing: its wall is drawn by RowWall", "#8e44ad")

# Portions: the cells whose far boundary the step crosses, cut at the cluster start.
d, e = int(xa), int(xb)


def bracket(x1, x2, y, label):
    polyline([(x1 + 3, y - 6), (x1 + 3, y), (x2 - 3, y), (x2 - 3, y - 6)], "#27ae60", 2)
    text((x1 + x2) / 2, y + 17, label, "#1e8449", "middle")


bracket(px(xa), px(cs), py(ndo) + 24, f"portion 1: cells {d} and {cs - 1}")
bracket(px(cs), px(xb), py(ndo) + 62, f"portion 2: cell {cs}, then the tail in cell {e}")
for x, name in ((d, "d"), (e, "e")):
    text(px(x) + C / 2, py(ndo + 0.5) + 5, name, "#000000", "middle")
for i in range(COLS):
    text(px(i) + C / 2, py(ROWS) - 8, str(i), "#777777", "middle")

# Labels on the right.
rx = px(COLS) + 12
text(rx, py(0) + 5, "x: the dominant axis (DOM)")
text(rx, py(ROWS) + 5, "y: the other axis (NDO), a row per step")
text(rx, py(ndo) + 5, "row crossing: DomPos before the step", "#c0392b")
text(rx, py(ndo + 1) + 5, "row crossing: DomPos + DomStep", "#c0392b")
text(rx, py(ndo + 0.5) + 5, "NdoRow, the row being crossed", "#2471a3")

# The scale switch: the coarse cells of the next scale, two fine cells each.
yc = py(0) + 118
text(px(0), yc - 16, "Scale switch, when AccLong reaches one unit: the walk goes on in cells and rows twice as large, heights halved.")
for i in range(COLS + 1):
    line(px(i), yc, px(i), yc + 40, "#777777", 1 if i % 2 else 2, None if i % 2 == 0 else "4,3")
line(px(0), yc + 20, px(COLS), yc + 20, "#777777")
for i in range(0, COLS - 1, 2):
    text(px(i + 1), yc + 60, f"coarse {i // 2}", "#555555", "middle")
text(rx, yc + 24, "fine cells 2k and 2k+1 make coarse cell k", "#555555")

with tempfile.NamedTemporaryFile("w", suffix=".mvg", delete=False) as f:
    f.write("\n".join(ops) + "\n")
    mvg = f.name
try:
    subprocess.run(["convert", f"mvg:{mvg}", "-colors", "64", "docs/renderer-step.png"], check=True)
finally:
    os.unlink(mvg)
