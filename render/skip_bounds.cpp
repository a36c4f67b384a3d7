// SPDX-License-Identifier: MIT
// Building the skip bounds: one pass over the rows of both orientations at every scale, the rows handed
// out in chunks to a few threads.
//
// Each row's features are first gathered into a mask per tile along the row (the row's own small array,
// reused for every row), and only then ORed into the tiles of the rows within the margin: most clusters
// are shorter than a tile, so a cluster costs one OR into the row array instead of one per tile it
// touches in each neighbouring row. Each thread ORs into small tiles of its own, and those into the
// bounds' when its rows are done; the large tiles are then the unions of the small ones.
#include "render/skip_bounds.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "cp/usable_cpus.h"
#include "render/walk/walk_world.h"
#include "world/r3d.h"
#include "world/world_views.h"

namespace walk = orb::render::walk;

namespace {

// The scale whose heights choose the bands. Any choice is safe (a height above the top band falls in
// the top band); a coarse scale has few clusters to read, and its heights, doubled back, are those of
// scale 0 to within a few units.
constexpr int32_t kBandScale = 3;

// A list is short when it ends within its first kShortList heights. A short list costs little to read
// again; a long one is read once per scale and thread and then remembered by its reference, so that a
// world whose clusters share a few long lists is read in time linear in its file (the clusters of a
// row may name one list of thousands of heights 2048 times), however those lists fall into a cache.
constexpr int32_t kShortList = 64;

bool IsShortList(Heights list) {
    for (int32_t i = 0; i < kShortList; ++i) {
        if (list[i] == kHeightEnd) return true;
    }
    return false;
}

// The highest height of a z list (0 for the empty list); heights rise, so it is the last one.
int32_t ListHighest(Heights list) {
    int32_t i = 0;
    while (list[i] != kHeightEnd) ++i;
    return i == 0 ? 0 : list[i - 1];
}

// The highest height any z list of scale `scale` holds (at least 1). A row whose references are those
// of the row before it holds the same lists, and a long list is read only the first time it is met.
int32_t HighestHeight(int32_t scale) {
    int32_t highest = 1;
    std::unordered_set<uint32_t> longLists;
    const auto take = [&](uint32_t zs) {
        const Heights list = ZList(zs);
        if (IsShortList(list) || longLists.insert(zs).second) highest = std::max(highest, ListHighest(list));
    };
    const int32_t rows = ScaleRowsOf(scale);
    for (int32_t o = XRows; o <= YRows; ++o) {
        const uint32_t last = PositionValue(o, scale, rows - 1);
        uint32_t previous[3] = {0, 0, 0};
        for (int32_t r = 0; r < rows; ++r) {
            const int32_t slot = RowSlot(o, scale, r);
            const uint32_t refs[3] = {::HStarts[slot], VerZStarts[slot], FlatZStarts[slot]};
            if (std::equal(refs, refs + 3, previous)) continue;
            std::copy(refs, refs + 3, previous);
            const StartValues starts = walk::Starts(slot);
            const uint32_t* wallZs = RowRefs(VerZStarts[slot]);
            const uint32_t* flatZs = RowRefs(FlatZStarts[slot]);
            for (int32_t k = 0;; ++k) {
                take(wallZs[k]);
                if (starts[k] == last) break;
                take(flatZs[k]);
            }
        }
    }
    return highest;
}

// ORs `bands` into the row's tiles that hold any of the cells [p0, p1] widened by the margin.
inline void MarkAlongRow(uint64_t* rowTiles, int32_t tileShift, int32_t lastCell, int32_t p0, int32_t p1,
                         uint64_t bands) {
    const int32_t a0 = std::max(0, p0 - kSkipTileMargin) >> tileShift;
    const int32_t a1 = std::min(lastCell, p1 + kSkipTileMargin) >> tileShift;
    for (int32_t a = a0; a <= a1; ++a) rowTiles[a] |= bands;
}

// The bands of z lists, remembered by their references: the world stores each distinct list once, so
// the clusters of a scale share a few thousand lists, and most clusters find theirs here instead of
// reading it again. Direct-mapped; a miss costs the reading of a short list, and a long list's bands are
// kept apart, exactly, the first time it is read (kShortList). Started afresh for every scale
// (the bands of a height differ between scales), with fewer entries for the coarser scales, which have
// fewer lists.
class ListBandsCache {
  public:
    static constexpr int32_t kBits = 12;  // entries of the finest scale: 2^12 (64 KiB)
    struct Entry {
        uint32_t Zs, Pats;  // the key (a z list is never at reference 0)
        uint64_t Bands;
    };
    static constexpr size_t kEntries = size_t{1} << kBits;
    // A cache in `entries` (kEntries, not initialised until Start).
    explicit ListBandsCache(Entry* entries) : Entries_(entries) {}

