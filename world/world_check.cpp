// SPDX-License-Identifier: MIT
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
// entry by entry in their own order, into tables: for every byte of the z-list block the entry count
// of the sound z list that starts there (0: none), and for every entry of the pattern-list block the
// number of entries from it on that are fit for a wall run (open or a sound pattern), and that are fit
// for a surface (a sound pattern). A cluster profile is then judged in constant time whatever the
// length of its lists, and a row whose profiles the tables accept passes without reading its lists.
// A row shared by several slots is judged once for each distinct way the slots use it. The check's
// time is thus linear in the file's size, plus at most one constant-time step per cluster of every
// slot (some 11 million for rows of one cluster per cell), however long the lists.
// The check runs twice over: an accepting pass judges every slot by the tables without a word, its
// slots spread over a few threads for a large world, and says only whether the world is sound;
// when it is not, the plain passes walk the slots in order, one thread, and describe the first defect
// (the tables decide exactly what the plain checks decide, so the defect named is the same however
// the slots were spread).
// The first defect found is described as "<table>/<view>, slot <s> (<orientation> <row> at scale
// <d>), cluster <k>[, run or surface <i>]: <what is wrong>".
#include <algorithm>
#include <array>
#include <atomic>
#include <barrier>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <vector>

#include "cp/assert.h"
#include "cp/dynvect/arena.h"
#include "cp/unaligned.h"
#include "cp/usable_cpus.h"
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

// Most threads the check of a large world uses: its passes read the tables once, at the rate the
// memory gives, which a few cores reach. A thread takes slots kChunk at a time.
constexpr int kMaxCheckThreads = 8;
constexpr uint64_t kClustersPerThread = 100000;
constexpr int32_t kChunk = 32;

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

// The check's tables live in the stores' arena, whose memory comes in large pages where the system
// offers them: ordinary heap memory costs a fresh process a page fault per 4 KiB, which for the tables
// of a large world (megabytes, sized by its list blocks) takes longer than judging them. A plain
// standard allocator (stateless: every arena block comes from the one arena) rather than a memory
// resource, which not every standard library offers.
template <typename T>
struct ArenaTables {
    using value_type = T;
    ArenaTables() = default;
    template <typename U>
    ArenaTables(const ArenaTables<U>&) {}
    T* allocate(size_t n) {
        static_assert(alignof(T) <= 8, "arena blocks are aligned to 8 bytes");
        return orb::ArenaPtr<T>(orb::ArenaAlloc(n * sizeof(T)));
    }
    void deallocate(T* p, size_t) { orb::ArenaFree(orb::ArenaRef(p)); }
    friend bool operator==(const ArenaTables&, const ArenaTables&) { return true; }
};
template <typename T>
using TableVector = std::vector<T, ArenaTables<T>>;

// For every entry of the pattern-list block, how many entries from it on, itself included, are fit
// (for a wall run, or for a surface), up to kMany; and one bit per entry, set for the unfit ones, with
// the number of set bits before each 64-bit word. A list of e < kMany entries starting at entry i is
// fit throughout, and ends inside the block, exactly when Run(i) >= e: one load per profile. A longer
// list is answered in constant time by the counts of its range's whole words.
class FitRuns {
  public:
    static constexpr uint32_t kMany = 255;  // runs and lists of kMany entries or more

    explicit FitRuns(uint64_t count)
        : Count(count), Runs(count + 1, 0), Words(count / 64 + 2, 0), Before(count / 64 + 3, 0) {}
    // Entry i is fit or not. Called for every entry from the last to the first, then CountUnfit.
    void Judge(uint64_t i, bool fit) {
        const uint32_t run = fit ? std::min(Runs[i + 1] + 1u, kMany) : 0;
        Runs[i] = static_cast<uint8_t>(run);
        if (!fit) Words[i / 64] |= uint64_t{1} << (i % 64);
    }
    void CountUnfit() {
        for (size_t w = 0; w + 1 < Before.size(); ++w) Before[w + 1] = Before[w] + std::popcount(Words[w]);
    }
    // Per entry, and 0 for the end (the entry count): the run of fit entries from it, at most kMany.
    const uint8_t* RunsFrom() const { return Runs.data(); }
    // Entries i .. i + e - 1 are all fit (and inside the block), for any i and e.
    bool Fit(uint64_t i, uint64_t e) const {
        if (i > Count || e > Count - i) return false;
        if (e < kMany) return Runs[i] >= e;
        const uint64_t b = i + e;
        const uint64_t wa = i / 64, wb = b / 64;
        const uint64_t head = Words[wa] >> (i % 64);
        const uint64_t tail = Words[wb] & ((uint64_t{1} << (b % 64)) - 1);
        return (head | tail) == 0 && Before[wb] == Before[wa + 1];
    }

