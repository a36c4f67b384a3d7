// SPDX-License-Identifier: MIT
// One level of a multi-level vector store.
//
// A level holds the sorted, duplicate-free table of its elements (DBase), two buffers in which new
// elements are assembled (primary New_* and secondary Sec_*), and after a read the packed block of
// the level (ROM_Data). Every element of a level but the last is an array of 4-byte references to
// elements of the level below; an element of the last level is scalar data.
//
// An element's data lives in an arena block laid out as a signed 32-bit byte length followed by the
// data; Data_Pointer is the reference of the first data byte, so the length is the 32-bit word just
// before it. Elements are ordered by length first, then by their bytes compared as unsigned values.
#pragma once

#include <cstdint>
#include <iosfwd>

#include "cp/dynvect/dbtable.h"

namespace orb {

struct ParallelReads;  // cp/dynvect/dvect.h

// Option bits of DVectLevel::Flags (only the low byte is used).
inline constexpr uint32_t Align_2 = 0x01;       // element data blocks rounded up to an even length
inline constexpr uint32_t Align_4 = 0x02;       // ... to a multiple of 4; wins over Align_2
inline constexpr uint32_t Static_Table = 0x04;  // the level-0 primary buffer is the caller's fixed array
inline constexpr uint32_t ROM_Layout = 0x08;    // the level holds a packed block read from a stream
inline constexpr uint32_t Prefix_1 = 0x10;      // packed last-level elements carry a 1-byte prefix
inline constexpr uint32_t Prefix_2 = 0x20;      // ... a 2-byte prefix
inline constexpr uint32_t Prefix_4 = 0x40;      // ... a 4-byte prefix (the widest set bit wins)
inline constexpr uint32_t Prefix_Coded = 0x80;  // the prefix holds Len_Code(byte length)

// The value stored in a last-level length prefix in place of the byte length (Prefix_Coded).
using LenCodeFunction = int32_t (*)(int32_t length);

class DVectLevel {
  public:
    explicit DVectLevel(uint32_t flags);
    ~DVectLevel();
    DVectLevel(const DVectLevel&) = delete;
    DVectLevel& operator=(const DVectLevel&) = delete;

    // --- Fields (all public: owners and dumps read them). Sizes in bytes unless stated. ---
    DBTable DBase;                // elements, ascending DBCompare order; owned
    int32_t DBase_Len = 0;        // number of elements (mirrors DBase.Len())
    int32_t DBase_Alloc = 0;      // records allocated by the growth rule: DBase_Step more whenever a record
                                  // goes into a full table, never fewer (the figure the dumps print; the
                                  // chunked table's own capacity is DBase.Alloc())
    int32_t DBase_Step = 32;      // records added per growth
    uint8_t* ROM_Data = nullptr;  // packed block read from a stream, in the arena; owned
    int32_t ROM_Len = 0;          // byte length of the packed block; the writer stores the packed length
    LenCodeFunction Len_Code = nullptr;  // prefix value of a last-level element (Prefix_Coded)
    uint8_t* New_Table = nullptr;        // primary buffer; at level 0 the top array of references
    int32_t New_Len = 0;                 // bytes in use in the primary buffer
    int32_t New_Alloc = 0;               // bytes allocated for the primary buffer
    int32_t New_Elem_Ref = -1;           // DBase index the primary buffer was last stored as; -1 for none
    uint8_t* Sec_Table = nullptr;        // secondary buffer
    int32_t Sec_Len = 0;
    int32_t Sec_Alloc = 0;
    int32_t Sec_Elem_Ref = -1;
    int32_t New_Step = 256;      // bytes added per growth of either buffer
    int32_t Sec_Active = 0;      // 1 while the primary and secondary field groups are swapped
    DVectLevel* Next = nullptr;  // the level below; null at the last level
    DVectLevel* Prev = nullptr;  // the level above; null at level 0
    uint32_t Flags = 0;          // option bits above

    // Frees every element block, the record table, the packed block and each buffer (not a
    // Static_Table buffer) and resets every field to its initial value, Flags, Next and Prev included.
    void Clear();

    // --- Read-only accessors (editable form; checked by assertions) ---
    uint8_t* DBData(int32_t iElem) const;     // data of element iElem
    uint32_t DBRef(int32_t iElem) const;      // reference (Data_Pointer) of element iElem
    int32_t DBDataLen(int32_t iElem) const;   // byte length of element iElem
    int32_t DataLen(const uint8_t* p) const;  // the length word before p; 0 for nullptr
    int32_t DataLen(uint32_t ref) const;      // the same for a reference; 0 for 0
    int32_t& DBRefCount(int32_t iElem);       // Ref_Count of element iElem, to read or increment
    uint16_t NGetWord(int32_t Index) const;   // 16-bit item Index of the primary buffer (last level)
    uint32_t NGetRef(int32_t Index) const;    // 4-byte entry Index of the primary buffer
    uint32_t SGetRef(int32_t Index) const;    // 4-byte entry Index of the secondary buffer
    // Compares the candidate (data, len) with element iElem: -1, 0 or +1 (length first, then bytes).
    int DBCompare(const uint8_t* data, int32_t len, int32_t iElem) const;
    // Bisection by content: 1 and the index when found; else 0 and the insertion index.
    int DBFind(const uint8_t* data, int32_t len, int32_t& iElem) const;

