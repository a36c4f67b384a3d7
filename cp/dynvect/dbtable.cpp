#include "cp/dynvect/dbtable.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "cp/assert.h"
#include "cp/dynvect/dvect_error.h"

namespace orb {

namespace {

DBElement* AllocRecords(int32_t n) {
    void* p = std::malloc(static_cast<size_t>(n) * sizeof(DBElement));
    if (p == nullptr) throw DVectError(DVE_Out_Of_RAM);
    return static_cast<DBElement*>(p);
}

}  // namespace

DBTable::~DBTable() {
    Clear();
}

void DBTable::Clear() {
    for (Chunk& c : Chunks) std::free(c.Records);
    Chunks.clear();
    Starts.clear();
    Chunks.shrink_to_fit();
    Starts.shrink_to_fit();
    Count = 0;
    Capacity = 0;
}

int32_t DBTable::ChunkOf(int32_t i) const {
    ORB_ASSERT("adynv", i >= 0 && i < Count);
    if (Chunks.size() == 1) return 0;
    // Starts rises strictly (no chunk is empty): the last chunk starting at or before i.
    auto it = std::upper_bound(Starts.begin(), Starts.end(), i);
    return static_cast<int32_t>(it - Starts.begin()) - 1;
}

DBElement* DBTable::Locate(int32_t i) const {
    int32_t c = ChunkOf(i);
    return Chunks[c].Records + (i - Starts[c]);
}

void DBTable::Insert(int32_t i, int32_t step) {
    ORB_ASSERT("adynv", i >= 0 && i <= Count && step > 0);
    try {
        // Room for one more chunk first, so that nothing below can fail halfway.
        Chunks.reserve(Chunks.size() + 1);
        Starts.reserve(Chunks.size() + 1);
    } catch (const std::bad_alloc&) {
        throw DVectError(DVE_Out_Of_RAM);
    }
    if (Chunks.empty()) {
        Chunks.push_back(Chunk{AllocRecords(step), 0, step});
        Starts.push_back(0);
        Capacity = step;
    }
    // The chunk that receives index i: the one holding i, or the last one for i == Count.
    int32_t c = (i == Count) ? ChunkCount() - 1 : ChunkOf(i);
    if (Chunks[c].Len == Chunks[c].Alloc) {
        if (Chunks.size() == 1 && Chunks[0].Alloc < ChunkMax) {
            // A small table grows by `step` records, up to one full chunk.
            int32_t grown = std::min(Chunks[0].Alloc + step, ChunkMax);
            DBElement* r = AllocRecords(grown);
            std::memcpy(r, Chunks[0].Records, sizeof(DBElement) * Chunks[0].Len);
            std::free(Chunks[0].Records);
            Capacity += grown - Chunks[0].Alloc;
            Chunks[0].Records = r;
            Chunks[0].Alloc = grown;
        } else {
            SplitChunk(c);
            if (i - Starts[c] > Chunks[c].Len) ++c;
        }
    }
    Chunk& k = Chunks[c];
    int32_t at = i - Starts[c];
    std::memmove(k.Records + at + 1, k.Records + at, sizeof(DBElement) * (k.Len - at));
    k.Records[at] = DBElement{0, 0, 0, 0};
    ++k.Len;
    for (size_t j = c + 1; j < Starts.size(); ++j) ++Starts[j];
    ++Count;
}

// Splits full chunk c into two halves; the new chunk follows it. Chunks and Starts have room.
void DBTable::SplitChunk(int32_t c) {
    DBElement* r = AllocRecords(ChunkMax);
    Chunk& k = Chunks[c];
    int32_t keep = k.Len / 2;
    int32_t moved = k.Len - keep;
    std::memcpy(r, k.Records + keep, sizeof(DBElement) * moved);
    k.Len = keep;
    Chunks.insert(Chunks.begin() + c + 1, Chunk{r, moved, ChunkMax});
    Starts.insert(Starts.begin() + c + 1, Starts[c] + keep);
    Capacity += ChunkMax;
}

void DBTable::RemoveChunk(int32_t c) {
    Capacity -= Chunks[c].Alloc;
    std::free(Chunks[c].Records);
    Chunks.erase(Chunks.begin() + c);
    Starts.erase(Starts.begin() + c);
}

void DBTable::Erase(int32_t i) {
    int32_t c = ChunkOf(i);
    Chunk& k = Chunks[c];
    int32_t at = i - Starts[c];
    std::memmove(k.Records + at, k.Records + at + 1, sizeof(DBElement) * (k.Len - at - 1));
    --k.Len;
    for (size_t j = c + 1; j < Starts.size(); ++j) --Starts[j];
    --Count;
    if (Chunks.size() == 1) return;  // the only chunk keeps its records even when empty
    if (k.Len == 0) {
        RemoveChunk(c);
        return;
    }
    // Keep chunks at least a quarter full: merge a small chunk into its successor when both fit.
    if (k.Len < ChunkMax / 4 && c + 1 < ChunkCount() && k.Len + Chunks[c + 1].Len <= ChunkMax) {
        Chunk& n = Chunks[c + 1];
        std::memmove(n.Records + k.Len, n.Records, sizeof(DBElement) * n.Len);
        std::memcpy(n.Records, k.Records, sizeof(DBElement) * k.Len);
        n.Len += k.Len;
        Starts[c + 1] = Starts[c];
        RemoveChunk(c);
    }
}

void DBTable::Move(int32_t from, int32_t to) {
    ORB_ASSERT("adynv", from >= 0 && from < Count && to >= 0 && to < Count);
    if (from == to) return;
    int32_t cf = ChunkOf(from);
    int32_t ct = ChunkOf(to);
    if (cf == ct) {
        DBElement* r = Chunks[cf].Records - Starts[cf];
        DBElement moving = r[from];
        if (from < to)
            std::memmove(r + from, r + from + 1, sizeof(DBElement) * (to - from));
        else
            std::memmove(r + to + 1, r + to, sizeof(DBElement) * (from - to));
        r[to] = moving;
        return;
    }
    // Across chunks: every chunk keeps its length, so nothing allocates. One record crosses each
    // chunk boundary between the two chunks.
    DBElement moving = *Locate(from);
    if (from < to) {
        Chunk* k = &Chunks[cf];
        int32_t at = from - Starts[cf];
        std::memmove(k->Records + at, k->Records + at + 1, sizeof(DBElement) * (k->Len - at - 1));
        for (int32_t j = cf + 1; j <= ct; ++j) {
            Chunk* prev = &Chunks[j - 1];
            k = &Chunks[j];
            prev->Records[prev->Len - 1] = k->Records[0];
            int32_t upTo = (j == ct) ? to - Starts[ct] : k->Len - 1;
            std::memmove(k->Records, k->Records + 1, sizeof(DBElement) * upTo);
        }
        k->Records[to - Starts[ct]] = moving;
    } else {
        Chunk* k = &Chunks[cf];
        int32_t at = from - Starts[cf];
        std::memmove(k->Records + 1, k->Records, sizeof(DBElement) * at);
        for (int32_t j = cf - 1; j >= ct; --j) {
            Chunk* next = &Chunks[j + 1];
            k = &Chunks[j];
            next->Records[0] = k->Records[k->Len - 1];
            int32_t from_at = (j == ct) ? to - Starts[ct] : 0;
            std::memmove(k->Records + from_at + 1, k->Records + from_at,
                         sizeof(DBElement) * (k->Len - 1 - from_at));
        }
        k->Records[to - Starts[ct]] = moving;
    }
}

}  // namespace orb
