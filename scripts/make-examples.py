#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes the content of Orb's examples: a terrain (a 16-bit height image and a colour image, both
PNG) and a small voxel model (.vox), all generated here from formulas.

    scripts/make-examples.py [--out DIR] [--terrain-size N] [--model-size N]

--terrain-size (default 1024) and --model-size (default 0: the small tower) let the same generators
make the large inputs of the build-time figures (a 2048 x 2048 terrain, a 256^3 model).
"""
import argparse
import math
import os
import struct
import zlib


def write_png(path, width, height, rows, bit_depth, colour_type):
    """rows: a list of bytes objects, each one row without its filter byte."""
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    raw = b"".join(b"\0" + r for r in rows)
    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, bit_depth, colour_type, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(data)


def smoothstep(e0, e1, x):
    t = max(0.0, min(1.0, (x - e0) / (e1 - e0)))
    return t * t * (3 - 2 * t)


def terrain_height(x, y, n):
    """Rolling hills round a central valley, 0..1, falling into the sea before the image's edges (so
    that far off the world's border wall stands behind a sea, not behind a cut through the hills)."""
    u, v = x / n, y / n
    h = 0.5 + 0.22 * math.sin(6.3 * u + 1.3) * math.cos(5.1 * v + 0.4)
    h += 0.12 * math.sin(17.0 * u + 3.1 * math.sin(9.0 * v)) + 0.06 * math.cos(31.0 * v + 2.0 * math.sin(23.0 * u))
    h += 0.03 * math.sin(71.0 * u + 43.0 * v)
    d = math.hypot(u - 0.5, v - 0.5)
    h *= min(1.0, 0.35 + 2.2 * d)  # the valley the camera looks over
    h *= smoothstep(0.02, 0.16, min(u, 1 - u, v, 1 - v))  # the coast
    return max(0.0, min(1.0, h))


def terrain_colour(h):
    """Colours by height, unlit: the scene lights the terrain by its slopes (shade = "slope"), which
    on the display's colour cube of 6 levels a channel shows the hills' form in two or three shades of
    a zone's colour."""
    if h < 0.18:
        return (40, 80, 170)  # water
    if h < 0.22:
        return (200, 190, 130)  # sand
    if h < 0.55:
        return (60, 150 - int(40 * h), 50)  # grass, darker uphill
    if h < 0.75:
        return (120, 108, 96)  # rock
    return (215, 215, 225)  # snow


def write_terrain(folder, n):
    heights, colours = [], []
    for j in range(n):
        y = n - 1 - j  # the image's top row is north
        hrow = bytearray()
        crow = bytearray()
        for x in range(n):
            h = terrain_height(x, y, n)
            hrow += struct.pack(">H", int(h * 65535))
            crow += bytes(terrain_colour(h))
        heights.append(bytes(hrow))
        colours.append(bytes(crow))
    write_png(os.path.join(folder, "height.png"), n, n, heights, 16, 0)
    write_png(os.path.join(folder, "colour.png"), n, n, colours, 8, 2)


def vox_chunk(kind, content, children=b""):
    return kind + struct.pack("<ii", len(content), len(children)) + content + children


def vox_dict(pairs):
    out = struct.pack("<i", len(pairs))
    for k, v in pairs:
        out += struct.pack("<i", len(k)) + k.encode() + struct.pack("<i", len(v)) + v.encode()
    return out


