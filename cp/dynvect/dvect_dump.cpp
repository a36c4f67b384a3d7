// SPDX-License-Identifier: MIT
// Diagnostic printouts of a store in the editable form, to a caller stream.
#include <cstring>
#include <iomanip>
#include <new>
#include <ostream>
#include <vector>

#include "cp/assert.h"
#include "cp/dynvect/dvect.h"
#include "cp/dynvect/dvect_private.h"

namespace orb {

using dvect_detail::LoadRef;

namespace {

// Prints an editable store in several views and checks its reference counts, without changing the
// elements. DumpLevels lists each level's fields, elements and two edit buffers, while DumpTree
// follows references down from the top array, so a shared element appears again under each parent.
// PrintContent chooses between the two element forms: reference arrays go to PrintRefs, which
// shows indices into the level below, and last-level data goes to the virtual PrintElement, which
// a derived store overrides for its own item type. CheckRefs recounts the references and reports
// differences, and PrintStats sums the sizes.
const char* const HashLine = "########################################################\n";
const char* const DashLine = "-----------------------------------------\n";
const char* const EqualLine = "================================================\n";

void Tabs(std::ostream& os, int32_t n) {
    for (int32_t k = 0; k < n; ++k) os << '\t';
}

// "\t<label, left in 30> = <value>\n"
template <typename T>
void FieldLine(std::ostream& os, const char* label, T value) {
    // Left alignment stays set on a stream until changed, so right is restored for the value and
    // for the number columns printed later; setw applies to the label alone.
    os << '\t' << std::left << std::setw(30) << label << std::right << " = " << value << '\n';
}

}  // namespace

void DVect::PrintElement(std::ostream& os, const uint8_t* data, int32_t len) const {
    os << std::hex << std::uppercase << std::setfill('0');
    // The cast makes the stream print a number rather than a character. Bytes 10 and 255 come out
    // as "0A FF ".
    for (int32_t k = 0; k < len; ++k) os << std::setw(2) << static_cast<unsigned>(data[k]) << ' ';
    os << std::dec << std::setfill(' ');
}

void DVectWords::PrintElement(std::ostream& os, const uint8_t* data, int32_t len) const {
    // An incomplete word at the end is left out: 5 bytes print two words. The copy through memcpy
    // puts no alignment demand on data.
    for (int32_t k = 0; k + 2 <= len; k += 2) {
        uint16_t w;
        std::memcpy(&w, data + k, 2);
        os << w << ' ';
    }
}

void DVectDWords::PrintElement(std::ostream& os, const uint8_t* data, int32_t len) const {
    // Only whole 4-byte words are printed, so 7 bytes give one word.
    for (int32_t k = 0; k + 4 <= len; k += 4) {
        int32_t w;
        std::memcpy(&w, data + k, 4);
        os << w << ' ';
    }
}

void DVect::PrintString(std::ostream& os, const uint8_t* data, int32_t len) {
    int32_t n = 0;
    while (n < len && data[n] != 0) ++n;
    os.write(reinterpret_cast<const char*>(data), n);
}

void DVect::PrintRefs(std::ostream& os, const DVectLevel* below, const uint8_t* entries,
                      int32_t length) const {
    if (entries == nullptr) {
        os << "NULL";
        return;
    }
    int32_t n = length / 4;
    for (int32_t i = 0; i < n;) {
        uint32_t v = LoadRef(entries + i * 4);
        // j ends one past the run of equal entries. If entries 0 and 1 refer to element 4 and
        // entries 2 to 4 are null, the output is " 4(2) NULL(3)".
        int32_t j = i + 1;
        while (j < n && LoadRef(entries + j * 4) == v) ++j;
        if (v == 0) {
            os << " NULL";
        } else {
            int32_t index;
            // The lookup goes by the element's bytes and length, not by its reference, so among
            // equal duplicates the index shown may belong to another record. A miss is printed and
            // the dump goes on, whereas CheckRefs throws.
            if (below->DBFind(ArenaPtr(v), below->DataLen(v), index))
                os << ' ' << index;
            else
                os << " NFOUND";
        }
        os << '(' << (j - i) << ')';
        i = j;
    }
}

void DVect::PrintContent(std::ostream& os, const DVectLevel* p, const uint8_t* data, int32_t len) const {
    if (p->Next != nullptr)
        PrintRefs(os, p->Next, data, len);
    else
        PrintElement(os, data, len);
}

void DVect::DumpLevels(std::ostream& os) const {
    os << HashLine;
    int32_t n = 0;
    for (const DVectLevel* p = First; p != nullptr; p = p->Next, ++n) {
        os << "*** LEVEL " << n << " ***\n";
        FieldLine(os, "p->DBase_Alloc", p->DBase_Alloc);
        FieldLine(os, "p->DBase_Len", p->DBase_Len);
        FieldLine(os, "p->DBase_Step", p->DBase_Step);
        FieldLine(os, "p->Flags", p->Flags);
        FieldLine(os, "p->Sec_Active", p->Sec_Active);
        FieldLine(os, "p->New_Step", p->New_Step);
        os << '\n';
        FieldLine(os, "p->New_Alloc", p->New_Alloc);
        FieldLine(os, "p->New_Len", p->New_Len);
        FieldLine(os, "p->New_Elem_Ref", p->New_Elem_Ref);
        FieldLine(os, "p->Sec_Alloc", p->Sec_Alloc);
        FieldLine(os, "p->Sec_Len", p->Sec_Len);
        FieldLine(os, "p->Sec_Elem_Ref", p->Sec_Elem_Ref);
        for (int32_t i = 0; i < p->DBase_Len; ++i) {
            const DBElement& e = p->DBase[i];
            int32_t len = p->DataLen(e.Data_Pointer);
            // The count is shown unsigned. After Write this column holds packed offsets, because
            // the writer reuses Ref_Count for them.
            os << std::setw(7) << i << ". " << std::setw(7) << static_cast<uint32_t>(e.Ref_Count) << 'U'
               << std::setw(7) << len << 'L' << "**** ";
            PrintContent(os, p, ArenaPtr(e.Data_Pointer), len);
            os << '\n';
        }
        os << DashLine;
        // The dots and blanks take the width of the index and reference count columns, so the
        // buffer's length lines up with the element lengths above.
        os << "........ "
           << "        " << std::setw(7) << p->New_Len << 'L' << "**** ";
        PrintContent(os, p, p->New_Table, p->New_Len);
        os << '\n';
        os << "........ "
           << "        " << std::setw(7) << p->Sec_Len << 'L' << "**** ";
        PrintContent(os, p, p->Sec_Table, p->Sec_Len);
        os << '\n';
        os << EqualLine;
    }
}

void DVect::PrintNode(std::ostream& os, uint32_t ref, const DVectLevel* level, int32_t depth,
                      int32_t levels) const {
    Tabs(os, depth);
    // A null reference has no element behind it, so it must be handled before DataLen is asked for
    // a length.
    if (ref == 0) {
        os << "NULL\n";
        return;
    }
    int32_t len = level->DataLen(ref);
    // Depth counts levels from the top array at 0, so levels - 1 is the last level, whose data is
    // scalar and ends the recursion.
    if (depth == levels - 1) {
        PrintElement(os, ArenaPtr(ref), len);
        os << '\n';
        return;
    }
    os << "==========\n";
    const uint8_t* p = ArenaPtr(ref);
    // Each entry gets its own subtree, repeated ones included; runs are merged only for the top
    // array, in DumpTree.
    for (int32_t q = 0; q + 4 <= len; q += 4) PrintNode(os, LoadRef(p + q), level->Next, depth + 1, levels);
    Tabs(os, depth);
    os << "==========\n";
}

void DVect::DumpTree(std::ostream& os) const {
    int32_t levels = LevelCount();
    ORB_ASSERT_TEXT("adynv", levels >= 2, "Levels>=2");
    os << HashLine << "* DEPTH=" << levels << '\n';
    int32_t n = First->New_Len / 4;
    for (int32_t a = 0; a < n;) {
        uint32_t v = LoadRef(First->New_Table + a * 4);
        // Here b is the last index of the run, not one past it: top entries A, A, B print as "0 to
        // 1" and "2 to 2", each with one subtree.
        int32_t b = a;
        while (b + 1 < n && LoadRef(First->New_Table + (b + 1) * 4) == v) ++b;
        os << a << " to " << b << '\n';
        PrintNode(os, v, First->Next, 1, levels);
        a = b + 1;
    }
    os << HashLine;
}

void DVect::CheckRefs(std::ostream& os) const {
    os << HashLine;
    int32_t i = 0;
    // The loop stops before the last level, which holds scalar data and has no references to
    // count.
    for (const DVectLevel* p = First; p != nullptr && p->Next != nullptr; p = p->Next, ++i) {
        const DVectLevel* below = p->Next;
        os << "*** LEVEL ***:" << i << '\n';
        os << "\tTable Level Below has   " << below->DBase_Len << " Elements\n";
        std::vector<uint32_t> counts;
        try {
            counts.assign(static_cast<size_t>(below->DBase_Len), 0);
        } catch (const std::bad_alloc&) {
            throw DVectError(DVE_Out_Of_RAM);
        }
        // Counts one reference to its element: the exact record where equal duplicates exist.
        auto count = [&](uint32_t ref) {
            if (ref == 0) return;
            int32_t e;
            if (!below->DBFind(ArenaPtr(ref), below->DataLen(ref), e)) throw DVectError(DVE_Not_In_DBase);
            // DBFind may land on an equal duplicate, so FindSame looks for the record with this
            // very reference. If it finds none, the reference is counted at DBFind's index.
            int32_t exact = e;
            if (below->FindSame(ref, exact)) e = exact;
            ++counts[static_cast<size_t>(e)];
        };
        os << "\tNew Primary Table has   " << p->New_Len << " Bytes\n";
        // References sitting in the two edit buffers count as well as those in stored elements, so
        // the totals cover all three places.
        for (int32_t q = 0; q + 4 <= p->New_Len; q += 4) count(LoadRef(p->New_Table + q));
        os << "\tNew Secondary Table has " << p->Sec_Len << " Bytes\n";
        for (int32_t q = 0; q + 4 <= p->Sec_Len; q += 4) count(LoadRef(p->Sec_Table + q));
        os << "\tThis Level Database has " << p->DBase_Len << " Elements\n";
        for (int32_t k = 0; k < p->DBase_Len; ++k) {
            const uint8_t* d = p->DBData(k);
            int32_t len = p->DBDataLen(k);
            for (int32_t q = 0; q + 4 <= len; q += 4) count(LoadRef(d + q));
        }
        for (int32_t e = 0; e < below->DBase_Len; ++e) {
            // Only differences are printed: a stored count of 3 with 2 references found gives "is
            // 3 should be 2". After Write the stored values are packed offsets, so the comparison
            // is meaningful only before it.
            uint32_t have = static_cast<uint32_t>(below->DBase[e].Ref_Count);
            if (have != counts[static_cast<size_t>(e)])
                os << "\tElement " << e << " is " << have << " should be " << counts[static_cast<size_t>(e)]
                   << '\n';
        }
    }
    os << HashLine;
}

void DVect::PrintStats(std::ostream& os) const {
    int32_t n = 0;
    for (const DVectLevel* p = First; p != nullptr; p = p->Next, ++n) {
        int64_t bytes = 0;
        int64_t nop = 0;
        for (int32_t i = 0; i < p->DBase_Len; ++i) {
            const DBElement& e = p->DBase[i];
            int32_t len = p->DataLen(e.Data_Pointer);
            bytes += len;
            // Elements marked as contained in a longer one are left out of the second sum. With
            // lengths 10 and 6, the 6 being marked, the line shows 16 Bytes and 10 NOp Bytes; with
            // no marks the two sums are equal.
            if (e.Link_Pointer == 0) nop += len;
        }
        os << "\tLEVEL: " << std::setw(3) << n << ": " << std::setw(5) << p->DBase_Len << " Elements,  "
           << std::setw(7) << bytes << " Bytes,  " << std::setw(7) << nop << " NOp Bytes\n";
    }
}

}  // namespace orb
