// The check of a loaded world.
//
// The packed tables carry no counts: the renderer learns a row's clusters from the border walls, a
// list's runs from its 0x7FFF terminator and a pattern's length from its mask, and follows every
// reference without a test. A world file is outside input, so before any of it is handed out every
// row the renderer can reach is walked here the way the renderer walks it, with every read checked
// against the packed block of its level:
//   - MaxScale is 0..10, and rows exist in all four tables (HStarts, Ver and Flat rows of Patterns
//     and ZStarts, HRefs where a neighbour row exists) at every slot of scales 0..MaxScale in both
//     orientations;
//   - an HStarts row starts with the row's first position and rises strictly to its last position;
//     its entries up to that value are the row's clusters, n of them;
//   - the Ver rows hold n entries and the Flat rows n - 1 inside their blocks; z lists start at 0,
//     rise, stay below 0x7FFF and end with it, inside their block; each pattern list holds one
//     entry per run or surface inside its block;
//   - the first and the last cluster are walled by one solid run from 0;
//   - wall patterns are open (0) or patterns, flat patterns are patterns: a mask byte 2^k - 1
//     before mask + 1 texels that all lie inside the patterns block;
//   - HRefsUp/HRefsDown of every row with a neighbour row hold n entries that name, per cluster, the
//     neighbour's cluster holding the cluster's start (the largest j with HStarts[s±1][j] <=
//     HStarts[s][k], or j - 1 when that cluster starts at the same place); rows without a neighbour
//     may lack them, and when present they hold n entries.
// Elements may start at any byte of a deepest level's block (the z lists, the HStarts rows and the
// HRefs rows: their levels may carry length prefixes of any width); the middle levels of 4-byte
// references hold whole entries. Words are read with unaligned-safe loads.
// A world file is outside input, and a small one can name long lists from every cluster and one row
// from every slot, so no list is walked more than once: the two list blocks are first judged once,
// entry by entry in their own order, into tables small enough to stay in cache: for every byte of the
// z-list block the entry count of the sound z list that starts there (0: none; long lists in a side
// table), and for the pattern-list block one bit per entry unfit for a wall run (neither open nor a
// sound pattern) and one per entry unfit for a surface (not a sound pattern), with the count of set
// bits before each word. A cluster profile is then judged in constant time whatever the length of its
// lists, and a row whose profiles the tables accept passes without reading its lists; a row they
// refuse is walked by the plain checks, which describe its defect (the tables decide exactly what the
// plain checks decide, so this happens once, for the defect reported). A row shared by several slots
// is judged once for each distinct way the slots use it. The check's time is thus linear in the
// file's size, plus at most one constant-time step per cluster of every slot (some 11 million for rows
// of one cluster per cell), however long the lists.
// The first defect found is described as "<table>/<view>, slot <s> (<orientation> <row> at scale
// <d>), cluster <k>[, run or surface <i>]: <what is wrong>".
#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "cp/assert.h"
#include "cp/unaligned.h"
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
    // Offset of ref from the block's start: Size() or more when ref lies outside the block.
    uint64_t At(uint32_t ref) const { return uint64_t{ref} - Begin; }
    uint64_t Size() const { return End - Begin; }
    // `bytes` bytes at ref lie inside the block, ref a multiple of `align` (a power of two) from the
    // block's start: 4 for the entries of a middle level, 1 where elements may start at any byte.
    bool Holds(uint32_t ref, uint64_t bytes, uint32_t align) const {
        return ref != 0 && ref >= Begin && ref + bytes <= End && ((ref - Begin) & (align - 1)) == 0;
    }
};

// printf into a std::string (messages are short).
template <typename... Args>
std::string Format(const char* format, Args... args) {
    char text[160];
    std::snprintf(text, sizeof text, format, args...);
    return text;
}

// A view as messages name it: "<table>/<view>", and what its list entries are.
struct View {
    const char* Name;
    const char* Item;
};
constexpr View kStartsView{"HStarts/HStarts", "cluster"};
constexpr View kVerZView{"ZStarts/VerZStarts", "run"};
constexpr View kVerPView{"Patterns/VerPatterns", "run"};
constexpr View kFlatZView{"ZStarts/FlatZStarts", "surface"};
constexpr View kFlatPView{"Patterns/FlatPatterns", "surface"};
constexpr View kUpView{"HRefs/HRefsUp", "cluster"};
constexpr View kDownView{"HRefs/HRefsDown", "cluster"};

