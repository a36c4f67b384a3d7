// SPDX-License-Identifier: MIT
// The world builder: rows of clusters laid out through the cursor interface of the vector store.
//
// Between operations the cursors of Patterns, ZStarts and HStarts stand together at one depth:
//   top   (after BeginScale, EndRow)        level 0 of each table
//   row   (after BeginRow, EndCluster)      Patterns/ZStarts level 1: primary buffer the Ver row (one
//                                           wall list per cluster), secondary buffer the Flat row;
//                                           HStarts level 1: the row's 32-bit start values
//   list  (after BeginCluster, BeginFlats)  Patterns/ZStarts level 2: the cluster's wall lists, later
//                                           its flat lists; HStarts stays at row depth
// Every list, row and pattern is deduplicated by the store when its level is ended.
#include <cstring>
#include <vector>

#include "cp/assert.h"
#include "world/r3d.h"

namespace {

// The reference of the element a level's buffer was last stored as, 0 when there is none.
uint32_t StoredRef(const orb::DVectLevel* level) {
    return level->New_Elem_Ref >= 0 ? level->DBRef(level->New_Elem_Ref) : 0;
}

// The last reference of a level's primary buffer; the buffer must not be empty.
uint32_t LastRef(const orb::DVectLevel* level) {
    return level->NGetRef(level->New_Len / 4 - 1);
}

}  // namespace

// ---------------------------------------------------------------- scales and rows

void r3D::SetScaleCursor(int32_t orientation, int32_t scale) {
    ScaleNumber = 0;
    ScaleBase = 0;
    ScaleRows = kScale0Rows;
    OwnBase = OwnBaseOf(orientation == 0 ? XRows : YRows);
    CrossBase = CrossBaseOf(orientation == 0 ? XRows : YRows);
    for (int32_t i = 0; i < scale; ++i) {
        ScaleNumber += 1;
        ScaleBase += ScaleRows;
        ScaleRows /= 2;
    }
}

void r3D::BeginScale(int32_t orientation, int32_t scale) {
    SetScaleCursor(orientation, scale);
    Patterns.Reset();
    ZStarts.Reset();
    HStarts.Reset();
}

void r3D::BeginRow(int32_t r) {
    Patterns.Down();
    ZStarts.Down();
    HStarts.Down();
    if (r >= 0) {
        CurRow = OwnBase + ScaleBase + r;
        ORB_ASSERT_TEXT("3d_coord", CurRow < kRowSlots, "CurRow < 8192 (row outside the slots of its scale)");
        const uint32_t old = ::HStarts[CurRow];
        CurRowClusters = old != 0 ? HStarts.Last->DataLen(old) / 4 : 0;
    } else {
        CurRow = -1;
    }
}

void r3D::BeginCluster() {
    Patterns.Down();
    ZStarts.Down();
    WallOpen = 1;
}

// First step of every add: the first height of a list is 0, each further one exceeds the last.
// Heights are stored as 16-bit values below the terminator.
void r3D::HeightCheck(int32_t z) const {
    const orb::DVectLevel* list = ZStarts.Current;
    if (list->New_Len == 0) {
        ORB_ASSERT_TEXT("3d_coord", z == 0, "Z_Coordinate == 0");
    } else {
        ORB_ASSERT_TEXT("3d_coord", z > list->NGetWord(list->New_Len / 2 - 1),
                        "Z_Coordinate > ZStarts.Current->NGetWord(ZStarts.Current->New_Len/2-1)");
    }
    ORB_ASSERT_TEXT("3d_coord", z <= kMaxHeight,
                    "Z_Coordinate <= 32766 (heights are 16-bit, 0x7FFF ends a list)");
}

void r3D::AddWallRun(int32_t z, const uint8_t* bytes, int32_t length) {
    HeightCheck(z);
    if (bytes == nullptr) length = 0;
    ReducePattern(bytes, length);
    const orb::DVectLevel* list = Patterns.Current;
    if (list->New_Len > 0) {
        // The run continues the previous one when its pattern is the same (open runs have length 0).
        const uint32_t last = LastRef(list);
        const int32_t lastLen = Patterns.Last->DataLen(last);
        if (lastLen == length && (length == 0 || std::memcmp(orb::ArenaPtr(last), bytes, length) == 0))
            return;
    }
    // Texels given, even none, make the cluster's edge count as walled: its wall lists are filed as
    // given and it is never absorbed into its predecessor. A null block of any length is open.
    if (bytes != nullptr) WallOpen = 0;
    Patterns.SetBlock(length > 0 ? bytes : nullptr, length);
    Patterns.AddRef();
    ZStarts.AddWord(static_cast<uint16_t>(z));
}

void r3D::AddWallRunRef(int32_t z, uint32_t pattern) {
    HeightCheck(z);
    const orb::DVectLevel* list = Patterns.Current;
    if (list->New_Len > 0 && LastRef(list) == pattern) return;
    if (pattern != 0) WallOpen = 0;
    Patterns.SelectData(pattern);
    Patterns.AddRef();
    ZStarts.AddWord(static_cast<uint16_t>(z));
}

