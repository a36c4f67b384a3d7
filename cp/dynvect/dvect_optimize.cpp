// SPDX-License-Identifier: MIT
// The optimiser: folds every element that is the beginning of a longer element of its level into
// that longer element, so that the written store shares the common prefixes. Also the section
// analysis and the order check. Progress lines go to standard output.
#include <cstring>
#include <iostream>
#include <vector>

#include "cp/assert.h"
#include "cp/dynvect/dvect.h"
#include "cp/dynvect/dvect_private.h"

namespace orb {

using dvect_detail::ElemLen;
using dvect_detail::LoadRef;
using dvect_detail::StoreRef;

namespace {

// A run of equal-length elements in DBase order: records [First, End) all have length Len.
struct LengthClass {
    int32_t Len;
    int32_t First;
    int32_t End;
};

std::vector<LengthClass> LengthClasses(const DBTable& t) {
    std::vector<LengthClass> classes;
    for (int32_t c = 0; c < t.ChunkCount(); ++c) {
        const DBElement* r = t.ChunkRecords(c);
        for (int32_t k = 0; k < t.ChunkLen(c); ++k) {
            int32_t len = ElemLen(r[k].Data_Pointer);
            int32_t i = t.ChunkStart(c) + k;
            if (classes.empty() || classes.back().Len != len)
                classes.push_back(LengthClass{len, i, i + 1});
            else
                classes.back().End = i + 1;
        }
    }
    return classes;
}

}  // namespace

int32_t DVectLevel::MarkSameStart() {
    std::cout << "\tThis Level Database has " << DBase_Len << " Elements\n";
    // Each element is marked with the highest-index element after it whose first len(i) bytes equal
    // its bytes. DBase runs by length, then by bytes, so that element lies in the longest length class
    // holding a match, and inside a class the elements beginning with given bytes are one contiguous
    // run: one bisection per longer class finds the last of them.
    std::vector<LengthClass> classes = LengthClasses(DBase);
    int32_t count = 0;
    int32_t own = static_cast<int32_t>(classes.size()) - 1;  // class of element i
    for (int32_t i = DBase_Len - 1; i >= 0; --i) {
        while (classes[own].First > i) --own;
        DBElement& e = DBase[i];
        e.Link_Pointer = 0;
        e.Link_Offset = 0;
        const uint8_t* di = ArenaBase + e.Data_Pointer;
        size_t li = static_cast<size_t>(classes[own].Len);
        for (int32_t c = static_cast<int32_t>(classes.size()) - 1; c >= own; --c) {
            int32_t a = (c == own) ? i + 1 : classes[c].First;
            int32_t b = classes[c].End;
            if (a >= b) continue;
            // First index in [a, b) whose leading li bytes compare above di.
            while (a < b) {
                int32_t mid = a + (b - a) / 2;
                if (std::memcmp(ArenaBase + DBase[mid].Data_Pointer, di, li) <= 0)
                    a = mid + 1;
                else
                    b = mid;
            }
            int32_t j = a - 1;
            int32_t low = (c == own) ? i + 1 : classes[c].First;
            if (j >= low && std::memcmp(ArenaBase + DBase[j].Data_Pointer, di, li) == 0) {
                e.Link_Pointer = DBase[j].Data_Pointer;
                ++count;
                break;
            }
        }
    }
    std::cout << "\tFound " << count << " Elements with the same start\n";
    return count;
}

bool DVectLevel::UnlinkEntry(uint8_t* entry) {
    uint32_t r = LoadRef(entry);
    if (r == 0) return false;
    auto exactIndex = [this](uint32_t ref) {
        int32_t i;
        if (!Next->DBFind(ArenaBase + ref, ElemLen(ref), i)) throw DVectError(DVE_Not_In_DBase);
        if (!Next->FindSame(ref, i)) throw DVectError(DVE_Same_Not_In_DBase);
        return i;
    };
    int32_t old = exactIndex(r);
    uint32_t q = Next->DBase[old].Link_Pointer;
    if (q == 0) return false;
    StoreRef(entry, q);
    ++Next->DBase[exactIndex(q)].Ref_Count;
    Next->DBRelease(old);  // counting q did not move any record: old is still the index of r
    return true;
}

void DVectLevel::UnlinkNew() {
    std::cout << "\tUnlink New Marked\n";
    for (int32_t q = 0; q + 4 <= New_Len; q += 4) UnlinkEntry(New_Table + q);
    std::cout << "\tUnlink New DONE\n";
}

void DVectLevel::UnlinkDB() {
    std::cout << "\tUnlink DB Marked\n";
    int32_t i = 0;
    while (i < DBase_Len) {
        // The element's data is rewritten in place; it then moves to its new place in the order,
        // and whatever record now stands at i is looked at next.
        uint8_t* p = DBData(i);
        int32_t len = DBDataLen(i);
        bool changed = false;
        for (int32_t q = 0; q + 4 <= len; q += 4) changed |= UnlinkEntry(p + q);
        if (changed)
            Resort(i);
        else
            ++i;
    }
    std::cout << "\tUnlink DB DONE\n";
}

void DVectLevel::Resort(int32_t iElem) {
    ORB_ASSERT_TEXT("adynv", iElem < DBase_Len, "iElem<DBase_Len");
    uint32_t ref = DBase[iElem].Data_Pointer;
    const uint8_t* data = ArenaBase + ref;
    int32_t len = ElemLen(ref);
    DBase.SetKey(iElem, dvect_detail::ElementKey(data, len));  // the data has changed
    // The rest of the table is sorted. Down: the record goes after every earlier record it does not
    // compare below. Up: it goes after every later record it compares above. Equal neighbours stay.
    int32_t a = 0;
    int32_t b = iElem;
    while (a < b) {
        int32_t mid = a + (b - a) / 2;
        if (DBCompare(data, len, mid) >= 0)
            a = mid + 1;
        else
            b = mid;
    }
    int32_t iNew = a;
    if (iNew == iElem) {
        a = iElem + 1;
        b = DBase_Len;
        while (a < b) {
            int32_t mid = a + (b - a) / 2;
            if (DBCompare(data, len, mid) > 0)
                a = mid + 1;
            else
                b = mid;
        }
        iNew = a - 1;
    }
    DBase.Move(iElem, iNew);
    ORB_ASSERT_TEXT("adynv", iNew == 0 || DBCompare(DBData(iNew), DBDataLen(iNew), iNew - 1) >= 0,
                    "iNew==0 || DBCompare(DBase[iNew].Data_Pointer,DBDataLen(iNew),iNew-1)>=0");
    ORB_ASSERT_TEXT("adynv", iNew == DBase_Len - 1 || DBCompare(DBData(iNew), DBDataLen(iNew), iNew + 1) <= 0,
                    "iNew==DBase_Len-1 || DBCompare(DBase[iNew].Data_Pointer,DBDataLen(iNew),iNew+1)<=0");
}

void DVectLevel::OrderCheck() {
    std::cout << "\tOrder Check " << DBase_Len << " Elements\n";
    for (int32_t i = 1; i < DBase_Len; ++i) {
        if (DBCompare(DBData(i - 1), DBDataLen(i - 1), i) > 0) std::cout << "\t ##### " << i << "\n";
    }
}

int32_t DVectLevel::MarkSameSection(int32_t step) {
    ORB_ASSERT("adynv", step > 0);
    std::cout << "\tThis Level Database has " << DBase_Len << " Elements\n";
    int32_t count = 0;
    for (int32_t i = DBase_Len - 1; i >= 0; --i) {
        DBElement& e = DBase[i];
        e.Link_Pointer = 0;
        e.Link_Offset = 0;
        const uint8_t* di = ArenaBase + e.Data_Pointer;
        int32_t li = ElemLen(e.Data_Pointer);
        // Longer elements are all at the end of DBase: stop at the first one that is not longer.
        for (int32_t j = DBase_Len - 1; j > i; --j) {
            uint32_t rj = DBase[j].Data_Pointer;
            int32_t lj = ElemLen(rj);
            if (lj <= li) break;
            const uint8_t* dj = ArenaBase + rj;
            int32_t off = -1;
            // Every position where i fits inside j, the last one included.
            for (int32_t o = 0; o <= lj - li; o += step) {
                if (std::memcmp(dj + o, di, static_cast<size_t>(li)) == 0) {
                    off = o;
                    break;
                }
            }
            if (off >= 0) {
                e.Link_Pointer = rj;
                e.Link_Offset = off;
                ++count;
                break;
            }
        }
    }
    std::cout << "\tFound " << count << " Elements with the same Section\n";
    return count;
}

void DVect::Optimize(int32_t n) {
    ORB_ASSERT_TEXT("adynv", Last->Prev != nullptr, "p!=NULL");
    DVectLevel* p = Last->Prev;
    for (int32_t k = 0; k < n; ++k) {
        p = p->Prev;
        ORB_ASSERT_TEXT("adynv", p != nullptr, "p!=NULL");
    }
    for (;;) {
        int32_t before = p->Next->DBase_Len;
        int32_t marked = p->Next->MarkSameStart();
        if (p->Prev == nullptr) {
            p->UnlinkNew();
            return;
        }
        p->UnlinkDB();
        int32_t now = p->Next->DBase_Len;
        std::cout << "\nElements Before: " << before << ", Elements Now: " << now << "\n";
        if (before != marked + now) throw DVectError(DVE_Optim_Failed);
        p = p->Prev;
    }
}

void DVect::MarkSections() {
    for (DVectLevel* p = Last; p != nullptr && p->Prev != nullptr; p = p->Prev) {
        if (p->Next != nullptr)
            p->MarkSameSection(4);
        else if (p->PrefixWidth() == 0)
            p->MarkSameSection(1);
    }
}

}  // namespace orb