// A mask byte is 2^k - 1: 0, 1, 3, ..., 255.
bool MaskIsPowerOfTwoLess1(uint8_t mask) {
    return (mask & (mask + 1u)) == 0;
}

// One bit per entry of a block, with the number of set bits before each 64-bit word, so that whether
// any entry of a range has its bit set is known in constant time: the range's partial first and last
// words are looked at, the whole words between counted by the difference of their counts.
class CountedBits {
  public:
    explicit CountedBits(uint64_t count) : Words(count / 64 + 1, 0), Before(count / 64 + 2, 0) {}
    void Set(uint64_t i) { Words[i / 64] |= uint64_t{1} << (i % 64); }
    // Counts the words' bits; called once, after the last Set.
    void Count() {
        for (size_t w = 0; w < Words.size(); ++w) Before[w + 1] = Before[w] + std::popcount(Words[w]);
    }
    // Some entry a .. b - 1 (b up to the entry count) has its bit set.
    bool AnySet(uint64_t a, uint64_t b) const {
        if (a >= b) return false;
        const uint64_t wa = a / 64, wb = b / 64;
        if (wa == wb) return ((Words[wa] >> (a % 64)) & ((uint64_t{1} << (b - a)) - 1)) != 0;
        const uint64_t head = Words[wa] >> (a % 64);
        const uint64_t tail = Words[wb] & ((uint64_t{1} << (b % 64)) - 1);
        return (head | tail) != 0 || Before[wb] != Before[wa + 1];
    }

  private:
    std::vector<uint64_t> Words;
    std::vector<uint64_t> Before;
};

// Row verdicts already reached: the identities (references, counts) of row checks that found nothing
// wrong, with a value (a cluster count), so that a row shared by many slots is walked once. A small
// direct-mapped table without allocation: a row met again after another took its place is walked
// again, which costs time but never changes a verdict.
template <size_t N>
class SoundRows {
  public:
    using Key = std::array<uint32_t, N>;
    // True, and the value in `value`, when `key` is in the table.
    bool Find(const Key& key, uint32_t& value) const {
        const size_t i = Index(key);
        if (!Used[i] || Keys[i] != key) return false;
        value = Values[i];
        return true;
    }
    bool Contains(const Key& key) const {
        uint32_t value;
        return Find(key, value);
    }
    void Insert(const Key& key, uint32_t value = 0) {
        const size_t i = Index(key);
        Used[i] = true;
        Keys[i] = key;
        Values[i] = value;
    }

  private:
    static constexpr size_t kEntries = 256;
    static size_t Index(const Key& key) {
        uint64_t h = 0x9E3779B97F4A7C15ull;
        for (const uint32_t v : key) h = (h ^ v) * 0x100000001B3ull;
        return static_cast<size_t>(h ^ (h >> 29)) & (kEntries - 1);
    }
    std::array<Key, kEntries> Keys{};
    std::array<uint32_t, kEntries> Values{};
    std::array<bool, kEntries> Used{};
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
          Clusters(kRowSlots, 0),
          ListEntries(PatternLists.Size() / 4),
          ZListRuns(ZLists.Size(), 0),
          WallUnfit(ListEntries),
          FlatUnfit(ListEntries) {
        JudgeZLists();
        JudgePatternLists();
    }

    std::string Run() {
        if (World.MaxScale < 0 || World.MaxScale > kWorldMaxScale) {
            return Format("world header: MaxScale %d outside 0..%d", World.MaxScale, kWorldMaxScale);
        }
        for (int32_t pass = 0; pass < 3 && Defect.empty(); ++pass) {
            for (int32_t o = XRows; o <= YRows && Defect.empty(); ++o) {
                for (int32_t d = 0; d <= World.MaxScale && Defect.empty(); ++d) {
                    const int32_t rows = kWorldSize >> d;
                    for (int32_t r = 0; r < rows && Defect.empty(); ++r) {
                        if (pass == 0) CheckStarts(o, d, r);
                        if (pass == 1) CheckProfilesOnce(RowSlot(o, d, r));
                        if (pass == 2) CheckRefs(o, d, r, rows);
                    }
                }
            }
        }
        return Defect;
    }

