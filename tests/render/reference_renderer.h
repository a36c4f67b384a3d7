// SPDX-License-Identifier: MIT
// A slow reference renderer for the column renderer's tests: per pixel, no spans.
//
// For every pixel of the view, a sight line in double precision walks the cells and row crossings of
// its column's ray from the camera corner through the world tables: the flats of the crossed row's
// cluster (a floor when the line drops below it, a ceiling when it rises to it), the walls at cell
// boundaries and row crossings where a cluster starts, the texel rules, and the scale pyramid (the
// ray moves to the next coarser scale where the per-row height change would reach one unit, with the
// fix-up of surfaces within one unit of the line). It reads the same ColumnRay values as the column
// renderer, but shares none of its code.
#pragma once

#include <cstdint>

class Orb;

namespace rtest {

// Draws the view that `orb` is set up for into its frame, as RenderFrame would: hVideo_Range columns
// from Video_Origin, vVideo_Range rows upwards. Pixels whose sight line meets nothing are left alone.
void ReferenceRender(const Orb& orb);

}  // namespace rtest
