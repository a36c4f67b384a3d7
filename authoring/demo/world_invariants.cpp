/*
 * Tests a compiled world's tables against the rules their readers rely on, and computes a digest
 * of its content. The check goes scale by scale: a row's lists are bounds-tested before they are
 * read, its links to neighbour rows are recomputed, and the flat surfaces found along x are
 * compared with those found along y. Findings gather as text up to a limit that also ends the work
 * early. The digest has no bounds tests, so it needs a sound world. Row tables are read directly,
 * not through the r3D argument, so both must describe the same world.
 */
#include "authoring/demo/world_invariants.h"

#include <bit>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <unordered_set>
#include <vector>

#include "cp/fnv1a.h"
#include "world/r3d.h"

namespace orb::demo {

namespace {

// Serves one run: Reports and CheckedPatterns grow during the check and are not cleared, so a
// second Run on the same object would start with the old findings.
class Checker {
  public:
    Checker(const r3D& world, size_t maxReports)
        : World(world), MaxReports(maxReports), Packed((world.HStarts.Last->Flags & ROM_Layout) != 0) {}

    std::vector<std::string> Run() {
        if (World.SizeX != kWorldSize || World.SizeY != kWorldSize) {
            Report("sizes %d x %d, not 2048 x 2048", World.SizeX, World.SizeY);
        }
        // A wrong but smaller MaxScale is reported and the check still goes on; a value outside
        // 0..kWorldMaxScale ends it on the next line, because the slot arithmetic below depends on
        // it.
        if (World.MaxScale != kWorldMaxScale) Report("MaxScale %d, not %d", World.MaxScale, kWorldMaxScale);
        if (World.MaxScale < 0 || World.MaxScale > kWorldMaxScale) return Reports;
        for (int32_t o : {XRows, YRows}) {
            // Covers the rest of this orientation's slots, from the first row of the scale after
            // MaxScale to the end of its block. They must be 0 in all seven tables, so a row left
            // behind there is caught.
            for (int32_t s = RowSlot(o, World.MaxScale + 1, 0); s < OwnBaseOf(o) + kOrientationSlots; ++s) {
                if (VerPatterns[s] || FlatPatterns[s] || VerZStarts[s] || FlatZStarts[s] || HStarts[s] ||
                    HRefsUp[s] || HRefsDown[s]) {
                    Report("slot %d lies above MaxScale but holds a row", s);
                }
            }
        }
        for (int32_t d = 0; d <= World.MaxScale && !Full(); ++d) CheckScale(d);
        return Reports;
    }

  private:
    // Also the stop signal of the loops below. With MaxReports 0 it holds from the start, so no
    // scale is checked and the result is empty.
    bool Full() const { return Reports.size() >= MaxReports; }

    // Findings past the limit are dropped, and a text longer than 511 characters is cut by
    // vsnprintf. The format attribute counts the implicit `this` as argument 1, hence 2 and 3.
    void Report(const char* format, ...) __attribute__((format(printf, 2, 3))) {
        if (Full()) return;
        char text[512];
        va_list args;
        va_start(args, format);
        std::vsnprintf(text, sizeof text, format, args);
        va_end(args);
        Reports.emplace_back(text);
    }

    // --- Bounds of the elements behind a reference ---

    // Element `ref` of `level` holds at least `bytes` bytes (packed: inside the level's block;
    // built in memory: exactly `bytes` when exact is set, else at least).
    bool Holds(const DVectLevel* level, uint32_t ref, int64_t bytes, bool exact) const {
        // Reference 0 means "no element", so it holds nothing, whatever size is asked for.
        if (ref == 0) return false;
        // A packed level is tested only as one block, so `exact` has no effect here: a list that
        // is too short but followed by other data still passes. In memory the element's own length
        // is known, and 3 patterns of 4 bytes must give exactly 12.
        if (Packed) {
            const uint8_t* p = ArenaPtr(ref);
            return level->ROM_Data != nullptr && p >= level->ROM_Data &&
                   p + bytes <= level->ROM_Data + level->ROM_Len;
        }
        const int32_t len = level->DataLen(ref);
        return exact ? len == bytes : len >= bytes;
    }