  private:
    // Records the defect of view `view`, slot s, cluster k (< 0: the row as a whole), run or surface i
    // (< 0: none).
    void Fail(const View& view, int32_t s, int32_t k, int32_t i, const std::string& what) {
        const SlotRow where = RowOfSlot(s);
        Defect = Format("%s, slot %d (%s %d at scale %d)", view.Name, s,
                        where.Orientation == XRows ? "x-row" : "y-row", where.Row, where.Scale);
        if (k >= 0) Defect += Format(", cluster %d", k);
        if (i >= 0) Defect += Format(", %s %d", view.Item, i);
        Defect += ": " + what;
    }
    void Fail(const View& view, int32_t s, int32_t k, const std::string& what) { Fail(view, s, k, -1, what); }

    // HStarts row of slot s: first value the row's first position, strictly rising, ends at the
    // last position. Records the cluster count.
    void CheckStarts(int32_t o, int32_t d, int32_t r) {
        const View& view = kStartsView;
        const int32_t s = RowSlot(o, d, r);
        const uint32_t row = ::HStarts[s];
        const uint32_t first = PositionValue(o, d, 0);
        const uint32_t last = PositionValue(o, d, (kWorldSize >> d) - 1);
        if (row == 0) return Fail(view, s, -1, "row missing");
        if (!StartRows.Holds(row, 4, 1)) return Fail(view, s, -1, "row outside its block");
        // The verdict depends on the row and on the two positions only.
        const std::array<uint32_t, 3> key{row, first, last};
        if (uint32_t known = 0; SoundStarts.Find(key, known)) {
            Clusters[s] = static_cast<int32_t>(known);
            return;
        }
        const StartValues starts = StartRow(row);
        if (starts[0] != first) {
            return Fail(view, s, 0,
                        Format("starts at %u, not at the row's first position %u", starts[0], first));
        }
        // Entries starts[0 .. room - 1] lie inside the block.
        const uint64_t room = (StartRows.End - row) / 4;
        int32_t n = 1;
        while (starts[n - 1] != last) {
            if (static_cast<uint64_t>(n) >= room) {
                return Fail(view, s, n,
                            Format("row ends with its block before the row's last position %u", last));
            }
            if (starts[n] <= starts[n - 1]) {
                return Fail(view, s, n,
                            Format("start %u after %u: starts must rise", starts[n], starts[n - 1]));
            }
            if (starts[n] > last) {
                return Fail(view, s, n, Format("start %u past the row's last position %u", starts[n], last));
            }
            ++n;
        }
        Clusters[s] = n;
        SoundStarts.Insert(key, static_cast<uint32_t>(n));
    }

    // A row of `entries` 4-byte references of view `view`.
    bool RowSound(const View& view, int32_t s, uint32_t row, const Block& block, int32_t entries) {
        if (row == 0) {
            Fail(view, s, -1, "row missing");
            return false;
        }
        if (!block.Holds(row, 4ull * entries, 4)) {
            Fail(view, s, -1, Format("row of %d entries runs out of its block", entries));
            return false;
        }
        return true;
    }

    // A z list: 0 first, rising, below 0x7FFF, terminated inside its block. Returns the entries
    // before the terminator, or 0 after recording a defect.
    int32_t CheckZList(const View& view, int32_t s, int32_t k, uint32_t list) {
        if (list == 0) {
            Fail(view, s, k, "z list missing");
            return 0;
        }
        if (!ZLists.Holds(list, 2, 1)) {
            Fail(view, s, k, "z list outside its block");
            return 0;
        }
        const Heights z = ZList(list);
        if (z[0] != 0) {
            Fail(view, s, k, Format("z list starts at %d, not 0", z[0]));
            return 0;
        }
        int32_t n = 1;
        for (;;) {
            if (!ZLists.Holds(list + 2u * n, 2, 1)) {
                Fail(view, s, k, "z list runs out of its block before its 0x7FFF terminator");
                return 0;
            }
            if (z[n] == kHeightEnd) return n;
            if (z[n] > kMaxHeight) {
                Fail(view, s, k, n, Format("height %d above %d", z[n], kMaxHeight));
                return 0;
            }
            if (z[n] <= z[n - 1]) {
                Fail(view, s, k, n, Format("height %d after %d: heights must rise", z[n], z[n - 1]));
                return 0;
            }
            ++n;
        }
    }

