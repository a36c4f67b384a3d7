// SPDX-License-Identifier: MIT
// DVectLevel: element table, buffers, storing and releasing (editable form).
#include "cp/dynvect/dvect_level.h"

#include <cstdlib>
#include <cstring>

#include "cp/assert.h"
#include "cp/dynvect/arena.h"
#include "cp/dynvect/dvect_error.h"
#include "cp/dynvect/dvect_private.h"

namespace orb {

using dvect_detail::CompareContent;
using dvect_detail::ElementKey;
using dvect_detail::ElemLen;
using dvect_detail::LoadRef;
using dvect_detail::StoreRef;

DVectLevel::DVectLevel(uint32_t flags) : Flags(flags) {}

// Next and Prev are not deleted here: a level owns its own memory but not its neighbours.
DVectLevel::~DVectLevel() {
    Clear();
}

void DVectLevel::Clear() {
    for (int32_t c = 0; c < DBase.ChunkCount(); ++c) {
        const DBElement* r = DBase.ChunkRecords(c);
        // Data_Pointer refers to the first data byte, while the arena block starts 4 bytes earlier
        // at the length word, so that is the address to free. The records are the way to the
        // blocks, hence the blocks go before DBase.Clear().
        for (int32_t k = 0; k < DBase.ChunkLen(c); ++k) ArenaFree(r[k].Data_Pointer - 4);
    }
    DBase.Clear();
    ArenaFree(ArenaRef(ROM_Data));
    // A Static_Table buffer belongs to the caller. The flag has to be tested before ResetFields,
    // which sets Flags to 0.
    if ((Flags & Static_Table) == 0) {
        std::free(New_Table);
        std::free(Sec_Table);
    }
    ResetFields();
}

// Overwrites the pointers without freeing anything, so whatever they own must be released first,
// as Clear does. The values repeat the field initialisers in the class and have to change together
// with them.
void DVectLevel::ResetFields() {
    DBase_Len = 0;
    DBase_Alloc = 0;
    DBase_Step = 32;
    ROM_Data = nullptr;
    ROM_Len = 0;
    Len_Code = nullptr;
    New_Table = nullptr;
    New_Len = 0;
    New_Alloc = 0;
    New_Elem_Ref = -1;
    Sec_Table = nullptr;
    Sec_Len = 0;
    Sec_Alloc = 0;
    Sec_Elem_Ref = -1;
    New_Step = 256;
    Sec_Active = 0;
    Next = nullptr;
    Prev = nullptr;
    Flags = 0;
}

// --- Accessors ---

uint8_t* DVectLevel::DBData(int32_t iElem) const {
    ORB_ASSERT_VALUES("adynv", iElem < DBase_Len, "iElem<DBase_Len", ORB_VALUE(iElem), ORB_VALUE(DBase_Len));
    ORB_ASSERT_TEXT("adynv", (Flags & ROM_Layout) == 0, "(Flags & ROM_Layout)==0");
    return ArenaPtr(DBase[iElem].Data_Pointer);
}

// A reference keeps naming the same element when records are inserted or removed before it, while
// iElem shifts. That is why buffers and elements hold references and not indices.
uint32_t DVectLevel::DBRef(int32_t iElem) const {
    ORB_ASSERT_VALUES("adynv", iElem < DBase_Len, "iElem<DBase_Len", ORB_VALUE(iElem), ORB_VALUE(DBase_Len));
    ORB_ASSERT_TEXT("adynv", (Flags & ROM_Layout) == 0, "(Flags & ROM_Layout)==0");
    return DBase[iElem].Data_Pointer;
}

int32_t DVectLevel::DBDataLen(int32_t iElem) const {
    return DataLen(DBRef(iElem));
}

int32_t DVectLevel::DataLen(const uint8_t* p) const {
    return DataLen(ArenaRef(p));
}

// Reference 0 is the null entry and has no length word in front of it, so it is answered without
// touching the arena.
int32_t DVectLevel::DataLen(uint32_t ref) const {
    ORB_ASSERT_TEXT("adynv", (Flags & ROM_Layout) == 0, "(Flags & ROM_Layout)==0");
    return ref != 0 ? ElemLen(ref) : 0;
}

// Hands out the count itself. Changing it here removes nothing, even at 0; removal happens in
// DBRelease.
int32_t& DVectLevel::DBRefCount(int32_t iElem) {
    ORB_ASSERT_VALUES("adynv", iElem < DBase_Len, "iElem<DBase_Len", ORB_VALUE(iElem), ORB_VALUE(DBase_Len));
    ORB_ASSERT_TEXT("adynv", (Flags & ROM_Layout) == 0, "(Flags & ROM_Layout)==0");
    return DBase[iElem].Ref_Count;
}

// Index counts 2-byte items, not bytes: Index 3 reads bytes 6 and 7.
uint16_t DVectLevel::NGetWord(int32_t Index) const {
    ORB_ASSERT_VALUES("adynv", Index * 2 < New_Len, "Index*2 < New_Len", ORB_VALUE(Index), ORB_VALUE(New_Len));
    ORB_ASSERT_TEXT("adynv", Next == nullptr, "Next == NULL");
    uint16_t v;
    std::memcpy(&v, New_Table + Index * 2, 2);
    return v;
}

uint32_t DVectLevel::NGetRef(int32_t Index) const {
    ORB_ASSERT_VALUES("adynv", Index * 4 < New_Len, "Index*4 < New_Len", ORB_VALUE(Index), ORB_VALUE(New_Len));
    return LoadRef(New_Table + Index * 4);
}

uint32_t DVectLevel::SGetRef(int32_t Index) const {
    ORB_ASSERT_VALUES("adynv", Index * 4 < Sec_Len, "Index*4 < Sec_Len", ORB_VALUE(Index), ORB_VALUE(Sec_Len));
    return LoadRef(Sec_Table + Index * 4);
}

int DVectLevel::DBCompare(const uint8_t* data, int32_t len, int32_t iElem) const {
    uint32_t ref = DBRef(iElem);
    return CompareContent(data, len, ArenaBase + ref, ElemLen(ref));
}

int DVectLevel::DBFind(const uint8_t* data, int32_t len, int32_t& iElem) const {
    // An empty table has no chunk to look into; the first element goes to index 0.
    if (DBase_Len == 0) {
        iElem = 0;
        return 0;
    }
    ORB_ASSERT_TEXT("adynv", (Flags & ROM_Layout) == 0, "(Flags & ROM_Layout)==0");
    // Bisection in two steps, on the search keys first and on the data only where keys are equal:
    // the first chunk whose last element is not below the candidate, then inside that chunk. The
    // table is sorted, so this is the bisection over the whole table.
    const uint64_t key = ElementKey(data, len);
    // Different keys settle the order alone, which holds only while ElementKey sorts the same way
    // as CompareContent. Equal keys do not prove equal content, so the bytes decide then.
    auto compare = [&](uint64_t k, const DBElement& e) {
        if (key != k) return key < k ? -1 : 1;
        return CompareContent(data, len, ArenaBase + e.Data_Pointer, ElemLen(e.Data_Pointer));
    };
    int32_t lo = 0;
    int32_t hi = DBase.ChunkCount() - 1;
    while (lo < hi) {
        int32_t mid = (lo + hi) / 2;
        // Reads the last record of the chunk, so a chunk must never be empty.
        const DBElement& last = DBase.ChunkRecords(mid)[DBase.ChunkLen(mid) - 1];
        if (compare(DBase.ChunkLastKey(mid), last) <= 0)
            hi = mid;
        else
            lo = mid + 1;
    }
    const DBElement* r = DBase.ChunkRecords(lo);
    const uint64_t* keys = DBase.ChunkKeys(lo);
    int32_t a = 0;
    int32_t b = DBase.ChunkLen(lo);
    while (a < b) {  // invariant: records below a compare below the candidate, from b on above it
        int32_t mid = (a + b) / 2;
        int c = compare(keys[mid], r[mid]);
        if (c == 0) {
            iElem = DBase.ChunkStart(lo) + mid;
            return 1;
        }
        if (c > 0)
            a = mid + 1;
        else
            b = mid;
    }
    // Not found: a is where the candidate belongs in this chunk. With chunks of 3 and 2 records
    // and a candidate above them all, lo ends at 1 and a at 2, giving 3 + 2 = 5, the append
    // position.
    iElem = DBase.ChunkStart(lo) + a;
    return 0;
}

// Compares references and not content, so it does not depend on the table being sorted. The start
// index only affects speed; index is changed only on success.
int DVectLevel::FindSame(uint32_t ref, int32_t& index) const {
    // Outwards from index: index, index+1, index-1, index+2, index-2, ... until both ends are passed.
    for (int32_t d = 0;; ++d) {
        int32_t up = index + d;
        int32_t down = index - d;
        bool upIn = up >= 0 && up < DBase_Len;
        bool downIn = d > 0 && down >= 0 && down < DBase_Len;
        // With 3 records and a start at 2, the search visits 2, 1 and 0, then stops at d = 3,
        // where up is 5 and down is -1.
        if (up >= DBase_Len && down < 0) return 0;
        if (upIn && DBase[up].Data_Pointer == ref) {
            index = up;
            return 1;
        }
        if (downIn && DBase[down].Data_Pointer == ref) {
            index = down;
            return 1;
        }
    }
}

// Uses the element's own bytes as the search candidate, so the block of ref must still be
// allocated. Bisection may land on another record with equal content; equal records lie side by
// side in a sorted table, so FindSame then finds the right one after a few steps.
int32_t DVectLevel::IndexOfRef(uint32_t ref) const {
    int32_t i;
    if (!DBFind(ArenaBase + ref, ElemLen(ref), i)) return -1;
    if (DBase[i].Data_Pointer == ref) return i;
    return FindSame(ref, i) ? i : -1;
}

// --- Buffers ---

void DVectLevel::GrowNew(int32_t n) {
    if (Flags & Static_Table) throw DVectError(DVE_Static_Size_Exceeded);
    int64_t size = New_Alloc;
    // Rounds the missing bytes up to whole steps. With 256 bytes allocated, a step of 256 and n =
    // 300, 44 bytes are missing, one step is added and the size becomes 512.
    if (size < n) size += (static_cast<int64_t>(n) - size + New_Step - 1) / New_Step * New_Step;
    if (size > INT32_MAX) throw DVectError(DVE_Out_Of_RAM);
    // The old buffer is freed and the fields are changed only once the new one exists, so a failed
    // allocation leaves the level usable.
    uint8_t* b = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(size)));
    if (b == nullptr) throw DVectError(DVE_Out_Of_RAM);
    if (New_Len > 0) std::memcpy(b, New_Table, static_cast<size_t>(New_Len));
    std::free(New_Table);
    New_Table = b;
    New_Alloc = static_cast<int32_t>(size);
}

