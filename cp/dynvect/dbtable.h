// SPDX-License-Identifier: MIT
// The sorted element table of one vector store level (DBase).
//
// Records are addressed by index 0 .. Len()-1 like an array, but are kept in chunks of at most
// ChunkMax records so that inserting or removing a record moves at most one chunk's records and
// one counter per chunk instead of the whole table; a level of a million elements stays fast to
// build. A table of up to ChunkMax records is one chunk that grows by `step` records at a time.
//
// Beside every record the table keeps a 64-bit search key set by the owner (the element's length
// and its first bytes, see ElementKey in the store's sources), so that bisections compare keys held
// together in memory and touch an element's data only when two keys are equal.
#pragma once

#include <cstdint>
#include <vector>

namespace orb {

// One element of a level, 16 bytes.
struct DBElement {
    uint32_t Data_Pointer;  // reference to the element data (its length word is the 4 bytes before)
    int32_t Ref_Count;      // references held by the level above; the writer stores the packed offset here
    uint32_t Link_Pointer;  // optimiser mark: data of a longer element beginning with (containing) this one
    int32_t Link_Offset;    // section mark: offset of this element's bytes inside the Link_Pointer element
};
static_assert(sizeof(DBElement) == 16, "DBElement is four 32-bit words");

class DBTable {
  public:
    static constexpr int32_t ChunkMax = 1024;  // records per chunk at most

    DBTable() = default;
    ~DBTable();
    DBTable(const DBTable&) = delete;
    DBTable& operator=(const DBTable&) = delete;

    int32_t Len() const { return Count; }
    // Records allocated (capacity of all chunks).
    int32_t Alloc() const { return Capacity; }

    DBElement& operator[](int32_t i) { return *Locate(i); }
    const DBElement& operator[](int32_t i) const { return *Locate(i); }

    // Opens a zeroed record with key 0 at index i (0 <= i <= Len()); the records from i up move one
    // place up. A one-chunk table grows by `step` records when full. Throws DVectError 1 with the
    // table unchanged when memory cannot be had.
    void Insert(int32_t i, int32_t step);
    // Removes record i; the records above move one place down.
    void Erase(int32_t i);
    // Moves record `from` (with its key) to index `to`; the records between shift by one place.
    void Move(int32_t from, int32_t to);
    // Frees every chunk.
    void Clear();

    // The search key of record i; the owner sets it whenever the record's data is set or changed.
    uint64_t Key(int32_t i) const;
    void SetKey(int32_t i, uint64_t key);

    // Direct chunk access for bisections and sequential walks: chunk c holds the records
    // ChunkStart(c) .. ChunkStart(c) + ChunkLen(c) - 1.
    int32_t ChunkCount() const { return static_cast<int32_t>(Chunks.size()); }
    int32_t ChunkStart(int32_t c) const { return Starts[c]; }
    int32_t ChunkLen(int32_t c) const { return Chunks[c].Len; }
    DBElement* ChunkRecords(int32_t c) const { return Chunks[c].Records; }
    const uint64_t* ChunkKeys(int32_t c) const { return Chunks[c].Keys; }
    // Key of the last record of chunk c (which is not empty).
    uint64_t ChunkLastKey(int32_t c) const { return LastKeys[c]; }
    // The chunk holding record i (0 <= i < Len()).
    int32_t ChunkOf(int32_t i) const;

  private:
    struct Chunk {
        DBElement* Records;  // Alloc records, then (same block) Alloc keys
        uint64_t* Keys;
        int32_t Len;
        int32_t Alloc;
    };
    static Chunk NewChunk(int32_t alloc);
    DBElement* Locate(int32_t i) const;
    void SyncLast(int32_t c);
    void SplitChunk(int32_t c);
    void RemoveChunk(int32_t c);

    std::vector<Chunk> Chunks;
    std::vector<int32_t> Starts;     // Starts[c]: index of the first record of chunk c
    std::vector<uint64_t> LastKeys;  // LastKeys[c]: key of the last record of chunk c
    int32_t Count = 0;
    int32_t Capacity = 0;
};

}  // namespace orb