    // A pattern list of `entries` references.
    const uint32_t* PatternListOf(const View& view, int32_t s, int32_t k, uint32_t list, int32_t entries) {
        if (list == 0) {
            Fail(view, s, k, "pattern list missing");
            return nullptr;
        }
        if (!PatternLists.Holds(list, 4ull * entries, 4)) {
            Fail(view, s, k, Format("pattern list of %d entries runs out of its block", entries));
            return nullptr;
        }
        return PatternList(list);
    }

    // A pattern: a mask byte 2^k - 1 and mask + 1 texels, all inside the patterns block.
    bool PatternSound(uint32_t pattern) const {
        if (pattern - 1u < PatternTexts.Begin || pattern >= PatternTexts.End) return false;
        const uint8_t mask = orb::ArenaBase[pattern - 1];
        return MaskIsPowerOfTwoLess1(mask) && PatternTexts.Holds(pattern, uint64_t{mask} + 1, 1);
    }
    // The same check, returning "" or what is wrong.
    std::string PatternDefect(uint32_t pattern) const {
        if (pattern - 1u < PatternTexts.Begin || pattern >= PatternTexts.End) {
            return "pattern outside the patterns block";
        }
        const uint8_t mask = orb::ArenaBase[pattern - 1];
        if (!MaskIsPowerOfTwoLess1(mask)) return Format("pattern mask 0x%02X is not 2^k - 1", unsigned{mask});
        if (!PatternTexts.Holds(pattern, uint64_t{mask} + 1, 1)) {
            return Format("pattern of %d texels runs out of the patterns block", mask + 1);
        }
        return "";
    }

    // One pass over the z-list block from its end: byte i starts a sound list when its word is 0 and
    // the words from it rise strictly, stay at most kMaxHeight and reach a terminator inside the
    // block (what CheckZList walks). The words from byte i are those from byte i + 2 with one in
    // front, so the walk keeps, for each parity of i, whether the words after i rise to a terminator.
    // A sound list keeps its entry count, one of kLongList or more in the side table.
    void JudgeZLists() {
        const uint64_t size = ZLists.Size();
        if (size < 2) return;
        const uint8_t* bytes = orb::ArenaBase + ZLists.Begin;
        bool tailRises[2] = {false, false};  // the words from i + 2 rise to a terminator (or are one)
        uint16_t after[2] = {0, 0};          // the word at i + 2
        uint64_t end[2] = {0, 0};            // the byte of the terminator after i, when tailRises
        for (uint64_t i = size - 1; i-- > 0;) {
            const int parity = static_cast<int>(i & 1);
            const uint16_t v = orb::LoadU16(bytes + i);
            if (v == kHeightEnd) {
                tailRises[parity] = true;
                end[parity] = i;
            } else {
                tailRises[parity] = tailRises[parity] && v <= kMaxHeight && v < after[parity];
                if (tailRises[parity] && v == 0) {
                    const uint64_t entries = (end[parity] - i) / 2;
                    ZListRuns[i] = static_cast<uint8_t>(std::min<uint64_t>(entries, kLongList));
                    if (entries >= kLongList) LongZListRuns[i] = static_cast<uint32_t>(entries);
                }
            }
            after[parity] = v;
        }
    }

    // One pass over the pattern-list block: the entries a wall run may not hold (neither open nor a
    // sound pattern) and those a surface may not hold (not a sound pattern).
    void JudgePatternLists() {
        const uint32_t* entry = PatternList(static_cast<uint32_t>(PatternLists.Begin));
        for (uint64_t i = 0; i < ListEntries; ++i) {
            const uint32_t pattern = entry[i];
            const bool sound = pattern != 0 && PatternSound(pattern);
            if (pattern != 0 && !sound) WallUnfit.Set(i);
            if (!sound) FlatUnfit.Set(i);
        }
        WallUnfit.Count();
        FlatUnfit.Count();
    }

    // The judged tables accept a cluster profile: its z list (at zList) is sound, with `entries`
    // entries before its terminator, and its pattern list (at patternList) holds that many entries
    // inside its block, each fit by `unfitBefore`. Exactly what the plain checks accept.
    bool ProfileListsSound(uint32_t zList, uint32_t patternList, const CountedBits& unfit,
                           uint32_t& entries) const {
        const uint64_t z = ZLists.At(zList);
        if (z >= ZLists.Size()) return false;
        entries = ZListRuns[z];
        if (entries == 0) return false;
        if (entries == kLongList) entries = LongZListRuns.at(z);
        // Inside the block on a whole entry, with all its entries.
        const uint64_t p = PatternLists.At(patternList);
        if ((p & 3) != 0 || p / 4 + entries > ListEntries) return false;
        return !unfit.AnySet(p / 4, p / 4 + entries);
    }

