// SPDX-License-Identifier: MIT
// The store model: construction, order, accessors, growth, errors.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>

#include "cp/dynvect/dvect.h"
#include "tests/cp/dynvect/dvect_test_util.h"

namespace orb {
namespace {

using test::Bytes;
using test::ErrorCode;

TEST(DVectModel, ConstructorLinksLevelsAndGivesLevelZeroTheFixedArray) {
    // Declared before the store so that it outlives it: level 0 uses this memory directly as its
    // primary buffer and does not copy it.
    uint32_t top[8] = {};
    DVect d(100, 4, Align_2, top, sizeof top);
    EXPECT_EQ(d.ID, 100u);
    EXPECT_EQ(d.LevelCount(), 4);
    DVectLevel* p = d.First;
    EXPECT_EQ(p->Prev, nullptr);
    EXPECT_EQ(p->New_Table, reinterpret_cast<uint8_t*>(top));
    EXPECT_EQ(p->New_Alloc, 32);
    // Only level 0 carries Static_Table, which marks its buffer as the caller's. The levels below
    // have just the flags passed in and no buffer yet.
    EXPECT_EQ(p->Flags, Align_2 | Static_Table);
    for (int k = 1; k < 4; ++k) {
        DVectLevel* q = p->Next;
        EXPECT_EQ(q->Prev, p);
        EXPECT_EQ(q->Flags, Align_2);
        EXPECT_EQ(q->New_Table, nullptr);
        EXPECT_EQ(q->DBase_Step, 32);
        EXPECT_EQ(q->New_Step, 256);
        EXPECT_EQ(q->New_Elem_Ref, -1);
        EXPECT_EQ(q->Sec_Elem_Ref, -1);
        p = q;
    }
    EXPECT_EQ(p, d.Last);
    EXPECT_EQ(d.Level(3), d.Last);
    // The levels are numbered 0 to 3, so asking for level 4 gives null and not an error.
    EXPECT_EQ(d.Level(4), nullptr);
}

TEST(DVectModel, FlagSettersAndLenCode) {
    DVect d(1, 3);
    d.SetFirstFlags(Prefix_1);
    d.SetLastFlags(Prefix_2);
    d.SetAllFlags(Align_4);
    // The setters add flags and do not replace them: Prefix_1 set earlier is still there after
    // Align_4 is given to every level.
    EXPECT_EQ(d.First->Flags, Prefix_1 | Align_4);
    EXPECT_EQ(d.First->Next->Flags, Align_4);
    EXPECT_EQ(d.Last->Flags, Prefix_2 | Align_4);
    d.SetLenCode(LenToMask);
    EXPECT_EQ(d.Last->Len_Code, &LenToMask);
    EXPECT_TRUE(d.Last->Flags & Prefix_Coded);
    EXPECT_EQ(d.Last->PrefixWidth(), 2);
    // The last level now has Prefix_1, Prefix_2 and Prefix_4 together, as the earlier flags were
    // kept.
    d.SetLastFlags(Prefix_1 | Prefix_4);
    EXPECT_EQ(d.Last->PrefixWidth(), 4);  // the widest wins
}

TEST(DVectModel, LenToMask) {
    EXPECT_EQ(LenToMask(64), 63);
    EXPECT_EQ(LenToMask(256), 255);
    EXPECT_EQ(LenToMask(1), 0);
    // Only powers of two give a mask of all ones when reduced by 1. 96 is 64 + 32, so it is
    // refused, as are zero and negative lengths.
    for (int32_t bad : {0, 3, 96, -4, 255}) EXPECT_EQ(ErrorCode([&] { LenToMask(bad); }), 17) << bad;
}

TEST(DVectModel, ErrorNames) {
    const char* const names[] = {"No Error",
                                 "Out of RAM",
                                 "Element Not in DBase",
                                 "Same_Element Not in DBase",
                                 "Element to remove Not in DBase",
                                 "No Match Found",
                                 "Static Array Size Exceeded",
                                 "Incorrect Update Order",
                                 "Attempt to Access Non-Existing Level",
                                 "Cannot Set Reference from Last Level",
                                 "Block Operation Attempted at a Wrong Level",
                                 "Unexpected End Level Command",
                                 "Cannot Set Scalar Data at Reference Level",
                                 "Disk Read Error Occurred",
                                 "Disk Write Error Occurred",
                                 "ROM Length Not Supported for Middle Dimentions",
                                 "File Corrupted or Wrong Type File (ID mismatch)",
                                 "Item Length Must be Power of 2",
                                 "Optim Failed to Remove All Redundant Elements"};
    // The code is the position in the table, so the order of the names is fixed. 18 is the last
    // known code, and 19 and above share one text.
    for (uint32_t c = 0; c < 19; ++c) EXPECT_STREQ(DVectErrorName(c), names[c]) << c;
    EXPECT_STREQ(DVectErrorName(19), "Unknown Error");
    EXPECT_STREQ(DVectErrorName(0xFFFFFFFF), "Unknown Error");
    EXPECT_STREQ(DVectError(16).what(), names[16]);
}

// A two-level store whose last level holds the given elements.
struct Level1 {
    // D comes before L because L is bound to D's last level during initialisation.
    DVect D{9, 2};
    DVectLevel& L = *D.Last;
    void Add(const Bytes& b) { L.StoreBlock(b.data(), static_cast<int32_t>(b.size())); }
};

TEST(DVectModel, OrderIsLengthFirstThenUnsignedBytes) {
    Level1 s;
    s.Add({0x00, 0x00});
    s.Add({0xFF});
    s.Add({0x01, 0x80});
    s.Add({0x01, 0x7F});
    s.Add({0x00, 0x00, 0x00});
    // {FF} comes first although its byte is the largest, because it is the shortest. {01, 7F}
    // precedes {01, 80} only if bytes are compared unsigned; as signed values 0x80 would be
    // negative and come first.
    std::vector<Bytes> want = {{0xFF}, {0x00, 0x00}, {0x01, 0x7F}, {0x01, 0x80}, {0x00, 0x00, 0x00}};
    EXPECT_EQ(test::Elements(s.L), want);
    // DBCompare: length decides before any byte; the element's own pointer compares equal unread.
    Bytes ff = {0xFF};
    EXPECT_EQ(s.L.DBCompare(ff.data(), 1, 1), -1);
    EXPECT_EQ(s.L.DBCompare(want[1].data(), 2, 3), -1);
    EXPECT_EQ(s.L.DBCompare(want[3].data(), 2, 2), 1);
    EXPECT_EQ(s.L.DBCompare(s.L.DBData(4), 3, 4), 0);
    // DBFind: index when found, insertion index when not.
    int32_t i = -5;
    EXPECT_EQ(s.L.DBFind(want[3].data(), 2, i), 1);
    EXPECT_EQ(i, 3);
    Bytes mid = {0x01, 0x7F, 0x00};
    // All three-byte elements sort after the two-byte ones, and this one is larger than {00, 00,
    // 00} at index 4, so it would be inserted at 5, the end.
    EXPECT_EQ(s.L.DBFind(mid.data(), 3, i), 0);
    EXPECT_EQ(i, 5);
    Bytes high = {0xFF, 0xFF};
    // Larger than every two-byte element but shorter than the three-byte one, so its place is
    // between indices 3 and 4.
    EXPECT_EQ(s.L.DBFind(high.data(), 2, i), 0);
    EXPECT_EQ(i, 4);
    Bytes before = {0x01, 0x00};
    EXPECT_EQ(s.L.DBFind(before.data(), 2, i), 0);
    EXPECT_EQ(i, 2);
    Bytes longest(9, 0);
    EXPECT_EQ(s.L.DBFind(longest.data(), 9, i), 0);
    EXPECT_EQ(i, 5);
}

TEST(DVectModel, FindOnEmptyLevelGivesInsertionIndexZero) {
    DVect d(1, 2);
    // Starts at a wrong value, so the test fails if the search leaves the index unwritten when the
    // level is empty.
    int32_t i = 7;
    uint8_t b = 1;
    EXPECT_EQ(d.Last->DBFind(&b, 1, i), 0);
    EXPECT_EQ(i, 0);
}

TEST(DVectModel, FindAcrossManyChunksAgreesWithTheOrder) {
    Level1 s;
    // 5000 elements of 1 to 3 bytes, stored in a scrambled order.
    std::vector<Bytes> all;
    for (int k = 0; k < 5000; ++k) {
        int n = 1 + k % 3;
        Bytes b(static_cast<size_t>(n));
        for (int j = 0; j < n; ++j)
            b[static_cast<size_t>(j)] = static_cast<uint8_t>((k * 7919 >> (j * 3)) + j);
        all.push_back(b);
    }
    // The multiplier is odd and not divisible by 5, so it shares no factor with 5000, and with a
    // 64-bit size_t each element is visited exactly once in scattered order.
    for (size_t k = 0; k < all.size(); ++k) s.Add(all[(k * 2654435761u) % all.size()]);
    // A strict order also proves there are no duplicates. The one-byte items alone repeat, since a
    // byte has only 256 values, so the loops run to DBase_Len and not to 5000.
    for (int32_t i = 1; i < s.L.DBase_Len; ++i)
        ASSERT_LT(s.L.DBCompare(s.L.DBData(i - 1), s.L.DBDataLen(i - 1), i), 0);
    for (int32_t i = 0; i < s.L.DBase_Len; ++i) {
        Bytes c = test::Content(s.L.DBRef(i));
        int32_t at;
        ASSERT_EQ(s.L.DBFind(c.data(), static_cast<int32_t>(c.size()), at), 1);
        ASSERT_EQ(at, i);
    }
}

TEST(DVectModel, ElementBlockHoldsLengthWordThenData) {
    Level1 s;
    // Must be set before the element is stored, because the block is allocated with the rounded
    // size at that moment.
    s.L.Flags |= Align_4;
    s.Add({1, 2, 3, 4, 5});
    uint8_t* p = s.L.DBData(0);
    int32_t len;
    std::memcpy(&len, p - 4, 4);
    EXPECT_EQ(len, 5);
    EXPECT_EQ(s.L.DBDataLen(0), 5);
    EXPECT_EQ(s.L.DataLen(p), 5);
    EXPECT_EQ(s.L.DataLen(static_cast<const uint8_t*>(nullptr)), 0);
    EXPECT_EQ(s.L.DataLen(0u), 0);
    // The reference names the data, so the block starts 4 bytes before it: a 4-byte length word
    // plus 5 bytes rounded up to 8. The length word itself keeps the true 5.
    EXPECT_GE(ArenaBlockSize(s.L.DBRef(0) - 4), 4u + 8u);  // 5 rounded up to 8
    EXPECT_EQ(s.L.DBRefCount(0), 0);
    // DBRefCount returns a reference into the element's record, so incrementing it changes
    // Ref_Count itself.
    ++s.L.DBRefCount(0);
    EXPECT_EQ(s.L.DBase[0].Ref_Count, 1);
}

TEST(DVectModel, RecordTableGrowsBy32AndBuffersBy256) {
    Level1 s;
    // The first 32 records fill the first step, and the 33rd forces a second one: 32 + 32 = 64.
    for (int k = 0; k < 33; ++k) s.Add({static_cast<uint8_t>(k)});
    EXPECT_EQ(s.L.DBase_Len, 33);
    EXPECT_EQ(s.L.DBase_Alloc, 64);
    s.L.NAddByte(1);
    EXPECT_EQ(s.L.New_Alloc, 256);  // a fresh level first gets 256 bytes
    s.L.NSetWord(200, 7);           // bytes 400..401: grown by the smallest multiple of 256
    EXPECT_EQ(s.L.New_Alloc, 512);
    EXPECT_EQ(s.L.New_Len, 402);
    EXPECT_EQ(s.L.NGetWord(200), 7);
}

// DBase_Alloc follows the growth rule (32 records more when full, never fewer) past the table's first
// chunk of 1024 records too, and the dump prints that figure.
TEST(DVectModel, RecordCountGrowsBy32PastAChunkAndNeverShrinks) {
    Level1 s;
    // Splits k into its low and high byte, so different k below 65536 give different elements and
    // each new k adds one record.
    auto add = [&s](int k) { s.Add({static_cast<uint8_t>(k), static_cast<uint8_t>(k >> 8)}); };
    for (int k = 0; k < 1025; ++k) add(k);
    EXPECT_EQ(s.L.DBase_Len, 1025);
    // 1025 records need 33 steps of 32, and 33 * 32 = 1056.
    EXPECT_EQ(s.L.DBase_Alloc, 1056);
    std::ostringstream dump;
    s.D.DumpLevels(dump);
    EXPECT_NE(dump.str().find("*** LEVEL 1 ***\n\tp->DBase_Alloc                 = 1056\n"),
              std::string::npos);

    // Removing records leaves the figure; filling up to it again needs no growth, one more record does.
    for (int k = 0; k < 100; ++k) {
        // Stored elements start with a count of 0. Setting it to 1 makes the release below bring
        // it to 0, which removes the element. Index 0 works for every pass because the records
        // behind it move down.
        s.L.DBase[0].Ref_Count = 1;
        s.L.DBRelease(0);
    }
    EXPECT_EQ(s.L.DBase_Len, 925);
    EXPECT_EQ(s.L.DBase_Alloc, 1056);
    // Adds 131 elements not seen before, and 925 + 131 = 1056 fills the table exactly without
    // growth. The next one is record 1057 and takes it to 1088.
    for (int k = 2000; k < 2131; ++k) add(k);
    EXPECT_EQ(s.L.DBase_Len, 1056);
    EXPECT_EQ(s.L.DBase_Alloc, 1056);
    add(3000);
    EXPECT_EQ(s.L.DBase_Alloc, 1088);
    // An element already stored adds no record.
    add(3000);
    EXPECT_EQ(s.L.DBase_Len, 1057);
    EXPECT_EQ(s.L.DBase_Alloc, 1088);
}

TEST(DVectModel, StaticTableNeverGrows) {
    uint32_t top[4] = {};
    DVect d(1, 2, 0, top, sizeof top);
    // Four nulls of 4 bytes fill the array to its 16 bytes, so the next append has no room.
    for (int k = 0; k < 4; ++k) d.First->NAddNull();
    EXPECT_EQ(ErrorCode([&] { d.First->NAddNull(); }), 6);
    EXPECT_EQ(ErrorCode([&] { d.First->GrowNew(17); }), 6);  // growth by a single byte
    // The refused append must not have moved the length or replaced the caller's buffer.
    EXPECT_EQ(d.First->New_Len, 16);
    EXPECT_EQ(d.First->New_Table, reinterpret_cast<uint8_t*>(top));
}

TEST(DVectModel, DestroyingFreesEveryLevelAndLeavesTheFixedArray) {
    size_t before = GetArenaStats().InUse;
    uint32_t top[16] = {};
    {
        // The inner scope destroys the store before the arena figures are compared again.
        DVect d(5, 4, 0, top, sizeof top);
        for (int32_t k = 0; k < 16; ++k) {
            d.Reset();
            d.Down();
            d.Down();
            d.Down();
            // A different value per pass makes every element different on all levels, so 16 chains
            // through three levels have to be freed.
            d.AddDWord(static_cast<uint32_t>(k));
            d.EndLevel();
            d.AddRef();
            d.EndLevel();
            d.AddRef();
            d.EndLevel();
            d.SetRef(k);
            d.CheckOrder();
        }
        EXPECT_GT(GetArenaStats().InUse, before);
    }
    EXPECT_EQ(GetArenaStats().InUse, before);
    // The entries still hold their old references, but the blocks behind them are gone, so they
    // may be compared and must not be followed.
    for (uint32_t r : top) EXPECT_NE(r, 0u);  // the caller's array keeps its content
}

TEST(DVectModel, ClearResetsEveryField) {
    DVect d(1, 2);
    DVectLevel& l = *d.Last;
    l.NAddByte(3);
    l.StoreNew();
    // Leaves one stored element and one unstored byte, so Clear has both a record table and a
    // filled buffer to empty.
    l.NAddByte(4);
    l.Flags |= Align_2;
    l.Clear();
    EXPECT_EQ(l.DBase_Len, 0);
    EXPECT_EQ(l.DBase_Alloc, 0);
    EXPECT_EQ(l.New_Table, nullptr);
    EXPECT_EQ(l.New_Len, 0);
    EXPECT_EQ(l.New_Alloc, 0);
    EXPECT_EQ(l.New_Elem_Ref, -1);
    EXPECT_EQ(l.Flags, 0u);
    EXPECT_EQ(l.Prev, nullptr);
    l.Prev = d.First;  // relink so the store's own destructor finds a consistent chain
}

// Assertion messages of the accessors: "Assertion failed: <condition>, file adynv, line <n>".
using DVectModelDeathTest = ::testing::Test;

TEST_F(DVectModelDeathTest, AccessorPreconditionsNameTheirCondition) {
#if !defined(ORB_ASSERTIONS)
    // Without the assertions the calls below would run on with broken preconditions, so the test
    // cannot be carried out in such a build.
    GTEST_SKIP() << "assertions are compiled out in this build";
#endif
    // In this style GoogleTest starts the test program anew for each death check. The failing call
    // runs in that child process, so the stores here are unchanged afterwards.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    DVect d(1, 2);
    DVectLevel& last = *d.Last;
    DVectLevel& top = *d.First;
    uint8_t b = 1;
    // One stored element makes index 1 the first invalid one.
    last.StoreBlock(&b, 1);
    EXPECT_DEATH(last.DBData(1), "Assertion failed: iElem<DBase_Len, file adynv, line [0-9]+");
    EXPECT_DEATH(last.DBRefCount(1), "Assertion failed: iElem<DBase_Len, file adynv");
    EXPECT_DEATH(last.DBCompare(&b, 1, 1), "Assertion failed: iElem<DBase_Len, file adynv");
    // The expected text is a regular expression, so the * of the condition has to be escaped, as
    // do the | and brackets further down.
    EXPECT_DEATH(last.NGetWord(0), "Assertion failed: Index\\*2 < New_Len, file adynv");
    EXPECT_DEATH(top.NGetRef(0), "Assertion failed: Index\\*4 < New_Len, file adynv");
    EXPECT_DEATH(top.SGetRef(0), "Assertion failed: Index\\*4 < Sec_Len, file adynv");
    // Two nulls give the top buffer 8 bytes, so word 0 is within its length and the level
    // condition is the only one that can fail.
    top.NAddNull();
    top.NAddNull();
    EXPECT_DEATH(top.NGetWord(0), "Assertion failed: Next == NULL, file adynv");
    EXPECT_DEATH(top.NAddWord(1), "Assertion failed: Next == NULL, file adynv");
    EXPECT_DEATH(last.NAddRef(), "Assertion failed: Next != NULL, file adynv");
    EXPECT_DEATH(last.DBRomOffset(0), "Assertion failed: p!=NULL, file adynv");
    // Set by hand to provoke the refusal, and taken off again below so that later calls and the
    // destructor meet the ordinary layout.
    last.Flags |= ROM_Layout;
    EXPECT_DEATH(last.DBData(0), "Assertion failed: \\(Flags & ROM_Layout\\)==0, file adynv");
    EXPECT_DEATH(last.DataLen(last.DBase[0].Data_Pointer), "Assertion failed: \\(Flags & ROM_Layout\\)==0");
    last.Flags &= ~ROM_Layout;
    // An unstored buffer below must not be referenced.
    last.NAddByte(9);
    // With one unstored byte and no element index, both halves of the condition are false. With an
    // empty buffer the second half would hold, since no element then simply means a null
    // reference.
    last.New_Elem_Ref = -1;
    EXPECT_DEATH(top.NAddRef(),
                 "Assertion failed: Next->New_Elem_Ref>=0 \\|\\| Next->New_Len==0, file adynv");
}

}  // namespace
}  // namespace orb