def write_vox(path, size, voxels, palette):
    """voxels: (x, y, z, colour index 1..255); palette: 255 (r, g, b) for indices 1..255."""
    sx, sy, sz = size
    body = vox_chunk(b"SIZE", struct.pack("<iii", sx, sy, sz))
    body += vox_chunk(b"XYZI", struct.pack("<i", len(voxels)) + b"".join(struct.pack("<BBBB", *v) for v in voxels))
    # Scene graph: transform 0 -> group 1 -> transform 2 (the model's centre) -> shape 3 -> model 0.
    body += vox_chunk(b"nTRN", struct.pack("<i", 0) + vox_dict([]) + struct.pack("<iiii", 1, -1, -1, 1) + vox_dict([]))
    body += vox_chunk(b"nGRP", struct.pack("<i", 1) + vox_dict([]) + struct.pack("<ii", 1, 2))
    centre = "%d %d %d" % (sx // 2, sy // 2, sz // 2)
    body += vox_chunk(b"nTRN", struct.pack("<i", 2) + vox_dict([]) + struct.pack("<iiii", 3, -1, 0, 1) +
                      vox_dict([("_t", centre)]))
    body += vox_chunk(b"nSHP", struct.pack("<i", 3) + vox_dict([]) + struct.pack("<i", 1) + struct.pack("<i", 0) + vox_dict([]))
    rgba = b"".join(struct.pack("<BBBB", r, g, b, 255) for r, g, b in palette) + b"\0\0\0\0"
    body += vox_chunk(b"RGBA", rgba)
    with open(path, "wb") as f:
        f.write(b"VOX " + struct.pack("<i", 150) + vox_chunk(b"MAIN", b"", body))


def tower_model():
    """A round stone tower with a door, windows, battlements and a red roof: 24 x 24 x 52."""
    palette = [(128, 128, 128)] * 255
    palette[0] = (150, 145, 135)  # 1 stone
    palette[1] = (110, 105, 100)  # 2 dark stone
    palette[2] = (180, 40, 30)    # 3 roof
    palette[3] = (90, 60, 30)     # 4 door
    palette[4] = (230, 200, 60)   # 5 gold finial
    voxels = []
    c = 11.5
    for z in range(52):
        for y in range(24):
            for x in range(24):
                d = math.hypot(x - c, y - c)
                angle = math.atan2(y - c, x - c)
                colour = 0
                if z < 36:
                    if 9.0 <= d < 11.5:
                        colour = 1 if (z // 4 + int(angle * 4)) % 5 else 2
                        if z < 9 and abs(y - c) < 2 and x < c:
                            colour = 4 if z < 8 else 2  # door facing west, towards the start
                        if z % 12 in (5, 6, 7) and z > 9 and abs(math.sin(angle * 2)) < 0.25:
                            colour = 0  # windows
                    elif d < 9.0 and z in (0, 12, 24):
                        colour = 2  # floors
                elif z < 40:
                    if 9.0 <= d < 12.0 and (z < 38 or int((angle + math.pi) * 8) % 2 == 0):
                        colour = 2  # battlements
                else:
                    r = 10.0 * (1.0 - (z - 40) / 12.0)
                    if d < r and d >= r - 1.5:
                        colour = 3
                    if z >= 50 and d < 1.0:
                        colour = 5
                if colour:
                    voxels.append((x, y, z, colour))
    return (24, 24, 52), voxels, palette


def big_model(n):
    """An n^3 block of rock shot through with caves and colour bands, for the build-time figures."""
    palette = [(40 + (i * 7) % 200, 60 + (i * 13) % 180, 50 + (i * 29) % 190) for i in range(255)]
    voxels = []
    for z in range(n):
        for y in range(n):
            for x in range(n):
                cave = math.sin(x * 0.09) + math.sin(y * 0.11 + z * 0.05) + math.sin(z * 0.13 + x * 0.03)
                if cave < 0.6:
                    voxels.append((x, y, z, 1 + (z // 8 + (x // 32) * 3) % 40))
    return (n, n, n), voxels, palette


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--out", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "examples"))
    parser.add_argument("--terrain-size", type=int, default=1024)
    parser.add_argument("--model-size", type=int, default=0)
    parser.add_argument("--only", choices=["terrain", "model"], default=None)
    args = parser.parse_args()
    if args.only in (None, "terrain"):
        folder = os.path.join(args.out, "terrain")
        os.makedirs(folder, exist_ok=True)
        write_terrain(folder, args.terrain_size)
    if args.only in (None, "model"):
        folder = os.path.join(args.out, "model")
        os.makedirs(folder, exist_ok=True)
        size, voxels, palette = big_model(args.model_size) if args.model_size else tower_model()
        write_vox(os.path.join(folder, "tower.vox" if not args.model_size else "big.vox"), size, voxels, palette)


if __name__ == "__main__":
    main()