    // The judged tables accept every profile of slot s (whose HStarts row holds n clusters): all four
    // rows inside their blocks, every cluster's lists by ProfileListsSound, both border clusters
    // walled by one solid run.
    bool ProfilesSound(int32_t s) const {
        const int32_t n = Clusters[s];
        const uint32_t verZ = VerZStarts[s];
        const uint32_t verP = VerPatterns[s];
        const uint32_t flatZ = FlatZStarts[s];
        const uint32_t flatP = FlatPatterns[s];
        if (!ZRows.Holds(verZ, 4ull * n, 4) || !PatternRows.Holds(verP, 4ull * n, 4) ||
            !ZRows.Holds(flatZ, 4ull * (n - 1), 4) || !PatternRows.Holds(flatP, 4ull * (n - 1), 4)) {
            return false;
        }
        const uint32_t* verZRow = RowRefs(verZ);
        const uint32_t* verPRow = RowRefs(verP);
        const uint32_t* flatZRow = RowRefs(flatZ);
        const uint32_t* flatPRow = RowRefs(flatP);
        uint32_t runs = 0;
        for (int32_t k = 0; k < n - 1; ++k) {
            if (!ProfileListsSound(verZRow[k], verPRow[k], WallUnfit, runs) ||
                !ProfileListsSound(flatZRow[k], flatPRow[k], FlatUnfit, runs)) {
                return false;
            }
        }
        // The border clusters: one run, solid (the pattern's soundness is judged above and below).
        for (const int32_t k : {0, n - 1}) {
            if (!ProfileListsSound(verZRow[k], verPRow[k], WallUnfit, runs) || runs != 1 ||
                PatternList(verPRow[k])[0] == 0) {
                return false;
            }
        }
        return true;
    }

    // The profiles of slot s, judged once per distinct set of rows and cluster count.
    void CheckProfilesOnce(int32_t s) {
        const std::array<uint32_t, 5> key{VerZStarts[s], VerPatterns[s], FlatZStarts[s], FlatPatterns[s],
                                          static_cast<uint32_t>(Clusters[s])};
        if (SoundProfiles.Contains(key)) return;
        if (ProfilesSound(s)) {
            SoundProfiles.Insert(key);
            return;
        }
        CheckProfiles(s);
        ORB_ASSERT_TEXT("3d_coord", !Defect.empty(),
                        "the judged list tables refused a row that the plain checks accept");
    }

    void CheckProfiles(int32_t s) {
        const int32_t n = Clusters[s];
        const uint32_t verZ = VerZStarts[s];
        const uint32_t verP = VerPatterns[s];
        const uint32_t flatZ = FlatZStarts[s];
        const uint32_t flatP = FlatPatterns[s];
        if (!RowSound(kVerZView, s, verZ, ZRows, n) || !RowSound(kVerPView, s, verP, PatternRows, n) ||
            !RowSound(kFlatZView, s, flatZ, ZRows, n - 1) ||
            !RowSound(kFlatPView, s, flatP, PatternRows, n - 1)) {
            return;
        }
        for (int32_t k = 0; k < n; ++k) {
            const int32_t runs = CheckZList(kVerZView, s, k, RowRefs(verZ)[k]);
            if (runs == 0) return;
            const uint32_t* p = PatternListOf(kVerPView, s, k, RowRefs(verP)[k], runs);
            if (p == nullptr) return;
            for (int32_t i = 0; i < runs; ++i) {
                if (p[i] == 0) continue;  // an open run
                const std::string defect = PatternDefect(p[i]);
                if (!defect.empty()) return Fail(kVerPView, s, k, i, defect);
            }
            if ((k == 0 || k == n - 1) && (runs != 1 || p[0] == 0)) {
                return Fail(
                    kVerPView, s, k,
                    Format("border cluster walled by %d run(s), the first %s: it must be one solid run "
                           "from 0",
                           runs, p[0] == 0 ? "open" : "solid"));
            }
            if (k == n - 1) break;  // the last cluster has no flat profile
            const int32_t surfaces = CheckZList(kFlatZView, s, k, RowRefs(flatZ)[k]);
            if (surfaces == 0) return;
            const uint32_t* f = PatternListOf(kFlatPView, s, k, RowRefs(flatP)[k], surfaces);
            if (f == nullptr) return;
            for (int32_t i = 0; i < surfaces; ++i) {
                if (f[i] == 0) return Fail(kFlatPView, s, k, i, "surface without a pattern");
                const std::string defect = PatternDefect(f[i]);
                if (!defect.empty()) return Fail(kFlatPView, s, k, i, defect);
            }
        }
    }

