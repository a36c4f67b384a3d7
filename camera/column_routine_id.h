// SPDX-License-Identifier: MIT
// Identity of the 40 column routine entries.
//
// The column routines come in 20 bodies: one per pair of step signs (sD along the ray's dominant
// world axis, sN along the other) and slope class 1..5. Each body has two entries, one for a ray
// whose dominant axis is x and one for y. The view set-up picks an entry per screen column and stores
// its index in the column's ray record; the renderer maps the index to the routine through its table.
// The index is stable: tests and dumps may rely on it.
#pragma once

#include <cstdint>

enum class DomAxis : uint8_t { X = 0, Y = 1 };

// The entry of body (sD, sN, slopeClass) for dominant axis `dom`; sD and sN are +1 or -1, slopeClass 1..5.
struct ColumnRoutineId {
    DomAxis Dom;
    int8_t SD;
    int8_t SN;
    uint8_t SlopeClass;
};

inline constexpr int kColumnRoutineCount = 40;

// The slope class of a ray by r, its dominant cells per non-dominant row (the integer part of
// xpyRatio): 1 for r below kSlopeClass1Limit, 2 below kSlopeClass2Limit, 3 below kSlopeClass3Limit;
// beyond, 4 when zLong_Inc is below one half and 5 when not (5 also serves a ray along an axis).
inline constexpr int32_t kSlopeClass1Limit = 2;
inline constexpr int32_t kSlopeClass2Limit = 5;
inline constexpr int32_t kSlopeClass3Limit = 12;

// Index layout: ((group * 5) + (slopeClass - 1)) * 2 + dom, group = (sD < 0) * 2 + (sN < 0).
constexpr uint32_t ColumnRoutineIndex(DomAxis dom, int sD, int sN, int slopeClass) {
    const uint32_t group = (sD < 0 ? 2u : 0u) + (sN < 0 ? 1u : 0u);
    return (group * 5u + static_cast<uint32_t>(slopeClass - 1)) * 2u + static_cast<uint32_t>(dom);
}

constexpr ColumnRoutineId ColumnRoutineFromIndex(uint32_t index) {
    const uint32_t dom = index % 2u;
    const uint32_t slopeClass = (index / 2u) % 5u + 1u;
    const uint32_t group = index / 10u;
    return ColumnRoutineId{static_cast<DomAxis>(dom), static_cast<int8_t>(group & 2u ? -1 : 1),
                           static_cast<int8_t>(group & 1u ? -1 : 1), static_cast<uint8_t>(slopeClass)};
}

static_assert(ColumnRoutineIndex(DomAxis::Y, -1, -1, 5) == kColumnRoutineCount - 1);
static_assert(ColumnRoutineFromIndex(ColumnRoutineIndex(DomAxis::Y, -1, 1, 3)).SD == -1);
static_assert(ColumnRoutineFromIndex(ColumnRoutineIndex(DomAxis::Y, -1, 1, 3)).SN == 1);
