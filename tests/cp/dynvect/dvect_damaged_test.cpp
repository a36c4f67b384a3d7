// SPDX-License-Identifier: MIT
// Damaged streams: every truncation, every offset word out of range, impossible lengths and single
// byte damage are refused with a DVectError (13, 16 or 6), and no reference outside the blocks
// read is ever produced.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

#include "cp/dynvect/dvect.h"
#include "tests/cp/dynvect/dvect_test_util.h"

namespace orb {
namespace {

using test::Bytes;
using test::ErrorCode;

constexpr uint32_t Id = 4476925;
constexpr int32_t TopSlots = 8;

// A small three-level store with a 1-byte coded prefix on its last level.
std::string SmallStream() {
    uint32_t top[TopSlots] = {};
    DVect d(Id, 3, 0, top, sizeof top);
    d.SetLastFlags(Prefix_1);
    d.SetLenCode(LenToMask);
    const std::vector<std::vector<Bytes>> rows = {{{1, 2}, {3}}, {{3}},   {{4, 5, 6, 7}, {1, 2}, {8}}, {},
                                                  {{3}},         {{9, 9}}};
    for (size_t i = 0; i < rows.size(); ++i) {
        d.Reset();
        d.Down();
        for (const Bytes& c : rows[i]) {
            d.SetBlock(c.data(), static_cast<int32_t>(c.size()));
            d.AddRef();
        }
        d.EndLevel();
        d.SetRef(static_cast<int32_t>(i));
        d.CheckOrder();
    }
    std::ostringstream out;
    d.Write(out);
    return out.str();
}

// Record layout of the small stream: where each record's payload starts and how long it is.
struct Record {
    size_t Payload;
    uint32_t Len;
};
std::vector<Record> Records(const std::string& s) {
    std::vector<Record> r;
    size_t at = 0;
    while (at + 8 <= s.size()) {
        uint32_t len;
        std::memcpy(&len, s.data() + at + 4, 4);
        r.push_back({at + 8, len});
        at += 8 + len;
    }
    return r;
}

// Every reference a read store holds lies inside the next level's block (on a 4-byte entry when
// that level holds references); top slots beyond the record are null.
void ExpectReferencesInsideBlocks(const DVect& d, const uint32_t* top) {
    for (const DVectLevel* p = d.First; p->Next != nullptr; p = p->Next) {
        const DVectLevel* n = p->Next;
        const uint8_t* block = (p == d.First) ? p->New_Table : p->ROM_Data;
        int32_t len = (p == d.First) ? p->New_Len : p->ROM_Len;
        for (int32_t q = 0; q + 4 <= len; q += 4) {
            uint32_t r;
            std::memcpy(&r, block + q, 4);
            if (r == 0) continue;
            ASSERT_NE(n->ROM_Data, nullptr);
            uint32_t off = r - ArenaRef(n->ROM_Data);
            ASSERT_LT(off, static_cast<uint32_t>(n->ROM_Len));
            if (n->Next != nullptr) {
                ASSERT_EQ(off % 4, 0u);
            }
        }
    }
    for (int32_t k = d.First->New_Len / 4; k < TopSlots; ++k) ASSERT_EQ(top[k], 0u);
}

// Reads s into a fresh store, from a file-like stream or from one that cannot seek; returns the
// error code (-1 for success) after checking the result.
int64_t ReadDamaged(const std::string& s, bool seekable = true) {
    uint32_t top[TopSlots] = {};
    int64_t code;
    {
        DVect r(Id, 3, 0, top, sizeof top);
        test::PipeSource pipe(s);
        std::istringstream file(s);
        std::istream piped(&pipe);
        std::istream& in = seekable ? static_cast<std::istream&>(file) : piped;
        code = ErrorCode([&] { r.Read(in); });
        if (code >= 0) {
            for (uint32_t t : top) EXPECT_EQ(t, 0u) << "a refused top record leaves the array null";
        } else {
            ExpectReferencesInsideBlocks(r, top);
        }
    }  // destroyed normally in every case
    return code;
}

TEST(DVectDamaged, TheSmallStreamReadsBack) {
    std::string s = SmallStream();
    ASSERT_EQ(Records(s).size(), 3u);
    EXPECT_EQ(ReadDamaged(s), -1);
}

TEST(DVectDamaged, TruncatedAtEveryPosition) {
    std::string s = SmallStream();
    size_t inUse = GetArenaStats().InUse;
    for (size_t n = 0; n < s.size(); ++n) {
        EXPECT_EQ(ReadDamaged(s.substr(0, n)), 13) << "cut at " << n;
        EXPECT_EQ(ReadDamaged(s.substr(0, n), false), 13) << "cut at " << n << ", not seekable";
    }
    EXPECT_EQ(GetArenaStats().InUse, inUse);  // nothing leaked by the refused reads
}

TEST(DVectDamaged, EveryOffsetWordOutOfRange) {
    std::string s = SmallStream();
    std::vector<Record> rec = Records(s);
    // Records 1 and 2 (rows, top array) hold offsets into the record before them.
    for (int level = 1; level <= 2; ++level) {
        uint32_t nextLen = rec[level - 1].Len;
        bool intoRefs = level == 2;
        for (uint32_t q = 0; q < rec[level].Len; q += 4) {
            size_t at = rec[level].Payload + q;
            uint32_t orig;
            std::memcpy(&orig, s.data() + at, 4);
            std::vector<uint32_t> bad = {nextLen, nextLen + 4, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFE};
            if (intoRefs && orig != 0xFFFFFFFF) {
                bad.push_back(orig + 1);
                bad.push_back(orig + 2);
            }
            for (uint32_t v : bad) {
                std::string t = s;
                std::memcpy(t.data() + at, &v, 4);
                EXPECT_EQ(ReadDamaged(t), 16) << "level record " << level << " word " << q / 4 << " = " << v;
            }
        }
    }
}

TEST(DVectDamaged, ImpossibleRecordLengths) {
    std::string s = SmallStream();
    std::vector<Record> rec = Records(s);
    size_t inUse = GetArenaStats().InUse;
    for (size_t level = 0; level < rec.size(); ++level) {
        size_t at = rec[level].Payload - 4;
        struct Case {
            uint32_t Len;
            int64_t Code;
        };
        std::vector<Case> cases = {
            {0x80000000, 16}, {0xFFFFFFFF, 16}, {0x7FFFFFF0, 13}, {rec[level].Len + 400, 13}};
        if (level > 0) cases.push_back({rec[level].Len - 2, 16});  // not whole references
        for (const Case& c : cases) {
            std::string t = s;
            std::memcpy(t.data() + at, &c.Len, 4);
            int64_t want = c.Code;
            // The fixed top array is checked before the stream's size.
            if (level == 2 && c.Code == 13 && c.Len > TopSlots * 4 && c.Len % 4 == 0) want = 6;
            EXPECT_EQ(ReadDamaged(t), want) << "record " << level << " length " << c.Len;
        }
    }
    EXPECT_EQ(GetArenaStats().InUse, inUse);
}

TEST(DVectDamaged, EveryByteDamagedIsReadSafelyOrRefused) {
    std::string s = SmallStream();
    for (size_t at = 0; at < s.size(); ++at) {
        for (uint8_t x : {0x01, 0x80, 0xFF}) {
            std::string t = s;
            t[at] = static_cast<char>(t[at] ^ x);
            int64_t code = ReadDamaged(t);
            EXPECT_TRUE(code == -1 || code == 6 || code == 13 || code == 16) << at << " code " << code;
        }
    }
}

}  // namespace
}  // namespace orb
