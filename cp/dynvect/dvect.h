// SPDX-License-Identifier: MIT
// The multi-level vector store (DVect): a tree of shared, duplicate-free variable-length arrays.
//
// A store has a fixed number of levels. Level 0 holds one array of references, the top array; every
// reference names an element of level 1; an element of any level but the last is an array of
// references to elements of the next level; an element of the last level is scalar data (bytes,
// 16-bit or 32-bit words, as the owner chooses). A reference is a uint32_t offset into the arena
// (cp/dynvect/arena.h), 0 for null, in the editable form (built with the cursor operations below) as
// in the packed form (read with Read).
//
// How an owner walks a packed store (no calls into the store, no length words):
//
//     uint32_t Top[16384];                                   // fixed top array, zero at start
//     DVectWords ZStarts(7831034, 3, 0, Top, sizeof Top);    // ID, levels, flags, fixed array, bytes
//     ZStarts.Read(file);                                    // level records, deepest first
//     uint32_t row = Top[s];                                 // 0: no row in slot s
//     const uint32_t* clusters = ArenaPtr<const uint32_t>(row);       // level-1 element: references
//     const uint16_t* z = ArenaPtr<const uint16_t>(clusters[k]);      // level-2 element: the data
//
// A non-null reference r is also simply ArenaBase + r. How many entries an element has is the
// owner's convention (fixed sizes, terminators in parallel data): the packed form keeps no counts
// for reference arrays, and before a last-level element only the prefix the writer asked for
// (for example the pattern mask, Prefix_1 | Prefix_Coded with LenToMask).
//
// A typical update of top entry i of a three-level store of 16-bit words:
//
//     S.Reset();
//     S.Down();                        // level 1, buffers emptied
//     for (each child) { S.Down(); S.AddWord(v)...; S.EndLevel(); S.AddRef(); }
//     S.EndLevel();                    // level 1 element stored, cursor at level 0
//     S.SetRef(i);                     // top entry i references it; the old one is released
//     S.CheckOrder();                  // error 7 unless the cursor is back at level 0
#pragma once

#include <cstdint>
#include <iosfwd>

#include "cp/dynvect/arena.h"
#include "cp/dynvect/dvect_error.h"
#include "cp/dynvect/dvect_level.h"

namespace orb {

// The file a stream reads, opened once more for positional reads (pread): a payload of some
// megabytes is then read and settled in parts on up to Threads threads, each part while it is still
// in its core's cache, which a fresh process reading into fresh memory needs (each thread faults in
// and fills its own pages). Descriptor -1 or Threads 1: read through the stream alone.
struct ParallelReads {
    int Descriptor = -1;  // open for reading, at the stream's byte 0
    int Threads = 1;
};

// The length code that turns a power of two L into the mask L-1 (256 -> 255, 1 -> 0); any other
// length, 0 included, throws DVectError 17.
int32_t LenToMask(int32_t length);

class DVect {
  public:
    // A store of `levels` levels (at least 1; 2 or more to be written or read), each with `flags`.
    // With a non-null fixedArray of `size` bytes, level 0's primary buffer (the top array) is that
    // caller-owned array: Static_Table is set on level 0, it is never freed and never grown.
    // Throws DVectError 1 when a level object cannot be allocated.
    DVect(uint32_t id, int32_t levels, uint32_t flags = 0, void* fixedArray = nullptr, int32_t size = 0);
    virtual ~DVect();
    DVect(const DVect&) = delete;
    DVect& operator=(const DVect&) = delete;

    DVectLevel* First = nullptr;    // level 0 (the top)
    DVectLevel* Last = nullptr;     // the deepest level
    DVectLevel* Current = nullptr;  // cursor of the editing interface; set by Reset
    uint32_t ID = 0;                // stream tag of the last level; level k above it uses ID + k

    // Prints one last-level element (data, length in bytes) for the dumps: bytes as hex pairs.
    virtual void PrintElement(std::ostream& os, const uint8_t* data, int32_t len) const;
    // Prints data as a zero-terminated string, never reading past len bytes.
    static void PrintString(std::ostream& os, const uint8_t* data, int32_t len);