// Setting 4 bytes at q = 8 while New_Len is 4 zeroes bytes 4 to 11 and makes New_Len 12. On a
// reference level the skipped entries thus read as null references.
void DVectLevel::ExtendNew(int32_t q, int32_t s) {
    ORB_ASSERT_TEXT("adynv", q >= 0 && q <= INT32_MAX - s, "Index>=0");
    int32_t end = q + s;
    if (end <= New_Len) return;  // overwrites bytes in use
    if (end > New_Alloc) GrowNew(end);
    std::memset(New_Table + New_Len, 0, static_cast<size_t>(end - New_Len));
    New_Len = end;
}

void DVectLevel::NSetByte(int32_t Index, uint8_t value) {
    ORB_ASSERT_TEXT("adynv", Next == nullptr, "Next == NULL");
    // The edited buffer no longer stands for the element stored last. With -1 here and bytes in
    // the buffer, the assertion in the upper level's NSetRef fails until StoreNew has run.
    New_Elem_Ref = -1;
    ExtendNew(Index, 1);
    New_Table[Index] = value;
}

void DVectLevel::NSetWord(int32_t Index, uint16_t value) {
    ORB_ASSERT_TEXT("adynv", Next == nullptr, "Next == NULL");
    New_Elem_Ref = -1;
    ExtendNew(static_cast<int32_t>(static_cast<int64_t>(Index) * 2), 2);
    std::memcpy(New_Table + Index * 2, &value, 2);
}

