// The check of a loaded world.
//
// The packed tables carry no counts: the renderer learns a row's clusters from the border walls, a
// list's runs from its 0x7FFF terminator and a pattern's length from its mask, and follows every
// reference without a test. A world file is outside input, so before any of it is handed out every
// row the renderer can reach is walked here the way the renderer walks it, with every read checked
// against the packed block of its level:
//   - rows exist at every slot of scales 0..MaxScale in both orientations (MaxScale 0..10);
//   - an HStarts row starts with the row's first position and rises strictly to its last position;
//   - a Ver row has one z list and one pattern list per cluster, a Flat row one per cluster but the
//     last; z lists start at 0, rise, stay below 0x7FFF and end with it, inside their block;
//   - the first and the last cluster are walled by one solid run from 0;
//   - wall patterns are open (0) or patterns, flat patterns are patterns: a mask byte before texels
//     that all lie inside the patterns block;
//   - HRefsUp/HRefsDown of every row with a neighbour row name, per cluster, the neighbour's cluster
//     holding the cluster's start (the largest j with HStarts[s±1][j] <= HStarts[s][k], or j - 1 when
//     that cluster starts at the same place); rows without a neighbour may lack them, and when present
//     they hold one entry per cluster.
#include <string>
#include <vector>

#include "world/r3d.h"

namespace {

// The packed block of one level, as arena offsets [Begin, End).
struct Block {
    uint64_t Begin = 0;
    uint64_t End = 0;

    explicit Block(const orb::DVectLevel* level) {
        if (level != nullptr && level->ROM_Data != nullptr && level->ROM_Len > 0) {
            Begin = orb::ArenaRef(level->ROM_Data);
            End = Begin + static_cast<uint64_t>(level->ROM_Len);
        }
    }
    // `bytes` bytes at ref lie inside the block, ref aligned to `align` (a power of two).
    bool Holds(uint32_t ref, uint64_t bytes, uint32_t align) const {
        return ref != 0 && ref >= Begin && ref + bytes <= End && ((ref - Begin) & (align - 1)) == 0;
    }
};

class WorldChecker {
  public:
    explicit WorldChecker(const r3D& world)
        : World(world),
          PatternRows(world.Patterns.First->Next),
          PatternLists(world.Patterns.First->Next->Next),
          PatternTexts(world.Patterns.Last),
          ZRows(world.ZStarts.First->Next),
          ZLists(world.ZStarts.Last),
          StartRows(world.HStarts.Last),
          RefRows(world.HRefs.Last),
          Clusters(kRowSlots, 0) {}

    std::string Run() {
        if (World.MaxScale < 0 || World.MaxScale > kWorldMaxScale) {
            return "MaxScale " + std::to_string(World.MaxScale) + " outside 0..10";
        }
        for (int32_t pass = 0; pass < 3 && Defect.empty(); ++pass) {
            for (int32_t o = XRows; o <= YRows && Defect.empty(); ++o) {
                for (int32_t d = 0; d <= World.MaxScale && Defect.empty(); ++d) {
                    const int32_t rows = kWorldSize >> d;
                    for (int32_t r = 0; r < rows && Defect.empty(); ++r) {
                        if (pass == 0) CheckStarts(o, d, r);
                        if (pass == 1) CheckProfiles(RowSlot(o, d, r));
                        if (pass == 2) CheckRefs(o, d, r, rows);
                    }
                }
            }
        }
        return Defect;
    }

  private:
    void Fail(int32_t s, int32_t k, const std::string& what) {
        Defect = "row slot " + std::to_string(s);
        if (k >= 0) Defect += " cluster " + std::to_string(k);
        Defect += ": " + what;
    }

    // HStarts row of slot s: first value the row's first position, strictly rising, ends at the
    // last position. Records the cluster count.
    void CheckStarts(int32_t o, int32_t d, int32_t r) {
        const int32_t s = RowSlot(o, d, r);
        const uint32_t row = ::HStarts[s];
        const uint32_t first = PositionValue(o, d, 0);
        const uint32_t last = PositionValue(o, d, (kWorldSize >> d) - 1);
        if (!StartRows.Holds(row, 4, 4)) return Fail(s, -1, "HStarts row missing or outside its block");
        const uint32_t* starts = StartRow(row);
        if (starts[0] != first) return Fail(s, 0, "HStarts row does not begin at the row's first position");
        int32_t n = 1;
        while (starts[n - 1] != last) {
            if (!StartRows.Holds(row + 4u * n, 4, 4)) return Fail(s, n, "HStarts row runs out of its block");
            if (starts[n] <= starts[n - 1] || starts[n] > last) {
                return Fail(s, n, "HStarts values do not rise to the row's last position");
            }
            ++n;
        }
        Clusters[s] = n;
    }

