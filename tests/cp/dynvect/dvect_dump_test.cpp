// SPDX-License-Identifier: MIT
// The dumps' exact texts on small stores.
#include <gtest/gtest.h>

#include <sstream>

#include "cp/dynvect/dvect.h"
#include "tests/cp/dynvect/dvect_test_util.h"

namespace orb {
namespace {

using test::Bytes;

const std::string Hash = "########################################################\n";
const std::string Dash = "-----------------------------------------\n";
const std::string Equal = "================================================\n";

// The store of the stream example: last level (Prefix_1) 01 02 and 03 04 05 06; top array: the
// second element, null, the first element.
void BuildExample(DVect& d) {
    // Prefix_1 is the only flag set on the last level and appears as Flags = 16 in the level 1
    // dump expected below.
    d.SetLastFlags(Prefix_1);
    // The longer string is stored first on purpose. Elements sort by length, so {1, 2} later takes
    // index 0 and pushes this one to index 1, which is why the top array prints as 1, NULL, 0.
    test::SetTop(d, 0, {3, 4, 5, 6});
    // Entry 1 does not exist yet, so clearing it extends the top buffer with a null. With entry 2
    // set next, the buffer holds three references, the 12 bytes seen in the dump.
    d.First->NClear(1);
    test::SetTop(d, 2, {1, 2});
}

// Builds the expected field block of one level. The arguments come in printing order, so a call
// can be read against the dump from left to right.
std::string Fields(int alloc, int len, int step, unsigned flags, int secActive, int newStep, int newAlloc,
                   int newLen, int newRef, int secAlloc, int secLen, int secRef) {
    std::ostringstream o;
    auto line = [&](const char* label, long long v) {
        std::string l = label;
        // Pads the label with blanks to 30 characters, so the equals signs line up whatever the
        // label's length.
        l.resize(30, ' ');
        o << '\t' << l << " = " << v << '\n';
    };
    line("p->DBase_Alloc", alloc);
    line("p->DBase_Len", len);
    line("p->DBase_Step", step);
    line("p->Flags", flags);
    line("p->Sec_Active", secActive);
    line("p->New_Step", newStep);
    o << '\n';
    line("p->New_Alloc", newAlloc);
    line("p->New_Len", newLen);
    line("p->New_Elem_Ref", newRef);
    line("p->Sec_Alloc", secAlloc);
    line("p->Sec_Len", secLen);
    line("p->Sec_Elem_Ref", secRef);
    return o.str();
}

TEST(DVectDump, DumpLevelsOfTheExample) {
    DVect d(100, 2);
    BuildExample(d);
    std::ostringstream out;
    d.DumpLevels(out);
    // Level 0 keeps its references in the primary buffer and has no element records, hence
    // DBase_Len 0 beside New_Len 12. On level 1, New_Elem_Ref is 0 because {1, 2}, the string
    // stored last, sits at index 0.
    std::string want =
        Hash + "*** LEVEL 0 ***\n" + Fields(0, 0, 32, 0, 0, 256, 256, 12, -1, 0, 0, -1) + Dash +
        "........              12L****  1(1) NULL(1) 0(1)\n" + "........               0L**** NULL\n" +
        Equal + "*** LEVEL 1 ***\n" + Fields(32, 2, 32, 16, 0, 256, 0, 0, 0, 0, 0, -1) +
        "      0.       1U      2L**** 01 02 \n" + "      1.       1U      4L**** 03 04 05 06 \n" + Dash +
        "........               0L**** \n" + "........               0L**** \n" + Equal;
    EXPECT_EQ(out.str(), want);
}

// With one level there is no level below, so the buffers are printed as data and an empty one
// leaves its line blank. Level 0 of the example holds references, and its empty secondary buffer
// prints NULL instead.
TEST(DVectDump, EmptyLevelPrintsFieldsDashAndBufferLines) {
    DVect d(1, 1);
    std::ostringstream out;
    d.DumpLevels(out);
    EXPECT_EQ(out.str(), Hash + "*** LEVEL 0 ***\n" + Fields(0, 0, 32, 0, 0, 256, 0, 0, -1, 0, 0, -1) + Dash +
                             "........               0L**** \n........               0L**** \n" + Equal);
}

TEST(DVectDump, DumpTreeOfTwoAndThreeLevels) {
    DVect d(100, 2);
    BuildExample(d);
    std::ostringstream out;
    d.DumpTree(out);
    EXPECT_EQ(out.str(),
              Hash + "* DEPTH=2\n0 to 0\n\t03 04 05 06 \n1 to 1\n\tNULL\n2 to 2\n\t01 02 \n" + Hash);

    DVectWords w(1, 3);
    // Both passes build the same row, so top entries 0 and 1 hold the same reference and the tree
    // merges them into the single run "0 to 1".
    for (int32_t i : {0, 1}) {
        w.Reset();
        w.Down();
        w.Down();
        w.AddWord(0);
        w.AddWord(0x7FFF);
        w.EndLevel();
        w.AddRef();
        // A block of length 0 selects no element, so the AddRef that follows appends a null
        // reference, printed as NULL inside the row.
        w.SetBlock(nullptr, 0);
        w.AddRef();
        w.EndLevel();
        w.SetRef(i);
        w.CheckOrder();
    }
    w.First->NClear(2);
    std::ostringstream tree;
    w.DumpTree(tree);
    EXPECT_EQ(tree.str(), Hash + "* DEPTH=3\n0 to 1\n\t==========\n\t\t0 32767 \n\t\tNULL\n\t==========\n" +
                              "2 to 2\n\tNULL\n" + Hash);
}

TEST(DVectDump, TreeOfAnAllNullFixedTopArray) {
    static uint32_t top[16384] = {};
    DVect d(1, 2, 0, top, sizeof top);
    // The length is set by hand so that all 16384 entries (65536 bytes) count as used. Being equal
    // nulls, they must print as one run.
    d.First->New_Len = sizeof top;
    std::ostringstream out;
    d.DumpTree(out);
    EXPECT_EQ(out.str(), Hash + "* DEPTH=2\n0 to 16383\n\tNULL\n" + Hash);
}

TEST(DVectDump, CheckRefsFindsOneRaisedCount) {
    DVect d(100, 2);
    BuildExample(d);
    const std::string head = Hash + "*** LEVEL ***:0\n" + "\tTable Level Below has   2 Elements\n" +
                             "\tNew Primary Table has   12 Bytes\n" + "\tNew Secondary Table has 0 Bytes\n" +
                             "\tThis Level Database has 0 Elements\n";
    std::ostringstream out;
    d.CheckRefs(out);
    EXPECT_EQ(out.str(), head + Hash);
    // Raises the stored count without adding a reference. One top entry names element 0, so the
    // check must report 2 where it finds 1.
    ++d.Last->DBRefCount(0);
    std::ostringstream raised;
    d.CheckRefs(raised);
    EXPECT_EQ(raised.str(), head + "\tElement 0 is 2 should be 1\n" + Hash);
    --d.Last->DBRefCount(0);
    // An entry whose element is missing is error 2.
    uint32_t saved = test::Top(d, 0);
    // Releases the entry properly before it is overwritten by hand; otherwise the element it named
    // would keep a count that no reference accounts for.
    d.First->NClear(0);
    uint8_t* t = d.First->New_Table;
    // Imitates an element block: a 4-byte length word, then the data. References name the data,
    // hence the + 4 below, while ArenaFree takes the start of the block.
    uint32_t bogus = ArenaAlloc(8);
    int32_t one = 1;
    std::memcpy(ArenaPtr(bogus), &one, 4);
    ArenaPtr(bogus)[4] = 0x99;
    uint32_t ref = bogus + 4;
    std::memcpy(t, &ref, 4);
    std::ostringstream bad;
    EXPECT_EQ(test::ErrorCode([&] { d.CheckRefs(bad); }), 2);
    // The entry must be null again before the block is freed, or the top array would keep a
    // reference to freed memory.
    std::memset(t, 0, 4);
    ArenaFree(bogus);
    (void)saved;
}

TEST(DVectDump, PrintRefsRunsAndPrinters) {
    DVect d(1, 2);
    DVectLevel& l = *d.Last;
    // Stores the bytes 0 to 7 in rising order, so an element's index equals its value and the
    // printed numbers can be read directly.
    for (uint8_t v = 0; v < 8; ++v) l.StoreBlock(&v, 1);
    Bytes e = test::Refs({l.DBRef(2), l.DBRef(2), l.DBRef(2), 0, l.DBRef(7)});
    std::ostringstream out;
    d.PrintRefs(out, &l, e.data(), static_cast<int32_t>(e.size()));
    EXPECT_EQ(out.str(), " 2(3) NULL(1) 7(1)");
    std::ostringstream none, empty;
    // Null data prints NULL even with length 4, while valid data with length 0 prints nothing.
    d.PrintRefs(none, &l, nullptr, 4);
    d.PrintRefs(empty, &l, e.data(), 0);
    EXPECT_EQ(none.str(), "NULL");
    EXPECT_EQ(empty.str(), "");
    // A reference to something that is no element of the level.
    uint32_t bogus = ArenaAlloc(8);
    int32_t one = 1;
    std::memcpy(ArenaPtr(bogus), &one, 4);
    ArenaPtr(bogus)[4] = 0x99;
    Bytes nf = test::Refs({bogus + 4});
    std::ostringstream nfound;
    d.PrintRefs(nfound, &l, nf.data(), 4);
    EXPECT_EQ(nfound.str(), " NFOUND(1)");
    ArenaFree(bogus);

    const uint8_t bytes[] = {0x0A, 0xFF};
    std::ostringstream hex;
    d.PrintElement(hex, bytes, 2);
    // Writing 255 and a padded 7 afterwards shows whether the hex base or a '0' fill leaked out of
    // PrintElement into the caller's stream.
    hex << 255 << '|' << std::setw(3) << 7;
    EXPECT_EQ(hex.str(), "0A FF 255|  7");  // back to decimal with fill ' '

    const uint16_t words[] = {1, 65535};
    std::ostringstream w;
    DVectWords(1, 2).PrintElement(w, reinterpret_cast<const uint8_t*>(words), 4);
    EXPECT_EQ(w.str(), "1 65535 ");
    const int32_t dwords[] = {-1, 7};
    std::ostringstream dw;
    DVectDWords(1, 2).PrintElement(dw, reinterpret_cast<const uint8_t*>(dwords), 8);
    EXPECT_EQ(dw.str(), "-1 7 ");
    std::ostringstream s;
    // Printing stops at the zero byte, so "cd" is left out although the length covers it.
    DVect::PrintString(s, reinterpret_cast<const uint8_t*>("ab\0cd"), 5);
    DVect::PrintString(s, reinterpret_cast<const uint8_t*>("xyz"), 2);  // no terminator within 2 bytes
    EXPECT_EQ(s.str(), "abxy");
}

TEST(DVectDump, PrintStatsBeforeAndAfterMarking) {
    DVect d(1, 2);
    test::SetTop(d, 0, {1, 2});
    test::SetTop(d, 1, {1, 2, 3});
    std::ostringstream out;
    d.PrintStats(out);
    // Level 0 shows zeros because its two references lie in the buffer, not in element records.
    // Level 1 holds 2 + 3 = 5 bytes.
    EXPECT_EQ(out.str(),
              "\tLEVEL:   0:     0 Elements,        0 Bytes,        0 NOp Bytes\n"
              "\tLEVEL:   1:     2 Elements,        5 Bytes,        5 NOp Bytes\n");
    // {1, 2} is the start of {1, 2, 3}, so once marked its 2 bytes no longer count and the last
    // figure falls from 5 to 3. Elements and plain bytes stay the same.
    test::CaptureCout([&] { d.Last->MarkSameStart(); });
    std::ostringstream marked;
    d.PrintStats(marked);
    EXPECT_EQ(marked.str(),
              "\tLEVEL:   0:     0 Elements,        0 Bytes,        0 NOp Bytes\n"
              "\tLEVEL:   1:     2 Elements,        5 Bytes,        3 NOp Bytes\n");
}

}  // namespace
}  // namespace orb