void DVectLevel::NSetDWord(int32_t Index, uint32_t value) {
    ORB_ASSERT_TEXT("adynv", Next == nullptr, "Next == NULL");
    New_Elem_Ref = -1;
    ExtendNew(static_cast<int32_t>(static_cast<int64_t>(Index) * 4), 4);
    std::memcpy(New_Table + Index * 4, &value, 4);
}

// Whoever calls this must write the result into an entry, because the count already includes it. A
// negative index means an empty element and gives the null reference, with nothing counted.
uint32_t DVectLevel::TakeRef(int32_t elemRef) {
    if (elemRef < 0) return 0;
    ORB_ASSERT_TEXT("adynv", elemRef < Next->DBase_Len, "Next->New_Elem_Ref<Next->DBase_Len");
    DBElement& e = Next->DBase[elemRef];
    ++e.Ref_Count;
    return e.Data_Pointer;
}

void DVectLevel::SetRefEntry(int32_t Index, int32_t elemRef) {
    New_Elem_Ref = -1;
    int32_t q = static_cast<int32_t>(static_cast<int64_t>(Index) * 4);
    // Room first: a failed growth leaves every count as it was.
    ExtendNew(q, 4);
    // An entry beyond the former end was just zeroed by ExtendNew, so it reads as 0 and nothing is
    // released for it.
    uint32_t old = LoadRef(New_Table + q);
    // The new reference is counted before the old one is released, so that overwriting a
    // reference with itself keeps the element alive.
    StoreRef(New_Table + q, TakeRef(elemRef));
    if (old != 0) Next->DBReleaseData(old);
}

