// SPDX-License-Identifier: MIT
#include "authoring/compile/world_invariants.h"

#include <bit>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "cp/fnv1a.h"
#include "world/r3d.h"

namespace orb::compile {

namespace {

class Checker {
  public:
    Checker(const r3D& world, size_t maxReports)
        : World(world), MaxReports(maxReports), Packed((world.HStarts.Last->Flags & ROM_Layout) != 0) {}

    std::vector<std::string> Run() {
        if (World.SizeX != kWorldSize || World.SizeY != kWorldSize) {
            Report("sizes %d x %d, not 2048 x 2048", World.SizeX, World.SizeY);
        }
        if (World.MaxScale != kWorldMaxScale) Report("MaxScale %d, not %d", World.MaxScale, kWorldMaxScale);
        if (World.MaxScale < 0 || World.MaxScale > kWorldMaxScale) return Reports;
        for (int32_t o : {XRows, YRows}) {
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
    bool Full() const { return Reports.size() >= MaxReports; }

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
        if (ref == 0) return false;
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
            if (level->ROM_Data == nullptr || p < level->ROM_Data + 1 ||
                p >= level->ROM_Data + level->ROM_Len) {
                return 0;
            }
            len = p[-1] + 1;
            if (p + len > level->ROM_Data + level->ROM_Len) return 0;
        } else {
            len = level->DataLen(ref);
        }
        // A power of two by its one set bit (std::has_single_bit calls libgcc's popcount on a
        // baseline x86-64 build, a tenth of the demo world's check).
        if (len < 1 || len > 256 || (len & (len - 1)) != 0) return 0;
        return len;
    }

    // Reads the z list at `ref`: sets `count` to its heights (without the terminator). False, with a
    // report, when it is unsound. A long list judged sound without a report is remembered by its
    // reference, so a list shared by many clusters is walked once (an unsound one stops its row and
    // costs a report, so it is walked at most once per report); short lists are cheaper to walk again
    // than to look up.
    bool ReadZList(uint32_t ref, int32_t s, int32_t k, bool wall, size_t& count) {
        if (ref != 0 && LastZLists[wall].Ref == ref) {
            count = LastZLists[wall].Count;
            return true;
        }
        const char* what = wall ? "wall" : "flat";
        const size_t reportsBefore = Reports.size();
        count = 0;
        const DVectLevel* level = World.ZStarts.Last;
        if (ref == 0) {
            Report("slot %d cluster %d: no %s z list", s, k, what);
            return false;
        }
        uint16_t previous = 0;
        for (int32_t i = 0;; ++i) {
            if (!Holds(level, ref, 2 * (i + 1), false)) {
                Report("slot %d cluster %d: %s z list runs past its element without 0x7FFF", s, k, what);
                return false;
            }
            if (i == kShortList) {
                if (const auto known = SoundZLists.find(ref); known != SoundZLists.end()) {
                    LastZLists[wall] = {ref, known->second};
                    count = known->second;
                    return true;
                }
            }
            const uint16_t v = ZList(ref)[i];
            if (v == kHeightEnd) break;
            if (v > kMaxHeight || (i == 0 && v != 0) || (i > 0 && v <= previous)) {
                Report("slot %d cluster %d: %s z list entry %d = %u breaks 0-first rising heights", s, k,
                       what, i, v);
                return false;
            }
            previous = v;
            ++count;
        }
        if (count == 0) {
            Report("slot %d cluster %d: empty %s z list", s, k, what);
            return false;
        }
        if (!Packed && World.ZStarts.Last->DataLen(ref) != static_cast<int32_t>(2 * (count + 1))) {
            Report("slot %d cluster %d: %s z list element longer than its terminator", s, k, what);
        }
        if (count >= kShortList && Reports.size() == reportsBefore && !Full()) {
            SoundZLists.emplace(ref, count);
            LastZLists[wall] = {ref, count};
        }
        return true;
    }

    // Checks the patterns of one list of n runs or surfaces; open (0) entries allowed for walls.
    // A long list judged sound without a report is remembered by (reference, length, kind): the
    // same list shared by many clusters is walked once.
    bool CheckPatternList(uint32_t list, size_t n, int32_t s, int32_t k, bool wall) {
        if (n < kShortList) return WalkPatternList(list, n, s, k, wall);
        const uint64_t key = (static_cast<uint64_t>(n) << 33) | (static_cast<uint64_t>(wall) << 32) | list;
        if (LastPatternLists[wall] == key) return true;
        if (SoundPatternLists.contains(key)) {
            LastPatternLists[wall] = key;
            return true;
        }
        const size_t reportsBefore = Reports.size();
        const bool sound = WalkPatternList(list, n, s, k, wall);
        if (sound && Reports.size() == reportsBefore && !Full()) {
            SoundPatternLists.insert(key);
            LastPatternLists[wall] = key;
        }
        return sound;
    }

    bool WalkPatternList(uint32_t list, size_t n, int32_t s, int32_t k, bool wall) {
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
            if (!CheckedPatterns.insert(p).second) continue;
            const uint8_t* texels = PatternTexels(p);
            for (int32_t j = 0; j < len; ++j) {
                if (texels[j] < 40) {
                    Report("slot %d cluster %d: pattern texel %d = %u lies outside the colour cube", s, k, j,
                           texels[j]);
                    break;
                }
            }
        }
        return true;
    }

