// SPDX-License-Identifier: MIT
// Paints runs of solid heights into the cells of a profile grid, one column at a time.
//
// Imported content (height images, voxel models, slices) gives nearly every cell its own column, so
// painting goes through two memo tables instead of the grid's box edits: run lists are interned,
// and the profile that a run list makes of a cell's profile is remembered per (profile, run list).
// A 2048 x 2048 terrain thus costs one hash lookup a cell once its few hundred columns are known.
#pragma once

#include <cstdint>
#include <map>
#include <unordered_map>
#include <vector>

#include "authoring/compile/profile_grid.h"

namespace orb::authoring {

class ColumnPainter {
  public:
    explicit ColumnPainter(compile::ProfileGrid& grid) : Grid(grid) {}

    // The id of a run list: spans sorted from the bottom, not overlapping, Top <= 32766.
    uint32_t Runs(const std::vector<compile::Span>& runs);

    // Fills the runs of list `runs` into cell (x, y), over whatever the cell holds there. Cells
    // outside the grid are left alone; returns false for them.
    bool Apply(int32_t x, int32_t y, uint32_t runs);

    compile::ProfileGrid& Target() { return Grid; }

  private:
    compile::ProfileGrid& Grid;
    std::map<std::vector<uint64_t>, uint32_t> RunIds;
    std::vector<std::vector<compile::Span>> RunLists;
    std::unordered_map<uint64_t, uint32_t> Applied;  // (profile << 32 | runs) -> profile
};

}  // namespace orb::authoring
