// SPDX-License-Identifier: MIT
// Editing: buffers, storing with deduplication, reference counts, the cursor and its errors.
#include <gtest/gtest.h>

#include <cstring>

#include "cp/dynvect/dvect.h"
#include "tests/cp/dynvect/dvect_test_util.h"

namespace orb {
namespace {

using test::Bytes;
using test::Content;
using test::ErrorCode;

// No "Element ..." line in the reference-count check.
void ExpectCountsConsistent(const DVect& d) {
    // A wrong count is reported on a line starting with a tab and "Element ". The header lines
    // also speak of "Elements", but not directly after a tab, so they do not match.
    std::ostringstream out;
    d.CheckRefs(out);
    EXPECT_EQ(out.str().find("\tElement "), std::string::npos) << out.str();
}

TEST(DVectEdit, SetWordPastTheEndZeroFills) {
    DVect d(1, 2);
    DVectLevel& l = *d.Last;
    // A made-up index: it lets the test see that writing into the buffer drops the link to a
    // stored element, as the content no longer matches it.
    l.New_Elem_Ref = 3;
    // Word 5 covers bytes 10 and 11, so the length becomes 12 and words 0 to 4 in the gap must
    // read as zero.
    l.NSetWord(5, 0xBEEF);
    EXPECT_EQ(l.New_Len, 12);
    for (int32_t k = 0; k < 5; ++k) EXPECT_EQ(l.NGetWord(k), 0);
    EXPECT_EQ(l.NGetWord(5), 0xBEEF);
    EXPECT_EQ(l.New_Elem_Ref, -1);
    l.NSetWord(2, 7);  // inside: overwritten, length unchanged
    EXPECT_EQ(l.New_Len, 12);
    EXPECT_EQ(l.NGetWord(2), 7);
    l.NSetByte(0, 0x11);
    // Double word 3 covers bytes 12 to 15, which moves the end from 12 to 16. The three appends
    // below then add 1 + 2 + 4 bytes, giving 23.
    l.NSetDWord(3, 0x01020304);
    EXPECT_EQ(l.New_Len, 16);
    EXPECT_EQ(l.New_Table[0], 0x11);
    l.New_Elem_Ref = 2;
    l.NAddByte(1);
    l.NAddWord(2);
    l.NAddDWord(3);
    EXPECT_EQ(l.New_Len, 23);
    EXPECT_EQ(l.New_Elem_Ref, 2);  // appends leave the element reference alone
}

TEST(DVectEdit, EmptyPrimaryWithSecondaryStoresOnlyTheSecondary) {
    DVect d(1, 2);
    DVectLevel& l = *d.Last;
    // While the secondary buffer is swapped in, the N calls write to it. It must be swapped back
    // before StoreNew, so that the byte counts as secondary content and the primary is seen as
    // empty.
    l.SwapNewSec(1);
    l.NAddByte(5);
    l.SwapNewSec(0);
    l.StoreNew();
    EXPECT_EQ(l.New_Elem_Ref, -1);
    EXPECT_EQ(l.Sec_Elem_Ref, 0);
    EXPECT_EQ(l.DBase_Len, 1);
    EXPECT_EQ(l.Sec_Len, 0);
}

TEST(DVectEdit, SecondaryStoredBelowThePrimaryMovesItsIndexUp) {
    DVect d(1, 2);
    DVectLevel& l = *d.Last;
    l.NAddByte(9);
    l.NAddByte(9);  // primary: 09 09
    l.SwapNewSec(1);
    l.NAddByte(1);  // secondary: 01, sorts first
    l.SwapNewSec(0);
    l.StoreNew();
    // {1} is shorter and takes index 0, so {9, 9} ends at index 1. A primary index left at 0 would
    // silently name the wrong element.
    EXPECT_EQ(l.Sec_Elem_Ref, 0);
    EXPECT_EQ(l.New_Elem_Ref, 1);
    EXPECT_EQ(Content(l.DBRef(l.New_Elem_Ref)), (Bytes{9, 9}));
    EXPECT_EQ(Content(l.DBRef(l.Sec_Elem_Ref)), (Bytes{1}));
}

TEST(DVectEdit, StartNewEmptiesAndUnswapsBothBuffers) {
    DVect d(1, 2);
    DVectLevel& l = *d.Last;
    l.NAddByte(1);
    // Remembers the primary buffer's address, since StartNew is called with the secondary swapped
    // in and must put this same buffer back in place.
    uint8_t* primary = l.New_Table;
    l.SwapNewSec(1);
    l.NAddByte(2);
    l.New_Elem_Ref = 4;
    l.StartNew();
    EXPECT_EQ(l.Sec_Active, 0);
    EXPECT_EQ(l.New_Table, primary);
    EXPECT_EQ(l.New_Len, 0);
    EXPECT_EQ(l.Sec_Len, 0);
    EXPECT_EQ(l.New_Elem_Ref, -1);
    EXPECT_EQ(l.Sec_Elem_Ref, -1);
}

// A three-level store: top -> rows of references -> last-level byte strings.
struct Three {
    // D must stay declared before L1 and L2: members are initialised in declaration order, and the
    // two references bind to levels that D owns.
    DVect D{50, 3};
    DVectLevel& L1 = *D.First->Next;
    DVectLevel& L2 = *D.Last;
    // Sets top entry i to a row whose children are the given byte strings.
    void SetRow(int32_t i, const std::vector<Bytes>& children) {
        // The standard update: Reset returns the cursor to level 0 and Down moves it to level 1.
        // SetBlock stores a child on the last level and AddRef appends its reference to the row.
        // EndLevel stores the row, SetRef puts it in top entry i, and CheckOrder confirms that the
        // Downs and EndLevels balance.
        D.Reset();
        D.Down();
        for (const Bytes& c : children) {
            D.SetBlock(c.data(), static_cast<int32_t>(c.size()));
            D.AddRef();
        }
        D.EndLevel();
        D.SetRef(i);
        D.CheckOrder();
    }
};

TEST(DVectEdit, SameContentIsStoredOnceAndCountedOnce) {
    Three s;
    s.SetRow(0, {{1}, {2, 2}});
    size_t inUse = GetArenaStats().InUse;
    s.SetRow(1, {{1}, {2, 2}});               // the same row again
    EXPECT_EQ(GetArenaStats().InUse, inUse);  // nothing allocated
    EXPECT_EQ(s.L1.DBase_Len, 1);
    EXPECT_EQ(s.L2.DBase_Len, 2);
    EXPECT_EQ(test::Top(s.D, 0), test::Top(s.D, 1));
    EXPECT_EQ(s.L1.DBase[0].Ref_Count, 2);  // two top entries
    // Building the row a second time counted its children again. When the row turns out to be
    // stored already, those extra counts must be given back, or the children could never be
    // released.
    EXPECT_EQ(s.L2.DBase[0].Ref_Count, 1);  // as if the row were built once
    EXPECT_EQ(s.L2.DBase[1].Ref_Count, 1);
    ExpectCountsConsistent(s.D);
}

TEST(DVectEdit, OverwritingAReferenceWithItselfKeepsTheElement) {
    Three s;
    s.SetRow(0, {{7}});
    // The row's count is 1. Releasing the old reference before counting the new one would take it
    // to 0 and remove the very row the entry is about to name.
    s.SetRow(0, {{7}});
    EXPECT_EQ(s.L1.DBase_Len, 1);
    EXPECT_EQ(s.L1.DBase[0].Ref_Count, 1);
    EXPECT_EQ(s.L2.DBase[0].Ref_Count, 1);
    ExpectCountsConsistent(s.D);
}

TEST(DVectEdit, ReleasingTheLastReferenceCascadesDown) {
    Three s;
    s.SetRow(0, {{1}, {2}});
    s.SetRow(1, {{2}, {3}});
    size_t inUse = GetArenaStats().InUse;
    s.SetRow(0, {});  // an empty row is no element: entry 0 becomes null
    EXPECT_EQ(test::Top(s.D, 0), 0u);
    EXPECT_EQ(s.L1.DBase_Len, 1);
    // {1} was referenced only by the released row; {2} is still held by row 1.
    EXPECT_EQ(test::Elements(s.L2), (std::vector<Bytes>{{2}, {3}}));
    EXPECT_LT(GetArenaStats().InUse, inUse);
    // Row 1 now has its last reference removed, so the row goes and takes {2} and {3} with it,
    // leaving both levels empty.
    s.D.First->NClear(1);
    EXPECT_EQ(s.L1.DBase_Len, 0);
    EXPECT_EQ(s.L2.DBase_Len, 0);
    s.D.First->NClear(5);  // past the end: extends with nulls
    // Clearing entry 5 makes the array six entries long, 6 * 4 = 24 bytes.
    EXPECT_EQ(s.D.First->New_Len, 24);
}

TEST(DVectEdit, RemovingElementsBelowTheElementReferenceKeepsItNamingTheSameContent) {
    Three s;
    s.SetRow(0, {{1}});
    s.SetRow(1, {{5}});
    s.L2.SelectElem(s.L2.DBRef(1));  // {5}
    EXPECT_EQ(s.L2.New_Elem_Ref, 1);
    // Top entry 0 held the only reference to its row, and that row the only one to {1}. Both
    // disappear, {5} slides from index 1 to 0, and the selected index must follow it.
    s.D.First->NClear(0);  // removes {1} at index 0
    EXPECT_EQ(s.L2.New_Elem_Ref, 0);
    EXPECT_EQ(Content(s.L2.DBRef(0)), (Bytes{5}));
    s.D.First->NClear(1);  // removes {5} itself: the reference names nothing
    EXPECT_EQ(s.L2.New_Elem_Ref, -1);
}

TEST(DVectEdit, StoreBlockKeepsTheSecondaryReferenceOnItsContent) {
    DVect d(1, 2);
    DVectLevel& l = *d.Last;
    uint8_t b5 = 5, b1 = 1, b0 = 0;
    l.StoreBlock(&b5, 1);
    // The secondary index now names {5} at index 0. Storing {1} inserts it in front, so this index
    // has to move to 1 to keep naming {5}.
    l.Sec_Elem_Ref = l.New_Elem_Ref;
    l.StoreBlock(&b1, 1);
    EXPECT_EQ(l.Sec_Elem_Ref, 1);
    EXPECT_EQ(l.New_Elem_Ref, 0);
    l.StoreBlock(&b0, 0);  // length 0: no element
    EXPECT_EQ(l.New_Elem_Ref, -1);
    EXPECT_EQ(l.DBase_Len, 2);
}

TEST(DVectEdit, ParallelPrimaryAndSecondaryRows) {
    // Level 1 builds two rows at once: primary {A, B}, secondary {C}; the top gets both.
    Three s;
    s.D.Reset();
    s.D.Down();
    Bytes a = {1}, b = {2}, c = {3};
    s.D.SetBlock(a.data(), 1);
    s.D.AddRef();
    s.D.SelectSecondary();  // appends now fill the secondary buffer
    s.D.SetBlock(c.data(), 1);
    s.D.AddRef();
    s.D.SelectPrimary();
    s.D.SetBlock(b.data(), 1);
    s.D.AddRef();
    // Ends both rows at once: the primary and the secondary buffer of level 1 are each stored as
    // an element of their own.
    s.D.EndLevel();
    // With true, the choice applies to the level below the cursor: it decides which of the two
    // stored rows the next SetRef takes.
    s.D.SelectPrimary(true);
    s.D.SetRef(0);
    s.D.SelectSecondary(true);
    s.D.SetRef(1);
    s.D.CheckOrder();
    const uint32_t* row0 = ArenaPtr<const uint32_t>(test::Top(s.D, 0));
    const uint32_t* row1 = ArenaPtr<const uint32_t>(test::Top(s.D, 1));
    EXPECT_EQ(Content(row0[0]), a);
    EXPECT_EQ(Content(row0[1]), b);
    EXPECT_EQ(Content(row1[0]), c);
    EXPECT_EQ(s.L1.DataLen(test::Top(s.D, 1)), 4);
    ExpectCountsConsistent(s.D);
}

TEST(DVectEdit, SelectDataAndAddRefIfAny) {
    Three s;
    s.SetRow(0, {{4, 4}, {6}});
    const uint32_t* row = ArenaPtr<const uint32_t>(test::Top(s.D, 0));
    s.D.Reset();
    s.D.Down();
    s.D.SelectData(row[0]);  // re-select an existing element
    s.D.AddRef();
    s.D.SelectData(0);  // null: nothing to add
    // With nothing selected this appends nothing, whereas the AddRef below appends a null. The row
    // therefore ends with two references, 8 bytes, and not three.
    s.D.AddRefIfAny();
    s.D.SetBlock(nullptr, 0);
    s.D.AddRef();  // appends a null reference
    s.D.EndLevel();
    s.D.SetRef(1);
    s.D.CheckOrder();
    const uint32_t* row1 = ArenaPtr<const uint32_t>(test::Top(s.D, 1));
    EXPECT_EQ(s.L1.DataLen(test::Top(s.D, 1)), 8);
    EXPECT_EQ(row1[0], row[0]);
    EXPECT_EQ(row1[1], 0u);
    EXPECT_EQ(s.L2.DBase[s.L2.DBase_Len - 1].Ref_Count, 2);  // {4,4} is the longest
    ExpectCountsConsistent(s.D);
}

TEST(DVectEdit, CheckOrderNeedsBalancedDownsAndEnds) {
    Three s;
    s.D.Reset();
    s.D.Down();
    s.D.EndLevel();
    // ErrorCode gives -1 when nothing is thrown. The second sequence leaves out EndLevel and must
    // be refused with 7.
    EXPECT_EQ(ErrorCode([&] { s.D.CheckOrder(); }), -1);
    s.D.Reset();
    s.D.Down();
    EXPECT_EQ(ErrorCode([&] { s.D.CheckOrder(); }), 7);
}

TEST(DVectEdit, CursorErrors) {
    Three s;
    Bytes one = {1};
    struct Case {
        const char* What;
        int Downs;  // cursor depth before the operation
        std::function<void(DVect&)> Op;
        int64_t Code;
    };
    const Case cases[] = {
        {"Down below the last level", 2, [](DVect& d) { d.Down(); }, 8},
        {"EndLevel at level 0", 0, [](DVect& d) { d.EndLevel(); }, 11},
        {"SetRef at the last level", 2, [](DVect& d) { d.SetRef(0); }, 9},
        {"AddRef at the last level", 2, [](DVect& d) { d.AddRef(); }, 9},
        {"AddRefIfAny at the last level", 2, [](DVect& d) { d.AddRefIfAny(); }, 9},
        {"AddWord above the last level", 1, [](DVect& d) { d.AddWord(1); }, 12},
        {"AddDWord above the last level", 0, [](DVect& d) { d.AddDWord(1); }, 12},
        {"SetBlock two levels above the last", 0, [&](DVect& d) { d.SetBlock(one.data(), 1); }, 10},
        {"SetBlock at the last level", 2, [&](DVect& d) { d.SetBlock(one.data(), 1); }, 10},
        {"SelectData of a non-element", 1,
         [&](DVect& d) {
             uint32_t block = ArenaAlloc(8);
             int32_t len = 1;
             std::memcpy(ArenaPtr(block), &len, 4);
             ArenaPtr(block)[4] = 0x42;
             // The error is caught here so that the made-up block can be freed, then thrown again
             // with the same code for the loop to check.
             int64_t code = ErrorCode([&] { d.SelectData(block + 4); });
             ArenaFree(block);
             if (code >= 0) throw DVectError(static_cast<uint32_t>(code));
         },
         2},
    };
    for (const Case& c : cases) {
        // The previous case left the cursor in an unknown or abandoned state, so each case starts
        // afresh and walks down to its own depth.
        s.D.Reset();
        for (int k = 0; k < c.Downs; ++k) s.D.Down();
        int32_t len2 = s.L2.DBase_Len, len1 = s.L1.DBase_Len, top = s.D.First->New_Len;
        EXPECT_EQ(ErrorCode([&] { c.Op(s.D); }), c.Code) << c.What;
        // Nothing changed in the store.
        EXPECT_EQ(s.L2.DBase_Len, len2) << c.What;
        EXPECT_EQ(s.L1.DBase_Len, len1) << c.What;
        EXPECT_EQ(s.D.First->New_Len, top) << c.What;
    }
    s.D.Reset();
    s.D.Down();
    s.D.Down();
    EXPECT_EQ(ErrorCode([&] { s.D.Down(); }), 8);
    // After a failed Down the cursor is null, so a caller has to start again with Reset before any
    // further cursor step.
    EXPECT_EQ(s.D.Current, nullptr);  // the update must be abandoned
}

TEST(DVectEdit, ReleasingAMissingElementAndGrowingAFixedTopArray) {
    uint32_t top[4] = {};
    DVect d(1, 2, 0, top, sizeof top);
    Bytes b = {1};
    test::SetTop(d, 3, b);
    // Entry 4 would need bytes 16 to 19 of a 16-byte array. The element itself is already stored
    // by then, so its count must stay at 1, for entry 3 alone.
    EXPECT_EQ(ErrorCode([&] { test::SetTop(d, 4, b); }), 6);
    // The failed SetRef counted nothing.
    EXPECT_EQ(d.Last->DBase[0].Ref_Count, 1);
    uint32_t block = ArenaAlloc(8);
    int32_t len = 1;
    std::memcpy(ArenaPtr(block), &len, 4);
    ArenaPtr(block)[4] = 0x77;
    // The block looks like an element but is not in the level's table, so releasing it reports 4
    // and the test still owns and frees it.
    EXPECT_EQ(ErrorCode([&] { d.Last->DBReleaseData(block + 4); }), 4);
    ArenaFree(block);
    d.Last->DBReleaseData(0);  // null: nothing
}

TEST(DVectEdit, TypicalThreeLevelUpdateOfWords) {
    // The update sequence a world builder uses: rows of z lists of 16-bit words.
    uint32_t top[64] = {};
    DVectWords d(7831034, 3, 0, top, sizeof top);
    for (int32_t row = 0; row < 64; ++row) {
        d.Reset();
        d.Down();
        // Row r gets 1 + r % 5 lists. Even k gives {0, 7FFF}, k = 1 inserts 11 and k = 3 inserts
        // 13, so 64 rows come down to 5 different rows and 3 different lists.
        for (int32_t k = 0; k < 1 + row % 5; ++k) {
            d.Down();
            d.AddWord(0);
            if (k % 2) d.AddWord(static_cast<uint16_t>(10 + k));
            d.AddWord(0x7FFF);
            d.EndLevel();
            d.AddRef();
        }
        d.EndLevel();
        d.SetRef(row);
        d.CheckOrder();
    }
    EXPECT_EQ(d.First->Next->DBase_Len, 5);
    EXPECT_EQ(d.Last->DBase_Len, 3);  // {0,7FFF}, {0,11,7FFF}, {0,13,7FFF}
    // Follows two references: top[4] is the row with five lists, and its list 3 is the one
    // containing 13.
    const uint16_t* z = ArenaPtr<const uint16_t>(ArenaPtr<const uint32_t>(top[4])[3]);
    EXPECT_EQ(z[0], 0);
    EXPECT_EQ(z[1], 13);
    EXPECT_EQ(z[2], 0x7FFF);
    ExpectCountsConsistent(d);
}

}  // namespace
}  // namespace orb