void DVectLevel::NSetRef(int32_t Index) {
    ORB_ASSERT_TEXT("adynv", Next != nullptr, "Next != NULL");
    ORB_ASSERT_TEXT("adynv", Next->New_Elem_Ref >= 0 || Next->New_Len == 0,
                    "Next->New_Elem_Ref>=0 || Next->New_Len==0");
    SetRefEntry(Index, Next->New_Elem_Ref);
}

void DVectLevel::NSetSecRef(int32_t Index) {
    ORB_ASSERT_TEXT("adynv", Next != nullptr, "Next != NULL");
    ORB_ASSERT_TEXT("adynv", Next->Sec_Elem_Ref >= 0 || Next->Sec_Len == 0,
                    "Next->Sec_Elem_Ref>=0 || Next->Sec_Len==0");
    SetRefEntry(Index, Next->Sec_Elem_Ref);
}

// The entry stays in place as a null one, so later entries keep their index. An Index past the end
// extends the buffer with null entries.
void DVectLevel::NClear(int32_t Index) {
    int32_t q = static_cast<int32_t>(static_cast<int64_t>(Index) * 4);
    ExtendNew(q, 4);
    uint32_t old = LoadRef(New_Table + q);
    StoreRef(New_Table + q, 0);
    // On the last level the 4 bytes are plain data and not a counted reference.
    if (Next != nullptr && old != 0) Next->DBReleaseData(old);
}

void DVectLevel::NAddByte(uint8_t value) {
    ORB_ASSERT_TEXT("adynv", Next == nullptr, "Next == NULL");
    if (New_Len + 1 > New_Alloc) GrowNew(New_Len + 1);
    New_Table[New_Len] = value;
    New_Len += 1;
    ORB_ASSERT_TEXT("adynv", New_Len <= New_Alloc, "New_Len <= New_Alloc");
}

void DVectLevel::NAddWord(uint16_t value) {
    ORB_ASSERT_TEXT("adynv", Next == nullptr, "Next == NULL");
    if (New_Len + 2 > New_Alloc) GrowNew(New_Len + 2);
    // Items are packed without padding, so after an odd number of NAddByte calls this address is
    // odd; memcpy copes with that.
    std::memcpy(New_Table + New_Len, &value, 2);
    New_Len += 2;
    ORB_ASSERT_TEXT("adynv", New_Len <= New_Alloc, "New_Len <= New_Alloc");
}

void DVectLevel::NAddDWord(uint32_t value) {
    ORB_ASSERT_TEXT("adynv", Next == nullptr, "Next == NULL");
    if (New_Len + 4 > New_Alloc) GrowNew(New_Len + 4);
    std::memcpy(New_Table + New_Len, &value, 4);
    New_Len += 4;
    ORB_ASSERT_TEXT("adynv", New_Len <= New_Alloc, "New_Len <= New_Alloc");
}

void DVectLevel::AddRefEntry(int32_t elemRef) {
    // Growth comes before TakeRef, so that a throw here leaves no count raised for an entry that
    // was never written.
    if (New_Len + 4 > New_Alloc) GrowNew(New_Len + 4);
    StoreRef(New_Table + New_Len, TakeRef(elemRef));
    New_Len += 4;
    ORB_ASSERT_TEXT("adynv", New_Len <= New_Alloc, "New_Len <= New_Alloc");
}

