// SPDX-License-Identifier: MIT
// A square grid of column profiles: one scale of a world being designed.
//
// Cell (x, y) holds the id of its ColumnProfile in a shared ProfileTable. x runs east, y north, both
// 0..Size-1; the cells of one x (an x-row of the world, running along y) are contiguous. The design
// paints boxes into the scale-0 grid; each coarser scale is the reduction of the one below
// (ProfileTable::Reduce over 2 x 2 cells).
#pragma once

#include <cstdint>
#include <vector>

#include "authoring/compile/column_profile.h"

namespace orb::compile {

class ProfileGrid {
  public:
    // A grid of size x size cells, all with profile 0 (nothing built, ground 0).
    ProfileGrid(ProfileTable& table, int32_t size);

    int32_t Size() const { return GridSize; }
    ProfileTable& Table() const { return *Profiles; }
    uint32_t Cell(int32_t x, int32_t y) const { return Cells[static_cast<size_t>(x) * GridSize + y]; }
    const ColumnProfile& Profile(int32_t x, int32_t y) const { return Profiles->Get(Cell(x, y)); }
    void SetCell(int32_t x, int32_t y, uint32_t id) { Cells[static_cast<size_t>(x) * GridSize + y] = id; }

    // Applies an edit to the cells x0 <= x < x1, y0 <= y < y1 (clipped to the grid).
    void Paint(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const ProfileEdit& edit);

    // Box edits: heights bottom <= z < top (top = kOpenTop: without limit).
    void Fill(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint16_t bottom, uint16_t top, uint8_t block) {
        Paint(x0, y0, x1, y1, ProfileEdit{ProfileEdit::Fill, bottom, top, block});
    }
    void Carve(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint16_t bottom, uint16_t top) {
        Paint(x0, y0, x1, y1, ProfileEdit{ProfileEdit::Carve, bottom, top, 0});
    }
    void SetGround(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint8_t texture) {
        Paint(x0, y0, x1, y1, ProfileEdit{ProfileEdit::Ground, 0, 1, texture});
    }

    // The next coarser scale: Size / 2 cells a side, each the reduction of 2 x 2 cells of this grid.
    ProfileGrid Reduced() const;

  private:
    ProfileTable* Profiles;
    int32_t GridSize;
    std::vector<uint32_t> Cells;
};

// The scale pyramid: grids of scales 0..maxScale, each the reduction of the one before.
std::vector<ProfileGrid> BuildScalePyramid(ProfileGrid scale0, int32_t maxScale);

}  // namespace orb::compile