void r3D::EndHeights() {
    if (ZStarts.Current->New_Len > 0) ZStarts.AddWord(kHeightEnd);
}

void r3D::BeginFlats() {
    Patterns.EndLevel();
    ZStarts.EndLevel();
    if (WallOpen == 0) {
        Patterns.SelectPrimary();
        Patterns.AddRef();
        ZStarts.SelectPrimary();
        ZStarts.AddRef();
    }
    Patterns.Down();
    ZStarts.Down();
}

void r3D::AddFlatSurface(int32_t z, const uint8_t* bytes, int32_t length) {
    HeightCheck(z);
    ORB_ASSERT_TEXT("3d_coord", bytes != nullptr && length > 0,
                    "bytes != NULL && length > 0 (a flat surface needs a pattern)");
    ReducePattern(bytes, length);
    Patterns.SetBlock(bytes, length);
    Patterns.AddRef();
    ZStarts.AddWord(static_cast<uint16_t>(z));
}

void r3D::AddFlatSurfaceRef(int32_t z, uint32_t pattern) {
    HeightCheck(z);
    ORB_ASSERT_TEXT("3d_coord", pattern != 0, "pattern != NULL (a flat surface needs a pattern)");
    Patterns.SelectData(pattern);
    Patterns.AddRef();
    ZStarts.AddWord(static_cast<uint16_t>(z));
}

void r3D::EndCluster(int32_t start) {
    Patterns.EndLevel();
    ZStarts.EndLevel();
    Patterns.SelectSecondary();
    ZStarts.SelectSecondary();
    const uint32_t startValue = static_cast<uint32_t>(start + CrossBase + ScaleBase);
    if (WallOpen == 0) {
        Patterns.AddRefIfAny();
        ZStarts.AddRefIfAny();
        HStarts.AddDWord(startValue);
        return;
    }
    // No solid wall at the first edge: the cluster is absorbed by its predecessor when their flat
    // pattern lists are the same element (or both absent). An empty Flat row has no predecessor.
    const orb::DVectLevel* flatRow = Patterns.Current;
    const uint32_t flats = StoredRef(flatRow->Next);
    if (flatRow->New_Len > 0 && LastRef(flatRow) == flats) return;
    Patterns.AddRefIfAny();
    ZStarts.AddRefIfAny();
    HStarts.AddDWord(startValue);
    // The standard open wall profile: one open run from 0.
    Patterns.SelectPrimary();
    ZStarts.SelectPrimary();
    Patterns.Down();
    ZStarts.Down();
    Patterns.SetBlock(nullptr, 0);
    Patterns.AddRef();
    ZStarts.AddWord(0);
    ZStarts.AddWord(kHeightEnd);
    Patterns.EndLevel();
    ZStarts.EndLevel();
    Patterns.AddRef();
    ZStarts.AddRef();
}

void r3D::CopyCluster(int32_t k) {
    ORB_ASSERT_TEXT("3d_coord", CurRow >= 0 && k >= 0 && k < CurRowClusters,
                    "CurRow>=0 && k>=0 && k<CurRowClusters (copy from a row begun with its number)");
    Patterns.SelectPrimary();
    Patterns.SelectData(RowRefs(VerPatterns[CurRow])[k]);
    Patterns.AddRef();
    ZStarts.SelectPrimary();
    ZStarts.SelectData(RowRefs(VerZStarts[CurRow])[k]);
    ZStarts.AddRef();
    if (k < CurRowClusters - 1) {
        Patterns.SelectSecondary();
        Patterns.SelectData(RowRefs(FlatPatterns[CurRow])[k]);
        Patterns.AddRef();
        ZStarts.SelectSecondary();
        ZStarts.SelectData(RowRefs(FlatZStarts[CurRow])[k]);
        ZStarts.AddRef();
    }
    HStarts.AddDWord(ClusterStartValue(CurRow, k));
}

// Sets the top entries of one slot to the rows the level below stored last: the Ver rows (primary),
// the Flat rows (secondary, slot + 8192) and the start row.
void r3D::SetRowRefs(int32_t slot) {
    ORB_ASSERT_TEXT("3d_coord", slot >= 0 && slot < kRowSlots,
                    "slot>=0 && slot<8192 (row outside its scale)");
    Patterns.SelectPrimary(true);
    Patterns.SetRef(slot);
    Patterns.SelectSecondary(true);
    Patterns.SetRef(slot + kRowSlots);
    ZStarts.SelectPrimary(true);
    ZStarts.SetRef(slot);
    ZStarts.SelectSecondary(true);
    ZStarts.SetRef(slot + kRowSlots);
    HStarts.SetRef(slot);
}

void r3D::EndRow() {
    Patterns.EndLevel();
    ZStarts.EndLevel();
    HStarts.EndLevel();
    if (CurRow >= 0) SetRowRefs(CurRow);
}