    // Length of the pattern `ref` (1..256, a power of two), or 0 when it is not a sound pattern.
    int32_t PatternLength(uint32_t ref) const {
        const DVectLevel* level = World.Patterns.Last;
        int32_t len = 0;
        if (Packed) {
            const uint8_t* p = ArenaPtr(ref);
            // The first texel must lie at least one byte into the block, since the length is read
            // from the byte before it.
            if (level->ROM_Data == nullptr || p < level->ROM_Data + 1 ||
                p >= level->ROM_Data + level->ROM_Len) {
                return 0;
            }
            // The prefix byte stores the length less one, so 256 fits in a byte: 15 means 16
            // texels, 255 means 256.
            len = p[-1] + 1;
            if (p + len > level->ROM_Data + level->ROM_Len) return 0;
        } else {
            len = level->DataLen(ref);
        }
        // Readers wrap a position with the mask length - 1, which works only for powers of two: 16
        // gives mask 15, while 12 would give 11 and skip texels.
        if (len < 1 || len > 256 || !std::has_single_bit(static_cast<uint32_t>(len))) return 0;
        return len;
    }

    // Reads a z list: fills `z` (without the terminator). False, with a report, when it is unsound.
    bool ReadZList(uint32_t ref, int32_t s, int32_t k, const char* what, std::vector<uint16_t>& z) {
        z.clear();
        const DVectLevel* level = World.ZStarts.Last;
        if (ref == 0) {
            Report("slot %d cluster %d: no %s z list", s, k, what);
            return false;
        }
        for (int32_t i = 0;; ++i) {
            // Entry i is read only once i + 1 entries are known to fit, so a list without a
            // terminator ends in a report and not in a read past its element.
            if (!Holds(level, ref, 2 * (i + 1), false)) {
                Report("slot %d cluster %d: %s z list runs past its element without 0x7FFF", s, k, what);
                return false;
            }
            const uint16_t v = ZList(ref)[i];
            // Tested before the range check, because the terminator is not a height. If it is the
            // first entry, the list is empty and is rejected after the loop.
            if (v == kHeightEnd) break;
            if (v > kMaxHeight || (i == 0 && v != 0) || (i > 0 && v <= z.back())) {
                Report("slot %d cluster %d: %s z list entry %d = %u breaks 0-first rising heights", s, k,
                       what, i, v);
                return false;
            }
            z.push_back(v);
        }
        if (z.empty()) {
            Report("slot %d cluster %d: empty %s z list", s, k, what);
            return false;
        }
        // Surplus entries behind the terminator are reported, but the list read so far is usable,
        // so the row goes on. A packed element has no length of its own to compare.
        if (!Packed && World.ZStarts.Last->DataLen(ref) != static_cast<int32_t>(2 * (z.size() + 1))) {
            Report("slot %d cluster %d: %s z list element longer than its terminator", s, k, what);
        }
        return true;
    }