    // --- Buffer editing (the N... operations work on the primary fields) ---
    void NSetByte(int32_t Index, uint8_t value);    // last level only
    void NSetWord(int32_t Index, uint16_t value);   // last level only
    void NSetDWord(int32_t Index, uint32_t value);  // last level only
    void NSetRef(int32_t Index);     // entry Index := reference to Next's New_Elem_Ref element (or null)
    void NSetSecRef(int32_t Index);  // ... to Next's Sec_Elem_Ref element
    void NClear(int32_t Index);      // entry Index := null, releasing what it referenced
    void NAddByte(uint8_t value);    // last level only
    void NAddWord(uint16_t value);   // last level only
    void NAddDWord(uint32_t value);  // last level only
    void NAddRef();                  // append a reference to Next's New_Elem_Ref element (or null)
    void NAddSecRef();               // append a reference to Next's Sec_Elem_Ref element (or null)
    void NAddNull();                 // append a null entry
    // Grows the primary buffer to at least n bytes (error 6 on a Static_Table level, error 1).
    void GrowNew(int32_t n);

    // --- Storing and releasing elements ---
    // Stores both buffers as elements (deduplicated); sets New_Elem_Ref and Sec_Elem_Ref.
    void StoreNew();
    // Stores a complete last-level element from memory; New_Elem_Ref := its index (-1 for length 0).
    void StoreBlock(const void* data, int32_t length);
    // New_Elem_Ref := index of the element `ref` refers to (-1 for 0); New_Len := 0. Error 2.
    void SelectElem(uint32_t ref);
    // Empties both buffers and undoes a swap.
    void StartNew();
    // Exchanges the primary and secondary field groups when Sec_Active differs from `active`.
    void SwapNewSec(int32_t active);
    // Opens an empty record at iElem.
    void DBInsert(int32_t iElem);
    // Drops one reference to element iElem; the last one removes it and releases its references.
    void DBRelease(int32_t iElem);
    // DBRelease of the element `ref` refers to; nothing for 0; error 4 when it is not an element.
    void DBReleaseData(uint32_t ref);
    // Sets Len_Code and Prefix_Coded.
    void SetLenCode(LenCodeFunction code);

    // --- Stream format ---
    // Width in bytes of the last-level prefix the flags ask for: 4, 2, 1 or 0.
    int32_t PrefixWidth() const;
    // Assigns every element its packed offset (stored in Ref_Count) and the total in ROM_Len.
    void ComputeRomOffsets();
    // Packed offset of the element `ref` refers to (ref != 0). Error 2.
    uint32_t DBRomOffset(uint32_t ref) const;
    // Writes this level's record with the given tag. Errors 14, 15, 2.
    void WriteLevel(uint32_t tag, std::ostream& os);
    // Reads this level's record, expecting the given tag (a large payload through `file`, if it has
    // a descriptor). Errors 13, 16, 6, 1.
    void ReadLevel(uint32_t expectedTag, std::istream& is, const ParallelReads& file);
    // Turns the offsets of a just-read block into references into Next's packed block; refuses
    // (error 16) an offset outside Next's payload or, for a reference level below, not a multiple of 4,
    // saying which entry: payloadAt is the payload position of block[0] (the record is read in pieces).
    void RelocateRefs(uint8_t* block, int32_t length, int64_t payloadAt = 0);

    // --- Optimiser and checks (progress lines to standard output) ---
    int32_t MarkSameStart();  // marks every element that begins a longer one; returns the count
    void UnlinkNew();         // level 0: redirects top array references to the marks
    void UnlinkDB();          // middle level: redirects the references inside the elements
    // Looks for the record whose Data_Pointer is `ref` itself, from `index` outwards.
    int FindSame(uint32_t ref, int32_t& index) const;
    void Resort(int32_t iElem);             // moves one changed record to its place in the order
    void OrderCheck();                      // prints the elements out of order
    int32_t MarkSameSection(int32_t step);  // marks every element contained in a longer one

  private:
    // Makes room for an item of s bytes at byte q of the primary buffer, zero-filling a gap.
    void ExtendNew(int32_t q, int32_t s);
    // Reference to Next's element `elemRef` (-1: null), its Ref_Count counted.
    uint32_t TakeRef(int32_t elemRef);
    void SetRefEntry(int32_t Index, int32_t elemRef);
    void AddRefEntry(int32_t elemRef);
    // Stores (data, len) as an element, deduplicated; returns its index (-1 when len is 0).
    int32_t StoreContent(const uint8_t* data, int32_t len, bool& inserted);
    // Copies (data, length) into a new element at insertion index i.
    void InsertElement(int32_t i, const uint8_t* data, int32_t length);
    // Index of the exact record of `ref` (by content, then FindSame); -1 when there is none.
    int32_t IndexOfRef(uint32_t ref) const;
    // Rewrites one reference to the mark of its element; returns true when it changed.
    bool UnlinkEntry(uint8_t* entry);
    void ResetFields();
};

}  // namespace orb
