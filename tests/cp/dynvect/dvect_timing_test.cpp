// SPDX-License-Identifier: MIT
// Times a build of 100,000 distinct elements with the cursor, its write and its read back, and
// checks the result. The figures are printed; nothing is asserted about them. ORB_DVECT_ELEMENTS
// sets another element count for a manual run.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "cp/dynvect/dvect.h"

namespace orb {
namespace {

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Element k: 1 to 16 32-bit words, the first one k itself, so that all are distinct.
uint32_t Word(uint32_t k, uint32_t j) {
    return j == 0 ? k : (k * 2654435761u) ^ (j * 40503u);
}
uint32_t Words(uint32_t k) {
    return 1 + (k * 7u) % 16;
}

TEST(DVectTiming, BuildWriteAndReadOneHundredThousandElements) {
    uint32_t elements = 100000;
    if (const char* n = std::getenv("ORB_DVECT_ELEMENTS")) elements = static_cast<uint32_t>(std::atol(n));
    const uint32_t perRow = 10;
    const uint32_t rows = elements / perRow;
    // Elements are added in a scrambled order, so that inserts land all over the sorted table.
    auto element = [&](uint32_t row, uint32_t c) {
        return static_cast<uint32_t>((uint64_t{row} * perRow + c) * 48271u % elements);
    };

    auto t0 = std::chrono::steady_clock::now();
    DVectDWords d(14546243, 3);
    for (uint32_t row = 0; row < rows; ++row) {
        d.Reset();
        d.Down();
        for (uint32_t c = 0; c < perRow; ++c) {
            uint32_t k = element(row, c);
            d.Down();
            for (uint32_t j = 0; j < Words(k); ++j) d.AddDWord(Word(k, j));
            d.EndLevel();
            d.AddRef();
        }
        d.EndLevel();
        d.SetRef(static_cast<int32_t>(row));
        d.CheckOrder();
    }
    double build = Seconds(t0);
    ASSERT_EQ(d.Last->DBase_Len, static_cast<int32_t>(elements));
    ASSERT_EQ(d.First->Next->DBase_Len, static_cast<int32_t>(rows));

    auto t1 = std::chrono::steady_clock::now();
    std::ostringstream out;
    d.Write(out);
    std::string bytes = out.str();
    double write = Seconds(t1);

    auto t2 = std::chrono::steady_clock::now();
    DVectDWords r(14546243, 3);
    std::istringstream in(bytes);
    r.Read(in);
    double read = Seconds(t2);

    for (uint32_t row = 0; row < rows; row += 97) {
        const uint32_t* refs = ArenaPtr<const uint32_t>(r.First->NGetRef(static_cast<int32_t>(row)));
        for (uint32_t c = 0; c < perRow; ++c) {
            uint32_t k = element(row, c);
            const uint32_t* w = ArenaPtr<const uint32_t>(refs[c]);
            for (uint32_t j = 0; j < Words(k); ++j) ASSERT_EQ(w[j], Word(k, j));
        }
    }
    std::printf(
        "[ timing ] %u distinct elements in %u rows: build %.3f s, write %.3f s (%zu bytes), read %.3f s\n",
        elements, rows, build, write, bytes.size(), read);
}

}  // namespace
}  // namespace orb