  private:
    uint64_t Count;                // entries of the block
    TableVector<uint8_t> Runs;     // one more than the entries: the end, which counts 0
    TableVector<uint64_t> Words;   // the unfit entries
    TableVector<uint64_t> Before;  // Before[w]: set bits in the words before w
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

// Row verdicts already reached: rows shared by many slots are judged once. The accepting pass keeps
// one set per thread, the plain passes one of their own.
struct RowVerdicts {
    SoundRows<3> Starts;    // HStarts {row, first, last}, with the row's cluster count
    SoundRows<5> Profiles;  // {VerZ, VerP, FlatZ, FlatP rows, n}
    SoundRows<5> Refs;      // {row, own starts, neighbour's starts, n, m}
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
          ZListEntries(ZLists.Size() + 1, 0),
          WallFit(ListEntries),
          FlatFit(ListEntries) {
        JudgeZLists();
        JudgePatternLists();
    }

    std::string Run() {
        if (World.MaxScale < 0 || World.MaxScale > kLoadableMaxScale) {
            return Format("world header: MaxScale %d outside 0..%d", World.MaxScale, kLoadableMaxScale);
        }
        if (AllSound()) return "";
        // Something is wrong: the plain passes find the first defect in their order and describe it.
        std::fill(Clusters.begin(), Clusters.end(), 0);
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
        ORB_ASSERT_TEXT("3d_coord", !Defect.empty(),
                        "the accepting pass refused a world that the plain checks accept");
        return Defect;
    }

  private:
    // ------------------------------------------------------------ the accepting pass
    // The same three passes without a word: each slot's rows are judged by what the plain checks
    // accept, and only the verdict is kept. They read the tables and their own slot's entries of
    // Clusters, so the slots are spread over threads; a refused slot only makes the verdict false.
    bool AllSound() {
        const int32_t perOrientation = ScaleBaseOf(World.MaxScale + 1);  // slots of scales 0..MaxScale
        const int32_t count = 2 * perOrientation;
        const auto slotOf = [perOrientation](int32_t i) {
            return i < perOrientation ? i : kOrientationSlots + i - perOrientation;
        };
        const int threads = CheckThreads();
        std::atomic<int32_t> nextStarts{0};
        std::atomic<int32_t> nextRows{0};
        std::atomic<bool> sound{true};
        std::barrier startsCounted(threads);
        const auto judge = [&] {
            RowVerdicts known;
            for (int32_t first; sound && (first = nextStarts.fetch_add(kChunk)) < count;) {
                for (int32_t i = first; i < std::min(first + kChunk, count); ++i) {
                    const int32_t s = slotOf(i);
                    const SlotRow where = RowOfSlot(s);
                    Clusters[s] = SoundStartCount(where.Orientation, where.Scale, where.Row, known.Starts);
                    if (Clusters[s] == 0) sound = false;
                }
            }
            // The profiles and HRefs read the counts of other slots.
            startsCounted.arrive_and_wait();
            for (int32_t first; sound && (first = nextRows.fetch_add(kChunk)) < count;) {
                for (int32_t i = first; i < std::min(first + kChunk, count); ++i) {
                    const int32_t s = slotOf(i);
                    const SlotRow where = RowOfSlot(s);
                    const bool hasUp = where.Row + 1 < ScaleRowsOf(where.Scale);
                    const bool hasDown = where.Row > 0;
                    if (!ProfilesSoundOnce(s, known.Profiles) ||
                        !RefRowSound(s, hasUp ? s + 1 : -1, HRefsUp[s], known.Refs) ||
                        !RefRowSound(s, hasDown ? s - 1 : -1, HRefsDown[s], known.Refs)) {
                        sound = false;
                    }
                }
            }
        };
        std::vector<std::thread> team;
        try {
            for (int t = 1; t < threads; ++t) team.emplace_back(judge);
        } catch (const std::system_error&) {
            // Fewer threads than asked for: the ones missing leave the barrier's count.
            for (int t = static_cast<int>(team.size()) + 1; t < threads; ++t) startsCounted.arrive_and_drop();
        }
        judge();
        for (std::thread& t : team) t.join();
        return sound;
    }