    // The entries for scale s: 2^kBits at scale 0, and as the lists of a scale number about half those
    // of the scale before, half as many for each coarser scale, down to 2^10.
    static int32_t BitsOf(int32_t s) { return std::max(10, kBits - s); }

    // Empties the first 2^bits entries (bits <= kBits) and uses only those from now on.
    void Start(int32_t bits) {
        Bits_ = bits;
        std::fill_n(Entries_, size_t{1} << bits, Entry{0, 0, 0});
        Long_.clear();
    }

    // The bands of the solid runs of the wall with z list `zs` and pattern list `pats`.
    uint64_t WallBands(const SkipScale& g, uint32_t zs, uint32_t pats) {
        Entry& e = Entries_[Index(zs, pats)];
        if (e.Zs == zs && e.Pats == pats) return e.Bands;
        e = Entry{zs, pats, Remembered(zs, pats, [&] {
                      const Heights walls = ZList(zs);
                      const uint32_t* patterns = PatternList(pats);
                      uint64_t bands = 0;
                      for (int32_t j = 0; walls[j] != kHeightEnd; ++j) {
                          if (patterns[j] != 0) bands |= g.Bands(walls[j], walls[j + 1] - 1);
                      }
                      return bands;
                  })};
        return e.Bands;
    }
    // The bands of the surfaces of the flat profile with z list `zs` (pattern key 0: no wall has it).
    uint64_t FlatBands(const SkipScale& g, uint32_t zs) {
        Entry& e = Entries_[Index(zs, 0)];
        if (e.Zs == zs && e.Pats == 0) return e.Bands;
        e = Entry{zs, 0, Remembered(zs, 0, [&] {
                      const Heights flats = ZList(zs);
                      uint64_t bands = 0;
                      for (int32_t i = 0; flats[i] != kHeightEnd; ++i) bands |= g.Bands(flats[i], flats[i]);
                      return bands;
                  })};
        return e.Bands;
    }

    // Starts loading the entry of a list (pats 0: a flat profile) and the list itself.
    void Prefetch(uint32_t zs, uint32_t pats) const {
        __builtin_prefetch(&Entries_[Index(zs, pats)]);
        __builtin_prefetch(ZList(zs).Data());
    }

  private:
    // The bands `read` gives for the list (zs, pats): read afresh for a short list, once for a long one.
    template <typename Read>
    uint64_t Remembered(uint32_t zs, uint32_t pats, Read read) {
        if (IsShortList(ZList(zs))) return read();
        const auto [at, added] = Long_.try_emplace(uint64_t{zs} << 32 | pats, 0);
        if (added) at->second = read();
        return at->second;
    }

