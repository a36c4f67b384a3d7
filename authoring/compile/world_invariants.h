// SPDX-License-Identifier: MIT
// An independent check of a whole world against the invariants the renderer relies on.
// Kept beside the loader's check, which only proves a packed file safe to walk: this one also holds
// a built world (in memory or written) to texels in the colour cube, full size and scales, and one flat
// profile per cell from both orientations.
//
// Walks every row of every scale 0..MaxScale of both orientations through the renderer views and
// reports what breaks:
//   - sizes 2048 x 2048, MaxScale 10; a row in every slot of every stored scale (all seven views),
//     and no row in the slots of scale 11;
//   - HStarts rising from position 0 to the row's last position, in slot form;
//   - z lists starting at 0, rising, below 0x7FFF, ended by 0x7FFF; a pattern for every run and
//     surface, never a null surface pattern; the first and last cluster walled by one solid run
//     from 0; the last cluster without flats;
//   - patterns of a power-of-two length 1..256 (the mask byte before a loaded pattern, the length
//     word of one built in memory), inside the patterns block, with texels in the colour cube
//     40..255;
//   - HRefsUp / HRefsDown naming the largest cluster of the neighbour row that starts at or before
//     each cluster's start;
//   - the flat profile of every cell (heights and texels) the same from its x-row and its y-row;
//   - in a world built in memory, the lengths of the parallel elements agreeing: Ver, HStarts and
//     HRefs rows one entry per cluster, Flat rows one fewer, each pattern list one entry per run.
// Works on a world loaded from a file and on one built in memory before it is written or converted.
// A world file is outside input, so the check's cost stays near linear in the file's size: a long z
// list or pattern list is judged once however many clusters share it, and the flat signature of a
// long profile is hashed once per (z list, pattern list, low byte of the cell's position).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

class r3D;

namespace orb::compile {

// The defects found, each one line of text naming the slot, cluster and value; at most maxReports
// (the check stops there). Empty when the world is sound.
std::vector<std::string> CheckWorld(const r3D& world, size_t maxReports = 20);

// A 64-bit digest of everything a ray can read: per filled slot of every stored scale, the cluster
// starts, every z list, the texels of every pattern (its length and bytes; 0 for an open run) and
// the HRefs. A world built in memory and the same world written and loaded have the same digest.
// The world must pass CheckWorld.
uint64_t DigestWorld(const r3D& world);

}  // namespace orb::compile
