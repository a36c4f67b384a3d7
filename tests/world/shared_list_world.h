// SPDX-License-Identifier: MIT
// A small world file, written byte by byte in the stream format, in which every cluster of every row
// shares one long z list (and one long pattern list per profile kind): the builder would take minutes
// to make it cluster by cluster. Used to show that loading and checking take time linear in a file's
// size.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "world/r3d.h"

namespace world_test {

namespace shared_list_detail {

constexpr uint32_t kNullOffset = 0xFFFFFFFF;

inline void Put32(std::string& out, uint32_t v) {
    for (int b = 0; b < 4; ++b) out.push_back(static_cast<char>(v >> (8 * b)));
}
inline void Put16(std::string& out, uint16_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
}
inline void PutRecord(std::string& file, uint32_t tag, const std::string& payload) {
    Put32(file, tag);
    Put32(file, static_cast<uint32_t>(payload.size()));
    file += payload;
}

// The row offsets of one level, per scale (0..10), in the level's payload.
using PerScale = std::vector<uint32_t>;

// A top array of `halves` halves of 8192 slots: the slots of scales 0..10 hold the offset that
// row(half, orientation, scale) gives, every other slot is null.
template <typename Row>
std::string TopArray(int32_t halves, Row row) {
    std::string top;
    for (int32_t half = 0; half < halves; ++half) {
        for (int32_t s = 0; s < kRowSlots; ++s) {
            const SlotRow where = RowOfSlot(s);
            Put32(top, where.Scale <= kWorldMaxScale ? row(half, where.Orientation, where.Scale) : kNullOffset);
        }
    }
    return top;
}

}  // namespace shared_list_detail

// Every row at scale d has one cluster per cell, 2048 >> d of them. The first and the last cluster are
// walled by one solid run; every other cluster's wall has `heights` runs 0, 1, 2, ... (solid and open
// in turn) and every cluster but the last has `heights` surfaces at the same heights: all of them share
// one z list and, per kind, one pattern list. The header names `maxScale` as the coarsest scale stored
// (the rows of every scale are written; a loader keeps those up to it).
inline std::string SharedListWorld(int32_t heights, int32_t maxScale = kWorldMaxScale) {
    using namespace shared_list_detail;
    std::string file;
    Put32(file, kWorldMagic);
    Put32(file, kWorldSize);
    Put32(file, kWorldSize);
    Put32(file, static_cast<uint32_t>(maxScale));

    // Patterns: two one-texel patterns behind their masks (offsets 1 and 3); pattern lists: the
    // border's {A} at 0, the wall's {A, open, A, ...} at 4, the surfaces' {A, B, A, ...} after it.
    std::string patterns{'\0', '\x28', '\0', '\x29'};
    std::string lists;
    Put32(lists, 1);
    for (int32_t i = 0; i < heights; ++i) Put32(lists, i % 2 == 0 ? 1 : kNullOffset);
    for (int32_t i = 0; i < heights; ++i) Put32(lists, i % 2 == 0 ? 1 : 3);
    const uint32_t wallList = 4, flatList = 4 + 4 * static_cast<uint32_t>(heights);
    // z lists: the border's {0, end} at 0, the shared {0, 1, ..., heights - 1, end} at 4.
    std::string zLists;
    Put16(zLists, 0);
    Put16(zLists, kHeightEnd);
    for (int32_t i = 0; i < heights; ++i) Put16(zLists, static_cast<uint16_t>(i));
    Put16(zLists, kHeightEnd);

    // Rows per scale: Ver rows of n entries, Flat rows of n - 1, start rows per orientation, HRefs rows
    // {0, 1, ..., n - 1} (each cluster starts where its neighbour's does).
    std::string patternRows, zRows, startRows, refRows;
    PerScale verP, flatP, verZ, flatZ, starts[2], refs;
    for (int32_t d = 0; d <= kWorldMaxScale; ++d) {
        const int32_t n = kWorldSize >> d;
        verP.push_back(static_cast<uint32_t>(patternRows.size()));
        verZ.push_back(static_cast<uint32_t>(zRows.size()));
        for (int32_t k = 0; k < n; ++k) {
            const bool border = k == 0 || k == n - 1;
            Put32(patternRows, border ? 0 : wallList);
            Put32(zRows, border ? 0 : 4);
        }
        flatP.push_back(static_cast<uint32_t>(patternRows.size()));
        flatZ.push_back(static_cast<uint32_t>(zRows.size()));
        for (int32_t k = 0; k < n - 1; ++k) {
            Put32(patternRows, flatList);
            Put32(zRows, 4);
        }
        for (int32_t o = XRows; o <= YRows; ++o) {
            starts[o].push_back(static_cast<uint32_t>(startRows.size()));
            for (int32_t k = 0; k < n; ++k) Put32(startRows, PositionValue(o, d, k));
        }
        refs.push_back(static_cast<uint32_t>(refRows.size()));
        for (int32_t k = 0; k < n; ++k) Put16(refRows, static_cast<uint16_t>(k));
    }

    PutRecord(file, kPatternsID, patterns);
    PutRecord(file, kPatternsID + 1, lists);
    PutRecord(file, kPatternsID + 2, patternRows);
    PutRecord(file, kPatternsID + 3, TopArray(2, [&](int32_t h, int32_t, int32_t d) { return (h ? flatP : verP)[d]; }));
    PutRecord(file, kZStartsID, zLists);
    PutRecord(file, kZStartsID + 1, zRows);
    PutRecord(file, kZStartsID + 2, TopArray(2, [&](int32_t h, int32_t, int32_t d) { return (h ? flatZ : verZ)[d]; }));
    PutRecord(file, kHStartsID, startRows);
    PutRecord(file, kHStartsID + 1, TopArray(1, [&](int32_t, int32_t o, int32_t d) { return starts[o][d]; }));
    PutRecord(file, kHRefsID, refRows);
    PutRecord(file, kHRefsID + 1, TopArray(2, [&](int32_t, int32_t, int32_t d) { return refs[d]; }));
    return file;
}

}  // namespace world_test