void r3D::PlaceRow(int32_t r) {
    SetRowRefs(OwnBase + ScaleBase + r);
}

void r3D::CheckScaleDone() {
    Patterns.CheckOrder();
    ZStarts.CheckOrder();
    HStarts.CheckOrder();
}

// ---------------------------------------------------------------- HRefs

void r3D::BeginRefScale(int32_t orientation, int32_t scale) {
    SetScaleCursor(orientation, scale);
    HRefs.Reset();
}

void r3D::BeginRefRow() {
    HRefs.Down();
}

void r3D::AddClusterRef(uint16_t cluster) {
    HRefs.AddWord(cluster);
}

void r3D::EndRefRowUp(int32_t r) {
    HRefs.EndLevel();
    HRefs.SetRef(OwnBase + ScaleBase + r);
}

void r3D::EndRefRowDown(int32_t r) {
    HRefs.EndLevel();
    HRefs.SetRef(OwnBase + ScaleBase + r + kRowSlots);
}

void r3D::CheckRefScaleDone() {
    HRefs.CheckOrder();
}

void r3D::ComputeHRefs() {
    for (int32_t orientation = XRows; orientation <= YRows; ++orientation) {
        for (int32_t d = 0; d <= MaxScale; ++d) {
            const int32_t rows = (orientation == XRows ? SizeX : SizeY) >> d;
            BeginRefScale(orientation, d);
            for (int32_t r = 0; r < rows; ++r) {
                const int32_t s = RowSlot(orientation, d, r);
                const int32_t n = RowClusterCount(s);
                if (n == 0) continue;
                const StartValues starts = StartRow(::HStarts[s]);
                for (int32_t direction = 0; direction < 2; ++direction) {
                    // direction 0: Up, row s+1; 1: Down, row s-1. A missing neighbour gives zeros.
                    const bool hasNeighbour = direction == 0 ? r + 1 < rows : r > 0;
                    const int32_t t = direction == 0 ? s + 1 : s - 1;
                    const int32_t m = hasNeighbour ? RowClusterCount(t) : 0;
                    const StartValues other = m > 0 ? StartRow(::HStarts[t]) : StartValues();
                    BeginRefRow();
                    int32_t j = 0;  // largest j with other[j] <= starts[k]; rises with k
                    for (int32_t k = 0; k < n; ++k) {
                        if (m > 0) {
                            while (j + 1 < m && other[j + 1] <= starts[k]) ++j;
                        }
                        AddClusterRef(static_cast<uint16_t>(j));
                    }
                    if (direction == 0) {
                        EndRefRowUp(r);
                    } else {
                        EndRefRowDown(r);
                    }
                }
            }
            CheckRefScaleDone();
        }
    }
}

// ---------------------------------------------------------------- patterns and the test grid

void r3D::ReducePattern(const uint8_t* bytes, int32_t& length) {
    if (bytes == nullptr) return;
    while (length > 1) {
        if (length % 2 != 0) throw WorldError(WorldError_PatternLenNotPow2);
        const int32_t half = length / 2;
        if (std::memcmp(bytes, bytes + half, half) != 0) return;
        length = half;
    }
}

void r3D::BuildGridWorld(int32_t orientation, int32_t gridSize, uint8_t floorA, uint8_t floorB, uint8_t wallA,
                         uint8_t wallB) {
    ORB_ASSERT_TEXT("3d_coord", gridSize <= 128, "Grid_Size <= 128");
    std::vector<uint8_t> wall;
    std::vector<uint8_t> floor;
    for (int32_t d = 0; d <= MaxScale; ++d) {
        BeginScale(orientation, d);
        const int32_t rows = (orientation == 0 ? SizeX : SizeY) >> d;
        const int32_t length = (orientation == 0 ? SizeY : SizeX) >> d;
        const int32_t period = (gridSize >> d) > 0 ? gridSize >> d : 1;
        // Row type A: one texel of wA and fA. Row type B: period texels, the first half A, the rest B.
        for (int32_t type = 0; type < 2; ++type) {
            const int32_t texels = type == 0 ? 1 : period;
            wall.assign(texels, wallB);
            floor.assign(texels, floorB);
            for (int32_t j = 0; j < texels; ++j) {
                if (type == 0 || j < period / 2) {
                    wall[j] = wallA;
                    floor[j] = floorA;
                }
            }
            BeginRow(-1);
            BeginCluster();
            AddWallRun(0, wall.data(), texels);
            EndHeights();
            BeginFlats();
            AddFlatSurface(0, floor.data(), texels);
            EndHeights();
            EndCluster(0);
            BeginCluster();
            AddWallRun(0, wall.data(), texels);
            EndHeights();
            BeginFlats();
            EndCluster(length - 1);
            EndRow();
            for (int32_t i = 0; i < rows; ++i) {
                const bool firstHalf = i % period < period / 2;
                if (firstHalf == (type == 0)) PlaceRow(i);
            }
        }
        CheckScaleDone();
    }
}
