#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Paints the demo world's textures as 8-bit BMP files in assets/textures/.

Every texture is 64 x 64 texels and tiles seamlessly in both directions. Every file carries the same
256-entry palette: entries 40..255 are the display's 6 x 6 x 6 colour cube (entry 40 + 36 r + 6 g + b
has the components 51 r, 51 g, 51 b), entries 0..39 are black and never used by a pixel. The world
builder maps the palette onto the cube (an identity here) and takes pattern lines out of the pictures:

  wall textures  -- u (left to right) runs along the wall, v (bottom row first) is the height z;
  flat textures  -- u is the world x, v is the world y (seen from above, north at the top).

The pictures are procedural (seeded), so running the script again gives the same bytes:

    python3 assets/paint_textures.py            # writes assets/textures/*.bmp
"""

import math
import os
import random
import struct

SIZE = 64
CUBE_BASE = 40

# 4 x 4 ordered dither thresholds in [0, 1): spreads a colour between two cube levels.
BAYER = [[0, 8, 2, 10], [12, 4, 14, 6], [3, 11, 1, 9], [15, 7, 13, 5]]


def cube_index(r, g, b):
    return CUBE_BASE + 36 * r + 6 * g + b


def palette():
    entries = [(0, 0, 0)] * CUBE_BASE
    for r in range(6):
        for g in range(6):
            for b in range(6):
                entries.append((51 * r, 51 * g, 51 * b))
    return entries


def clamp01(v):
    return 0.0 if v < 0.0 else 1.0 if v > 1.0 else v


def texel_hash(x, y, salt):
    """A repeatable value in [0, 1) per texel."""
    h = (x * 374761393 + y * 668265263 + salt * 2246822519) & 0xFFFFFFFF
    h = ((h ^ (h >> 13)) * 1274126177) & 0xFFFFFFFF
    return ((h ^ (h >> 16)) & 0xFFFF) / 65536.0


def quantize(rgb, x, y, dither):
    """A colour with components in 0..1 as a cube index. The threshold is the same for the three
    components of a texel, so that a colour between two cube levels mixes into lighter and darker
    texels of itself instead of a checker of tints. dither "bayer": an ordered 4 x 4 pattern, for
    smooth gradients seen from afar (the sky); "grain": a random threshold within +-0.3 of the
    middle, for surfaces seen up close; None: plain rounding."""
    if dither == "bayer":
        t = (BAYER[y % 4][x % 4] + 0.5) / 16.0
    elif dither == "grain":
        t = 0.5 + (texel_hash(x, y, 7) - 0.5) * 0.6
    else:
        t = 0.5
    levels = [min(5, max(0, int(clamp01(c) * 5.0 + t))) for c in rgb]
    return cube_index(*levels)


class Noise:
    """Value noise on a lattice of `period` cells per 64 texels, wrapping so that it tiles."""

    def __init__(self, rng, period):
        self.period = period
        self.values = [[rng.random() for _ in range(period)] for _ in range(period)]

    def at(self, x, y):
        p = self.period
        fx = x * p / SIZE
        fy = y * p / SIZE
        x0 = int(math.floor(fx))
        y0 = int(math.floor(fy))
        tx = fx - x0
        ty = fy - y0
        tx = tx * tx * (3 - 2 * tx)
        ty = ty * ty * (3 - 2 * ty)
        v = self.values
        a = v[x0 % p][y0 % p] * (1 - tx) + v[(x0 + 1) % p][y0 % p] * tx
        b = v[x0 % p][(y0 + 1) % p] * (1 - tx) + v[(x0 + 1) % p][(y0 + 1) % p] * tx
        return a * (1 - ty) + b * ty


class Fractal:
    """Sum of noise octaves, periods 4, 8, 16, 32: a tileable value in about 0..1."""

    def __init__(self, rng, periods=(4, 8, 16, 32), gains=(0.5, 0.25, 0.15, 0.1)):
        self.octaves = [(Noise(rng, p), g) for p, g in zip(periods, gains)]
        self.total = sum(gains)

    def at(self, x, y):
        return sum(n.at(x, y) * g for n, g in self.octaves) / self.total


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


def scale(c, f):
    return tuple(v * f for v in c)


def paint(shader, dither="grain"):
    """Rows of cube indices, bottom row first, from shader(u, v) -> (r, g, b) in 0..1."""
    return [[quantize(shader(u, v), u, v, dither) for u in range(SIZE)] for v in range(SIZE)]


def write_bmp(path, rows):
    """An uncompressed 8-bit bottom-up BMP with the cube palette; rows[0] is the bottom row."""
    pal = palette()
    row_bytes = SIZE  # 64 is a multiple of 4: no row padding
    pixels = b"".join(bytes(r) for r in rows)
    off_bits = 14 + 40 + 4 * 256
    file_size = off_bits + len(pixels)
    header = struct.pack("<2sIHHI", b"BM", file_size, 0, 0, off_bits)
    info = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE, 1, 8, 0, row_bytes * SIZE, 2835, 2835, 256, 0)
    quads = b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in pal)
    with open(path, "wb") as f:
        f.write(header + info + quads + pixels)


# ---------------------------------------------------------------------------------------------
# Wall textures: u along the wall, v = height.
#
# Colours are chosen on or near the cube's levels (multiples of 0.2), so that a surface reads as a few
# clean colours with some grain, and its detail comes from drawn features (joints, beams, veins).


def wall_brick(rng):
    n = Fractal(rng)
    tint = [[rng.choice([-0.1, 0.0, 0.0, 0.1]) for _ in range(8)] for _ in range(8)]

    def shade(u, v):
        course = v // 8
        shift = 8 if course % 2 else 0
        bu = (u + shift) % 64
        brick = bu // 16
        if v % 8 == 0 or bu % 16 == 0:
            return (0.8, 0.8, 0.6)  # mortar
        t = tint[course % 8][brick % 4] + (n.at(u, v) - 0.5) * 0.15
        if v % 8 == 1:
            t -= 0.08  # shadow under the joint
        return (0.8 + t, 0.4 + t * 0.5, 0.2 + t * 0.3)

    return paint(shade)


def wall_stone(rng):
    n = Fractal(rng)
    tint = [[rng.choice([-0.1, 0.0, 0.05, 0.1]) for _ in range(4)] for _ in range(4)]

    def shade(u, v):
        course = v // 16
        shift = 16 if course % 2 else 0
        bu = (u + shift) % 64
        block = bu // 32
        if v % 16 == 0 or bu % 32 == 0:
            return (0.3, 0.3, 0.3)  # joint
        c = 0.62 + tint[course % 4][block] + (n.at(u, v) - 0.5) * 0.16
        if v % 16 == 15 or bu % 32 == 1:
            c += 0.1  # lit upper and left edges
        if v % 16 == 1 or bu % 32 == 31:
            c -= 0.1  # shaded lower and right edges
        return (c, c, c * 0.92)

    return paint(shade)


def wall_plaster(rng):
    n = Fractal(rng)

    def shade(u, v):
        k = (n.at(u, v) - 0.5) * 0.16
        if v < 5:  # plinth band at the foot of each storey
            return (0.6 + k, 0.6 + k, 0.4 + k)
        if v >= 59:  # cornice under the next storey
            c = 0.6 if v in (59, 63) else 0.8
            return (c + k, c + k, c * 0.75 + k)
        return (1.0, 0.97 + k * 0.6, 0.78 + k * 0.6)

    return paint(shade)


def wall_timber(rng):
    n = Fractal(rng)

    def shade(u, v):
        k = (n.at(u, v) - 0.5) * 0.1
        beam = (0.4 + k, 0.2 + k * 0.5, 0.0)
        if v < 4 or v >= 60 or u % 32 < 4 or 30 <= v < 33:
            return beam
        lu = u % 32
        if v < 30 and abs((lu - 4) - (v - 4) * 24 / 26) < 2.2:
            return beam  # diagonal braces in the lower half of each bay
        return (1.0, 1.0, 0.8 + k)

    return paint(shade)


def wall_wood(rng):
    n = Fractal(rng, periods=(4, 8, 16, 64), gains=(0.4, 0.3, 0.2, 0.1))
    tint = [rng.choice([-0.08, 0.0, 0.08]) for _ in range(8)]

    def shade(u, v):
        plank = u // 8
        if u % 8 == 0:
            return (0.2, 0.0, 0.0)
        grain = 0.5 + 0.5 * math.sin((v + plank * 13) * 0.7 + n.at(u, v) * 6.0)
        t = tint[plank] + (grain - 0.5) * 0.12
        return (0.6 + t, 0.4 + t, 0.2 + t * 0.5)

    return paint(shade)


def wall_marble(rng):
    n = Fractal(rng)

    def shade(u, v):
        vein = abs(math.sin((u + v * 0.6) * 0.2 + n.at(u, v) * 7.0))
        c = 0.96 + (n.at(u, v) - 0.5) * 0.12
        if vein < 0.07:
            c = 0.72
        if u % 16 in (0, 1):
            c -= 0.16  # fluting: a groove every 16 texels
        return (c, c, c * 0.95)

    return paint(shade)


def wall_rooftile(rng):
    n = Fractal(rng)

    def shade(u, v):
        row = v // 8
        lu = (u + (4 if row % 2 else 0)) % 8
        lv = v % 8
        k = (n.at(u, v) - 0.5) * 0.12
        if lv == 0 or (lu == 0 and lv > 2):
            return (0.4, 0.0, 0.0)
        light = 0.24 * (lv / 7.0)
        return (0.68 + light + k, 0.18 + light * 0.6 + k, 0.04)

    return paint(shade)


def wall_slate(rng):
    n = Fractal(rng)

    def shade(u, v):
        row = v // 6
        lu = (u + (4 if row % 2 else 0)) % 8
        k = (n.at(u, v) - 0.5) * 0.14
        if v % 6 == 0 or lu == 0:
            return (0.0, 0.0, 0.2)
        light = 0.12 * ((v % 6) / 5.0)
        return (0.2 + k + light, 0.2 + k + light, 0.4 + k + light)

    return paint(shade)


def wall_rock(rng):
    n = Fractal(rng, periods=(4, 8, 16, 32), gains=(0.45, 0.3, 0.15, 0.1))
    strata = Noise(rng, 8)

    def shade(u, v):
        h = n.at(u, v)
        s = 0.5 + 0.5 * math.sin(v * 0.45 + strata.at(u, v) * 5.0)
        c = 0.42 + (h - 0.5) * 0.4 + s * 0.1
        if h < 0.3:
            c -= 0.15  # cracks and shadows
        return (c + 0.05, c, c - 0.05)

    return paint(shade)


def wall_forest(rng):
    n = Fractal(rng, periods=(8, 16, 32, 64), gains=(0.4, 0.3, 0.2, 0.1))

    def shade(u, v):
        h = n.at(u, v)
        crown = 0.5 + 0.5 * math.cos(u * 2 * math.pi / 8) * math.cos(v * 2 * math.pi / 8)
        g = 0.3 + h * 0.35 + crown * 0.15
        return (g * 0.3, g, g * 0.15)

    return paint(shade)


def wall_snow(rng):
    n = Fractal(rng)

    def shade(u, v):
        h = n.at(u, v)
        if h < 0.28:
            return (0.5, 0.5, 0.6)  # rock showing through
        c = 0.94 + (h - 0.5) * 0.15
        return (c, c, 1.0)

    return paint(shade)


def sky(rng, colour, above, clouds):
    """A band of sky. With `above` set, a vertical blend from `colour` (bottom) to `above` (top) over
    the 64 texels, laid where the band meets the next one up; otherwise one colour. The world stacks
    the bands from the horizon up at multiples of 64, so the blends line up with the texture."""
    n = Fractal(rng, periods=(4, 8, 16, 32), gains=(0.5, 0.3, 0.15, 0.05))

    def shade(u, v):
        c = mix(colour, above, (v + 0.5) / SIZE) if above else colour
        if clouds > 0:
            # clouds are flat streaks: stretch the noise along u
            w = n.at(u, (v * 2) % SIZE)
            a = clamp01((w - (1.0 - clouds)) * 3.0)
            c = mix(c, (1.0, 1.0, 1.0), a * 0.8)
        return c

    return paint(shade, "bayer")


def wall_gold(rng):
    n = Fractal(rng)

    def shade(u, v):
        k = (n.at(u, v) - 0.5) * 0.16
        if v % 16 < 2:
            return (0.8, 0.6, 0.0)
        return (1.0, 0.8 + k, 0.2 + k)

    return paint(shade)


def wall_bark(rng):
    n = Fractal(rng, periods=(4, 8, 16, 32))

    def shade(u, v):
        streak = 0.5 + 0.5 * math.sin(u * 1.6 + n.at(u, v) * 4.0)
        c = 0.3 + streak * 0.14
        return (c * 1.4, c * 0.9, c * 0.4)

    return paint(shade)


# ---------------------------------------------------------------------------------------------
# Flat textures: u = world x, v = world y.


def flat_cobble(rng):
    points = [(rng.uniform(0, 64), rng.uniform(0, 64), rng.choice([-0.1, 0.0, 0.05, 0.1])) for _ in range(48)]
    n = Fractal(rng)

    def shade(u, v):
        best = [1e9, 1e9]
        tint = 0.0
        for (px, py, t) in points:
            dx = min(abs(u - px), 64 - abs(u - px))
            dy = min(abs(v - py), 64 - abs(v - py))
            d = dx * dx + dy * dy
            if d < best[0]:
                best = [d, best[0]]
                tint = t
            elif d < best[1]:
                best[1] = d
        gap = math.sqrt(best[1]) - math.sqrt(best[0])
        if gap < 1.2:
            return (0.2, 0.2, 0.2)
        c = 0.56 + tint + (n.at(u, v) - 0.5) * 0.12
        return (c, c, c * 0.9)

    return paint(shade)


def flat_grass(rng):
    n = Fractal(rng)
    flowers = {(rng.randrange(64), rng.randrange(64)): rng.choice([(1, 1, 0.4), (1, 0.6, 0.8), (1, 1, 1)])
               for _ in range(10)}

    def shade(u, v):
        if (u, v) in flowers:
            return flowers[(u, v)]
        h = n.at(u, v)
        g = 0.55 + (h - 0.5) * 0.4
        return (g * 0.4, g, g * 0.1)

    return paint(shade)


def flat_tiles(rng):
    n = Fractal(rng)

    def shade(u, v):
        k = (n.at(u, v) - 0.5) * 0.1
        tu, tv = u % 16, v % 16
        if tu == 0 or tv == 0:
            return (0.6, 0.6, 0.4)  # grout
        light = ((u // 16) + (v // 16)) % 2 == 0
        if abs(tu - 8) + abs(tv - 8) < 4:
            return (0.2, 0.4, 0.8)  # a small blue lozenge in every tile
        if light:
            return (1.0, 1.0, 0.8 + k)
        return (0.8 + k, 0.4 + k, 0.2)

    return paint(shade)


def flat_rooftile(rng):
    n = Fractal(rng)

    def shade(u, v):
        lv = v % 8
        lu = (u + (4 if (v // 8) % 2 else 0)) % 8
        k = (n.at(u, v) - 0.5) * 0.12
        if lv == 0 or lu == 0:
            return (0.4, 0.0, 0.0)
        light = 0.24 * (1.0 - abs(lu - 4) / 4.0)
        return (0.68 + light + k, 0.18 + light * 0.6 + k, 0.04)

    return paint(shade)


def flat_slate(rng):
    n = Fractal(rng)

    def shade(u, v):
        lu = (u + (4 if (v // 6) % 2 else 0)) % 8
        k = (n.at(u, v) - 0.5) * 0.14
        if v % 6 == 0 or lu == 0:
            return (0.0, 0.0, 0.2)
        return (0.2 + k, 0.2 + k, 0.4 + k)

    return paint(shade)


def flat_wood(rng):
    n = Fractal(rng, periods=(4, 8, 16, 64), gains=(0.4, 0.3, 0.2, 0.1))
    tint = [rng.choice([-0.08, 0.0, 0.08]) for _ in range(8)]
    joints = [rng.randrange(64) for _ in range(8)]

    def shade(u, v):
        board = v // 8
        if v % 8 == 0 or u == joints[board]:
            return (0.2, 0.0, 0.0)
        grain = 0.5 + 0.5 * math.sin((u + board * 17) * 0.5 + n.at(u, v) * 5.0)
        t = tint[board] + (grain - 0.5) * 0.12
        return (0.8 + t, 0.6 + t, 0.2 + t * 0.5)

    return paint(shade)


def flat_ceiling(rng):
    n = Fractal(rng)

    def shade(u, v):
        k = (n.at(u, v) - 0.5) * 0.08
        if v % 32 < 5:  # beams across the room
            return (0.4 + k, 0.2 + k, 0.0)
        return (1.0, 1.0, 0.8 + k)

    return paint(shade)


def flat_water(rng):
    n = Fractal(rng, periods=(4, 8, 16, 32), gains=(0.3, 0.3, 0.25, 0.15))

    def shade(u, v):
        h = n.at(u, v)
        ripple = 0.5 + 0.5 * math.sin((v + h * 12.0) * 2 * math.pi / 16)
        if ripple > 0.93 and h > 0.5:
            return (0.8, 1.0, 1.0)
        return (0.0, 0.3 + ripple * 0.2, 0.7 + ripple * 0.25)

    return paint(shade)


def flat_slab(rng):
    n = Fractal(rng)
    tint = [[rng.choice([-0.06, 0.0, 0.06]) for _ in range(2)] for _ in range(2)]

    def shade(u, v):
        if u % 32 == 0 or v % 32 == 0:
            return (0.4, 0.4, 0.4)
        c = 0.74 + tint[u // 32][v // 32] + (n.at(u, v) - 0.5) * 0.14
        return (c, c, c * 0.9)

    return paint(shade)


def flat_sand(rng):
    n = Fractal(rng)

    def shade(u, v):
        c = 0.85 + (n.at(u, v) - 0.5) * 0.24
        return (c, c * 0.86, c * 0.56)

    return paint(shade)


def flat_foliage(rng):
    n = Fractal(rng, periods=(8, 16, 32, 64), gains=(0.4, 0.3, 0.2, 0.1))

    def shade(u, v):
        h = n.at(u, v)
        leaf = 0.5 + 0.5 * math.sin(u * 1.3 + v * 0.7 + h * 9.0)
        g = 0.4 + h * 0.35 + leaf * 0.1
        return (g * 0.35, g, g * 0.15)

    return paint(shade)


def flat_marble(rng):
    n = Fractal(rng)

    def shade(u, v):
        k = (n.at(u, v) - 0.5) * 0.08
        # diamonds of white and dark green marble, 32 texels corner to corner
        du = abs(((u + 16) % 32) - 16)
        dv = abs(((v + 16) % 32) - 16)
        if du + dv in (15, 16):
            return (0.8, 0.6, 0.2)  # brass line
        if du + dv < 15:
            return (1.0 + k, 1.0 + k, 1.0 + k)
        return (0.0, 0.4 + k, 0.2 + k)

    return paint(shade)


# The sky from the horizon up.
# Each colour lies on cube levels, or halfway with red and green halfway together, so that a blend
# between two of them dithers between sky blues only (never into a lavender of mixed levels).
HAZE = (0.8, 1.0, 1.0)
LOW = (0.6, 0.8, 1.0)
MID = (0.4, 0.6, 1.0)
HIGH = (0.3, 0.5, 1.0)

TEXTURES = [
    ("wall_brick", wall_brick),
    ("wall_stone", wall_stone),
    ("wall_plaster", wall_plaster),
    ("wall_timber", wall_timber),
    ("wall_wood", wall_wood),
    ("wall_marble", wall_marble),
    ("wall_rooftile", wall_rooftile),
    ("wall_slate", wall_slate),
    ("wall_rock", wall_rock),
    ("wall_forest", wall_forest),
    ("wall_snow", wall_snow),
    ("sky_haze", lambda rng: sky(rng, HAZE, None, 0.0)),
    ("sky_haze_low", lambda rng: sky(rng, HAZE, LOW, 0.0)),
    ("sky_low", lambda rng: sky(rng, LOW, None, 0.35)),
    ("sky_low_mid", lambda rng: sky(rng, LOW, MID, 0.2)),
    ("sky_mid", lambda rng: sky(rng, MID, None, 0.3)),
    ("sky_mid_high", lambda rng: sky(rng, MID, HIGH, 0.1)),
    ("sky_high", lambda rng: sky(rng, HIGH, None, 0.15)),
    ("wall_gold", wall_gold),
    ("wall_bark", wall_bark),
    ("flat_cobble", flat_cobble),
    ("flat_grass", flat_grass),
    ("flat_tiles", flat_tiles),
    ("flat_rooftile", flat_rooftile),
    ("flat_slate", flat_slate),
    ("flat_wood", flat_wood),
    ("flat_ceiling", flat_ceiling),
    ("flat_water", flat_water),
    ("flat_slab", flat_slab),
    ("flat_sand", flat_sand),
    ("flat_foliage", flat_foliage),
    ("flat_marble", flat_marble),
]


def main():
    out_dir = os.path.join(os.path.dirname(os.path.abspath(__file__)), "textures")
    os.makedirs(out_dir, exist_ok=True)
    for i, (name, painter) in enumerate(TEXTURES):
        rng = random.Random(7919 * (i + 1))
        write_bmp(os.path.join(out_dir, name + ".bmp"), painter(rng))
    print("wrote %d textures to %s" % (len(TEXTURES), out_dir))


if __name__ == "__main__":
    main()
