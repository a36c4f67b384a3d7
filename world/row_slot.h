// SPDX-License-Identifier: MIT
// Row slots, scale bases and crossing bases: the integer forms in which rows and positions are named.
//
// Every row of the world has one slot 0..8191 in the top arrays:
//   slot = orientation base (0 for x-rows, 4096 for y-rows) + ScaleBaseOf(d) + row coordinate at scale d.
// A position along a row is stored in the form of the slot of the perpendicular row through that cell:
//   position value = position + crossing base (4096 for x-rows, 0 for y-rows) + ScaleBaseOf(d),
// so a position can index the top arrays without conversion. The bases derive from the constant 2048,
// never from the world's SizeX.
#pragma once

#include <bit>
#include <cstdint>

inline constexpr int32_t kRowSlots = 8192;          // slots of one view (one half of a top array)
inline constexpr int32_t kOrientationSlots = 4096;  // slots of one orientation, all scales
inline constexpr int32_t kScale0Rows = 2048;        // rows of one orientation at scale 0
inline constexpr int32_t kMaxScales = 12;           // scales 0..11 fit in the slot layout
inline constexpr uint16_t kHeightEnd = 0x7FFF;      // terminator of every z list
inline constexpr int32_t kMaxHeight = 32766;        // highest height a z list may hold

enum Orientation : int32_t { XRows = 0, YRows = 1 };

// Base of the rows of orientation o: 0 for x-rows, 4096 for y-rows.
constexpr int32_t OwnBaseOf(int32_t orientation) {
    return orientation == XRows ? 0 : kOrientationSlots;
}
// Base of the positions along rows of orientation o: the other orientation's base.
constexpr int32_t CrossBaseOf(int32_t orientation) {
    return orientation == XRows ? kOrientationSlots : 0;
}
// 4096 - (4096 >> d): the sum of 2048 >> k for k < d.
constexpr int32_t ScaleBaseOf(int32_t scale) {
    return kOrientationSlots - (kOrientationSlots >> scale);
}
// 2048 >> d: rows of one orientation at scale d.
constexpr int32_t ScaleRowsOf(int32_t scale) {
    return kScale0Rows >> scale;
}

// The scale whose rows of one orientation number `rows` (2048 >> d): the inverse of ScaleRowsOf.
constexpr int32_t ScaleOfRows(int32_t rows) {
    return std::countr_zero(static_cast<uint32_t>(kScale0Rows)) - std::countr_zero(static_cast<uint32_t>(rows));
}

// The slot of row r of orientation o at scale d.
constexpr int32_t RowSlot(int32_t orientation, int32_t scale, int32_t row) {
    return OwnBaseOf(orientation) + ScaleBaseOf(scale) + row;
}
// The stored form of position c along a row of orientation o at scale d (an HStarts value).
constexpr uint32_t PositionValue(int32_t orientation, int32_t scale, int32_t c) {
    return static_cast<uint32_t>(c + CrossBaseOf(orientation) + ScaleBaseOf(scale));
}

// What a slot names: the inverse of RowSlot. Valid for slots 0..8191 that lie at scales 0..11.
struct SlotRow {
    int32_t Orientation;
    int32_t Scale;
    int32_t Row;
};
constexpr SlotRow RowOfSlot(int32_t slot) {
    const int32_t orientation = slot >= kOrientationSlots ? YRows : XRows;
    const int32_t inOrientation = slot - OwnBaseOf(orientation);
    int32_t scale = 0;
    while (scale + 1 < kMaxScales && inOrientation >= ScaleBaseOf(scale + 1)) ++scale;
    return SlotRow{orientation, scale, inOrientation - ScaleBaseOf(scale)};
}

static_assert(ScaleBaseOf(0) == 0 && ScaleBaseOf(1) == 2048 && ScaleBaseOf(5) == 3968);
static_assert(ScaleBaseOf(11) == 4094 && ScaleRowsOf(11) == 1);
static_assert(ScaleOfRows(ScaleRowsOf(0)) == 0 && ScaleOfRows(ScaleRowsOf(11)) == 11);
static_assert(RowSlot(XRows, 1, 0) == 2048 && RowSlot(YRows, 1, 0) == 6144);
static_assert(RowSlot(YRows, 0, 7) == 4103 && RowSlot(YRows, 1, 7 >> 1) == 6147);
static_assert(PositionValue(XRows, 0, 0) == 4096 && PositionValue(YRows, 0, 5) == 5);
static_assert(RowOfSlot(6147).Orientation == YRows && RowOfSlot(6147).Scale == 1 && RowOfSlot(6147).Row == 3);
static_assert(RowOfSlot(4094).Scale == 11 && RowOfSlot(2047).Scale == 0 && RowOfSlot(2048).Scale == 1);
