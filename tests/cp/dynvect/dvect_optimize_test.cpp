// SPDX-License-Identifier: MIT
// The optimiser: folding prefixes into longer elements, its marks, progress lines and errors.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "cp/dynvect/dvect.h"
#include "tests/cp/dynvect/dvect_test_util.h"

namespace orb {
namespace {

using test::Bytes;
using test::CaptureCout;
using test::Content;
using test::ErrorCode;

void ExpectCountsConsistent(const DVect& d) {
    std::ostringstream out;
    d.CheckRefs(out);
    EXPECT_EQ(out.str().find("\tElement "), std::string::npos) << out.str();
}

TEST(DVectOptimize, TwoLevelsFoldAPrefixIntoTheLongerElement) {
    DVect d(1, 2);
    test::SetTop(d, 0, {1, 2});
    test::SetTop(d, 1, {1, 2, 3});
    test::SetTop(d, 2, {1, 2});
    test::SetTop(d, 3, {5});
    std::string log = CaptureCout([&] { d.Optimize(0); });
    EXPECT_EQ(log,
              "\tThis Level Database has 3 Elements\n"
              "\tFound 1 Elements with the same start\n"
              "\tUnlink New Marked\n"
              "\tUnlink New DONE\n");
    EXPECT_EQ(test::Elements(*d.Last), (std::vector<Bytes>{{5}, {1, 2, 3}}));
    EXPECT_EQ(test::Top(d, 0), test::Top(d, 1));
    EXPECT_EQ(test::Top(d, 2), test::Top(d, 1));
    EXPECT_EQ(d.Last->DBase[1].Ref_Count, 3);
    ExpectCountsConsistent(d);
}

// Rows of last-level strings; the optimiser folds at both levels and the rewritten rows that became
// equal are folded one level up.
TEST(DVectOptimize, ThreeLevelsFoldRowsThatBecomeEqual) {
    DVect d(1, 3);
    auto row = [&](int32_t i, const std::vector<Bytes>& children) {
        d.Reset();
        d.Down();
        for (const Bytes& c : children) {
            d.SetBlock(c.data(), static_cast<int32_t>(c.size()));
            d.AddRef();
        }
        d.EndLevel();
        d.SetRef(i);
        d.CheckOrder();
    };
    row(0, {{1}, {7, 7}});
    row(1, {{1, 1}, {7, 7}});  // becomes equal to row 2 once {1} ... see below
    row(2, {{1, 1, 1}, {7, 7}});
    row(3, {{1}});
    std::string log = CaptureCout([&] { d.Optimize(0); });
    // Level 2: {1} and {1,1} begin {1,1,1}: both folded. Rows 0, 1 and 2 then read {111, 77}:
    // duplicates, folded at level 1 with row 3 ({111}), which begins them.
    EXPECT_EQ(log,
              "\tThis Level Database has 4 Elements\n"
              "\tFound 2 Elements with the same start\n"
              "\tUnlink DB Marked\n"
              "\tUnlink DB DONE\n"
              "\nElements Before: 4, Elements Now: 2\n"
              "\tThis Level Database has 4 Elements\n"
              "\tFound 3 Elements with the same start\n"
              "\tUnlink New Marked\n"
              "\tUnlink New DONE\n");
    EXPECT_EQ(d.First->Next->DBase_Len, 1);
    EXPECT_EQ(test::Top(d, 0), test::Top(d, 3));
    EXPECT_EQ(test::Top(d, 1), test::Top(d, 2));
    EXPECT_EQ(test::Top(d, 0), test::Top(d, 1));
    const uint32_t* r = ArenaPtr<const uint32_t>(test::Top(d, 0));
    EXPECT_EQ(Content(r[0]), (Bytes{1, 1, 1}));
    EXPECT_EQ(Content(r[1]), (Bytes{7, 7}));
    ExpectCountsConsistent(d);
    // No element of a processed level begins another one any more.
    for (DVectLevel* p = d.First->Next; p; p = p->Next) {
        EXPECT_NE(CaptureCout([&] { EXPECT_EQ(p->MarkSameStart(), 0); }).find("Found 0 "), std::string::npos);
    }
    // The folded store writes and reads back.
    std::ostringstream out;
    d.Write(out);
    DVect back(1, 3);
    std::istringstream in(out.str());
    back.Read(in);
    const uint32_t* b = ArenaPtr<const uint32_t>(test::Top(back, 2));
    EXPECT_EQ(ArenaPtr(b[0])[2], 1);
}

// The plain form of MarkSameStart: for every i the last j > i whose first len(i) bytes equal i's.
std::vector<uint32_t> PlainMarks(const DVectLevel& l) {
    std::vector<uint32_t> marks(static_cast<size_t>(l.DBase_Len), 0);
    for (int32_t i = l.DBase_Len - 1; i >= 0; --i) {
        for (int32_t j = l.DBase_Len - 1; j > i; --j) {
            if (std::memcmp(l.DBData(j), l.DBData(i), static_cast<size_t>(l.DBDataLen(i))) == 0) {
                marks[static_cast<size_t>(i)] = l.DBRef(j);
                break;
            }
        }
    }
    return marks;
}

TEST(DVectOptimize, MarkSameStartAgreesWithThePlainScan) {
    DVect d(1, 2);
    DVectLevel& l = *d.Last;
    std::mt19937 rng(11);
    // Short strings over a two-letter alphabet: many prefixes of each other.
    for (int k = 0; k < 3000; ++k) {
        Bytes b(1 + rng() % 9);
        for (uint8_t& x : b) x = static_cast<uint8_t>(rng() % 2 ? 0x80 : 0x01);
        l.StoreBlock(b.data(), static_cast<int32_t>(b.size()));
    }
    std::vector<uint32_t> want = PlainMarks(l);
    int32_t count = 0;
    CaptureCout([&] { count = l.MarkSameStart(); });
    int32_t wantCount = 0;
    for (int32_t i = 0; i < l.DBase_Len; ++i) {
        ASSERT_EQ(l.DBase[i].Link_Pointer, want[static_cast<size_t>(i)]) << i;
        wantCount += want[static_cast<size_t>(i)] != 0;
    }
    EXPECT_EQ(count, wantCount);
    EXPECT_GT(count, 100);
    std::ostringstream stats;
    d.PrintStats(stats);
    EXPECT_NE(stats.str().find("NOp Bytes"), std::string::npos);
}

TEST(DVectOptimize, EqualDuplicatesAreMarkedAndFindSameLocatesTheExactRecord) {
    DVect d(1, 2);
    DVectLevel& l = *d.Last;
    for (uint8_t v : {1, 2, 3}) l.StoreBlock(&v, 1);
    // Rewrite element 2 in place to equal element 1 and resort: duplicates side by side.
    l.DBData(2)[0] = 2;
    l.Resort(2);
    ASSERT_EQ(l.DBase_Len, 3);
    std::string order = CaptureCout([&] { l.OrderCheck(); });
    EXPECT_EQ(order, "\tOrder Check 3 Elements\n");
    CaptureCout([&] { EXPECT_EQ(l.MarkSameStart(), 1); });
    EXPECT_EQ(l.DBase[1].Link_Pointer, l.DBase[2].Data_Pointer);
    for (int32_t i = 0; i < 3; ++i) {
        int32_t at = 0;
        EXPECT_EQ(l.FindSame(l.DBRef(i), at), 1);
        EXPECT_EQ(at, i);
    }
    int32_t at = 1;
    EXPECT_EQ(l.FindSame(12345, at), 0);
}

TEST(DVectOptimize, ResortMovesAChangedRecordBothWays) {
    DVect d(1, 2);
    DVectLevel& l = *d.Last;
    for (uint8_t v = 10; v < 60; v += 10) l.StoreBlock(&v, 1);  // 10 20 30 40 50
    l.DBData(1)[0] = 45;                                        // 20 -> 45
    l.Resort(1);
    EXPECT_EQ(test::Elements(l), (std::vector<Bytes>{{10}, {30}, {40}, {45}, {50}}));
    l.DBData(4)[0] = 5;  // 50 -> 5
    l.Resort(4);
    EXPECT_EQ(test::Elements(l), (std::vector<Bytes>{{5}, {10}, {30}, {40}, {45}}));
    l.DBData(0)[0] = 99;  // out of order without a resort: the check names it
    EXPECT_EQ(CaptureCout([&] { l.OrderCheck(); }), "\tOrder Check 5 Elements\n\t ##### 1\n");
}

TEST(DVectOptimize, SectionMarks) {
    DVect d(1, 2);
    DVectLevel& l = *d.Last;
    const std::vector<Bytes> elems = {{3, 4}, {9}, {1, 2, 3, 4}, {5, 5, 5}};
    for (const Bytes& b : elems) l.StoreBlock(b.data(), static_cast<int32_t>(b.size()));
    // Order: {9} {3,4} {5,5,5} {1,2,3,4}. {3,4} is the end of {1,2,3,4}: offset 2, the last one.
    std::string log = CaptureCout([&] { d.MarkSections(); });
    EXPECT_EQ(log, "\tThis Level Database has 4 Elements\n\tFound 1 Elements with the same Section\n");
    EXPECT_EQ(l.DBase[1].Link_Pointer, l.DBase[3].Data_Pointer);
    EXPECT_EQ(l.DBase[1].Link_Offset, 2);
    EXPECT_EQ(l.DBase[0].Link_Pointer, 0u);
    // A last level with a prefix flag is skipped; level 0 always is.
    l.Flags |= Prefix_1;
    EXPECT_EQ(CaptureCout([&] { d.MarkSections(); }), "");
    // Reference levels are searched in steps of one reference.
    DVect three(1, 3);
    three.Reset();
    three.Down();
    for (uint8_t v : {1, 2, 3}) {
        three.SetBlock(&v, 1);
        three.AddRef();
    }
    three.EndLevel();
    three.SetRef(0);
    three.Reset();
    three.Down();
    uint8_t v3 = 3;
    three.SetBlock(&v3, 1);
    three.AddRef();
    three.EndLevel();
    three.SetRef(1);
    CaptureCout([&] { three.MarkSections(); });
    DVectLevel& rows = *three.First->Next;
    EXPECT_EQ(rows.DBase[0].Link_Offset, 8);
    EXPECT_NE(rows.DBase[0].Link_Pointer, 0u);
}

TEST(DVectOptimize, Errors) {
    {  // a marked element that a buffer still references cannot be removed: the count check fails
        DVect d(1, 3);
        d.Reset();
        d.Down();
        uint8_t a[2] = {1, 1};
        d.SetBlock(a, 1);
        d.AddRef();
        d.EndLevel();
        d.SetRef(0);
        d.Reset();
        d.Down();
        d.SetBlock(a, 2);
        d.AddRef();
        d.EndLevel();
        d.SetRef(1);
        d.First->Next->SwapNewSec(1);
        d.First->Next->Next->SelectElem(d.Last->DBRef(0));  // {1}
        d.First->Next->NAddRef();                           // held by level 1's secondary buffer
        d.First->Next->SwapNewSec(0);
        std::string log;
        EXPECT_EQ(ErrorCode([&] { log = CaptureCout([&] { d.Optimize(0); }); }), 18);
    }
    {  // a top entry whose content is in the level but which is no record of it: error 3
        DVect d(1, 2);
        test::SetTop(d, 0, {4});
        uint32_t copy = ArenaAlloc(8);
        int32_t len = 1;
        std::memcpy(ArenaPtr(copy), &len, 4);
        ArenaPtr(copy)[4] = 4;
        uint32_t ref = copy + 4;
        std::memcpy(d.First->New_Table + 4, &ref, 4);
        d.First->New_Len = 8;
        EXPECT_EQ(ErrorCode([&] { CaptureCout([&] { d.Optimize(0); }); }), 3);
        ArenaPtr(copy)[4] = 5;  // content not in the level at all: error 2
        EXPECT_EQ(ErrorCode([&] { CaptureCout([&] { d.Optimize(0); }); }), 2);
        d.First->New_Len = 4;
        ArenaFree(copy);
    }
}

}  // namespace
}  // namespace orb
