// SPDX-License-Identifier: MIT
#include "authoring/compile/profile_grid.h"

#include <algorithm>

#include "cp/assert.h"

namespace orb::compile {

// Keeps one profile id per cell in a flat array and leaves the work on profiles to a shared
// ProfileTable. Paint registers its edit once, then swaps the ids in the clipped box; Reduced
// turns each 2 x 2 quad into one cell of a half-size grid, which BuildScalePyramid repeats. A grid
// holds only a pointer to the table, so the table must outlive it.
ProfileGrid::ProfileGrid(ProfileTable& table, int32_t size)
    : Profiles(&table), GridSize(size), Cells(static_cast<size_t>(size) * size, 0) {
    ORB_ASSERT("3d_coord", size > 0);
}

void ProfileGrid::Paint(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const ProfileEdit& edit) {
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, GridSize);
    y1 = std::min(y1, GridSize);
    // An empty box must leave here, before its first cell is read below.
    if (x0 >= x1 || y0 >= y1) return;
    const uint32_t e = Profiles->InternEdit(edit);
    // Neighbouring cells mostly share one profile: remember the last answer.
    uint32_t lastIn = Cells[static_cast<size_t>(x0) * GridSize + y0];
    uint32_t lastOut = Profiles->Apply(lastIn, e);
    for (int32_t x = x0; x < x1; ++x) {
        uint32_t* row = &Cells[static_cast<size_t>(x) * GridSize];
        for (int32_t y = y0; y < y1; ++y) {
            if (row[y] != lastIn) {
                lastIn = row[y];
                lastOut = Profiles->Apply(lastIn, e);
            }
            row[y] = lastOut;
        }
    }
}

ProfileGrid ProfileGrid::Reduced() const {
    // With an odd side the last row and column would have no partner.
    ORB_ASSERT("3d_coord", GridSize >= 2 && GridSize % 2 == 0);
    ProfileGrid coarse(*Profiles, GridSize / 2);
    std::array<uint32_t, 4> last{Cell(0, 0), Cell(1, 0), Cell(0, 1), Cell(1, 1)};
    uint32_t lastId = Profiles->Reduce(last);
    for (int32_t x = 0; x < coarse.GridSize; ++x) {
        for (int32_t y = 0; y < coarse.GridSize; ++y) {
            const std::array<uint32_t, 4> quad{Cell(2 * x, 2 * y), Cell(2 * x + 1, 2 * y),
                                               Cell(2 * x, 2 * y + 1), Cell(2 * x + 1, 2 * y + 1)};
            if (quad != last) {
                last = quad;
                lastId = Profiles->Reduce(quad);
            }
            coarse.SetCell(x, y, lastId);
        }
    }
    return coarse;
}

std::vector<ProfileGrid> BuildScalePyramid(ProfileGrid scale0, int32_t maxScale) {
    std::vector<ProfileGrid> grids;
    grids.reserve(static_cast<size_t>(maxScale) + 1);
    grids.push_back(std::move(scale0));
    // Each step needs an even side: a grid of 8 allows maxScale up to 3, with sides 4, 2 and 1.
    for (int32_t d = 1; d <= maxScale; ++d) grids.push_back(grids.back().Reduced());
    return grids;
}

}  // namespace orb::compile