    size_t Index(uint32_t zs, uint32_t pats) const {
        return ((zs * 0x9E3779B1u) ^ (pats * 0x85EBCA77u)) >> (32 - Bits_);
    }
    Entry* Entries_;
    int32_t Bits_ = 0;
    std::unordered_map<uint64_t, uint64_t> Long_;  // the bands of the long lists met at this scale
};

// Gathers the bands of row r of orientation o at scale s into rowTiles (one mask per small tile along
// the row), and notes the index of the row's last cluster.
void GatherRow(const SkipScale& g, int32_t o, int32_t s, int32_t r, ListBandsCache& lists, uint64_t* rowTiles,
               uint16_t& lastCluster) {
    const int32_t shift = g.Levels[0].TileShift;
    const int32_t lastCell = g.Rows - 1;
    const int32_t base = static_cast<int32_t>(PositionValue(o, s, 0));
    const uint32_t last = PositionValue(o, s, lastCell);
    const int32_t slot = RowSlot(o, s, r);
    const StartValues starts = walk::Starts(slot);
    const uint32_t* wallZs = RowRefs(VerZStarts[slot]);
    const uint32_t* wallPats = RowRefs(VerPatterns[slot]);
    const uint32_t* flatZs = RowRefs(FlatZStarts[slot]);
    int32_t n = 0;  // the row's last cluster: the one starting at the row's last position
    while (starts[n] != last) ++n;
    lastCluster = static_cast<uint16_t>(n);
    // Clusters 0 .. n have walls, 0 .. n - 1 flat profiles. The lists of the cluster kPrefetchAhead on
    // are asked for while this one is marked: the cache entries and lists lie all over memory.
    constexpr int32_t kPrefetchAhead = 8;
    for (int32_t k = 0; k <= n; ++k) {
        if (k + kPrefetchAhead <= n) {
            lists.Prefetch(wallZs[k + kPrefetchAhead], wallPats[k + kPrefetchAhead]);
            if (k + kPrefetchAhead < n) lists.Prefetch(flatZs[k + kPrefetchAhead], 0);
        }
        const int32_t start = static_cast<int32_t>(starts[k]) - base;
        // The wall stands between cells start - 1 and start: its solid runs.
        const uint64_t wallBands = lists.WallBands(g, wallZs[k], wallPats[k]);
        if (wallBands != 0) MarkAlongRow(rowTiles, shift, lastCell, start - 1, start, wallBands);
        if (k == n) break;
        // The flat surfaces over the cluster's cells.
        const int32_t end = static_cast<int32_t>(starts[k + 1]) - base;
        const uint64_t flatBands = lists.FlatBands(g, flatZs[k]);
        if (flatBands != 0) MarkAlongRow(rowTiles, shift, lastCell, start, end - 1, flatBands);
    }
}

// Rows of one orientation at one scale that a thread takes at a time: small enough that the threads
// finish together, large enough that handing them out costs nothing.
constexpr int32_t kChunkRows = 32;

struct RowChunk {
    int32_t Scale, Orientation, First, End;  // rows [First, End) of one orientation at one scale
};

// What one thread of the build changes: its own list cache and row array, and private masks of the
// small tiles of every scale, ORed into the bounds' masks when its rows are gathered. An OR does not
// depend on the order of its terms, so the masks come out the same however the rows are split.
struct GatherWorker {
    // The words a worker takes besides its cache: its row array and its masks.
    static size_t WordsOf(const SkipScale* scales, int32_t maxScale) {
        size_t words = static_cast<size_t>(ScaleRowsOf(0));
        for (int32_t s = 0; s <= maxScale; ++s) words += scales[s].Levels[0].Masks.size();
        return words;
    }
    // A worker with its cache in `entries` (ListBandsCache::kEntries) and the rest in `words` (WordsOf
    // words), neither initialised: first touched here and in the cache's Start by the worker's thread.
    GatherWorker(ListBandsCache::Entry* entries, uint64_t* words, const SkipScale* scales, int32_t maxScale)
        : Lists(entries), RowTiles(words) {
        uint64_t* at = RowTiles + ScaleRowsOf(0);
        for (int32_t s = 0; s <= maxScale; ++s) {
            const size_t tiles = scales[s].Levels[0].Masks.size();
            Small[s] = at;
            std::fill_n(at, tiles, 0);
            at += tiles;
        }
    }

    // What makes a row's features: its scale and orientation and its four references.
    struct RowKey {
        int32_t Scale = -1, Orientation = 0;
        uint32_t Starts = 0, WallZs = 0, WallPats = 0, FlatZs = 0;
        bool operator==(const RowKey&) const = default;
    };