    // Checks the patterns of one list of n runs or surfaces; open (0) entries allowed for walls.
    bool CheckPatternList(uint32_t list, size_t n, int32_t s, int32_t k, bool wall) {
        // Pattern lists live one level above the patterns themselves, hence Last->Prev. `n` comes
        // from the matching z list, so heights and patterns are paired by index.
        if (!Holds(World.Patterns.Last->Prev, list, 4 * static_cast<int64_t>(n), true)) {
            Report("slot %d cluster %d: %s pattern list does not hold %zu patterns", s, k,
                   wall ? "wall" : "flat", n);
            return false;
        }
        for (size_t i = 0; i < n; ++i) {
            const uint32_t p = PatternList(list)[i];
            if (p == 0) {
                if (!wall) Report("slot %d cluster %d: surface %zu has no pattern", s, k, i);
                continue;
            }
            const int32_t len = PatternLength(p);
            if (len == 0) {
                Report("slot %d cluster %d: %s pattern %zu has no sound length or mask", s, k,
                       wall ? "wall" : "flat", i);
                return false;
            }
            // Clusters share patterns, so the texels of each are scanned once and a bad one is
            // reported only for the first place that uses it. The length test above still runs for
            // every use.
            if (!CheckedPatterns.insert(p).second) continue;
            const uint8_t* texels = PatternTexels(p);
            for (int32_t j = 0; j < len; ++j) {
                // Only the lower bound needs a test: the cube fills the indices 40..255, and a
                // byte cannot exceed 255.
                if (texels[j] < 40) {
                    Report("slot %d cluster %d: pattern texel %d = %u lies outside the colour cube", s, k, j,
                           texels[j]);
                    break;
                }
            }
        }
        return true;
    }

    // One row: returns its start values (empty when unsound). Fills RowFlats with the flat
    // signature of every position 0..m-2.
    std::vector<uint32_t> CheckRow(int32_t o, int32_t d, int32_t r) {
        const int32_t s = RowSlot(o, d, r);
        const int32_t m = ScaleRowsOf(d);
        std::vector<uint32_t> starts;
        if (!VerPatterns[s] || !FlatPatterns[s] || !VerZStarts[s] || !FlatZStarts[s] || !HStarts[s] ||
            !HRefsUp[s] || !HRefsDown[s]) {
            Report("slot %d (orientation %d, scale %d, row %d): a view has no row", s, o, d, r);
            return starts;
        }
        // HStarts: rising from position 0 to position m-1.
        const uint32_t first = PositionValue(o, d, 0);
        const uint32_t last = PositionValue(o, d, m - 1);
        for (int32_t k = 0;; ++k) {
            // Strictly rising starts over m positions allow at most m entries, so reaching k == m
            // without the last position means the row has no proper end.
            if (k >= m || !Holds(World.HStarts.Last, HStarts[s], 4 * (k + 1), false)) {
                Report("slot %d: HStarts row does not end at the last position", s);
                return {};
            }
            const uint32_t v = StartRow(HStarts[s])[k];
            if ((k == 0 && v != first) || (k > 0 && v <= starts.back()) || v > last) {
                Report("slot %d cluster %d: start %u breaks the rising starts %u..%u", s, k, v, first, last);
                return {};
            }
            starts.push_back(v);
            if (v == last) break;
        }
        const int32_t n = static_cast<int32_t>(starts.size());
        if (n < 2) {
            Report("slot %d: a row needs at least the two border clusters", s);
            return {};
        }
        if (!Packed && World.HStarts.Last->DataLen(HStarts[s]) != 4 * n) {
            Report("slot %d: HStarts row longer than its last position", s);
        }
        // Parallel rows of the other tables: one entry per cluster (Flat: one fewer).
        const bool rowsHold = Holds(World.Patterns.Level(1), VerPatterns[s], 4 * n, true) &&
                              Holds(World.Patterns.Level(1), FlatPatterns[s], 4 * (n - 1), true) &&
                              Holds(World.ZStarts.Level(1), VerZStarts[s], 4 * n, true) &&
                              Holds(World.ZStarts.Level(1), FlatZStarts[s], 4 * (n - 1), true) &&
                              Holds(World.HRefs.Last, HRefsUp[s], 2 * n, true) &&
                              Holds(World.HRefs.Last, HRefsDown[s], 2 * n, true);
        if (!rowsHold) {
            Report("slot %d: the Ver, Flat or HRefs rows do not have %d (Flat: %d) entries", s, n, n - 1);
            return {};
        }
        std::vector<uint16_t> z;
        for (int32_t k = 0; k < n && !Full(); ++k) {
            if (!ReadZList(RowRefs(VerZStarts[s])[k], s, k, "wall", z)) return {};
            const uint32_t walls = RowRefs(VerPatterns[s])[k];
            if (!CheckPatternList(walls, z.size(), s, k, true)) return {};
            // The first and last clusters are the world's border. One run from height 0 with a
            // pattern other than 0 leaves no opening there.
            if ((k == 0 || k == n - 1) && (z.size() != 1 || PatternList(walls)[0] == 0)) {
                Report("slot %d cluster %d: a border cluster needs one solid wall run from 0", s, k);
            }
            if (k == n - 1) break;
            if (!ReadZList(RowRefs(FlatZStarts[s])[k], s, k, "flat", z)) return {};
            const uint32_t flats = RowRefs(FlatPatterns[s])[k];
            if (!CheckPatternList(flats, z.size(), s, k, false)) return {};
            // The flat signature of every cell of the cluster.
            const int32_t c0 = static_cast<int32_t>(starts[k] - first);
            const int32_t c1 = static_cast<int32_t>(starts[k + 1] - first);
            for (int32_t c = c0; c < c1; ++c) {
                const uint32_t v = PositionValue(o, d, c);
                // The hash takes in each surface's height and the texel shown at this position,
                // not references, so rows that store the same surfaces under different references
                // still agree. With 16 texels, v = 0x134 gives 0x34 & 15 = 4.
                uint64_t h = kFnv1aBasis;
                for (size_t i = 0; i < z.size(); ++i) {
                    const uint8_t* p = PatternTexels(PatternList(flats)[i]);
                    const uint32_t mask = static_cast<uint32_t>(PatternLength(PatternList(flats)[i]) - 1);
                    h = Fnv1aWord(h, z[i]);
                    h = Fnv1aWord(h, p == nullptr ? 0 : p[(v & 0xFFu) & mask]);
                }
                RowFlats[c] = h;
            }
        }
        return starts;
    }

