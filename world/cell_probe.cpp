// SPDX-License-Identifier: MIT
#include "world/cell_probe.h"

#include <climits>

#include "cp/assert.h"

namespace {

void AssertCell(int32_t x, int32_t y) {
    ORB_ASSERT_VALUES("r3D", x >= 0 && x < kScale0Rows - 1 && y >= 0 && y < kScale0Rows - 1,
                      "a cell probe outside the world or on its last row", ORB_VALUE(x), ORB_VALUE(y));
}

// Whether the wall of the cluster of row slot `s` that starts at position value `v` is solid in
// [zLow, zHigh); false when no cluster starts there.
bool WallSolidAt(int32_t s, uint32_t v, int32_t zLow, int32_t zHigh) {
    const int32_t k = FindCluster(s, v);
    if (ClusterStartValue(s, k) != v) return false;
    const Heights zs = WallZs(s, k);
    const uint32_t* patterns = WallPatterns(s, k);
    // Run i covers [zs[i], zs[i + 1]); the last one reaches the terminator, above every height.
    for (int32_t i = 0; zs[i] != kHeightEnd; ++i) {
        const int32_t runEnd = zs[i + 1] == kHeightEnd ? INT32_MAX : zs[i + 1];
        if (patterns[i] != 0 && zs[i] < zHigh && runEnd > zLow) return true;
    }
    return false;
}

}  // namespace

Heights CellSurfaces(int32_t x, int32_t y) {
    AssertCell(x, y);
    const uint32_t v = PositionValue(XRows, 0, y);  // position y along x-row x, in slot form
    return FlatZs(x, FindCluster(x, v));
}

bool WallSolidAcrossX(int32_t x, int32_t y, int32_t zLow, int32_t zHigh) {
    AssertCell(x, y);
    return WallSolidAt(RowSlot(YRows, 0, y), PositionValue(YRows, 0, x), zLow, zHigh);
}

bool WallSolidAcrossY(int32_t x, int32_t y, int32_t zLow, int32_t zHigh) {
    AssertCell(x, y);
    return WallSolidAt(RowSlot(0, 0, x), PositionValue(XRows, 0, y), zLow, zHigh);
}
