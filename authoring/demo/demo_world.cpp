// SPDX-License-Identifier: MIT
#include "authoring/demo/demo_world.h"

#include <algorithm>
#include <cmath>

#include "world/r3d.h"
#include "world/start_camera.h"

namespace orb::demo {

using namespace orb::compile;

namespace {

// Texture indices: the order of DemoTextureNames.
enum Texture : uint8_t {
    WallBrick,
    WallStone,
    WallPlaster,
    WallTimber,
    WallWood,
    WallMarble,
    WallRooftile,
    WallSlate,
    WallRock,
    WallForest,
    WallSnow,
    SkyHaze,
    SkyHazeLow,
    SkyLow,
    SkyLowMid,
    SkyMid,
    SkyMidHigh,
    SkyHigh,
    WallGold,
    WallBark,
    FlatCobble,
    FlatGrass,
    FlatTiles,
    FlatRooftile,
    FlatSlate,
    FlatWood,
    FlatCeiling,
    FlatWater,
    FlatSlab,
    FlatSand,
    FlatFoliage,
    FlatMarble,
};

// Block types: the order of DemoBlocks.
enum Block : uint8_t {
    Forest,    // wooded hills and mountain feet
    Rock,      // bare mountain sides
    Snow,      // mountain caps
    HazeBand,  // the sky, in bands from the horizon up, blended where they meet
    HazeLowBand,
    LowSkyBand,
    LowMidBand,
    MidSkyBand,
    MidHighBand,
    HighSkyBand,
    Castle,   // ashlar: city wall, towers, plateau sides, bridge
    Plaza,    // the plateau: stone sides, tiled top
    Terrace,  // garden terraces: stone sides, grass top
    Brick,    // house facades
    Plaster,
    Timber,
    Marble,      // palace, temple, columns
    Slab,        // storey floors: wooden floor on top, plastered ceiling below
    RoofTile,    // stepped roofs
    Slate,       // spires and tower roofs
    Gold,        // finials, bands
    Wood,        // bridges over the moat
    Bark,        // tree trunks
    Leaves,      // tree crowns
    FlatRoof,    // flat roofs: stone sides, slab top, ceiling below
    ArcadeRoof,  // the arcade's roof: tiles on top, ceiling below
    Basin,       // fountain: stone sides, water top
};

const std::vector<BlockType> kBlocks = {
    {WallForest, FlatFoliage, FlatFoliage},     // Forest
    {WallRock, FlatSlab, FlatSlab},             // Rock
    {WallSnow, FlatSlab, FlatSlab},             // Snow
    {SkyHaze, FlatSlab, FlatSlab},              // HazeBand
    {SkyHazeLow, FlatSlab, FlatSlab},           // HazeLowBand
    {SkyLow, FlatSlab, FlatSlab},               // LowSkyBand
    {SkyLowMid, FlatSlab, FlatSlab},            // LowMidBand
    {SkyMid, FlatSlab, FlatSlab},               // MidSkyBand
    {SkyMidHigh, FlatSlab, FlatSlab},           // MidHighBand
    {SkyHigh, FlatSlab, FlatSlab},              // HighSkyBand
    {WallStone, FlatSlab, FlatSlab},            // Castle
    {WallStone, FlatTiles, FlatSlab},           // Plaza
    {WallStone, FlatGrass, FlatSlab},           // Terrace
    {WallBrick, FlatSlab, FlatSlab},            // Brick
    {WallPlaster, FlatSlab, FlatSlab},          // Plaster
    {WallTimber, FlatSlab, FlatSlab},           // Timber
    {WallMarble, FlatMarble, FlatCeiling},      // Marble
    {WallPlaster, FlatWood, FlatCeiling},       // Slab
    {WallRooftile, FlatRooftile, FlatCeiling},  // RoofTile
    {WallSlate, FlatSlate, FlatCeiling},        // Slate
    {WallGold, FlatSand, FlatSand},             // Gold
    {WallWood, FlatWood, FlatWood},             // Wood
    {WallBark, FlatWood, FlatWood},             // Bark
    {WallForest, FlatFoliage, FlatFoliage},     // Leaves
    {WallStone, FlatSlab, FlatCeiling},         // FlatRoof
    {WallMarble, FlatRooftile, FlatCeiling},    // ArcadeRoof
    {WallStone, FlatWater, FlatSlab},           // Basin
};

constexpr int32_t kSize = 2048;
constexpr int32_t kStorey = 64;
constexpr uint16_t kPlazaTop = 306;  // the citadel plaza: the start camera stands 34 above it

// A small deterministic generator (xorshift64*), so that the world is the same on every machine.
class Rng {
  public:
    explicit Rng(uint64_t seed) : State(seed * 0x9E3779B97F4A7C15ull + 1) {}
    uint32_t Next() {
        State ^= State >> 12;
        State ^= State << 25;
        State ^= State >> 27;
        return static_cast<uint32_t>((State * 0x2545F4914F6CDD1Dull) >> 32);
    }
    // lo <= result < hi
    int32_t Range(int32_t lo, int32_t hi) {
        return lo + static_cast<int32_t>(Next() % static_cast<uint32_t>(hi - lo));
    }
    bool Chance(int32_t percent) { return Range(0, 100) < percent; }

  private:
    uint64_t State;
};

struct Rect {
    int32_t X0, Y0, X1, Y1;
    bool Overlaps(const Rect& o) const { return X0 < o.X1 && o.X0 < X1 && Y0 < o.Y1 && o.Y0 < Y1; }
    Rect Grown(int32_t d) const { return Rect{X0 - d, Y0 - d, X1 + d, Y1 + d}; }
};

// The design vocabulary over the scale-0 grid: boxes, holes and ground, and the buildings made of
// them. All boxes are x0 <= x < x1, y0 <= y < y1, z0 <= z < z1.
class Designer {
  public:
    explicit Designer(ProfileGrid& grid) : G(grid) {}

