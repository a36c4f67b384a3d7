// SPDX-License-Identifier: MIT
// The stream format: the byte layout, reading back into references, and the stream errors.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <streambuf>

#include "cp/dynvect/dvect.h"
#include "tests/cp/dynvect/dvect_test_util.h"

namespace orb {
namespace {

using test::Bytes;
using test::ErrorCode;

std::string Write(DVect& d) {
    std::ostringstream out(std::ios::binary);
    d.Write(out);
    return out.str();
}

Bytes AsBytes(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

// The store of the worked example: ID 100, two levels, last level Prefix_1 with 01 02 and
// 03 04 05 06; top array: the second element, null, the first element.
void BuildExample(DVect& d) {
    d.SetLastFlags(Prefix_1);
    test::SetTop(d, 0, {3, 4, 5, 6});
    d.First->NClear(1);
    test::SetTop(d, 2, {1, 2});
}

TEST(DVectStream, WorkedExampleByteForByte) {
    DVect d(100, 2);
    BuildExample(d);
    const Bytes want = {0x64, 0,    0,    0,    0x08, 0,    0,    0,    0x02, 0x01, 0x02, 0x04,
                        0x03, 0x04, 0x05, 0x06, 0x65, 0,    0,    0,    0x0C, 0,    0,    0,
                        0x04, 0,    0,    0,    0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0,    0,    0};
    std::string stream = Write(d);
    EXPECT_EQ(AsBytes(stream), want);
    EXPECT_EQ(d.Last->ROM_Len, 8);
    EXPECT_EQ(d.Last->DBase[0].Ref_Count, 1);  // counts replaced by offsets
    EXPECT_EQ(d.Last->DBase[1].Ref_Count, 4);

    // Read back into pointers: block+4, null, block+1.
    uint32_t top[3] = {};
    DVect r(100, 2, 0, top, sizeof top);
    std::istringstream in(stream, std::ios::binary);
    r.Read(in);
    const uint8_t* block = r.Last->ROM_Data;
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(r.Last->ROM_Len, 8);
    EXPECT_EQ(Bytes(block, block + 8), Bytes(want.begin() + 8, want.begin() + 16));
    EXPECT_EQ(ArenaPtr(top[0]), block + 4);
    EXPECT_EQ(top[1], 0u);
    EXPECT_EQ(ArenaPtr(top[2]), block + 1);
    EXPECT_EQ(r.First->New_Len, 12);
    for (DVectLevel* p = r.First; p; p = p->Next) EXPECT_TRUE(p->Flags & ROM_Layout);
    EXPECT_EQ(r.Last->DBase_Len, 0);
    // The mask-style prefix byte stands just before each element.
    EXPECT_EQ(ArenaPtr(top[0])[-1], 4);
    EXPECT_EQ(ArenaPtr(top[2])[-1], 2);
}

TEST(DVectStream, AllNullTopArray) {
    DVect d(5, 2);
    for (int k = 0; k < 4; ++k) d.First->NAddNull();
    std::string s = Write(d);
    Bytes want = {5, 0, 0, 0, 0, 0, 0, 0, 6, 0, 0, 0, 16, 0, 0, 0};
    want.insert(want.end(), 16, 0xFF);
    EXPECT_EQ(AsBytes(s), want);
    DVect r(5, 2);
    std::istringstream in(s);
    r.Read(in);
    ASSERT_EQ(r.First->New_Len, 16);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(r.First->NGetRef(k), 0u);
    EXPECT_EQ(r.Last->ROM_Data, nullptr);
}

TEST(DVectStream, NoPrefixWritesElementsBackToBack) {
    DVect d(1, 2);
    test::SetTop(d, 0, {9, 9, 9});
    test::SetTop(d, 1, {7});
    Bytes s = AsBytes(Write(d));
    EXPECT_EQ(Bytes(s.begin(), s.begin() + 12), (Bytes{1, 0, 0, 0, 4, 0, 0, 0, 7, 9, 9, 9}));
    EXPECT_EQ(Bytes(s.begin() + 20, s.end()), (Bytes{1, 0, 0, 0, 0, 0, 0, 0}));  // offsets 1, 0
}

TEST(DVectStream, CodedOneBytePrefixHoldsTheMask) {
    DVect d(1, 2);
    d.SetLastFlags(Prefix_1);
    d.SetLenCode(LenToMask);
    Bytes big(256, 0xAB);
    test::SetTop(d, 0, big);
    test::SetTop(d, 1, {0x33});
    Bytes s = AsBytes(Write(d));
    EXPECT_EQ(s[8], 0x00);  // the 1-byte element first: mask 0
    EXPECT_EQ(s[9], 0x33);
    EXPECT_EQ(s[10], 0xFF);  // then 256 bytes: mask 255
    EXPECT_EQ(s[11], 0xAB);
    // A length that is no power of two cannot be coded.
    DVect bad(1, 2);
    bad.SetLastFlags(Prefix_1);
    bad.SetLenCode(LenToMask);
    test::SetTop(bad, 0, {1, 2, 3});
    EXPECT_EQ(ErrorCode([&] { Write(bad); }), 17);
}

TEST(DVectStream, TwoBytePrefixKeepsTheLow16BitsOfTheLength) {
    DVect d(1, 2);
    d.SetLastFlags(Prefix_2);
    Bytes big(65536 + 5, 1);
    test::SetTop(d, 0, big);
    Bytes s = AsBytes(Write(d));
    EXPECT_EQ(s[8], 5);
    EXPECT_EQ(s[9], 0);
    uint32_t off;
    std::memcpy(&off, s.data() + s.size() - 4, 4);
    EXPECT_EQ(off, 2u);
}

TEST(DVectStream, FourLevelRoundTripWalksTheSameData) {
    uint32_t top[32] = {};
    DVect d(6632701, 4, 0, top, sizeof top);
    d.SetLastFlags(Prefix_1);
    d.SetLenCode(LenToMask);
    for (int32_t row = 0; row < 32; ++row) {
        d.Reset();
        d.Down();
        for (int32_t c = 0; c <= row % 4; ++c) {
            d.Down();
            for (int32_t r = 0; r <= c; ++r) {
                Bytes texels(size_t{1} << ((row + r) % 6), static_cast<uint8_t>(row * 3 + r));
                d.SetBlock(texels.data(), static_cast<int32_t>(texels.size()));
                d.AddRef();
            }
            d.EndLevel();
            d.AddRef();
        }
        d.EndLevel();
        d.SetRef(row);
        d.CheckOrder();
    }
    uint32_t before[32];
    std::memcpy(before, top, sizeof top);
    // Two stores in one stream, one after the other.
    std::ostringstream out;
    d.Write(out);
    DVect small(77, 2);
    test::SetTop(small, 0, {5});
    small.Write(out);

    uint32_t back[32] = {};
    DVect r(6632701, 4, 0, back, sizeof back);
    DVect r2(77, 2);
    std::istringstream in(out.str());
    r.Read(in);
    r2.Read(in);
    EXPECT_EQ(in.peek(), EOF);
    EXPECT_EQ(ArenaPtr(test::Top(r2, 0))[0], 5);
    for (int32_t row = 0; row < 32; ++row) {
        const uint32_t* a = ArenaPtr<const uint32_t>(before[row]);
        const uint32_t* b = ArenaPtr<const uint32_t>(back[row]);
        for (int32_t c = 0; c <= row % 4; ++c) {
            const uint32_t* la = ArenaPtr<const uint32_t>(a[c]);
            const uint32_t* lb = ArenaPtr<const uint32_t>(b[c]);
            for (int32_t k = 0; k <= c; ++k) {
                Bytes texels = test::Content(la[k]);
                const uint8_t* p = ArenaPtr(lb[k]);
                ASSERT_EQ(p[-1], texels.size() - 1);  // the mask before the texels
                ASSERT_EQ(Bytes(p, p + texels.size()), texels);
            }
        }
    }
}

// A stream buffer that accepts `limit` bytes and then fails, and cannot seek.
class LimitedSink : public std::streambuf {
  public:
    explicit LimitedSink(size_t limit) : Limit(limit) {}
    std::string Data;

  protected:
    int_type overflow(int_type c) override {
        if (Data.size() >= Limit || c == traits_type::eof()) return traits_type::eof();
        Data.push_back(static_cast<char>(c));
        return c;
    }

  private:
    size_t Limit;
};

TEST(DVectStream, WriteErrors) {
    DVect d(100, 2);
    BuildExample(d);
    for (size_t limit : {0, 3, 8, 20, 35}) {
        LimitedSink sink(limit);
        std::ostream os(&sink);
        EXPECT_EQ(ErrorCode([&] { d.Write(os); }), 14) << limit;
        EXPECT_TRUE(os.fail());  // the stream keeps its failed state
    }
    // A prefix flag on a middle level: refused before anything of that level is written.
    DVect m(1, 3);
    m.Reset();
    m.Down();
    m.SetBlock("\x01", 1);
    m.AddRef();
    m.EndLevel();
    m.SetRef(0);
    m.First->Next->Flags |= Prefix_1;
    std::ostringstream out;
    EXPECT_EQ(ErrorCode([&] { m.Write(out); }), 15);
    EXPECT_EQ(out.str().size(), 9u);  // the last level's record only
    // A reference whose element is missing from the next level.
    DVect x(1, 2);
    test::SetTop(x, 0, {1});
    DVect other(2, 2);
    test::SetTop(other, 0, {2});
    x.First->New_Table[0] = 0;
    std::memcpy(x.First->New_Table, other.First->New_Table, 4);
    std::ostringstream out2;
    EXPECT_EQ(ErrorCode([&] { x.Write(out2); }), 2);
    std::memset(x.First->New_Table, 0, 4);  // entry to nothing before the stores are destroyed
}

TEST(DVectStream, ReadFromAStreamThatCannotSeek) {
    DVect d(100, 2);
    BuildExample(d);
    std::string s = Write(d);
    {
        test::PipeSource src(s);
        std::istream in(&src);
        DVect r(100, 2);
        r.Read(in);
        EXPECT_EQ(ArenaPtr(test::Top(r, 0)), r.Last->ROM_Data + 4);
    }
    // A huge length in a stream of unknown size fails when the data runs out.
    std::string huge = s.substr(0, 4) + std::string("\xF0\xFF\xFF\x7F", 4) + s.substr(8);
    test::PipeSource src(huge);
    std::istream in(&src);
    DVect r(100, 2);
    EXPECT_EQ(ErrorCode([&] { r.Read(in); }), 13);
}

TEST(DVectStream, ReadErrors) {
    DVect d(100, 2);
    BuildExample(d);
    std::string s = Write(d);
    {  // a stream that ends inside a payload
        std::istringstream in(s.substr(0, 30));
        DVect r(100, 2);
        EXPECT_EQ(ErrorCode([&] { r.Read(in); }), 13);
        EXPECT_NE(r.Last->ROM_Data, nullptr);  // the level read before keeps its block
        EXPECT_EQ(r.First->New_Len, 0);
    }
    {  // the second record carries the tag of the first
        std::string t = s;
        t[16] = 0x64;
        std::istringstream in(t);
        DVect r(100, 2);
        EXPECT_EQ(ErrorCode([&] { r.Read(in); }), 16);
    }
    {  // a store of another ID
        std::istringstream in(s);
        DVect r(101, 2);
        EXPECT_EQ(ErrorCode([&] { r.Read(in); }), 16);
    }
    {  // a top array of exactly the fixed size, then one entry more
        uint32_t top[3] = {};
        DVect r(100, 2, 0, top, sizeof top);
        std::istringstream in(s);
        r.Read(in);
        EXPECT_NE(top[0], 0u);
        uint32_t small[2] = {0x11111111, 0x22222222};
        DVect r2(100, 2, 0, small, sizeof small);
        std::istringstream in2(s);
        EXPECT_EQ(ErrorCode([&] { r2.Read(in2); }), 6);
        EXPECT_EQ(small[0], 0x11111111u);  // nothing read into the array
        EXPECT_EQ(small[1], 0x22222222u);
    }
}

}  // namespace
}  // namespace orb
