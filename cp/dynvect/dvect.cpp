// SPDX-License-Identifier: MIT
// DVect: construction, flags, stream entry points and the editing cursor.
#include "cp/dynvect/dvect.h"

#include <cstdio>
#include <istream>
#include <new>
#include <ostream>

#include "cp/assert.h"

namespace orb {

// Holds a store's levels as a doubly linked chain, First being level 0 and Last the deepest, and
// drives the DVectLevel objects that do the work on buffers and elements. Write and Read walk the
// chain from Last upwards, counting the stream tag up from ID. Editing goes through Current: Reset
// puts it at the top, Down opens the level below, the Add calls fill that level's buffer, and
// EndLevel stores the result and steps back up so that SetRef or AddRef can reference it. The
// cursor methods check that a call suits the cursor's level before passing it on.
int32_t LenToMask(int32_t length) {
    // A power of two has a single set bit, which the AND clears: 256 & 255 is 0, while 6 & 5 is 4
    // and is rejected. Zero would pass the bit test, so it is caught by the first condition.
    if (length <= 0 || (length & (length - 1)) != 0) throw DVectError(DVE_Not_Power_Of_2);
    return length - 1;
}

DVect::DVect(uint32_t id, int32_t levels, uint32_t flags, void* fixedArray, int32_t size)
    : ID(id), CreatedFlags_(flags) {
    ORB_ASSERT_TEXT("adynv", levels >= 1, "Levels>=1");
    for (int32_t k = 0; k < levels; ++k) {
        DVectLevel* level = new (std::nothrow) DVectLevel(flags);
        if (level == nullptr) {
            // The destructor does not run for an object whose constructor throws, so the levels
            // linked so far must be freed here.
            FreeLevels();
            throw DVectError(DVE_Out_Of_RAM);
        }
        level->Prev = Last;
        if (Last != nullptr)
            Last->Next = level;
        else
            First = level;
        Last = level;
    }
    if (fixedArray != nullptr) {
        First->New_Table = static_cast<uint8_t*>(fixedArray);
        First->New_Alloc = size;
        First->Flags |= Static_Table;
    }
}

DVect::~DVect() {
    FreeLevels();
}

void DVect::FreeLevels() {
    DVectLevel* p = First;
    while (p != nullptr) {
        DVectLevel* next = p->Next;  // Clear resets Next
        p->Clear();
        delete p;
        p = next;
    }
    First = nullptr;
    Last = nullptr;
    Current = nullptr;
}

int32_t DVect::LevelCount() const {
    int32_t n = 0;
    for (DVectLevel* p = First; p != nullptr; p = p->Next) ++n;
    return n;
}

DVectLevel* DVect::Level(int32_t n) const {
    // For n = 0 the loop does not move and First is returned; in a three-level store n = 3 steps
    // past Last and yields nullptr.
    DVectLevel* p = First;
    while (p != nullptr && n-- > 0) p = p->Next;
    return p;
}

void DVect::SetFirstFlags(uint32_t bits) {
    First->Flags |= bits;
}
void DVect::SetLastFlags(uint32_t bits) {
    Last->Flags |= bits;
}
void DVect::SetAllFlags(uint32_t bits) {
    for (DVectLevel* p = First; p != nullptr; p = p->Next) p->Flags |= bits;
}
void DVect::SetLenCode(LenCodeFunction code) {
    Last->SetLenCode(code);
}

void DVect::Write(std::ostream& os) {
    ORB_ASSERT_TEXT("adynv", First != Last, "Levels>=2");
    uint32_t tag = ID;
    // With ID 100 and three levels, the last level gets tag 100, level 1 gets 101 and level 0 gets
    // 102. Read repeats this order and numbering, so the two loops must change together.
    for (DVectLevel* p = Last; p != nullptr; p = p->Prev) p->WriteLevel(tag++, os);
}

void DVect::Read(std::istream& is, const ParallelReads& file) {
    ORB_ASSERT_TEXT("adynv", First != Last, "Levels>=2");
    uint32_t tag = ID;
    int32_t level = LevelCount() - 1;
    for (DVectLevel* p = Last; p != nullptr; p = p->Prev, ++tag, --level) {
        // Where the record starts, for the error's detail (-1 for a stream that cannot tell, whose
        // failed tellg must not fail the read).
        std::streamoff at = -1;
        // The position is asked for only while the stream is good. Clearing failbit after an
        // earlier failure would hide that failure from ReadLevel.
        if (is.rdstate() == std::ios::goodbit) {
            at = static_cast<std::streamoff>(is.tellg());
            if (at < 0) is.clear(is.rdstate() & ~std::ios::failbit);
        }
        try {
            p->ReadLevel(tag, is, file);
        } catch (const DVectError& e) {
            char where[96];
            if (at >= 0) {
                std::snprintf(where, sizeof where, "level %d (tag %u), record at byte %lld", level, tag,
                              static_cast<long long>(at));
            } else {
                std::snprintf(where, sizeof where, "level %d (tag %u)", level, tag);
            }
            throw e.Within(where, ": ");
        }
    }
}

void DVect::Empty() {
    for (DVectLevel* p = First; p != nullptr;) {
        // The links are saved because Clear wipes them along with the other fields; without them
        // the chain would be lost after the first level.
        DVectLevel* const prev = p->Prev;
        DVectLevel* const next = p->Next;
        // Clear frees what the level owns (never a fixed array) and resets every field.
        uint8_t* const fixed = (p->Flags & Static_Table) != 0 ? p->New_Table : nullptr;
        const int32_t fixedSize = p->New_Alloc;
        p->Clear();
        // Bits added after construction, for example by SetFirstFlags, are dropped here.
        // Static_Table is such a bit too, so it is set again below together with the fixed array.
        p->Flags = CreatedFlags_;
        p->Prev = prev;
        p->Next = next;
        if (fixed != nullptr) {
            p->New_Table = fixed;
            p->New_Alloc = fixedSize;
            p->Flags |= Static_Table;
        }
        p = next;
    }
    Current = nullptr;
}

// --- Cursor ---

void DVect::Reset() {
    Current = First;
    ORB_ASSERT_TEXT("adynv", Current != nullptr, "Current != NULL");
}

void DVect::Down() {
    ORB_ASSERT_TEXT("adynv", Current != nullptr, "Current != NULL");
    Current = Current->Next;
    // Current is already null when this throws, so Reset must come before any further cursor
    // operation.
    if (Current == nullptr) throw DVectError(DVE_No_Such_Level);
    Current->StartNew();
}

void DVect::EndLevel() {
    ORB_ASSERT_TEXT("adynv", Current != nullptr, "Current != NULL");
    // Level 0 is never stored as an element: its primary buffer is the top array.
    if (Current->Prev == nullptr) throw DVectError(DVE_Unexpected_End_Level);
    // The element must be stored before the cursor moves up, since SetRef and AddRef on the level
    // above refer to what this level holds as its chosen element.
    Current->StoreNew();
    Current = Current->Prev;
}

void DVect::SelectPrimary(bool onNext) {
    ORB_ASSERT_TEXT("adynv", Current != nullptr, "Current != NULL");
    ORB_ASSERT_TEXT("adynv", !onNext || Current->Next != nullptr, "Current->Next != NULL");
    (onNext ? Current->Next : Current)->SwapNewSec(0);
}

void DVect::SelectSecondary(bool onNext) {
    ORB_ASSERT_TEXT("adynv", Current != nullptr, "Current != NULL");
    ORB_ASSERT_TEXT("adynv", !onNext || Current->Next != nullptr, "Current->Next != NULL");
    (onNext ? Current->Next : Current)->SwapNewSec(1);
}

void DVect::SetRef(int32_t Index) {
    ORB_ASSERT_TEXT("adynv", Current != nullptr, "Current != NULL");
    if (Current->Next == nullptr) throw DVectError(DVE_Ref_From_Last_Level);
    Current->NSetRef(Index);
}

void DVect::AddRef() {
    ORB_ASSERT_TEXT("adynv", Current != nullptr, "Current != NULL");
    if (Current->Next == nullptr) throw DVectError(DVE_Ref_From_Last_Level);
    Current->NAddRef();
}

void DVect::AddRefIfAny() {
    ORB_ASSERT_TEXT("adynv", Current != nullptr, "Current != NULL");
    if (Current->Next == nullptr) throw DVectError(DVE_Ref_From_Last_Level);
    if (Current->Next->New_Elem_Ref >= 0) Current->NAddRef();
}

void DVect::AddWord(uint16_t v) {
    ORB_ASSERT_TEXT("adynv", Current != nullptr, "Current != NULL");
    if (Current->Next != nullptr) throw DVectError(DVE_Scalar_At_Ref_Level);
    Current->NAddWord(v);
}

void DVect::AddDWord(uint32_t v) {
    ORB_ASSERT_TEXT("adynv", Current != nullptr, "Current != NULL");
    if (Current->Next != nullptr) throw DVectError(DVE_Scalar_At_Ref_Level);
    Current->NAddDWord(v);
}

void DVect::SetBlock(const void* data, int32_t length) {
    ORB_ASSERT_TEXT("adynv", Current != nullptr, "Current != NULL");
    // Current must be exactly one level above the last: in a three-level store that is level 1,
    // and levels 0 and 2 both give the error. The cursor does not move, so AddRef or SetRef can
    // follow without EndLevel.
    if (Current->Next == nullptr || Current->Next->Next != nullptr) throw DVectError(DVE_Block_Wrong_Level);
    Current->Next->StoreBlock(data, length);
}

void DVect::SelectData(uint32_t ref) {
    ORB_ASSERT_TEXT("adynv", Current != nullptr, "Current != NULL");
    ORB_ASSERT_TEXT("adynv", Current->Next != nullptr, "Current->Next != NULL");
    Current->Next->SelectElem(ref);
}

void DVect::CheckOrder() {
    // A cursor that was never set, or was cleared by Empty, is null and fails this test as well.
    if (Current != First) throw DVectError(DVE_Update_Order);
}

}  // namespace orb