    void Box(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t z0, int32_t z1, Block b) {
        if (z1 <= z0) return;
        G.Fill(x0, y0, x1, y1, static_cast<uint16_t>(z0), static_cast<uint16_t>(z1), b);
    }
    void Hole(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t z0, int32_t z1) {
        if (z1 <= z0) return;
        G.Carve(x0, y0, x1, y1, static_cast<uint16_t>(z0), static_cast<uint16_t>(z1));
    }
    void Ground(int32_t x0, int32_t y0, int32_t x1, int32_t y1, Texture t) { G.SetGround(x0, y0, x1, y1, t); }

    // A hollow building: walls `wall` units thick of block `b` from 0 to `top`, storey floors every
    // `storey` units inside, window openings on every storey of every side, a door, an inner floor of
    // `floor`. Windows are `w` wide and `h` high, `sill` above each storey floor, one every `pitch`.
    struct Openings {
        int32_t Width = 16, Height = 28, Sill = 22, Pitch = 40;
    };
    // The innermost cell of the walls is `lining` (the rooms' wall covering), unless it is b itself.
    void Building(const Rect& r, int32_t base, int32_t storeys, int32_t storey, Block b, const Openings& o,
                  int32_t doorSide, Block floorBlock = Slab, int32_t wall = 4, Block lining = Plaster) {
        const int32_t top = base + storeys * storey;
        Box(r.X0, r.Y0, r.X1, r.Y1, base, top, b);
        if (lining != b) {
            Box(r.X0 + wall - 1, r.Y0 + wall - 1, r.X1 - wall + 1, r.Y1 - wall + 1, base, top - 8, lining);
        }
        Hole(r.X0 + wall, r.Y0 + wall, r.X1 - wall, r.Y1 - wall, base, top - 8);
        for (int32_t k = 1; k < storeys; ++k) {
            Box(r.X0 + wall, r.Y0 + wall, r.X1 - wall, r.Y1 - wall, base + k * storey, base + k * storey + 6,
                floorBlock);
        }
        for (int32_t k = 0; k < storeys; ++k) {
            const int32_t z0 = base + k * storey + o.Sill;
            const int32_t z1 = std::min(z0 + o.Height, base + (k + 1) * storey - 6);
            Windows(r, z0, z1, o, wall);
        }
        // The door: the middle of one side, from the floor.
        const int32_t dw = 20;
        const int32_t dh = std::min(48, storey - 10);
        const int32_t mx = (r.X0 + r.X1) / 2;
        const int32_t my = (r.Y0 + r.Y1) / 2;
        switch (doorSide & 3) {
            case 0:
                Hole(mx - dw / 2, r.Y0, mx + dw / 2, r.Y0 + wall, base, base + dh);
                break;
            case 1:
                Hole(r.X1 - wall, my - dw / 2, r.X1, my + dw / 2, base, base + dh);
                break;
            case 2:
                Hole(mx - dw / 2, r.Y1 - wall, mx + dw / 2, r.Y1, base, base + dh);
                break;
            default:
                Hole(r.X0, my - dw / 2, r.X0 + wall, my + dw / 2, base, base + dh);
                break;
        }
    }

    // Window openings z0..z1 through all four walls of r.
    void Windows(const Rect& r, int32_t z0, int32_t z1, const Openings& o, int32_t wall) {
        for (int32_t x : Spread(r.X0 + wall, r.X1 - wall, o.Width, o.Pitch)) {
            Hole(x, r.Y0, x + o.Width, r.Y0 + wall, z0, z1);
            Hole(x, r.Y1 - wall, x + o.Width, r.Y1, z0, z1);
        }
        for (int32_t y : Spread(r.Y0 + wall, r.Y1 - wall, o.Width, o.Pitch)) {
            Hole(r.X0, y, r.X0 + wall, y + o.Width, z0, z1);
            Hole(r.X1 - wall, y, r.X1, y + o.Width, z0, z1);
        }
    }

    // Starts of openings of width w, one every `pitch`, centred in [a, b) with at least 6 units of
    // wall at both ends.
    static std::vector<int32_t> Spread(int32_t a, int32_t b, int32_t w, int32_t pitch) {
        std::vector<int32_t> starts;
        const int32_t room = b - a - 12;
        if (room < w) return starts;
        const int32_t n = 1 + (room - w) / pitch;
        const int32_t first = a + (b - a - ((n - 1) * pitch + w)) / 2;
        for (int32_t i = 0; i < n; ++i) starts.push_back(first + i * pitch);
        return starts;
    }

    // A stepped pyramid roof from height z over r: each layer `rise` high and `inset` smaller on every
    // side, until it would vanish or `layers` are laid. Returns the top height.
    int32_t SteppedRoof(Rect r, int32_t z, int32_t inset, int32_t rise, int32_t layers, Block b) {
        for (int32_t i = 0; i < layers && r.X1 - r.X0 > 0 && r.Y1 - r.Y0 > 0; ++i) {
            Box(r.X0, r.Y0, r.X1, r.Y1, z, z + rise, b);
            z += rise;
            r = Rect{r.X0 + inset, r.Y0 + inset, r.X1 - inset, r.Y1 - inset};
        }
        return z;
    }

    // A gabled roof with its ridge along y (alongY) or x: layers narrower across the ridge only.
    int32_t GabledRoof(Rect r, int32_t z, int32_t inset, int32_t rise, bool alongY, Block b) {
        while (r.X1 - r.X0 > 0 && r.Y1 - r.Y0 > 0) {
            Box(r.X0, r.Y0, r.X1, r.Y1, z, z + rise, b);
            z += rise;
            if (alongY) {
                r.X0 += inset;
                r.X1 -= inset;
            } else {
                r.Y0 += inset;
                r.Y1 -= inset;
            }
        }
        return z;
    }