    // The flat signature of a cell: its surface heights and the texel each surface's pattern shows
    // at the cell, whose position enters only through its low byte (`low`, masked by each pattern's
    // length). The lists are sound. A long profile is hashed once per (z list, pattern list, low byte)
    // and remembered, so a long list shared by many one-cell clusters costs its length once per
    // distinct use, not once per cell.
    uint64_t FlatSignature(uint32_t zRef, uint32_t flats, size_t surfaces, uint32_t low) {
        uint64_t* known = nullptr;
        if (surfaces > kShortList) {
            const SignatureKey key{zRef, flats, low};
            if (LastSignature.first == key) return LastSignature.second;
            known = &Signatures.try_emplace(key, 0).first->second;
            if (*known != 0) {
                LastSignature = {key, *known};
                return *known;
            }
        }
        const Heights z = ZList(zRef);
        const uint32_t* list = PatternList(flats);
        uint64_t h = kFnv1aBasis;
        for (size_t i = 0; i < surfaces; ++i) {
            const uint8_t* p = PatternTexels(list[i]);
            const uint32_t mask = static_cast<uint32_t>(PatternLength(list[i]) - 1);
            h = Fnv1aWord(h, z[i]);
            h = Fnv1aWord(h, p == nullptr ? 0 : p[low & mask]);
        }
        // 0 marks a signature not yet hashed; a hash of 0 is only recomputed on each use.
        if (known != nullptr) {
            *known = h;
            LastSignature = {SignatureKey{zRef, flats, low}, h};
        }
        return h;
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
        size_t walls = 0;
        size_t surfaces = 0;
        for (int32_t k = 0; k < n && !Full(); ++k) {
            if (!ReadZList(RowRefs(VerZStarts[s])[k], s, k, true, walls)) return {};
            const uint32_t wallList = RowRefs(VerPatterns[s])[k];
            if (!CheckPatternList(wallList, walls, s, k, true)) return {};
            if ((k == 0 || k == n - 1) && (walls != 1 || PatternList(wallList)[0] == 0)) {
                Report("slot %d cluster %d: a border cluster needs one solid wall run from 0", s, k);
            }
            if (k == n - 1) break;
            const uint32_t zRef = RowRefs(FlatZStarts[s])[k];
            if (!ReadZList(zRef, s, k, false, surfaces)) return {};
            const uint32_t flats = RowRefs(FlatPatterns[s])[k];
            if (!CheckPatternList(flats, surfaces, s, k, false)) return {};
            // The flat signature of every cell of the cluster.
            const int32_t c0 = static_cast<int32_t>(starts[k] - first);
            const int32_t c1 = static_cast<int32_t>(starts[k + 1] - first);
            for (int32_t c = c0; c < c1; ++c) {
                RowFlats[c] = FlatSignature(zRef, flats, surfaces, PositionValue(o, d, c) & 0xFFu);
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
                    if (o == XRows) {
                        fromX[cell] = RowFlats[c];
                    } else if (r + 1 < m && fromX[cell] != RowFlats[c]) {
                        Report("scale %d cell (%d, %d): flat profile differs between its x-row and its y-row",
                               d, c, r);
                    }
                }
            }
            for (int32_t r = 0; r < m && !Full(); ++r) {
                if (!rows[r].empty()) CheckRefs(o, d, r, rows);
            }
        }
    }

    const r3D& World;
    const size_t MaxReports;
    const bool Packed;
    std::vector<std::string> Reports;
    std::vector<uint64_t> RowFlats;
    std::unordered_set<uint32_t> CheckedPatterns;

    // Lists shorter than this are walked (and profiles of at most this many surfaces hashed) at every
    // use: that costs a constant per cluster or cell and is no slower than a look-up.
    static constexpr size_t kShortList = 16;
    struct SignatureKey {
        uint32_t ZList;
        uint32_t Flats;
        uint32_t Low;
        bool operator==(const SignatureKey&) const = default;
    };
    struct SignatureKeyHash {
        size_t operator()(const SignatureKey& key) const {
            return static_cast<size_t>(
                Fnv1aWord(Fnv1aWord(Fnv1aWord(kFnv1aBasis, key.ZList), key.Flats), key.Low));
        }
    };
    // Lists judged sound without a report: z lists by reference (their height count), pattern lists
    // by (length << 33 | wall << 32 | reference).
    std::unordered_map<uint32_t, size_t> SoundZLists;
    std::unordered_set<uint64_t> SoundPatternLists;
    std::unordered_map<SignatureKey, uint64_t, SignatureKeyHash> Signatures;
    // The last of each kind found or added, per wall (1) and flat (0): rows mostly repeat their
    // lists, and one compare is cheaper than a look-up.
    struct LastZList {
        uint32_t Ref = 0;
        size_t Count = 0;
    };
    LastZList LastZLists[2];
    uint64_t LastPatternLists[2] = {0, 0};
    std::pair<SignatureKey, uint64_t> LastSignature{SignatureKey{0, 0, 0x100}, 0};
};

// Length of a pattern of a sound world, loaded or built in memory.
int32_t SoundPatternLength(const r3D& world, uint32_t ref) {
    if ((world.Patterns.Last->Flags & ROM_Layout) != 0) return PatternTexels(ref)[-1] + 1;
    return world.Patterns.Last->DataLen(ref);
}

}  // namespace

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

std::vector<std::string> CheckWorld(const r3D& world, size_t maxReports) {
    return Checker(world, maxReports).Run();
}

}  // namespace orb::compile