    // Threads for the accepting pass: about one per kClustersPerThread entries of the start rows (a
    // cluster each), at most kMaxCheckThreads and the CPUs the process may run on. A small world takes one:
    // starting a thread costs a tenth of a millisecond or more.
    int CheckThreads() const {
        return orb::ThreadsForWork(StartRows.Size() / 4, kClustersPerThread, kMaxCheckThreads);
    }

    // The cluster count of slot s's HStarts row (row r of orientation o at scale d) when the row is
    // sound (CheckStarts accepts it), else 0.
    int32_t SoundStartCount(int32_t o, int32_t d, int32_t r, SoundRows<3>& known) const {
        const int32_t s = RowSlot(o, d, r);
        const uint32_t row = ::HStarts[s];
        const uint32_t first = PositionValue(o, d, 0);
        const uint32_t last = PositionValue(o, d, (kWorldSize >> d) - 1);
        if (!StartRows.Holds(row, 4, 1)) return 0;
        // The verdict depends on the row and on the two positions only.
        const std::array<uint32_t, 3> key{row, first, last};
        if (uint32_t n = 0; known.Find(key, n)) return static_cast<int32_t>(n);
        const StartValues starts = StartRow(row);
        if (starts[0] != first) return 0;
        // A row one position long (scale 11) is one cluster.
        if (first == last) {
            known.Insert(key, 1);
            return 1;
        }
        // Entries starts[0 .. room - 1] lie inside the block. The values rise strictly from `first`,
        // so the walk ends at `last` within the row's length, or at a value that does not rise or
        // passes `last`.
        const uint64_t room = (StartRows.End - row) / 4;
        const uint64_t length = std::min<uint64_t>(room, static_cast<uint64_t>(last - first) + 1);
        uint32_t previous = first;
        for (uint64_t n = 1; n < length; ++n) {
            const uint32_t v = starts[n];
            if (v <= previous || v > last) return 0;
            if (v == last) {
                known.Insert(key, static_cast<uint32_t>(n + 1));
                return static_cast<int32_t>(n + 1);
            }
            previous = v;
        }
        return 0;
    }

    // The profiles of slot s, judged once per distinct set of rows and cluster count.
    bool ProfilesSoundOnce(int32_t s, SoundRows<5>& known) const {
        const std::array<uint32_t, 5> key{VerZStarts[s], VerPatterns[s], FlatZStarts[s], FlatPatterns[s],
                                          static_cast<uint32_t>(Clusters[s])};
        if (known.Contains(key)) return true;
        if (!ProfilesSound(s)) return false;
        known.Insert(key);
        return true;
    }

    // One HRefs row of slot s towards neighbour slot t (t < 0: no neighbour) is what CheckRefRow
    // accepts.
    bool RefRowSound(int32_t s, int32_t t, uint32_t row, SoundRows<5>& known) const {
        const int32_t n = Clusters[s];
        if (t < 0) return row == 0 || RefRows.Holds(row, 2ull * n, 1);
        if (!RefRows.Holds(row, 2ull * n, 1)) return false;
        const int32_t m = Clusters[t];
        // The verdict depends on the three rows and the two counts only.
        const std::array<uint32_t, 5> key{row, ::HStarts[s], ::HStarts[t], static_cast<uint32_t>(n),
                                          static_cast<uint32_t>(m)};
        if (known.Contains(key)) return true;
        if (FirstWrongRef(StartRow(::HStarts[s]), n, StartRow(::HStarts[t]), m, HRefRow(row)) < n)
            return false;
        known.Insert(key);
        return true;
    }