    // HRefs of row s against its neighbour rows.
    void CheckRefs(int32_t o, int32_t d, int32_t r, const std::vector<std::vector<uint32_t>>& rows) {
        const int32_t s = RowSlot(o, d, r);
        const std::vector<uint32_t>& own = rows[r];
        for (int32_t side : {+1, -1}) {
            const int32_t nr = r + side;
            if (nr < 0 || nr >= static_cast<int32_t>(rows.size())) continue;  // read by no ray
            const std::vector<uint32_t>& nb = rows[nr];
            // An unsound neighbour has been reported already and gives nothing to compare with.
            if (nb.empty()) continue;
            const ClusterRefs refs = HRefRow(side > 0 ? HRefsUp[s] : HRefsDown[s]);
            size_t j = 0;
            for (size_t k = 0; k < own.size(); ++k) {
                while (j + 1 < nb.size() && nb[j + 1] <= own[k]) ++j;
                if (refs[k] != j) {
                    Report("slot %d cluster %zu: HRefs%s = %u, the rule gives %zu", s, k,
                           side > 0 ? "Up" : "Down", refs[k], j);
                    return;
                }
            }
        }
    }

    void CheckScale(int32_t d) {
        const int32_t m = ScaleRowsOf(d);
        // Flat signatures seen from the x-rows, [x][y], compared with the y-rows afterwards.
        std::vector<uint64_t> fromX(static_cast<size_t>(m) * m, 0);
        for (int32_t o : {XRows, YRows}) {
            std::vector<std::vector<uint32_t>> rows(m);
            for (int32_t r = 0; r < m && !Full(); ++r) {
                RowFlats.assign(m, 0);
                rows[r] = CheckRow(o, d, r);
                if (rows[r].empty()) continue;
                for (int32_t c = 0; c + 1 < m && !Full(); ++c) {
                    // x-row r holds cell (r, c); y-row r holds cell (c, r).
                    const size_t cell =
                        o == XRows ? static_cast<size_t>(r) * m + c : static_cast<size_t>(c) * m + r;
                    // Both orientations reach the same index: with m = 2048, cell (3, 5) is
                    // position 5 of x-row 3 and position 3 of y-row 5, both 3 * 2048 + 5 = 6149.
                    // The last y-row is left out because x-rows have no flats at position m - 1.
                    // Cells of an unsound x-row stay 0, so they can bring mismatch reports here as
                    // well.
                    if (o == XRows) {
                        fromX[cell] = RowFlats[c];
                    } else if (r + 1 < m && fromX[cell] != RowFlats[c]) {
                        Report("scale %d cell (%d, %d): flat profile differs between its x-row and its y-row",
                               d, c, r);
                    }
                }
            }
            // A second pass, because a row's references need the starts of the rows on both sides
            // of it, including the one after it.
            for (int32_t r = 0; r < m && !Full(); ++r) {
                if (!rows[r].empty()) CheckRefs(o, d, r, rows);
            }
        }
    }