    // A z list: 0 first, rising, below 0x7FFF, terminated inside its block. Returns the entries
    // before the terminator, or 0 after recording a defect.
    int32_t CheckZList(int32_t s, int32_t k, uint32_t list, const char* what) {
        if (!ZLists.Holds(list, 2, 2)) {
            Fail(s, k, std::string(what) + " z list missing or outside its block");
            return 0;
        }
        const uint16_t* z = ZList(list);
        if (z[0] != 0) {
            Fail(s, k, std::string(what) + " z list does not start at 0");
            return 0;
        }
        int32_t n = 1;
        for (;;) {
            if (!ZLists.Holds(list + 2u * n, 2, 2)) {
                Fail(s, k, std::string(what) + " z list runs out of its block");
                return 0;
            }
            if (z[n] == kHeightEnd) return n;
            if (z[n] <= z[n - 1] || z[n] > kMaxHeight) {
                Fail(s, k, std::string(what) + " z list does not rise");
                return 0;
            }
            ++n;
        }
    }

    // A pattern: its mask byte and its mask + 1 texels inside the patterns block.
    bool PatternSound(uint32_t pattern) const {
        if (pattern == 0 || pattern - 1u < PatternTexts.Begin || pattern >= PatternTexts.End) return false;
        const uint8_t mask = orb::ArenaBase[pattern - 1];
        return PatternTexts.Holds(pattern, uint64_t{mask} + 1, 1);
    }

    void CheckProfiles(int32_t s) {
        const int32_t n = Clusters[s];
        const uint32_t verZ = VerZStarts[s];
        const uint32_t verP = VerPatterns[s];
        const uint32_t flatZ = FlatZStarts[s];
        const uint32_t flatP = FlatPatterns[s];
        if (!ZRows.Holds(verZ, 4ull * n, 4) || !PatternRows.Holds(verP, 4ull * n, 4)) {
            return Fail(s, -1, "Ver row missing or outside its block");
        }
        if (!ZRows.Holds(flatZ, 4ull * (n - 1), 4) || !PatternRows.Holds(flatP, 4ull * (n - 1), 4)) {
            return Fail(s, -1, "Flat row missing or outside its block");
        }
        for (int32_t k = 0; k < n; ++k) {
            const int32_t runs = CheckZList(s, k, RowRefs(verZ)[k], "wall");
            if (runs == 0) return;
            const uint32_t list = RowRefs(verP)[k];
            if (!PatternLists.Holds(list, 4ull * runs, 4))
                return Fail(s, k, "wall pattern list outside its block");
            const uint32_t* p = PatternList(list);
            for (int32_t i = 0; i < runs; ++i) {
                if (p[i] != 0 && !PatternSound(p[i])) return Fail(s, k, "wall pattern outside its block");
            }
            if ((k == 0 || k == n - 1) && (runs != 1 || p[0] == 0)) {
                return Fail(s, k, "border cluster without a solid wall from 0");
            }
            if (k == n - 1) break;
            const int32_t surfaces = CheckZList(s, k, RowRefs(flatZ)[k], "flat");
            if (surfaces == 0) return;
            const uint32_t flats = RowRefs(flatP)[k];
            if (!PatternLists.Holds(flats, 4ull * surfaces, 4)) {
                return Fail(s, k, "flat pattern list outside its block");
            }
            const uint32_t* f = PatternList(flats);
            for (int32_t i = 0; i < surfaces; ++i) {
                if (!PatternSound(f[i])) return Fail(s, k, "flat pattern missing or outside its block");
            }
        }
    }

    // One HRefs row of slot s towards neighbour slot t (t < 0: no neighbour).
    void CheckRefRow(int32_t s, int32_t t, uint32_t row, const char* what) {
        const int32_t n = Clusters[s];
        if (t < 0) {
            if (row != 0 && !RefRows.Holds(row, 2ull * n, 2)) {
                Fail(s, -1, std::string(what) + " row outside its block");
            }
            return;
        }
        if (!RefRows.Holds(row, 2ull * n, 2))
            return Fail(s, -1, std::string(what) + " row missing or outside its block");
        const uint32_t* starts = StartRow(::HStarts[s]);
        const uint32_t* other = StartRow(::HStarts[t]);
        const int32_t m = Clusters[t];
        const uint16_t* refs = HRefRow(row);
        int32_t j = 0;  // largest j with other[j] <= starts[k]
        for (int32_t k = 0; k < n; ++k) {
            while (j + 1 < m && other[j + 1] <= starts[k]) ++j;
            const bool coincident = j >= 1 && other[j] == starts[k];
            if (refs[k] != j && !(coincident && refs[k] == j - 1)) {
                return Fail(s, k, std::string(what) + " does not name the neighbour row's cluster");
            }
        }
    }

    void CheckRefs(int32_t o, int32_t d, int32_t r, int32_t rows) {
        const int32_t s = RowSlot(o, d, r);
        CheckRefRow(s, r + 1 < rows ? s + 1 : -1, HRefsUp[s], "HRefsUp");
        if (Defect.empty()) CheckRefRow(s, r > 0 ? s - 1 : -1, HRefsDown[s], "HRefsDown");
    }

    const r3D& World;
    Block PatternRows;
    Block PatternLists;
    Block PatternTexts;
    Block ZRows;
    Block ZLists;
    Block StartRows;
    Block RefRows;
    std::vector<int32_t> Clusters;  // clusters per slot, from the HStarts pass
    std::string Defect;
};

}  // namespace

std::string r3D::CheckTables() const {
    if (!Packed()) return "the tables were not loaded from a file";
    return WorldChecker(*this).Run();
}