    // The first of the n references `refs` of a row with starts `starts` that does not name the
    // cluster of the neighbour row (m clusters, starts `other`) holding its start, or n when all do.
    // Both rows rise strictly from the same first position to the same last one, so the cluster j of
    // the neighbour holding starts[k] is the one with other[j] <= starts[k] < other[j + 1] (or the
    // last). A reference r is right when it is that j, or j - 1 when cluster j starts exactly at
    // starts[k]: either way r < m and other[r] <= starts[k] <= other[min(r + 1, m - 1)], the last
    // start being the row's last position, which no start passes. Start values stay below 8192.
    static int32_t FirstWrongRef(StartValues starts, int32_t n, StartValues other, int32_t m,
                                 ClusterRefs refs) {
        // Whole rows are judged without a branch; only a refused one is walked again for its entry.
        const uint32_t last = static_cast<uint32_t>(m - 1);
        uint32_t wrong = 0;
        for (int32_t k = 0; k < n; ++k) {
            const uint32_t r = refs[k];
            const uint32_t v = starts[k];
            const uint32_t below = std::min(r, last);
            const uint32_t above = below + (below < last);
            wrong |= static_cast<uint32_t>(r > last) | static_cast<uint32_t>(other[below] > v) |
                     static_cast<uint32_t>(v > other[above]);
        }
        if (wrong == 0) return n;
        for (int32_t k = 0; k < n; ++k) {
            const int32_t r = refs[k];
            const uint32_t v = starts[k];
            if (r < m && other[r] <= v && v <= other[std::min(r + 1, m - 1)]) continue;
            return k;
        }
        return n;
    }