    const r3D& World;
    const size_t MaxReports;
    // Taken from HStarts once and applied to the other tables too, so all of them must share one
    // layout.
    const bool Packed;
    std::vector<std::string> Reports;
    // Scratch for the row checked last; CheckScale resets it to zeros before each CheckRow and
    // reads it right after.
    std::vector<uint64_t> RowFlats;
    std::unordered_set<uint32_t> CheckedPatterns;
};

// Length of a pattern of a sound world, loaded or built in memory.
int32_t SoundPatternLength(const r3D& world, uint32_t ref) {
    if ((world.Patterns.Last->Flags & ROM_Layout) != 0) return PatternTexels(ref)[-1] + 1;
    return world.Patterns.Last->DataLen(ref);
}

}  // namespace

// Hashes content and not pattern or list references, so the same world gives the same digest
// whether packed or built in memory. The search for the last start has no limit and relies on a
// row that CheckWorld accepts.
uint64_t DigestWorld(const r3D& world) {
    uint64_t h = kFnv1aBasis;
    for (int32_t o : {XRows, YRows}) {
        for (int32_t d = 0; d <= world.MaxScale; ++d) {
            for (int32_t r = 0; r < ScaleRowsOf(d); ++r) {
                const int32_t s = RowSlot(o, d, r);
                if (HStarts[s] == 0) continue;
                const uint32_t last = PositionValue(o, d, ScaleRowsOf(d) - 1);
                int32_t n = 0;
                while (StartRow(HStarts[s])[n] != last) ++n;
                ++n;
                // The slot number goes in first, so equal rows in different slots give a different
                // digest.
                h = Fnv1aWord(h, static_cast<uint32_t>(s));
                for (int32_t k = 0; k < n; ++k) {
                    h = Fnv1aWord(h, StartRow(HStarts[s])[k]);
                    h = Fnv1aWord(h, ClusterRefUp(s, k));
                    h = Fnv1aWord(h, ClusterRefDown(s, k));
                    for (int flat = 0; flat < 2; ++flat) {
                        if (flat && k == n - 1) break;
                        const Heights z = flat ? FlatZs(s, k) : WallZs(s, k);
                        const uint32_t* p = flat ? FlatSurfacePatterns(s, k) : WallPatterns(s, k);
                        for (int32_t i = 0; z[i] != kHeightEnd; ++i) {
                            h = Fnv1aWord(h, z[i]);
                            const int32_t len = p[i] == 0 ? 0 : SoundPatternLength(world, p[i]);
                            // The length precedes the texels and marks where they end; an open
                            // wall run counts as length 0 with no texels.
                            h = Fnv1aWord(h, static_cast<uint32_t>(len));
                            for (int32_t j = 0; j < len; ++j) h = Fnv1aWord(h, PatternTexels(p[i])[j]);
                        }
                    }
                }
            }
        }
    }
    return h;
}

// With maxReports above 0, an empty result means that every check held.
std::vector<std::string> CheckWorld(const r3D& world, size_t maxReports) {
    return Checker(world, maxReports).Run();
}

}  // namespace orb::demo