void DVectLevel::NAddRef() {
    ORB_ASSERT_TEXT("adynv", Next != nullptr, "Next != NULL");
    ORB_ASSERT_TEXT("adynv", Next->New_Elem_Ref >= 0 || Next->New_Len == 0,
                    "Next->New_Elem_Ref>=0 || Next->New_Len==0");
    AddRefEntry(Next->New_Elem_Ref);
}

void DVectLevel::NAddSecRef() {
    ORB_ASSERT_TEXT("adynv", Next != nullptr, "Next != NULL");
    ORB_ASSERT_TEXT("adynv", Next->Sec_Elem_Ref >= 0 || Next->Sec_Len == 0,
                    "Next->Sec_Elem_Ref>=0 || Next->Sec_Len==0");
    AddRefEntry(Next->Sec_Elem_Ref);
}

void DVectLevel::NAddNull() {
    if (New_Len + 4 > New_Alloc) GrowNew(New_Len + 4);
    StoreRef(New_Table + New_Len, 0);
    New_Len += 4;
    ORB_ASSERT_TEXT("adynv", New_Len <= New_Alloc, "New_Len <= New_Alloc");
}

void DVectLevel::StartNew() {
    New_Len = 0;
    Sec_Len = 0;
    New_Elem_Ref = -1;
    Sec_Elem_Ref = -1;
    // Both lengths are 0 and both element indices are -1 by now, so only the tables and their
    // sizes need to go back. The memory is kept for the next element.
    if (Sec_Active) {
        std::swap(New_Table, Sec_Table);
        std::swap(New_Alloc, Sec_Alloc);
        Sec_Active = 0;
    }
}

// The N operations know only the New_ fields, so the secondary buffer is edited by swapping it
// into them. Asking for the state already in force does nothing, which makes repeated calls
// harmless.
void DVectLevel::SwapNewSec(int32_t active) {
    if (Sec_Active == active) return;
    std::swap(New_Table, Sec_Table);
    std::swap(New_Len, Sec_Len);
    std::swap(New_Alloc, Sec_Alloc);
    std::swap(New_Elem_Ref, Sec_Elem_Ref);
    Sec_Active = active;
}

// --- Storing and releasing ---

void DVectLevel::DBInsert(int32_t iElem) {
    ORB_ASSERT_TEXT("adynv", iElem <= DBase_Len, "iElem <= DBase_Len");
    // Has to be read before the insertion changes DBase_Len. From an empty table with a step of
    // 32, the first insertion sets DBase_Alloc to 32 and the 33rd to 64.
    const bool full = DBase_Len == DBase_Alloc;
    DBase.Insert(iElem, DBase_Step);
    DBase_Len = DBase.Len();
    // The record count of a table that grows by DBase_Step when full and never shrinks. The chunked
    // table allocates differently past one chunk (DBase.Alloc()); the dumps report this figure.
    if (full) DBase_Alloc += DBase_Step;
}

void DVectLevel::InsertElement(int32_t i, const uint8_t* data, int32_t length) {
    int32_t n = length;
    // Only the block is rounded up; the length word keeps the true length. For 5 bytes, Align_4
    // gives n = 8 and a block of 12, Align_2 gives n = 6 and a block of 10.
    if (Flags & Align_4)
        n = (n + 3) & ~3;
    else if (Flags & Align_2)
        n = (n + 1) & ~1;
    // The block first: a failed allocation leaves the table as it was.
    uint32_t block = ArenaAlloc(4 + static_cast<size_t>(n));
    try {
        DBInsert(i);
    } catch (...) {
        ArenaFree(block);
        throw;
    }
    std::memcpy(ArenaBase + block, &length, 4);
    std::memcpy(ArenaBase + block + 4, data, static_cast<size_t>(length));
    DBElement& e = DBase[i];
    e.Data_Pointer = block + 4;
    // A new element starts unreferenced; the count rises when the level above takes a reference
    // through TakeRef.
    e.Ref_Count = 0;
    // The key must match the content, or DBFind would go astray in this part of the table.
    DBase.SetKey(i, ElementKey(data, length));
}

int32_t DVectLevel::StoreContent(const uint8_t* data, int32_t len, bool& inserted) {
    inserted = false;
    if (len == 0) return -1;
    int32_t i;
    if (DBFind(data, len, i)) {
        // The stored element holds its own references: the buffer's ones are dropped.
        if (Next != nullptr) {
            // Each non-null entry of the buffer was counted when it was written. On insertion
            // those counts pass to the new element; for a duplicate they would be one too many, so
            // they are given back.
            for (int32_t q = 0; q + 4 <= len; q += 4) Next->DBReleaseData(LoadRef(data + q));
        }
    } else {
        InsertElement(i, data, len);
        inserted = true;
    }
    return i;
}