    int32_t LevelCount() const;
    DVectLevel* Level(int32_t n) const;  // level n from the top, nullptr past the last

    // --- Flags ---
    void SetFirstFlags(uint32_t bits);      // OR into level 0
    void SetLastFlags(uint32_t bits);       // OR into the last level
    void SetAllFlags(uint32_t bits);        // OR into every level
    void SetLenCode(LenCodeFunction code);  // on the last level; sets Prefix_Coded

    // --- Stream format: one level record per level, the last level first (little-endian) ---
    // Writes the editable store. Errors 14, 15, 2. Overwrites every Ref_Count with packed offsets.
    void Write(std::ostream& os);
    // Reads into a freshly constructed store of the writer's ID and level count. Errors 13, 16, 6, 1.
    // With `file`, a large record's payload is read from the stream's file on several threads (the
    // stream then skips it); the result and the errors are the same.
    void Read(std::istream& is, const ParallelReads& file = {});
    // Frees every element and buffer, leaving the store as it was constructed (its levels, their
    // flags and level 0's fixed array), ready for another Read.
    void Empty();

    // --- Cursor operations (on Current) ---
    void Reset();     // Current := First
    void Down();      // to the level below, its buffers emptied; error 8
    void EndLevel();  // store Current's buffers, up one level; error 11 at level 0
    // Primary/secondary buffer selection on Current (appends fill that buffer) or, with onNext, on
    // Current->Next (the chosen element of the level below is what SetRef/AddRef reference).
    void SelectPrimary(bool onNext = false);
    void SelectSecondary(bool onNext = false);
    void SetRef(int32_t Index);                       // entry Index := the element just stored below; error 9
    void AddRef();                                    // append a reference to it; error 9
    void AddRefIfAny();                               // AddRef only when the level below has one; error 9
    void AddWord(uint16_t v);                         // append a 16-bit item at the last level; error 12
    void AddDWord(uint32_t v);                        // append a 32-bit item at the last level; error 12
    void SetBlock(const void* data, int32_t length);  // store a last-level element directly; error 10
    void SelectData(uint32_t ref);                    // re-select an existing element below; error 2
    void CheckOrder();                                // error 7 unless Current is First

    // --- Optimiser (progress lines to standard output) ---
    // Folds every element that begins a longer element of its level into that element, level by
    // level from the n-th level above the last up to the top. Errors 2, 3, 18.
    void Optimize(int32_t n);
    // Marks elements contained in longer elements of the same level (analysis only).
    void MarkSections();

    // --- Dumps (editable form), to a caller stream ---
    void PrintStats(std::ostream& os) const;
    void DumpLevels(std::ostream& os) const;
    void DumpTree(std::ostream& os) const;
    void CheckRefs(std::ostream& os) const;  // error 2 for an entry whose element is missing
    // Run-length list of `length` bytes of references into `below`.
    void PrintRefs(std::ostream& os, const DVectLevel* below, const uint8_t* entries, int32_t length) const;

  private:
    uint32_t CreatedFlags_ = 0;  // the levels' flags at construction
    void FreeLevels();           // clears and frees every level, from First down
    void PrintContent(std::ostream& os, const DVectLevel* p, const uint8_t* data, int32_t len) const;
    void PrintNode(std::ostream& os, uint32_t ref, const DVectLevel* level, int32_t depth,
                   int32_t levels) const;
};

// A store whose last-level elements are unsigned 16-bit words (printed in decimal).
class DVectWords : public DVect {
  public:
    using DVect::DVect;
    void PrintElement(std::ostream& os, const uint8_t* data, int32_t len) const override;
};

// A store whose last-level elements are signed 32-bit words (printed in decimal).
class DVectDWords : public DVect {
  public:
    using DVect::DVect;
    void PrintElement(std::ostream& os, const uint8_t* data, int32_t len) const override;
};

}  // namespace orb