    // The cluster of `m` start values holding v: the largest j with starts[j] <= v (0 when none).
    static int32_t ClusterHolding(StartValues starts, int32_t m, uint32_t v) {
        int32_t lo = 0, hi = m;  // starts[j] <= v for j < lo, > v for j >= hi
        while (lo < hi) {
            const int32_t mid = lo + (hi - lo) / 2;
            if (starts[mid] <= v) {
                lo = mid + 1;
            } else {
                hi = mid;
            }
        }
        return lo - 1;
    }

    // One HRefs row of slot s towards neighbour slot t (t < 0: no neighbour).
    void CheckRefRow(const View& view, int32_t s, int32_t t, uint32_t row) {
        const int32_t n = Clusters[s];
        if (t < 0) {
            if (row != 0 && !RefRows.Holds(row, 2ull * n, 1)) {
                Fail(view, s, -1, Format("row of %d entries runs out of its block", n));
            }
            return;
        }
        if (row == 0) return Fail(view, s, -1, "row missing");
        if (!RefRows.Holds(row, 2ull * n, 1)) {
            return Fail(view, s, -1, Format("row of %d entries runs out of its block", n));
        }
        const int32_t m = Clusters[t];
        // The verdict depends on the three rows and the two counts only.
        const std::array<uint32_t, 5> key{row, ::HStarts[s], ::HStarts[t], static_cast<uint32_t>(n),
                                          static_cast<uint32_t>(m)};
        if (SoundRefs.Contains(key)) return;
        const StartValues starts = StartRow(::HStarts[s]);
        const StartValues other = StartRow(::HStarts[t]);
        const ClusterRefs refs = HRefRow(row);
        // Both rows rise strictly from the same first position, so the cluster j of row t holding
        // starts[k] is the one with other[j] <= starts[k] < other[j + 1] (or the last). A reference r
        // is right when it is that j, or j - 1 when cluster j starts exactly at starts[k]: either way
        // other[r] <= starts[k] <= other[r + 1] (or r is the last). Start values stay below 8192.
        for (int32_t k = 0; k < n; ++k) {
            const int32_t r = refs[k];
            const uint32_t v = starts[k];
            const uint32_t next = r + 1 < m ? other[r + 1] : UINT32_MAX;
            if (r < m && other[r] <= v && v <= next) continue;
            return Fail(view, s, k,
                        Format("names cluster %d of slot %d (of %d clusters), not %d, which holds start %u",
                               r, t, m, ClusterHolding(other, m, v), v));
        }
        SoundRefs.Insert(key);
    }

    void CheckRefs(int32_t o, int32_t d, int32_t r, int32_t rows) {
        const int32_t s = RowSlot(o, d, r);
        CheckRefRow(kUpView, s, r + 1 < rows ? s + 1 : -1, HRefsUp[s]);
        if (Defect.empty()) CheckRefRow(kDownView, s, r > 0 ? s - 1 : -1, HRefsDown[s]);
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
    uint64_t ListEntries;           // 32-bit entries in the pattern-list block
    // Per byte of the z-list block: the entries before the terminator of the sound z list that starts
    // there, kLongList for kLongList or more (their count in LongZListRuns), 0 for no sound list.
    static constexpr uint8_t kLongList = 255;
    std::vector<uint8_t> ZListRuns;
    std::unordered_map<uint64_t, uint32_t> LongZListRuns;
    CountedBits WallUnfit;  // pattern-list entries unfit for a wall run
    CountedBits FlatUnfit;  // pattern-list entries unfit for a surface
    // Rows found sound: HStarts {row, first, last} with the row's cluster count, profiles {VerZ, VerP,
    // FlatZ, FlatP rows, n}, HRefs {row, own starts, neighbour's starts, n, m}.
    SoundRows<3> SoundStarts;
    SoundRows<5> SoundProfiles;
    SoundRows<5> SoundRefs;
    std::string Defect;
};

}  // namespace

std::string r3D::CheckTables() const {
    if (!Packed()) return "the tables were not loaded from a file";
    return WorldChecker(*this).Run();
}