    ListBandsCache Lists;
    int32_t ListScale = -1;            // the scale whose bands the cache holds
    uint64_t* RowTiles;                // one mask per small tile along a row: those of row Gathered
    RowKey Gathered;                   // the row last gathered into RowTiles (Scale -1: none yet)
    uint16_t GatheredLast = 0;         // that row's last cluster
    uint64_t* Small[kMaxScales] = {};  // each scale's small tiles
};

// Gathers rows [c.First, c.End) of orientation c.Orientation at scale c.Scale into the worker's small
// tiles of that scale, and notes each row's last cluster (its own slots only).
void GatherChunk(const SkipScale& g, const RowChunk& c, GatherWorker& w, uint16_t* lastClusters) {
    const int32_t s = c.Scale, o = c.Orientation;
    if (w.ListScale != s) {
        w.Lists.Start(ListBandsCache::BitsOf(s));
        w.ListScale = s;
    }
    const SkipLevel& small = g.Levels[0];
    uint64_t* const masks = w.Small[s];
    uint64_t* const rowTiles = w.RowTiles;
    const int32_t lastRow = g.Rows - 1;
    for (int32_t r = c.First; r < c.End; ++r) {
        // A row with the references of the row gathered before it (the world stores each distinct row
        // once) has the same features: its row array is still in place.
        const int32_t slot = RowSlot(o, s, r);
        const GatherWorker::RowKey key{
            s, o, ::HStarts[slot], VerZStarts[slot], VerPatterns[slot], FlatZStarts[slot]};
        if (key != w.Gathered) {
            std::fill_n(rowTiles, small.Tiles, 0);
            GatherRow(g, o, s, r, w.Lists, rowTiles, w.GatheredLast);
            w.Gathered = key;
        }
        lastClusters[slot] = w.GatheredLast;
        // The row's features reach the tiles of the rows within the margin.
        const int32_t b0 = std::max(0, r - kSkipTileMargin) >> small.TileShift;
        const int32_t b1 = std::min(lastRow, r + kSkipTileMargin) >> small.TileShift;
        for (int32_t b = b0; b <= b1; ++b) {
            // Along an x-row the positions are y; along a y-row they are x.
            for (int32_t a = 0; a < small.Tiles; ++a) {
                const size_t tile = o == XRows ? static_cast<size_t>(b) * small.Tiles + a
                                               : static_cast<size_t>(a) * small.Tiles + b;
                masks[tile] |= rowTiles[a];
            }
        }
    }
}

// The clusters of the world's start rows: the entries of the packed rows of a world read from a file.
// A world built in this process and not read back has no packed rows and counts as small.
uint64_t StartRowClusters(const r3D& world) {
    const orb::DVectLevel* rows = world.HStarts.Last;
    return rows != nullptr && rows->ROM_Data != nullptr ? static_cast<uint64_t>(rows->ROM_Len) / 4 : 0;
}

}  // namespace

int SkipBuildThreads(const r3D& world) {
    return orb::ThreadsForWork(StartRowClusters(world), kSkipClustersPerThread, kSkipMaxBuildThreads);
}

SkipBounds::SkipBounds(const r3D& world) : SkipBounds(world, SkipBuildThreads(world)) {}

SkipBounds::SkipBounds(const r3D& world, int threads)
    : MaxScale_(std::clamp(world.MaxScale, 0, kMaxScales - 1)), LastClusters_(2 * kOrientationSlots, 0) {
    // 64 bands over the heights of scale 0; each coarser scale halves its heights, so its bands halve.
    const int32_t bandScale = std::min(kBandScale, MaxScale_);
    const int32_t highest = std::min(kMaxHeight, HighestHeight(bandScale) << bandScale);
    int32_t heightShift = 0;
    while ((highest >> heightShift) >= 63) ++heightShift;
    for (int32_t s = 0; s <= MaxScale_; ++s) {
        SkipScale& g = Scales_[s];
        g.Rows = ScaleRowsOf(s);
        g.HeightShift = std::max(0, heightShift - s);
        for (int32_t l = 0; l < kSkipLevels; ++l) {
            SkipLevel& t = g.Levels[l];
            t.TileShift = std::min(kSkipTileShifts[l], kMaxScales - 1 - s);
            t.Tiles = g.Rows >> t.TileShift;
            t.Masks.assign(static_cast<size_t>(t.Tiles) * t.Tiles, 0);
        }
    }
    GatherAll(std::max(1, std::min(threads, kSkipMaxBuildThreads)));
    for (int32_t s = 0; s <= MaxScale_; ++s) {
        SkipScale& g = Scales_[s];
        const SkipLevel& small = g.Levels[0];
        // A large tile's mask: the union of the small tiles it covers.
        for (int32_t l = 1; l < kSkipLevels; ++l) {
            SkipLevel& t = g.Levels[l];
            const int32_t per = 1 << (t.TileShift - small.TileShift);
            for (int32_t x = 0; x < small.Tiles; ++x) {
                for (int32_t y = 0; y < small.Tiles; ++y) {
                    t.Masks[static_cast<size_t>(x / per) * t.Tiles + y / per] |= small.Mask(x, y);
                }
            }
        }
        // The unions of 2 x 2 tiles, for a try whose box reaches into the next tiles.
        for (SkipLevel& t : g.Levels) {
            t.Pairs.resize(t.Masks.size());
            for (int32_t x = 0; x < t.Tiles; ++x) {
                const int32_t x1 = std::min(x + 1, t.Tiles - 1);
                for (int32_t y = 0; y < t.Tiles; ++y) {
                    const int32_t y1 = std::min(y + 1, t.Tiles - 1);
                    t.Pairs[static_cast<size_t>(x) * t.Tiles + y] =
                        t.Mask(x, y) | t.Mask(x, y1) | t.Mask(x1, y) | t.Mask(x1, y1);
                }
            }
        }
    }
}