    // ------------------------------------------------------------ the plain passes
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
        Clusters[s] = SoundStartCount(o, d, r, Known.Starts);
        if (Clusters[s] > 0) return;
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
        ORB_ASSERT_TEXT("3d_coord", false, "the starts judged unsound are sound");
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
                    ZListEntries[i] = static_cast<uint8_t>(std::min<uint64_t>(entries, kLongList));
                    if (entries >= kLongList) LongZListEntries[i] = static_cast<uint32_t>(entries);
                }
            }
            after[parity] = v;
        }
    }

    // One pass over the pattern-list block, from its end: the entries a wall run may hold (open or a
    // sound pattern) and those a surface may hold (a sound pattern).
    void JudgePatternLists() {
        const uint32_t* entry = PatternList(static_cast<uint32_t>(PatternLists.Begin));
        for (uint64_t i = ListEntries; i-- > 0;) {
            const uint32_t pattern = entry[i];
            const bool sound = pattern != 0 && PatternSound(pattern);
            WallFit.Judge(i, pattern == 0 || sound);
            FlatFit.Judge(i, sound);
        }
        WallFit.CountUnfit();
        FlatFit.CountUnfit();
    }

    // The judged tables accept the profiles of `count` clusters whose z lists are zRow[k] and whose
    // pattern lists are pRow[k]: each z list is sound, with e entries before its terminator, and its
    // pattern list holds e entries inside its block, on a whole entry, each fit by `fit`. Exactly what
    // the plain checks accept. `entries` gets the last cluster's e.
    // A reference outside its block is clamped to the tables' extra last entry, which refuses it, so
    // that every cluster of lists shorter than FitRuns::kMany entries takes the same few loads and
    // compares without a branch; a row with a longer list is judged again cluster by cluster.
    bool ProfileRowSound(const uint32_t* zRow, const uint32_t* pRow, int32_t count, const FitRuns& fit,
                         uint32_t& entries) const {
        const uint64_t zBegin = ZLists.Begin;
        const uint64_t zSize = ZLists.Size();
        const uint8_t* zEntries = ZListEntries.data();  // [zSize] = 0: no sound list
        const uint64_t pBegin = PatternLists.Begin;
        const uint64_t pEntries = ListEntries;
        const uint8_t* runs = fit.RunsFrom();  // [pEntries] = 0: nothing fits
        uint32_t misaligned = 0;
        bool sound = true;
        bool longLists = false;
        uint32_t e = 0;
        for (int32_t k = 0; k < count; ++k) {
            const uint64_t z = std::min<uint64_t>(uint64_t{zRow[k]} - zBegin, zSize);
            const uint64_t p = uint64_t{pRow[k]} - pBegin;
            misaligned |= static_cast<uint32_t>(p) & 3;
            e = zEntries[z];
            // e = 0 (no sound list) wraps to the largest value, which no run reaches; a long list
            // (kMany) passes only a run of kMany, and is judged again below.
            sound &= e - 1u < runs[std::min(p / 4, pEntries)];
            longLists |= e == kLongList;
        }
        entries = e;
        if (!sound || misaligned != 0) return false;
        if (!longLists) return true;
        for (int32_t k = 0; k < count; ++k) {
            if (!ProfileListsSound(zRow[k], pRow[k], fit, entries)) return false;
        }
        return true;
    }

    // The same for one cluster, with lists of any length.
    bool ProfileListsSound(uint32_t zList, uint32_t patternList, const FitRuns& fit,
                           uint32_t& entries) const {
        const uint64_t z = ZLists.At(zList);
        if (z >= ZLists.Size()) return false;
        entries = ZListEntries[z];
        if (entries == 0) return false;
        if (entries == kLongList) entries = LongZListEntries.at(z);
        // Inside the block on a whole entry, with all its entries fit.
        const uint64_t p = PatternLists.At(patternList);
        return (p & 3) == 0 && fit.Fit(p / 4, entries);
    }

    // The judged tables accept every profile of slot s (whose HStarts row holds n clusters): all four
    // rows inside their blocks, every cluster's lists by ProfileRowSound, both border clusters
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
        if (!ProfileRowSound(verZRow, verPRow, n, WallFit, runs) ||
            !ProfileRowSound(flatZRow, flatPRow, n - 1, FlatFit, runs)) {
            return false;
        }
        // The border clusters: one run, solid (the pattern's soundness is judged above).
        for (const int32_t k : {0, n - 1}) {
            if (!ProfileListsSound(verZRow[k], verPRow[k], WallFit, runs) || runs != 1 ||
                PatternList(verPRow[k])[0] == 0) {
                return false;
            }
        }
        return true;
    }

    // The profiles of slot s, judged once per distinct set of rows and cluster count.
    void CheckProfilesOnce(int32_t s) {
        if (ProfilesSoundOnce(s, Known.Profiles)) return;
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
        if (RefRowSound(s, t, row, Known.Refs)) return;
        const int32_t n = Clusters[s];
        if (t >= 0 && row == 0) return Fail(view, s, -1, "row missing");
        if (!RefRows.Holds(row, 2ull * n, 1)) {
            return Fail(view, s, -1, Format("row of %d entries runs out of its block", n));
        }
        const int32_t m = Clusters[t];
        const StartValues starts = StartRow(::HStarts[s]);
        const StartValues other = StartRow(::HStarts[t]);
        const ClusterRefs refs = HRefRow(row);
        const int32_t k = FirstWrongRef(starts, n, other, m, refs);
        ORB_ASSERT_TEXT("3d_coord", k < n, "the HRefs row judged unsound is sound");
        Fail(view, s, k,
             Format("names cluster %d of slot %d (of %d clusters), not %d, which holds start %u", refs[k], t,
                    m, ClusterHolding(other, m, starts[k]), starts[k]));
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
    // there, 0 for no sound list; one more entry (0) stands for every reference outside the block.
    static constexpr uint8_t kLongList = FitRuns::kMany;  // or more: the count is in LongZListEntries
    TableVector<uint8_t> ZListEntries;
    std::unordered_map<uint64_t, uint32_t> LongZListEntries;
    FitRuns WallFit;    // pattern-list entries fit for wall runs (open, or sound patterns)
    FitRuns FlatFit;    // pattern-list entries fit for surfaces (sound patterns)
    RowVerdicts Known;  // rows the plain passes found sound
    std::string Defect;
};

}  // namespace

std::string r3D::CheckTables() const {
    if (!Packed()) return "the tables were not loaded from a file";
    return WorldChecker(*this).Run();
}
