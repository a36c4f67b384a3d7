// SPDX-License-Identifier: MIT
#include "cp/dynvect/dbtable.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "cp/assert.h"
#include "cp/dynvect/dvect_error.h"

namespace orb {

// Holds an ordered run of records, with a 64-bit key at the same position for each, in a list of
// heap chunks, so that an insertion or removal shifts the contents of one or two chunks instead of
// the whole table. ChunkOf turns an index into a chunk, and subtracting that chunk's entry in
// Starts gives the slot. LastKeys caches the key at a chunk's end, which SyncLast refreshes.
// Records and keys must be moved in step, and a changed length must be carried into the later
// Starts and into Count.
DBTable::Chunk DBTable::NewChunk(int32_t alloc) {
    void* p = std::malloc(static_cast<size_t>(alloc) * (sizeof(DBElement) + sizeof(uint64_t)));
    if (p == nullptr) throw DVectError(DVE_Out_Of_RAM);
    DBElement* r = static_cast<DBElement*>(p);
    return Chunk{r, reinterpret_cast<uint64_t*>(r + alloc), 0, alloc};
}

DBTable::~DBTable() {
    Clear();
}

// Freeing Records releases the keys too, since both lie in one malloc block. The table can be used
// again: the next Insert finds no chunk and makes a first one.
void DBTable::Clear() {
    for (Chunk& c : Chunks) std::free(c.Records);
    Chunks.clear();
    Starts.clear();
    LastKeys.clear();
    Chunks.shrink_to_fit();
    Starts.shrink_to_fit();
    LastKeys.shrink_to_fit();
    Count = 0;
    Capacity = 0;
}

int32_t DBTable::ChunkOf(int32_t i) const {
    ORB_ASSERT_VALUES("adynv", i >= 0 && i < Count, "i >= 0 && i < Count", ORB_VALUE(i), ORB_VALUE(Count));
    if (Chunks.size() == 1) return 0;
    // Starts rises strictly (no chunk is empty): the last chunk starting at or before i.
    auto it = std::upper_bound(Starts.begin(), Starts.end(), i);
    // With Starts {0, 4, 9} and i = 4, upper_bound stops at the 9, position 2, so the result is
    // chunk 1, slot 0.
    return static_cast<int32_t>(it - Starts.begin()) - 1;
}

// The pointer holds only until the table next changes: Insert, Erase and Move shift records
// between slots, and chunks may be freed.
DBElement* DBTable::Locate(int32_t i) const {
    int32_t c = ChunkOf(i);
    return Chunks[c].Records + (i - Starts[c]);
}

uint64_t DBTable::Key(int32_t i) const {
    int32_t c = ChunkOf(i);
    return Chunks[c].Keys[i - Starts[c]];
}

void DBTable::SetKey(int32_t i, uint64_t key) {
    int32_t c = ChunkOf(i);
    Chunks[c].Keys[i - Starts[c]] = key;
    // The key just written may be the chunk's last one.
    SyncLast(c);
}

void DBTable::SyncLast(int32_t c) {
    const Chunk& k = Chunks[c];
    LastKeys[c] = k.Len > 0 ? k.Keys[k.Len - 1] : 0;
}

void DBTable::Insert(int32_t i, int32_t step) {
    ORB_ASSERT_VALUES("adynv", i >= 0 && i <= Count && step > 0, "i >= 0 && i <= Count && step > 0", ORB_VALUE(i),
                      ORB_VALUE(Count), ORB_VALUE(step));
    try {
        // Room for one more chunk first, so that nothing below can fail halfway.
        Chunks.reserve(Chunks.size() + 1);
        Starts.reserve(Chunks.size() + 1);
        LastKeys.reserve(Chunks.size() + 1);
    } catch (const std::bad_alloc&) {
        throw DVectError(DVE_Out_Of_RAM);
    }
    // Only a new or cleared table gets here; one emptied by Erase still has its chunk.
    if (Chunks.empty()) {
        Chunks.push_back(NewChunk(step));
        Starts.push_back(0);
        LastKeys.push_back(0);
        Capacity = step;
    }
    // The chunk that receives index i: the one holding i, or the last one for i == Count.
    int32_t c = (i == Count) ? ChunkCount() - 1 : ChunkOf(i);
    if (Chunks[c].Len == Chunks[c].Alloc) {
        if (Chunks.size() == 1 && Chunks[0].Alloc < ChunkMax) {
            // A small table grows by `step` records, up to one full chunk.
            Chunk grown = NewChunk(std::min(Chunks[0].Alloc + step, ChunkMax));
            Chunk& old = Chunks[0];
            grown.Len = old.Len;
            std::memcpy(grown.Records, old.Records, sizeof(DBElement) * old.Len);
            std::memcpy(grown.Keys, old.Keys, sizeof(uint64_t) * old.Len);
            std::free(old.Records);
            Capacity += grown.Alloc - old.Alloc;
            old = grown;
        } else {
            SplitChunk(c);
            // In a full chunk of 8 split 4 and 4, slot 4 still appends to the first half, while
            // slot 5 becomes slot 1 of the second.
            if (i - Starts[c] > Chunks[c].Len) ++c;
        }
    }
    Chunk& k = Chunks[c];
    int32_t at = i - Starts[c];
    // The ranges overlap, hence memmove; when appending, at equals Len and nothing moves.
    std::memmove(k.Records + at + 1, k.Records + at, sizeof(DBElement) * (k.Len - at));
    std::memmove(k.Keys + at + 1, k.Keys + at, sizeof(uint64_t) * (k.Len - at));
    k.Records[at] = DBElement{0, 0, 0, 0};
    // The new key is 0 until SetKey sets it; nothing here places records by key.
    k.Keys[at] = 0;
    ++k.Len;
    SyncLast(c);
    for (size_t j = c + 1; j < Starts.size(); ++j) ++Starts[j];
    ++Count;
}

// Splits full chunk c into two halves; the new chunk follows it. The vectors have room.
void DBTable::SplitChunk(int32_t c) {
    // Allocated before anything is changed, so running out of memory leaves the records and chunks
    // as they were.
    Chunk n = NewChunk(ChunkMax);
    Chunk& k = Chunks[c];
    // An odd length gives the new chunk the extra record: 5 becomes 2 and 3.
    int32_t keep = k.Len / 2;
    n.Len = k.Len - keep;
    std::memcpy(n.Records, k.Records + keep, sizeof(DBElement) * n.Len);
    std::memcpy(n.Keys, k.Keys + keep, sizeof(uint64_t) * n.Len);
    k.Len = keep;
    int32_t start = Starts[c] + keep;
    Chunks.insert(Chunks.begin() + c + 1, n);
    Starts.insert(Starts.begin() + c + 1, start);
    LastKeys.insert(LastKeys.begin() + c + 1, 0);
    SyncLast(c);
    SyncLast(c + 1);
    Capacity += ChunkMax;
}

// Leaves Count and the other Starts alone, so the caller must already have moved or erased the
// chunk's records and adjusted both.
void DBTable::RemoveChunk(int32_t c) {
    Capacity -= Chunks[c].Alloc;
    std::free(Chunks[c].Records);
    Chunks.erase(Chunks.begin() + c);
    Starts.erase(Starts.begin() + c);
    LastKeys.erase(LastKeys.begin() + c);
}

void DBTable::Erase(int32_t i) {
    int32_t c = ChunkOf(i);
    Chunk& k = Chunks[c];
    int32_t at = i - Starts[c];
    std::memmove(k.Records + at, k.Records + at + 1, sizeof(DBElement) * (k.Len - at - 1));
    std::memmove(k.Keys + at, k.Keys + at + 1, sizeof(uint64_t) * (k.Len - at - 1));
    --k.Len;
    SyncLast(c);
    for (size_t j = c + 1; j < Starts.size(); ++j) --Starts[j];
    --Count;
    if (Chunks.size() == 1) return;  // the only chunk keeps its records even when empty
    // An empty chunk would share its start with its successor and break the strict rise that
    // ChunkOf searches by.
    if (k.Len == 0) {
        RemoveChunk(c);
        return;
    }
    // Keep chunks at least a quarter full: merge a small chunk into its successor when both fit.
    if (k.Len < ChunkMax / 4 && c + 1 < ChunkCount() && k.Len + Chunks[c + 1].Len <= Chunks[c + 1].Alloc) {
        Chunk& n = Chunks[c + 1];
        // The successor's contents move up by k.Len to open a gap at the front, which the small
        // chunk's records then fill, keeping the order.
        std::memmove(n.Records + k.Len, n.Records, sizeof(DBElement) * n.Len);
        std::memmove(n.Keys + k.Len, n.Keys, sizeof(uint64_t) * n.Len);
        std::memcpy(n.Records, k.Records, sizeof(DBElement) * k.Len);
        std::memcpy(n.Keys, k.Keys, sizeof(uint64_t) * k.Len);
        n.Len += k.Len;
        // Chunks starting at 10 with 2 records and at 12 with 5 become one starting at 10 with 7.
        // The successor's last key is unchanged, so LastKeys needs no update.
        Starts[c + 1] = Starts[c];
        RemoveChunk(c);
    }
}

// Here `to` is the record's final index, and the records between close up by one: moving 0 to 2 in
// A B C D gives B C A D.
void DBTable::Move(int32_t from, int32_t to) {
    ORB_ASSERT_VALUES("adynv", from >= 0 && from < Count && to >= 0 && to < Count,
                      "from >= 0 && from < Count && to >= 0 && to < Count", ORB_VALUE(from), ORB_VALUE(to),
                      ORB_VALUE(Count));
    if (from == to) return;
    int32_t cf = ChunkOf(from);
    int32_t ct = ChunkOf(to);
    // Copied out first, because the shifts below overwrite its slot.
    DBElement moving = Chunks[cf].Records[from - Starts[cf]];
    uint64_t movingKey = Chunks[cf].Keys[from - Starts[cf]];
    // Every chunk keeps its length, so nothing allocates: between the two chunks one record
    // crosses each chunk boundary.
    if (from < to) {
        Chunk* k = &Chunks[cf];
        int32_t at = from - Starts[cf];
        // The slot left free is the destination itself within one chunk, otherwise the chunk's
        // last slot, to be filled from the next chunk.
        int32_t upTo = (cf == ct) ? to - Starts[cf] : k->Len - 1;
        std::memmove(k->Records + at, k->Records + at + 1, sizeof(DBElement) * (upTo - at));
        std::memmove(k->Keys + at, k->Keys + at + 1, sizeof(uint64_t) * (upTo - at));
        for (int32_t j = cf + 1; j <= ct; ++j) {
            Chunk* prev = &Chunks[j - 1];
            k = &Chunks[j];
            // With chunks A B C and D E F, moving 1 to 4 first leaves A C and a free slot, which
            // takes D; E moves down and B lands in slot 1, giving A C D and E B F.
            prev->Records[prev->Len - 1] = k->Records[0];
            prev->Keys[prev->Len - 1] = k->Keys[0];
            SyncLast(j - 1);
            int32_t n = (j == ct) ? to - Starts[ct] : k->Len - 1;
            std::memmove(k->Records, k->Records + 1, sizeof(DBElement) * n);
            std::memmove(k->Keys, k->Keys + 1, sizeof(uint64_t) * n);
        }
        k->Records[to - Starts[ct]] = moving;
        k->Keys[to - Starts[ct]] = movingKey;
    } else {
        Chunk* k = &Chunks[cf];
        int32_t at = from - Starts[cf];
        // The mirror case: records shift up, so the free slot ends at the destination or at the
        // front of the chunk.
        int32_t downTo = (cf == ct) ? to - Starts[cf] : 0;
        std::memmove(k->Records + downTo + 1, k->Records + downTo, sizeof(DBElement) * (at - downTo));
        std::memmove(k->Keys + downTo + 1, k->Keys + downTo, sizeof(uint64_t) * (at - downTo));
        SyncLast(cf);
        for (int32_t j = cf - 1; j >= ct; --j) {
            Chunk* next = &Chunks[j + 1];
            k = &Chunks[j];
            next->Records[0] = k->Records[k->Len - 1];
            next->Keys[0] = k->Keys[k->Len - 1];
            int32_t lo = (j == ct) ? to - Starts[ct] : 0;
            std::memmove(k->Records + lo + 1, k->Records + lo, sizeof(DBElement) * (k->Len - 1 - lo));
            std::memmove(k->Keys + lo + 1, k->Keys + lo, sizeof(uint64_t) * (k->Len - 1 - lo));
            SyncLast(j);
        }
        k->Records[to - Starts[ct]] = moving;
        k->Keys[to - Starts[ct]] = movingKey;
    }
    // The moved key may have landed in the last slot of its chunk.
    SyncLast(ct);
    SyncLast(cf);
}

}  // namespace orb
