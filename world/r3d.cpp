// SPDX-License-Identifier: MIT
// The world object: its tables over the static top arrays, and the row accessors.
#include "world/r3d.h"

#include <cstring>

#include "cp/assert.h"

alignas(64) uint32_t PatternsTop[2][kRowSlots];
alignas(64) uint32_t ZStartsTop[2][kRowSlots];
alignas(64) uint32_t HStartsTop[kRowSlots];
alignas(64) uint32_t HRefsTop[2][kRowSlots];

namespace {

// Set while an r3D exists: the top arrays can serve one world only.
bool WorldExists = false;

}  // namespace

WorldClaim::WorldClaim() {
    ORB_ASSERT_TEXT("3d_coord", !WorldExists,
                    "!WorldExists (only one r3D at a time: destroy the old one first)");
    WorldExists = true;
}

WorldClaim::~WorldClaim() {
    WorldExists = false;
}

r3D::r3D()
    : Patterns(kPatternsID, kPatternsLevels, 0, PatternsTop, sizeof PatternsTop),
      ZStarts(kZStartsID, kZStartsLevels, 0, ZStartsTop, sizeof ZStartsTop),
      HStarts(kHStartsID, kHStartsLevels, 0, HStartsTop, sizeof HStartsTop),
      HRefs(kHRefsID, kHRefsLevels, 0, HRefsTop, sizeof HRefsTop) {
    ClearTopArrays();
}

r3D::~r3D() {
    // The members are destroyed after this body in reverse order: HRefs, HStarts, ZStarts, Patterns.
    ClearTopArrays();
}

void r3D::Unload() {
    ClearTopArrays();
    HRefs.Empty();
    HStarts.Empty();
    ZStarts.Empty();
    Patterns.Empty();
    SizeX = SizeY = MaxScale = 0;
}

void r3D::ClearTopArrays() {
    std::memset(PatternsTop, 0, sizeof PatternsTop);
    std::memset(ZStartsTop, 0, sizeof ZStartsTop);
    std::memset(HStartsTop, 0, sizeof HStartsTop);
    std::memset(HRefsTop, 0, sizeof HRefsTop);
}

bool r3D::Packed() const {
    return (HStarts.Last->Flags & orb::ROM_Layout) != 0;
}

// ---------------------------------------------------------------- row accessors

int32_t r3D::WallRunCount(int32_t k) const {
    const uint32_t list = RowRefs(VerZStarts[CurRow])[k];
    return list == 0 ? -1 : ZStarts.Last->DataLen(list) / 2 - 1;
}

int32_t r3D::FlatSurfaceCount(int32_t k) const {
    const uint32_t list = RowRefs(FlatZStarts[CurRow])[k];
    return list == 0 ? -1 : ZStarts.Last->DataLen(list) / 2 - 1;
}

int32_t r3D::ClusterStart(int32_t k) const {
    return static_cast<int32_t>(ClusterStartValue(CurRow, k)) - CrossBase - ScaleBase;
}

uint32_t r3D::RawClusterStart(int32_t k) const {
    return ClusterStartValue(CurRow, k);
}

Heights r3D::WallZList(int32_t k) const {
    return WallZs(CurRow, k);
}
Heights r3D::FlatZList(int32_t k) const {
    return FlatZs(CurRow, k);
}
const uint32_t* r3D::WallPatternList(int32_t k) const {
    return WallPatterns(CurRow, k);
}
const uint32_t* r3D::FlatPatternList(int32_t k) const {
    return FlatSurfacePatterns(CurRow, k);
}

int32_t r3D::RowClusterCount(int32_t s) const {
    if (s < 0 || s >= kRowSlots) return 0;
    const uint32_t row = ::HStarts[s];
    if (row == 0) return 0;
    if (!Packed()) return HStarts.Last->DataLen(row) / 4;
    // A loaded world has passed CheckTables: its rows end at the start value of the last position.
    const SlotRow where = RowOfSlot(s);
    const uint32_t last = PositionValue(where.Orientation, where.Scale, (kWorldSize >> where.Scale) - 1);
    const StartValues starts = StartRow(row);
    int32_t n = 1;
    while (starts[n - 1] != last) ++n;
    return n;
}