void SkipBounds::GatherAll(int threads) {
    // What the threads share, owned by the caller and by every thread started. A thread may start
    // milliseconds late on a busy machine (or wait for the core of the thread that made it): one that
    // finds every chunk taken ends at once, touching only this state, and nobody waits for it.
    struct Team {
        std::vector<RowChunk> Chunks;
        std::atomic<int32_t> Next{0};  // the next chunk to take
        // Threads that may be working on chunks: each counts itself in before it looks for a chunk and
        // out after it has merged its masks, so once every chunk is taken, 0 means all are merged.
        std::atomic<int32_t> Busy{0};
        std::mutex Merge;  // held while a thread ORs its masks into the bounds' masks
    };
    const auto team = std::make_shared<Team>();
    // The rows of every scale and orientation in chunks, the finest scale first: each thread's cache
    // then changes scale only a few times.
    for (int32_t s = 0; s <= MaxScale_; ++s) {
        for (int32_t o = XRows; o <= YRows; ++o) {
            for (int32_t r = 0; r < Scales_[s].Rows; r += kChunkRows) {
                team->Chunks.push_back(RowChunk{s, o, r, std::min(r + kChunkRows, Scales_[s].Rows)});
            }
        }
    }
    const int32_t count = static_cast<int32_t>(team->Chunks.size());
    // Takes chunks until none is left, then merges what it gathered. Reaches the bounds only after it
    // has taken a chunk.
    const auto gather = [this, team, count](GatherWorker& w) {
        int32_t i = team->Next.fetch_add(1);
        if (i >= count) return;
        for (; i < count; i = team->Next.fetch_add(1)) {
            const RowChunk& c = team->Chunks[static_cast<size_t>(i)];
            GatherChunk(Scales_[c.Scale], c, w, LastClusters_.data());
        }
        const std::lock_guard<std::mutex> lock(team->Merge);
        for (int32_t s = 0; s <= MaxScale_; ++s) {
            const uint64_t* own = w.Small[s];
            for (uint64_t& mask : Scales_[s].Levels[0].Masks) mask |= *own++;
        }
    };
    // The workers' memory, one part each, taken before any thread starts.
    const size_t words = GatherWorker::WordsOf(Scales_, MaxScale_);
    const size_t entries = ListBandsCache::kEntries;
    // Default-initialised (not zeroed): each worker fills its own part before reading it.
    const std::unique_ptr<ListBandsCache::Entry[]> caches(
        new ListBandsCache::Entry[static_cast<size_t>(threads) * entries]);
    const std::unique_ptr<uint64_t[]> memory(new uint64_t[static_cast<size_t>(threads) * words]);
    const auto helper = [this, team, count, gather](ListBandsCache::Entry* cache, uint64_t* part) {
        team->Busy.fetch_add(1);
        if (team->Next.load() < count) {
            GatherWorker w(cache, part, Scales_, MaxScale_);
            gather(w);
        }
        if (team->Busy.fetch_sub(1) == 1) team->Busy.notify_all();
    };
    for (int t = 1; t < threads; ++t) {
        try {
            std::thread(helper, caches.get() + t * entries, memory.get() + t * words).detach();
        } catch (const std::system_error&) {
            break;  // fewer threads than asked for: the chunks are shared among those that started
        }
    }
    GatherWorker own(caches.get(), memory.get(), Scales_, MaxScale_);
    gather(own);
    // The caller took chunks until none was left, so every chunk is taken, and the threads that took
    // them counted themselves in before.
    for (int32_t busy; (busy = team->Busy.load()) != 0;) team->Busy.wait(busy);
}

size_t SkipBounds::Bytes() const {
    size_t bytes = 0;
    for (int32_t s = 0; s <= MaxScale_; ++s) {
        for (const SkipLevel& t : Scales_[s].Levels)
            bytes += (t.Masks.size() + t.Pairs.size()) * sizeof(uint64_t);
    }
    return bytes + LastClusters_.size() * sizeof(uint16_t);
}
