#!/usr/bin/env python3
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


def quantize(rgb, x, y, dither=True):
    """A colour with components in 0..1 as a cube index, ordered-dithered on the texel grid."""
    t = (BAYER[y % 4][x % 4] + 0.5) / 16.0 if dither else 0.5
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


def paint(shader, dither=True):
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


def wall_brick(rng):
    n = Fractal(rng)
    tint = [[rng.uniform(-0.08, 0.08) for _ in range(8)] for _ in range(8)]

    def shade(u, v):
        course = v // 8
        shift = 8 if course % 2 else 0
        bu = (u + shift) % 64
        brick = bu // 16
        mortar = (v % 8 == 0) or (bu % 16 == 0)
        if mortar:
            return mix((0.72, 0.68, 0.6), (0.55, 0.52, 0.48), n.at(u, v))
        t = tint[course % 8][brick % 4] + (n.at(u, v) - 0.5) * 0.25
        return (0.68 + t, 0.3 + t * 0.6, 0.2 + t * 0.4)

    return paint(shade)


def wall_stone(rng):
    n = Fractal(rng)
    tint = [[rng.uniform(-0.1, 0.1) for _ in range(4)] for _ in range(4)]

    def shade(u, v):
        course = v // 16
        shift = 16 if course % 2 else 0
        bu = (u + shift) % 64
        block = bu // 32
        joint = (v % 16 in (0, 15)) or (bu % 32 in (0, 31))
        base = 0.55 + tint[course % 4][block] + (n.at(u, v) - 0.5) * 0.3
        if joint:
            base -= 0.25
        edge = 0.06 if (v % 16 == 14 or bu % 32 == 1) else 0.0
        return (base + edge + 0.02, base + edge, base + edge - 0.04)

    return paint(shade)


def wall_plaster(rng):
    n = Fractal(rng)

    def shade(u, v):
        k = (n.at(u, v) - 0.5) * 0.12
        if v < 5:  # plinth band at the foot of each storey
            return (0.62 + k, 0.55 + k, 0.45 + k)
        if v >= 59:  # cornice under the next storey
            c = 0.55 if v in (59, 63) else 0.82
            return (c + k, c * 0.92 + k, c * 0.78 + k)
        return (0.93 + k, 0.84 + k, 0.66 + k)

    return paint(shade)


def wall_timber(rng):
    n = Fractal(rng)

    def shade(u, v):
        k = (n.at(u, v) - 0.5) * 0.1
        beam = (2.0 / 5 + k, 1.0 / 5 + k, 0.05)
        if v < 4 or v >= 60 or u % 32 < 4 or 30 <= v < 33:
            return beam
        # diagonal braces in the lower half of each bay
        lu = u % 32
        if v < 30 and abs((lu - 4) - (v - 4) * 24 / 26) < 2.2:
            return beam
        return (0.96 + k, 0.94 + k, 0.86 + k)

    return paint(shade)


def wall_wood(rng):
    n = Fractal(rng, periods=(4, 8, 16, 64), gains=(0.4, 0.3, 0.2, 0.1))
    tint = [rng.uniform(-0.07, 0.07) for _ in range(8)]

    def shade(u, v):
        plank = u // 8
        grain = 0.5 + 0.5 * math.sin((v + plank * 13) * 0.7 + n.at(u, v) * 6.0)
        t = tint[plank] + grain * 0.08
        if u % 8 == 0:
            return (0.25, 0.13, 0.05)
        return (0.55 + t, 0.34 + t, 0.16 + t * 0.5)

    return paint(shade)


def wall_marble(rng):
    n = Fractal(rng)

    def shade(u, v):
        vein = abs(math.sin((u + v * 0.6) * 0.2 + n.at(u, v) * 7.0))
        c = 0.86 + (n.at(u, v) - 0.5) * 0.1
        if vein < 0.08:
            c -= 0.25
        # fluting: a darker groove every 16 texels
        if u % 16 in (0, 1):
            c -= 0.12
        return (c, c * 0.97, c * 0.93)

    return paint(shade)


def wall_rooftile(rng):
    n = Fractal(rng)

    def shade(u, v):
        row = v // 8
        lu = (u + (4 if row % 2 else 0)) % 8
        lv = v % 8
        k = (n.at(u, v) - 0.5) * 0.2
        edge = lv == 0 or (lu == 0 and lv > 2)
        light = 0.15 * (lv / 7.0)
        if edge:
            return (0.35 + k, 0.12, 0.08)
        return (0.62 + light + k, 0.22 + light * 0.5 + k * 0.5, 0.12 + k * 0.3)

    return paint(shade)