    // Crenellations on the outer `depth` units of r from height z: merlons `w` wide, `h` high, one
    // every 2w.
    void Battlements(const Rect& r, int32_t z, int32_t depth, int32_t w, int32_t h, Block b) {
        for (int32_t x = r.X0; x < r.X1; x += 2 * w) {
            Box(x, r.Y0, std::min(x + w, r.X1), r.Y0 + depth, z, z + h, b);
            Box(x, r.Y1 - depth, std::min(x + w, r.X1), r.Y1, z, z + h, b);
        }
        for (int32_t y = r.Y0; y < r.Y1; y += 2 * w) {
            Box(r.X0, y, r.X0 + depth, std::min(y + w, r.Y1), z, z + h, b);
            Box(r.X1 - depth, y, r.X1, std::min(y + w, r.Y1), z, z + h, b);
        }
    }

    // A flight of stairs over [a0, a1) across, climbing from z0 to z1 along +y (dir 0), +x (1),
    // -y (2) or -x (3), starting at `start` with `n` steps of `run` units.
    void Stairs(int32_t a0, int32_t a1, int32_t start, int32_t dir, int32_t z0, int32_t z1, int32_t n,
                int32_t run, Block b) {
        for (int32_t i = 0; i < n; ++i) {
            const int32_t top = z0 + (z1 - z0) * (i + 1) / n;
            const int32_t s0 = dir < 2 ? start + i * run : start - (i + 1) * run;
            const int32_t s1 = s0 + run;
            if (dir % 2 == 0) {
                Box(a0, s0, a1, s1, 0, top, b);
            } else {
                Box(s0, a0, s1, a1, 0, top, b);
            }
        }
    }

    // A tree: a trunk and two crowns, the crowns wider than the trunk (floating blocks on a post).
    void Tree(int32_t x, int32_t y, int32_t base, int32_t size) {
        const int32_t t = std::max(2, size / 6);
        const int32_t trunk = size * 2;
        Box(x - t / 2, y - t / 2, x - t / 2 + t, y - t / 2 + t, base, base + trunk, Bark);
        const int32_t c = size;
        Box(x - c, y - c, x + c, y + c, base + trunk - size / 3, base + trunk + size, Leaves);
        const int32_t c2 = size * 2 / 3;
        Box(x - c2, y - c2, x + c2, y + c2, base + trunk + size, base + trunk + size + size / 2, Leaves);
    }

