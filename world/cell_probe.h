// SPDX-License-Identifier: MIT
// What stands on and around one scale-0 cell of the world in memory, read through the renderer
// views (world_views.h): the heights of the cell's horizontal surfaces, and whether the wall on one
// of its edges is solid over a span of heights. For code that moves a viewer through the world
// (floors to stand on, walls to stop at); nothing here is used while a frame is drawn.
//
// Cells are addressed by whole coordinates x, y in 0..2046: the last position of every row is its
// border cluster, which has no surfaces and stands on no edge a viewer crosses.
#pragma once

#include <cstdint>

#include "world/world_views.h"

// The horizontal surfaces over cell (x, y), rising from 0, ended by kHeightEnd: the flat z list of
// the cell's cluster in x-row x.
Heights CellSurfaces(int32_t x, int32_t y);

// Whether the wall on the edge between cells (x - 1, y) and (x, y) has a solid run anywhere in
// heights [zLow, zHigh). No wall stands on an edge where no cluster of y-row y starts.
bool WallSolidAcrossX(int32_t x, int32_t y, int32_t zLow, int32_t zHigh);
// The same for the edge between cells (x, y - 1) and (x, y), in x-row x.
bool WallSolidAcrossY(int32_t x, int32_t y, int32_t zLow, int32_t zHigh);