def wall_slate(rng):
    n = Fractal(rng)

    def shade(u, v):
        row = v // 6
        lu = (u + (4 if row % 2 else 0)) % 8
        k = (n.at(u, v) - 0.5) * 0.15
        if v % 6 == 0 or lu == 0:
            return (0.12, 0.14, 0.2)
        return (0.3 + k, 0.34 + k, 0.46 + k)

    return paint(shade)


def wall_rock(rng):
    n = Fractal(rng, periods=(4, 8, 16, 32), gains=(0.45, 0.3, 0.15, 0.1))
    strata = Noise(rng, 8)

    def shade(u, v):
        h = n.at(u, v)
        s = 0.5 + 0.5 * math.sin(v * 0.45 + strata.at(u, v) * 5.0)
        c = 0.38 + (h - 0.5) * 0.45 + s * 0.08
        if h < 0.3:
            c -= 0.12  # cracks and shadows
        return (c + 0.04, c, c - 0.05)

    return paint(shade)


def wall_forest(rng):
    n = Fractal(rng, periods=(8, 16, 32, 64), gains=(0.4, 0.3, 0.2, 0.1))

    def shade(u, v):
        h = n.at(u, v)
        # rounded crowns of trees, stacked up the slope
        crown = 0.5 + 0.5 * math.cos(u * 2 * math.pi / 8) * math.cos(v * 2 * math.pi / 8)
        g = 0.22 + h * 0.3 + crown * 0.1
        return (g * 0.35, g, g * 0.3)

    return paint(shade)


def wall_snow(rng):
    n = Fractal(rng)

    def shade(u, v):
        h = n.at(u, v)
        c = 0.86 + (h - 0.5) * 0.2
        if h < 0.28:
            return (0.45, 0.47, 0.55)  # rock showing through
        return (c, c, min(1.0, c + 0.1))

    return paint(shade)


def sky(rng, colour, clouds):
    """A band of sky of one colour with soft streaks of cloud. The world stacks the bands from the
    horizon up, so the gradient of the sky is made by the bands, not inside one texture."""
    n = Fractal(rng, periods=(4, 8, 16, 32), gains=(0.5, 0.3, 0.15, 0.05))

    def shade(u, v):
        c = colour
        if clouds > 0:
            # clouds are flat streaks: stretch the noise along u
            w = n.at(u, (v * 2) % SIZE)
            a = clamp01((w - (1.0 - clouds)) * 3.0)
            c = mix(c, (0.98, 0.98, 1.0), a * 0.8)
        return c

    return paint(shade)


def wall_gold(rng):
    n = Fractal(rng)

    def shade(u, v):
        k = (n.at(u, v) - 0.5) * 0.2
        band = 0.12 if v % 16 < 2 else 0.0
        return (0.95 + k - band, 0.75 + k - band, 0.2 + k * 0.5)

    return paint(shade)


def wall_bark(rng):
    n = Fractal(rng, periods=(4, 8, 16, 32))

    def shade(u, v):
        streak = 0.5 + 0.5 * math.sin(u * 1.6 + n.at(u, v) * 4.0)
        c = 0.22 + streak * 0.14
        return (c * 1.5, c, c * 0.55)

    return paint(shade)


# ---------------------------------------------------------------------------------------------
# Flat textures: u = world x, v = world y.


def flat_cobble(rng):
    points = [(rng.uniform(0, 64), rng.uniform(0, 64), rng.uniform(-0.1, 0.1)) for _ in range(48)]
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
        c = 0.5 + tint + (n.at(u, v) - 0.5) * 0.15
        if gap < 1.2:
            c = 0.25
        return (c + 0.02, c, c - 0.04)

    return paint(shade)


def flat_grass(rng):
    n = Fractal(rng)
    flowers = {(rng.randrange(64), rng.randrange(64)): rng.choice([(1, 1, 0.4), (1, 0.5, 0.7), (1, 1, 1)])
               for _ in range(10)}

    def shade(u, v):
        if (u, v) in flowers:
            return flowers[(u, v)]
        h = n.at(u, v)
        g = 0.42 + (h - 0.5) * 0.45
        return (g * 0.45, g, g * 0.18)

    return paint(shade)