void DVectLevel::StoreNew() {
    bool inserted;
    New_Elem_Ref = StoreContent(New_Table, New_Len, inserted);
    // The entries now belong to the stored element or have been released, so the buffer must not
    // be treated as holding them any longer.
    New_Len = 0;
    int32_t s = StoreContent(Sec_Table, Sec_Len, inserted);
    // A new secondary element inserted at or below the primary one moves the primary one up.
    if (inserted && s <= New_Elem_Ref) ++New_Elem_Ref;
    Sec_Len = 0;
    Sec_Elem_Ref = s;
}

void DVectLevel::StoreBlock(const void* data, int32_t length) {
    ORB_ASSERT_TEXT("adynv", Next == nullptr, "Next == NULL");
    if (length <= 0) {
        New_Elem_Ref = -1;
        New_Len = 0;
        return;
    }
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    int32_t i;
    if (!DBFind(bytes, length, i)) {
        InsertElement(i, bytes, length);
        // Same correction as in StoreNew, here for the secondary index, which was set by an
        // earlier store.
        if (i <= Sec_Elem_Ref) ++Sec_Elem_Ref;  // keeps naming the same content
    }
    New_Len = 0;
    New_Elem_Ref = i;
}

// Takes no reference: the element is only made current, so that NSetRef or NAddRef of the level
// above can count it. The search goes by content, so the block of ref must still be allocated.
void DVectLevel::SelectElem(uint32_t ref) {
    int32_t i = -1;
    if (ref != 0 && !DBFind(ArenaBase + ref, ElemLen(ref), i)) throw DVectError(DVE_Not_In_DBase);
    New_Elem_Ref = i;
    New_Len = 0;
}

void DVectLevel::DBRelease(int32_t iElem) {
    ORB_ASSERT_TEXT("adynv", iElem < DBase_Len, "iElem < DBase_Len");
    DBElement& e = DBase[iElem];
    if (--e.Ref_Count != 0) return;
    uint32_t ref = e.Data_Pointer;
    if (Next != nullptr) {
        // Releasing in the level below never moves records of this level: iElem stays valid.
        const uint8_t* p = ArenaBase + ref;
        int32_t len = ElemLen(ref);
        // The dying element held one count on each non-null entry. Giving these back may remove
        // elements below in turn, down to the last level, where Next is null.
        for (int32_t q = 0; q + 4 <= len; q += 4) {
            uint32_t r = LoadRef(p + q);
            if (r != 0) Next->DBReleaseData(r);
        }
    }
    // Freed only now, because the loop above still reads the references out of this block.
    ArenaFree(ref - 4);
    DBase.Erase(iElem);
    DBase_Len = DBase.Len();
    // An element reference naming the removed element names nothing any more.
    if (iElem == New_Elem_Ref)
        New_Elem_Ref = -1;
    else if (iElem < New_Elem_Ref)
        --New_Elem_Ref;
    // Removing element 2 while Sec_Elem_Ref is 5 moves that element down to 4.
    if (iElem == Sec_Elem_Ref)
        Sec_Elem_Ref = -1;
    else if (iElem < Sec_Elem_Ref)
        --Sec_Elem_Ref;
}

void DVectLevel::DBReleaseData(uint32_t ref) {
    if (ref == 0) return;
    // The exact record, not only equal content: equal duplicates exist inside the optimiser.
    int32_t i = IndexOfRef(ref);
    // A reference without a record means the counts and the table no longer agree, so this throws
    // and does not pass over it.
    if (i < 0) throw DVectError(DVE_Remove_Not_In_DBase);
    DBRelease(i);
}

// Only says what the prefix holds. Its width still comes from Prefix_1, Prefix_2 or Prefix_4;
// without one of them PrefixWidth stays 0.
void DVectLevel::SetLenCode(LenCodeFunction code) {
    Len_Code = code;
    Flags |= Prefix_Coded;
}

// Tested from the widest down, so with Prefix_1 and Prefix_4 both set the result is 4.
int32_t DVectLevel::PrefixWidth() const {
    if (Flags & Prefix_4) return 4;
    if (Flags & Prefix_2) return 2;
    if (Flags & Prefix_1) return 1;
    return 0;
}

}  // namespace orb