  private:
    ProfileGrid& G;
};

// ------------------------------------------------------------------------------------------------
// The landscape: mountains with a banded sky on the border, hills, meadows.

constexpr int32_t kRing = 4;    // mountain ring: cells 0..3 and 2044..2047 of every row
constexpr int32_t kHills = 16;  // wooded hills up to 16 cells from the border
constexpr int32_t kMoatOuter = 136;
constexpr int32_t kWallOuter = 188;  // outer face of the city wall
constexpr int32_t kWallThick = 24;
constexpr int32_t kWallTop = 200;
// The gorge in the east mountains that the start's line of sight runs into.
constexpr int32_t kEastGorge0 = 1338;
constexpr int32_t kEastGorge1 = 1400;

// Height of the mountains along side `side` (0..3) at position t along it.
int32_t MountainHeight(int32_t side, int32_t t) {
    const double a = t * 2.0 * M_PI / kSize;
    const double phase = side * 1.7;
    double h = 250 + 110 * std::sin(3 * a + phase) + 70 * std::sin(7 * a + 2.1 * phase + 0.5) +
               35 * std::sin(17 * a + 0.7 * phase) + 18 * std::sin(41 * a + phase * 3.3);
    // Sharpen the peaks a little.
    if (h > 300) h += (h - 300) * 0.6;
    int32_t height = std::clamp(static_cast<int32_t>(h), 80, 560);
    // Where the start's line of sight meets the east ring (y 1368 at the border): a gorge between two
    // snowy peaks, so that the walk east ends between mountains with the sky ahead.
    if (side == 3) {
        for (const int32_t peak : {kEastGorge0 - 30, kEastGorge1 + 30}) {
            height = std::max(height, 560 - 5 * std::abs(t - peak));
        }
        if (t >= kEastGorge0 && t < kEastGorge1) height = std::max(height, 190);
    }
    return height;
}

void PaintMountainColumn(Designer& d, const Rect& r, int32_t h) {
    const int32_t forestTop = std::min(h, 140);
    const int32_t rockTop = std::min(h, 330);
    d.Box(r.X0, r.Y0, r.X1, r.Y1, 0, forestTop, Forest);
    d.Box(r.X0, r.Y0, r.X1, r.Y1, forestTop, rockTop, Rock);
    d.Box(r.X0, r.Y0, r.X1, r.Y1, rockTop, h, Snow);
    // The sky, as the wall of unlimited height behind everything: bands from the horizon up.
    const struct {
        int32_t Top;
        Block B;
    } bands[] = {{512, HazeBand},   {576, HazeLowBand}, {704, LowSkyBand},      {768, LowMidBand},
                 {896, MidSkyBand}, {960, MidHighBand}, {kOpenTop, HighSkyBand}};
    int32_t z = h;
    for (const auto& band : bands) {
        if (band.Top <= z) continue;
        d.Box(r.X0, r.Y0, r.X1, r.Y1, z, band.Top, band.B);
        z = band.Top;
    }
}

void PaintBorder(Designer& d) {
    for (int32_t t = 0; t < kSize; ++t) {
        // South and north ring (x-rows see them), west and east ring (y-rows).
        PaintMountainColumn(d, Rect{t, 0, t + 1, kRing}, MountainHeight(0, t));
        PaintMountainColumn(d, Rect{t, kSize - kRing, t + 1, kSize}, MountainHeight(1, t));
        PaintMountainColumn(d, Rect{0, t, kRing, t + 1}, MountainHeight(2, t));
        PaintMountainColumn(d, Rect{kSize - kRing, t, kSize, t + 1}, MountainHeight(3, t));
    }
    // Corners: the higher of the two sides, so the ring closes.
    for (int32_t x : {0, kSize - kRing}) {
        for (int32_t y : {0, kSize - kRing}) {
            PaintMountainColumn(d, Rect{x, y, x + kRing, y + kRing}, 560);
        }
    }
    // Wooded hills in front of the mountains, in stretches of 24 cells.
    Rng rng(17);
    for (int32_t side = 0; side < 4; ++side) {
        for (int32_t t = kHills; t < kSize - kHills; t += 24) {
            const int32_t h =
                30 + static_cast<int32_t>(60 * (1 + std::sin(t * 0.013 + side * 2.0))) + rng.Range(0, 30);
            const int32_t depth = rng.Range(5, kHills - kRing + 1);
            const int32_t t1 = std::min(t + 24, kSize - kHills);
            Rect r{};
            switch (side) {
                case 0:
                    r = Rect{t, kRing, t1, kRing + depth};
                    break;
                case 1:
                    r = Rect{t, kSize - kRing - depth, t1, kSize - kRing};
                    break;
                case 2:
                    r = Rect{kRing, t, kRing + depth, t1};
                    break;
                default:
                    r = Rect{kSize - kRing - depth, t, kSize - kRing, t1};
                    break;
            }
            d.Box(r.X0, r.Y0, r.X1, r.Y1, 0, h, Forest);
        }
    }
}

// Trees scattered over the meadows between the hills and the moat.
void PaintMeadows(Designer& d) {
    Rng rng(99);
    const Rect town{kMoatOuter - 12, kMoatOuter - 12, kSize - kMoatOuter + 12, kSize - kMoatOuter + 12};
    int32_t planted = 0;
    while (planted < 170) {
        const int32_t x = rng.Range(kHills + 20, kSize - kHills - 20);
        const int32_t y = rng.Range(kHills + 20, kSize - kHills - 20);
        if (Rect{x - 20, y - 20, x + 20, y + 20}.Overlaps(town)) continue;
        // Keep the roads to the gates free.
        if (std::abs(x - 1024) < 48 || std::abs(y - 1024) < 48) continue;
        d.Tree(x, y, 0, rng.Range(9, 16));
        ++planted;
    }
    // Sand roads from the four gates to the hills.
    d.Ground(1004, kHills, 1044, kMoatOuter, FlatSand);
    d.Ground(1004, kSize - kMoatOuter, 1044, kSize - kHills, FlatSand);
    d.Ground(kHills, 1004, kMoatOuter, 1044, FlatSand);
    d.Ground(kSize - kMoatOuter, 1004, kSize - kHills, 1044, FlatSand);
}

// ------------------------------------------------------------------------------------------------
// The city wall with its towers, gates and moat.

void PaintCityWall(Designer& d) {
    const int32_t lo = kWallOuter;
    const int32_t hi = kSize - kWallOuter;  // outer face of the east and north walls
    // Moat all round, then the city's cobbled ground inside.
    d.Ground(kMoatOuter, kMoatOuter, kSize - kMoatOuter, kSize - kMoatOuter, FlatWater);
    d.Ground(lo, lo, hi, hi, FlatCobble);
    const Rect sides[] = {
        {lo, lo, hi, lo + kWallThick},
        {lo, hi - kWallThick, hi, hi},
        {lo, lo, lo + kWallThick, hi},
        {hi - kWallThick, lo, hi, hi},
    };
    for (const Rect& s : sides) d.Box(s.X0, s.Y0, s.X1, s.Y1, 0, kWallTop, Castle);
    // Merlons on the outer edge of the wall walk.
    for (int32_t t = lo; t < hi; t += 16) {
        d.Box(t, lo, t + 8, lo + 6, kWallTop, kWallTop + 18, Castle);
        d.Box(t, hi - 6, t + 8, hi, kWallTop, kWallTop + 18, Castle);
        d.Box(lo, t, lo + 6, t + 8, kWallTop, kWallTop + 18, Castle);
        d.Box(hi - 6, t, hi, t + 8, kWallTop, kWallTop + 18, Castle);
    }
    // Corner towers with slate roofs.
    for (int32_t cx : {lo + kWallThick / 2, hi - kWallThick / 2}) {
        for (int32_t cy : {lo + kWallThick / 2, hi - kWallThick / 2}) {
            const Rect t{cx - 36, cy - 36, cx + 36, cy + 36};
            d.Building(t, 0, 5, 64, Castle, Designer::Openings{8, 24, 20, 24}, 9);
            d.Battlements(t, 320, 6, 8, 16, Castle);
            d.SteppedRoof(t.Grown(-8), 320, 5, 14, 12, Slate);
        }
    }
    // Gates in the middle of each side: an arched passage between two towers, a wooden bridge over
    // the moat.
    for (int32_t side = 0; side < 4; ++side) {
        const bool alongX = side < 2;  // the wall runs along x (south, north)
        const int32_t face = side == 0 ? lo : side == 1 ? hi - kWallThick : side == 2 ? lo : hi - kWallThick;
        for (int32_t off : {-72, 28}) {
            const Rect t = alongX ? Rect{1024 + off, face - 12, 1024 + off + 44, face + kWallThick + 12}
                                  : Rect{face - 12, 1024 + off, face + kWallThick + 12, 1024 + off + 44};
            d.Building(t, 0, 4, 70, Castle, Designer::Openings{8, 24, 26, 20}, 9);
            d.Battlements(t, 280, 5, 7, 14, Castle);
        }
        // Passage 56 wide, 120 high, with a stepped arch head.
        const Rect p =
            alongX ? Rect{996, face, 1052, face + kWallThick} : Rect{face, 996, face + kWallThick, 1052};
        d.Hole(p.X0, p.Y0, p.X1, p.Y1, 0, 112);
        const Rect head =
            alongX ? Rect{1004, face, 1044, face + kWallThick} : Rect{face, 1004, face + kWallThick, 1044};
        d.Hole(head.X0, head.Y0, head.X1, head.Y1, 112, 126);
        const Rect bridge = side == 0   ? Rect{1000, kMoatOuter, 1048, lo}
                            : side == 1 ? Rect{1000, hi, 1048, kSize - kMoatOuter}
                            : side == 2 ? Rect{kMoatOuter, 1000, lo, 1048}
                                        : Rect{hi, 1000, kSize - kMoatOuter, 1048};
        d.Box(bridge.X0, bridge.Y0, bridge.X1, bridge.Y1, 0, 4, Wood);
    }
}

// ------------------------------------------------------------------------------------------------
// The citadel: plateau, plaza, palace, arcade, arch, obelisk, fountain, terraces, stairs, bridge
// and the east tower.

constexpr Rect kPlateau{1000, 1040, 1600, 1460};

void PaintCitadel(Designer& d) {
    const Rect& P = kPlateau;
    const int32_t top = kPlazaTop;
    d.Box(P.X0, P.Y0, P.X1, P.Y1, 0, top, Plaza);
    // Parapets round the plaza, open where the stairs and the bridge arrive.
    d.Box(P.X0, P.Y0, P.X1, P.Y0 + 6, top, top + 22, Castle);
    d.Box(P.X0, P.Y0, P.X0 + 6, P.Y1, top, top + 22, Castle);
    d.Box(P.X1 - 6, P.Y0, P.X1, P.Y1, top, top + 22, Castle);
    d.Hole(P.X0, 1180, P.X0 + 6, 1300, top, top + 22);  // west staircase
    d.Hole(1230, P.Y0, 1290, P.Y0 + 6, top, top + 22);  // south stairs
    d.Hole(P.X1 - 6, 1274, P.X1, 1326, top, top + 22);  // bridge
    // Battlements along the outer faces, below the parapet tops.
    for (int32_t x = P.X0; x < P.X1; x += 24) d.Box(x, P.Y0 - 4, x + 12, P.Y0, top - 30, top - 4, Castle);
    for (int32_t y = P.Y0; y < P.Y1; y += 24) d.Box(P.X1, y, P.X1 + 4, y + 12, top - 30, top - 4, Castle);

    // The arcade along the north side: a back wall with windows, a roof on columns, lanterns.
    const int32_t ax0 = P.X0 + 40;
    const int32_t ax1 = P.X1 - 20;
    d.Box(ax0, P.Y1 - 8, ax1, P.Y1, top, top + 124, Castle);
    d.Box(ax0, P.Y1 - 70, ax1, P.Y1 - 8, top + 112, top + 124, ArcadeRoof);
    d.Box(ax0, P.Y1 - 64, ax1, P.Y1 - 8, top + 124, top + 132, RoofTile);
    for (int32_t x = ax0 + 4; x + 10 <= ax1; x += 48) {
        d.Box(x, P.Y1 - 70, x + 10, P.Y1 - 60, top, top + 112, Marble);
        d.Box(x + 20, P.Y1 - 40, x + 28, P.Y1 - 32, top + 86, top + 94, Gold);  // hanging lanterns
    }
    for (int32_t x = ax0 + 28; x + 20 <= ax1 - 20; x += 48)
        d.Hole(x, P.Y1 - 8, x + 20, P.Y1, top + 30, top + 80);

    // The palace on the south side of the plaza: marble, two storeys of 80, rooms behind big windows,
    // a stepped golden dome, a portico of columns before its door.
    const Rect palace{1380, 1060, 1560, 1150};
    d.Building(palace, top, 2, 80, Marble, Designer::Openings{24, 40, 18, 40}, 2, Marble, 4, Wood);
    d.Battlements(palace, top + 160, 4, 8, 12, Marble);
    d.SteppedRoof(Rect{1440, 1075, 1500, 1135}, top + 160, 5, 12, 6, Gold);
    for (int32_t x = 1450; x <= 1490; x += 20) d.Box(x - 3, 1156, x + 3, 1162, top, top + 76, Marble);
    d.Box(1440, 1150, 1500, 1166, top + 76, top + 86, Marble);

    // The triumphal arch across the view, framing the bridge and the east tower.
    d.Box(1536, 1212, 1568, 1236, top, top + 160, Castle);
    d.Box(1536, 1328, 1568, 1352, top, top + 160, Castle);
    d.Box(1536, 1236, 1568, 1328, top + 120, top + 160, Castle);
    d.Box(1536, 1236, 1568, 1248, top + 110, top + 120, Castle);  // a stepped head under the lintel
    d.Box(1536, 1316, 1568, 1328, top + 110, top + 120, Castle);
    d.Box(1532, 1208, 1572, 1356, top + 160, top + 170, Marble);
    d.Box(1540, 1262, 1564, 1302, top + 170, top + 182, Gold);

    // The floating obelisk.
    d.Box(1470, 1330, 1486, 1346, top + 50, top + 124, Marble);
    d.SteppedRoof(Rect{1470, 1330, 1486, 1346}, top + 124, 2, 4, 4, Gold);
    d.Box(1474, 1334, 1482, 1342, top + 30, top + 40, Gold);

    // The fountain: a basin of water with a column, right of the view's axis.
    d.Box(1460, 1180, 1500, 1220, top, top + 14, Basin);
    d.Hole(1464, 1184, 1496, 1216, top + 8, top + 14);
    d.Box(1464, 1184, 1496, 1216, top, top + 8, Basin);
    d.Box(1477, 1197, 1483, 1203, top, top + 36, Marble);
    d.Box(1475, 1195, 1485, 1205, top + 36, top + 42, Gold);

    // Trees in planters on the plaza.
    for (int32_t x : {1090, 1170, 1330}) {
        for (int32_t y : {1110, 1340}) {
            d.Box(x - 10, y - 10, x + 10, y + 10, top, top + 10, Terrace);
            d.Tree(x, y, top + 10, 14);
        }
    }

    // Terraces down the south side, with stairs between them.
    d.Box(P.X0, 900, P.X1, P.Y0, 0, 204, Terrace);
    d.Box(P.X0, 780, P.X1, 900, 0, 102, Terrace);
    d.Stairs(1230, 1290, P.Y0, 2, 204, top, 12, 6, Castle);  // down southwards from the plaza
    d.Stairs(1230, 1290, 900, 2, 102, 204, 12, 6, Castle);
    d.Stairs(1230, 1290, 780, 2, 0, 102, 12, 6, Castle);
    d.Box(P.X0, 900, 1230, 906, 204, 220, Castle);
    d.Box(1290, 900, P.X1, 906, 204, 220, Castle);
    d.Box(P.X0, 780, 1230, 786, 102, 118, Castle);
    d.Box(1290, 780, P.X1, 786, 102, 118, Castle);
    Rng rng(5);
    for (int32_t x = P.X0 + 30; x < P.X1 - 20; x += 52) {
        if (std::abs(x - 1260) < 50) continue;
        d.Tree(x, 960 + rng.Range(-10, 10), 204, rng.Range(10, 15));
        d.Tree(x + 20, 840 + rng.Range(-10, 10), 102, rng.Range(10, 15));
    }

    // The great staircase down the west side, between stepped balustrades.
    d.Stairs(1180, 1300, P.X0, 3, 0, top, 34, 12, Castle);
    for (int32_t i = 0; i < 34; ++i) {
        const int32_t x = P.X0 - (i + 1) * 12;
        const int32_t h = top * (34 - i) / 34;
        d.Box(x, 1172, x + 12, 1180, 0, h + 16, Castle);
        d.Box(x, 1300, x + 12, 1308, 0, h + 16, Castle);
    }

    // The bridge east on arches.
    const int32_t deck = top - 20;
    const int32_t bridgeEnd = 1740;
    d.Box(P.X1, 1270, bridgeEnd, 1330, deck, top, Castle);
    d.Box(P.X1, 1270, bridgeEnd, 1274, top, top + 16, Castle);
    d.Box(P.X1, 1326, bridgeEnd, 1330, top, top + 16, Castle);
    const int32_t piers[] = {P.X1, 1646, 1694, bridgeEnd};
    for (int32_t i = 1; i < 3; ++i) d.Box(piers[i] - 7, 1274, piers[i] + 7, 1326, 0, deck, Castle);
    for (int32_t i = 0; i < 3; ++i) {
        // Stepped arch heads between the piers.
        const int32_t a = piers[i] + (i == 0 ? 0 : 7);
        const int32_t b = piers[i + 1] - 7;
        d.Box(a, 1274, b, 1326, deck - 12, deck, Castle);
        d.Box(a, 1274, a + 8, 1326, deck - 30, deck - 12, Castle);
        d.Box(b - 8, 1274, b, 1326, deck - 30, deck - 12, Castle);
        d.Box(a, 1274, a + 3, 1326, deck - 60, deck - 30, Castle);
        d.Box(b - 3, 1274, b, 1326, deck - 60, deck - 30, Castle);
    }
    // Floating stepping stones beside the bridge, rising towards the tower.
    d.Box(1650, 1380, 1670, 1400, top + 40, top + 56, Castle);
    d.Box(1686, 1396, 1706, 1416, top + 80, top + 96, Castle);
    d.Box(1722, 1412, 1742, 1432, top + 120, top + 136, Castle);

    // The east tower: brick, seven storeys of windows, a slate spire with a golden finial.
    const Rect tower{bridgeEnd, 1260, bridgeEnd + 80, 1340};
    d.Building(tower, 0, 7, 64, Brick, Designer::Openings{12, 28, 22, 24}, 1);
    d.Hole(tower.X0, 1284, tower.X0 + 4, 1316, top, top + 56);  // door from the bridge
    // A door out east onto a balcony on the line of sight, so that the walk through the tower looks
    // out at the way east instead of at the inside of its wall.
    d.Hole(tower.X1 - 4, 1310, tower.X1, 1346, top, top + 64);
    d.Box(tower.X1, 1310, tower.X1 + 10, 1346, top - 8, top, Slab);
    d.Box(tower.X0 + 4, tower.Y0 + 4, tower.X1 - 4, tower.Y1 - 4, top - 8, top, Slab);  // floor at the door
    d.Battlements(tower, 448, 6, 8, 16, Castle);
    const int32_t spire = d.SteppedRoof(tower.Grown(-12), 448, 2, 12, 14, Slate);
    d.Box(bridgeEnd + 38, 1298, bridgeEnd + 42, 1302, spire, spire + 30, Gold);
}

// ------------------------------------------------------------------------------------------------
// The way east: what the start's line of sight, y = 1229 + (x - 1259) * 0.1776, meets beyond the east
// tower on its way to the border (y 1333 at the city wall, 1368 at the mountains). Held Up walks it
// at eye height 340 in about twenty frames; each stretch has something at that height in view.

// The line of sight's y at x.
int32_t SightY(int32_t x) {
    return kStartCamera.Y + (x - kStartCamera.X) * kStartCamera.YAng / kStartCamera.XAng;
}

void PaintEastWay(Designer& d) {
    // A gatehouse in the east city wall, its two towers either side of the line, their slate roofs at
    // eye height.
    const int32_t face = kSize - kWallOuter - kWallThick;
    for (const int32_t y0 : {1284, 1352}) {
        const Rect t{face - 10, y0, face + kWallThick + 10, y0 + 32};
        d.Building(t, 0, 4, 70, Castle, Designer::Openings{8, 24, 26, 20}, 9);
        d.Battlements(t, 280, 5, 7, 14, Castle);
        const int32_t top = d.SteppedRoof(t.Grown(-3), 294, 3, 12, 8, Slate);
        d.Box((t.X0 + t.X1) / 2 - 2, y0 + 14, (t.X0 + t.X1) / 2 + 2, y0 + 18, top, top + 24, Gold);
    }
    d.Hole(face, 1316, face + kWallThick, 1352, 0, 112);
    d.Hole(face, 1322, face + kWallThick, 1346, 112, 126);
    d.Box(kSize - kWallOuter, 1318, kSize - kMoatOuter, 1350, 0, 4, Wood);
    // A sand road on from the bridge to the hills, lined with tall trees.
    for (int32_t x = kSize - kMoatOuter; x < kSize - kHills; x += 8) {
        d.Ground(x, SightY(x) - 14, x + 8, SightY(x) + 14, FlatSand);
    }
    for (int32_t x = kSize - kMoatOuter + 14; x < kSize - kHills - 10; x += 30) {
        d.Tree(x, SightY(x) - 30, 0, 16);
        d.Tree(x + 15, SightY(x + 15) + 30, 0, 16);
    }
    // Floating stones beside the line, climbing from the tower's roofs into the gorge, at eye height.
    const struct {
        int32_t X, Side, Z;
    } stones[] = {{1890, 1, 318}, {1934, -1, 334}, {1972, 1, 350}, {2006, -1, 366}};
    for (const auto& s : stones) {
        const int32_t y = SightY(s.X) + s.Side * 26;
        d.Box(s.X - 10, y - 10, s.X + 10, y + 10, s.Z, s.Z + 16, Castle);
        d.Box(s.X - 6, y - 6, s.X + 6, y + 6, s.Z + 16, s.Z + 22, Marble);
    }
    // A beacon tower in the mouth of the gorge, beside the line's last stretch.
    const Rect beacon{2014, 1376, 2030, 1392};
    d.Building(beacon, 0, 7, 64, Castle, Designer::Openings{6, 24, 22, 16}, 2, Slab, 3);
    const int32_t top = d.SteppedRoof(beacon.Grown(-2), 448, 2, 10, 4, Gold);
    d.Box(2020, 1382, 2024, 1386, top, top + 20, Gold);
}

// ------------------------------------------------------------------------------------------------
// Landmarks in the other directions.

void PaintCathedral(Designer& d) {
    // Nave along y with a gabled slate roof; two towers on its south front.
    const Rect nave{1110, 1640, 1230, 1820};
    d.Building(nave, 0, 1, 260, Plaster, Designer::Openings{14, 120, 70, 36}, 0, Slab, 6);
    d.Box(nave.X0 - 6, nave.Y0, nave.X0, nave.Y1, 0, 60, Castle);  // buttress plinths
    d.Box(nave.X1, nave.Y0, nave.X1 + 6, nave.Y1, 0, 60, Castle);
    d.GabledRoof(nave, 260, 6, 10, true, Slate);
    for (int32_t x0 : {1090, 1210}) {
        const Rect t{x0, 1596, x0 + 40, 1640};
        d.Building(t, 0, 8, 64, Castle, Designer::Openings{10, 30, 20, 20}, 0);
        d.Battlements(t, 512, 4, 6, 12, Castle);
        const int32_t spire = d.SteppedRoof(t.Grown(-4), 512, 2, 12, 16, Slate);
        d.Box(x0 + 18, 1616, x0 + 22, 1620, spire, spire + 30, Gold);
    }
    // A rose window between the towers and a big door.
    d.Box(1130, 1596, 1210, 1640, 0, 300, Castle);
    d.Hole(1150, 1596, 1190, 1640, 0, 90);
    d.Hole(1158, 1596, 1182, 1600, 180, 240);
    d.Ground(1060, 1560, 1280, 1596, FlatTiles);
}

void PaintKeep(Designer& d) {
    const Rect keep{860, 380, 1020, 540};
    d.Building(keep, 0, 5, 84, Castle, Designer::Openings{8, 30, 30, 32}, 2);
    d.Battlements(keep, 420, 6, 10, 18, Castle);
    for (int32_t cx : {keep.X0, keep.X1}) {
        for (int32_t cy : {keep.Y0, keep.Y1}) {
            const Rect t{cx - 18, cy - 18, cx + 18, cy + 18};
            d.Box(t.X0, t.Y0, t.X1, t.Y1, 0, 500, Castle);
            d.Windows(t, 440, 470, Designer::Openings{6, 30, 0, 20}, 36);
            d.SteppedRoof(t, 500, 3, 10, 7, Slate);
        }
    }
    d.Ground(keep.X0 - 40, keep.Y0 - 40, keep.X1 + 40, keep.Y1 + 40, FlatSand);
}

void PaintWatchTower(Designer& d) {
    const Rect t{404, 1180, 444, 1220};
    d.Building(t, 0, 12, 64, Castle, Designer::Openings{8, 28, 22, 20}, 1);
    d.Battlements(t, 768, 4, 6, 14, Castle);
    const int32_t top = d.SteppedRoof(t, 768, 3, 12, 8, RoofTile);
    d.Box(422, 1198, 426, 1202, top, top + 30, Gold);
}

void PaintFloatingIsland(Designer& d) {
    // An inverted stepped rock under a grass top, a small temple on it.
    d.Box(520, 1560, 680, 1720, 480, 520, Terrace);
    d.Box(540, 1580, 660, 1700, 456, 480, Rock);
    d.Box(566, 1606, 634, 1674, 430, 456, Rock);
    d.Box(590, 1630, 610, 1650, 400, 430, Rock);
    for (int32_t x : {562, 630}) {
        for (int32_t y : {1602, 1670}) d.Box(x, y, x + 8, y + 8, 520, 600, Marble);
    }
    d.Box(554, 1594, 646, 1686, 600, 612, Marble);
    d.SteppedRoof(Rect{558, 1598, 642, 1682}, 612, 8, 6, 5, Gold);
    d.Tree(660, 1580, 520, 10);
    d.Tree(540, 1700, 520, 9);
}

// ------------------------------------------------------------------------------------------------
// The lower town: blocks of houses and parks between the streets.

const Rect kReserved[] = {
    {940, 690, 1640, 1500},    // citadel, terraces, southern stairs
    {560, 1140, 1000, 1340},   // western staircase
    {1600, 1230, 1880, 1450},  // bridge, stepping stones and east tower
    {1040, 1540, 1300, 1860},  // cathedral
    {800, 320, 1080, 600},     // keep
    {370, 1150, 480, 1250},    // watch tower
    {990, 0, 1058, kSize},     // north-south avenue
    {0, 990, kSize, 1058},     // west-east avenue
};

void PaintTown(Designer& d) {
    Rng rng(2024);
    const int32_t inner0 = kWallOuter + kWallThick + 20;
    const int32_t inner1 = kSize - kWallOuter - kWallThick - 20;
    const int32_t pitch = 176;
    const Block facades[] = {Brick, Plaster, Timber, Brick, Plaster};
    for (int32_t bx = inner0; bx + 120 <= inner1; bx += pitch) {
        for (int32_t by = inner0; by + 120 <= inner1; by += pitch) {
            const Rect block{bx, by, std::min(bx + pitch - 36, inner1), std::min(by + pitch - 36, inner1)};
            bool reserved = false;
            for (const Rect& r : kReserved) reserved = reserved || block.Overlaps(r);
            if (reserved) continue;
            if (rng.Chance(18)) {
                // A park: grass and trees.
                d.Ground(block.X0, block.Y0, block.X1, block.Y1, FlatGrass);
                for (int32_t i = 0; i < 5; ++i) {
                    d.Tree(rng.Range(block.X0 + 16, block.X1 - 16), rng.Range(block.Y0 + 16, block.Y1 - 16),
                           0, rng.Range(8, 14));
                }
                continue;
            }
            // One, two or four houses with narrow lanes between them.
            const int32_t split = rng.Range(0, 3);
            std::vector<Rect> lots;
            const int32_t mx = (block.X0 + block.X1) / 2 + rng.Range(-12, 12);
            const int32_t my = (block.Y0 + block.Y1) / 2 + rng.Range(-12, 12);
            if (split == 0) {
                lots.push_back(block);
            } else if (split == 1) {
                lots.push_back(Rect{block.X0, block.Y0, mx - 6, block.Y1});
                lots.push_back(Rect{mx + 6, block.Y0, block.X1, block.Y1});
            } else {
                lots.push_back(Rect{block.X0, block.Y0, mx - 6, my - 6});
                lots.push_back(Rect{mx + 6, block.Y0, block.X1, my - 6});
                lots.push_back(Rect{block.X0, my + 6, mx - 6, block.Y1});
                lots.push_back(Rect{mx + 6, my + 6, block.X1, block.Y1});
            }
            // Lower houses next to the plateau, so that its view over the town stays open.
            const bool nearCitadel = block.Overlaps(Rect{800, 600, 1720, 1640});
            for (const Rect& lot : lots) {
                const int32_t storeys = nearCitadel ? rng.Range(2, 4) : rng.Range(2, 6);
                const Block b = facades[rng.Range(0, 5)];
                d.Building(lot, 0, storeys, kStorey, b, Designer::Openings{16, 28, 22, 40}, rng.Range(0, 4));
                const int32_t h = storeys * kStorey;
                const int32_t roof = rng.Range(0, 3);
                if (roof == 0) {
                    d.Box(lot.X0 + 4, lot.Y0 + 4, lot.X1 - 4, lot.Y1 - 4, h - 8, h, FlatRoof);
                    d.Box(lot.X0, lot.Y0, lot.X1, lot.Y1, h, h + 10, b);
                    d.Hole(lot.X0 + 4, lot.Y0 + 4, lot.X1 - 4, lot.Y1 - 4, h, h + 10);
                } else {
                    const bool alongY = (lot.Y1 - lot.Y0) > (lot.X1 - lot.X0);
                    d.GabledRoof(lot, h, 8, 10, alongY, roof == 1 ? RoofTile : Slate);
                }
            }
        }
    }
}

}  // namespace

const std::vector<std::string>& DemoTextureNames() {
    static const std::vector<std::string> names = {
        "wall_brick",    "wall_stone",  "wall_plaster", "wall_timber", "wall_wood",    "wall_marble",
        "wall_rooftile", "wall_slate",  "wall_rock",    "wall_forest", "wall_snow",    "sky_haze",
        "sky_haze_low",  "sky_low",     "sky_low_mid",  "sky_mid",     "sky_mid_high", "sky_high",
        "wall_gold",     "wall_bark",   "flat_cobble",  "flat_grass",  "flat_tiles",   "flat_rooftile",
        "flat_slate",    "flat_wood",   "flat_ceiling", "flat_water",  "flat_slab",    "flat_sand",
        "flat_foliage",  "flat_marble",
    };
    return names;
}

const std::vector<BlockType>& DemoBlocks() {
    return kBlocks;
}

uint8_t DemoBorderTexture() {
    return SkyHigh;
}

void PaintDemoWorld(ProfileGrid& grid) {
    Designer d(grid);
    d.Ground(0, 0, kSize, kSize, FlatGrass);
    PaintBorder(d);
    PaintMeadows(d);
    PaintCityWall(d);
    PaintTown(d);
    PaintCitadel(d);
    PaintEastWay(d);
    PaintCathedral(d);
    PaintKeep(d);
    PaintWatchTower(d);
    PaintFloatingIsland(d);
}

std::string BuildDemoWorld(r3D& world, const std::string& textureDir, DemoWorldFigures& figures,
                           const CompileProgress& progress) {
    TextureSet textures;
    const std::string error = textures.Load(textureDir, DemoTextureNames());
    if (!error.empty()) return error;

    ProfileTable table;
    ProfileGrid scale0(table, kWorldSize);
    PaintDemoWorld(scale0);
    const std::vector<ProfileGrid> grids = BuildScalePyramid(std::move(scale0), kWorldMaxScale);
    figures.Profiles = table.Size();

    world.SizeX = kWorldSize;
    world.SizeY = kWorldSize;
    world.MaxScale = kWorldMaxScale;
    figures.Compiled = CompileWorld(world, grids, DemoBlocks(), DemoBorderTexture(), textures, progress);
    world.ComputeHRefs();
    return "";
}

}  // namespace orb::demo