def flat_tiles(rng):
    n = Fractal(rng)

    def shade(u, v):
        k = (n.at(u, v) - 0.5) * 0.1
        tu, tv = u % 16, v % 16
        if tu == 0 or tv == 0:
            return (0.45, 0.42, 0.38)
        # a square of cream tiles with terracotta diagonal insets
        light = ((u // 16) + (v // 16)) % 2 == 0
        cu, cv = abs(tu - 8), abs(tv - 8)
        if cu + cv < 4:
            return (0.3 + k, 0.4 + k, 0.6 + k)  # small blue lozenge in every tile
        if light:
            return (0.95 + k, 0.9 + k, 0.76 + k)
        return (0.78 + k, 0.42 + k, 0.25 + k)

    return paint(shade)


def flat_rooftile(rng):
    n = Fractal(rng)

    def shade(u, v):
        lv = v % 8
        lu = (u + (4 if (v // 8) % 2 else 0)) % 8
        k = (n.at(u, v) - 0.5) * 0.2
        if lv == 0 or lu == 0:
            return (0.38 + k, 0.13, 0.08)
        light = 0.2 * (1.0 - abs(lu - 4) / 4.0)
        return (0.68 + light + k, 0.26 + light * 0.5, 0.13)

    return paint(shade)


def flat_slate(rng):
    n = Fractal(rng)

    def shade(u, v):
        lu = (u + (4 if (v // 6) % 2 else 0)) % 8
        k = (n.at(u, v) - 0.5) * 0.15
        if v % 6 == 0 or lu == 0:
            return (0.12, 0.14, 0.2)
        return (0.32 + k, 0.36 + k, 0.48 + k)

    return paint(shade)


def flat_wood(rng):
    n = Fractal(rng, periods=(4, 8, 16, 64), gains=(0.4, 0.3, 0.2, 0.1))
    tint = [rng.uniform(-0.06, 0.06) for _ in range(8)]
    joints = [rng.randrange(64) for _ in range(8)]

    def shade(u, v):
        board = v // 8
        grain = 0.5 + 0.5 * math.sin((u + board * 17) * 0.5 + n.at(u, v) * 5.0)
        if v % 8 == 0 or u == joints[board]:
            return (0.3, 0.17, 0.07)
        t = tint[board] + grain * 0.07
        return (0.66 + t, 0.44 + t, 0.22 + t * 0.5)

    return paint(shade)


def flat_ceiling(rng):
    n = Fractal(rng)

    def shade(u, v):
        k = (n.at(u, v) - 0.5) * 0.08
        if v % 32 < 5:  # beams across the room
            return (0.4 + k, 0.22 + k, 0.1)
        return (0.94 + k, 0.9 + k, 0.8 + k)

    return paint(shade)


def flat_water(rng):
    n = Fractal(rng, periods=(4, 8, 16, 32), gains=(0.3, 0.3, 0.25, 0.15))

    def shade(u, v):
        h = n.at(u, v)
        ripple = 0.5 + 0.5 * math.sin((v + h * 12.0) * 2 * math.pi / 16)
        c = (0.12 + ripple * 0.1, 0.3 + ripple * 0.15 + h * 0.1, 0.6 + ripple * 0.2)
        if ripple > 0.93 and h > 0.5:
            c = (0.8, 0.9, 1.0)
        return c

    return paint(shade)


def flat_slab(rng):
    n = Fractal(rng)
    tint = [[rng.uniform(-0.08, 0.08) for _ in range(2)] for _ in range(2)]

    def shade(u, v):
        if u % 32 == 0 or v % 32 == 0:
            return (0.35, 0.34, 0.32)
        k = tint[u // 32][v // 32] + (n.at(u, v) - 0.5) * 0.2
        return (0.68 + k, 0.66 + k, 0.6 + k)

    return paint(shade)


def flat_sand(rng):
    n = Fractal(rng)

    def shade(u, v):
        h = n.at(u, v)
        c = 0.75 + (h - 0.5) * 0.3
        return (c, c * 0.85, c * 0.55)

    return paint(shade)


def flat_foliage(rng):
    n = Fractal(rng, periods=(8, 16, 32, 64), gains=(0.4, 0.3, 0.2, 0.1))

    def shade(u, v):
        h = n.at(u, v)
        leaf = 0.5 + 0.5 * math.sin(u * 1.3 + v * 0.7 + h * 9.0)
        g = 0.3 + h * 0.35 + leaf * 0.1
        return (g * 0.4, g, g * 0.25)

    return paint(shade)


def flat_marble(rng):
    n = Fractal(rng)

    def shade(u, v):
        k = (n.at(u, v) - 0.5) * 0.08
        # diamonds of white and dark green marble, 32 texels corner to corner
        du = abs(((u + 16) % 32) - 16)
        dv = abs(((v + 16) % 32) - 16)
        if du + dv in (15, 16):
            return (0.7, 0.6, 0.3)  # brass line
        if du + dv < 15:
            return (0.92 + k, 0.92 + k, 0.88 + k)
        return (0.12 + k, 0.38 + k, 0.28 + k)

    return paint(shade)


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
    ("sky_haze", lambda rng: sky(rng, (0.82, 0.88, 0.98), 0.0)),
    ("sky_low", lambda rng: sky(rng, (0.66, 0.8, 0.98), 0.35)),
    ("sky_mid", lambda rng: sky(rng, (0.5, 0.68, 0.98), 0.3)),
    ("sky_high", lambda rng: sky(rng, (0.38, 0.56, 0.96), 0.2)),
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
