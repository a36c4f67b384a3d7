// SPDX-License-Identifier: MIT
// FlatPass: paints the floors and ceilings of one portion of a step.
//
// A portion is a run of n cells of one cluster (DomCluster of NdoRow) that the ray crosses in one step;
// the per-row height change at each cell's far boundary is AccShort's fraction after that cell, which an
// end that paints counts on cell by cell. Every open span is visited from the bottom of the column up. A
// descending bottom end looks for the highest surface at or below its sight line (the floor candidate F)
// and paints upwards, cell by cell, the rows whose sight lines go under F; an ascending top end does the
// same downwards with the lowest surface above it (the ceiling candidate C). The surface index runs
// upwards for the whole pass, because the ends are visited in the order of their heights.
//
// All per-row changes are below one unit here, so a painting loop that starts one unit below F ends
// exactly when the integer part of the height reaches F again: the same row at which the fraction
// carries. Heights are compared as signed 32-bit integers with the surface heights (0..32766).
#pragma once

#include <cstdint>

#include "cp/assert.h"
#include "cp/fixed_point.h"
#include "render/walk/span_ops.h"
#include "render/walk/walk_world.h"

namespace orb::render::walk {

// The number of cells of a portion of n cells that fit at this scale: as long as AccShort stays below
// one unit, and at most kMaxPortionCells. AccShort moves on to its value after the last cell that fits.
inline int32_t PortionFit(int32_t n) {
    ColumnStateRecord& cs = ColumnContext().ColumnState;
    const uint64_t inc = cs.ShortInc;
    const uint64_t acc = FracPart(cs.AccShort);  // AccShort < 1 while a step is drawn
    int32_t fit = n < kMaxPortionCells ? n : kMaxPortionCells;
    if (acc + static_cast<uint64_t>(fit) * inc > 0xFFFFFFFFu)
        fit = static_cast<int32_t>((0xFFFFFFFFu - acc) / inc);
    cs.AccShort = static_cast<int64_t>(acc + static_cast<uint64_t>(fit) * inc);
    return fit;
}

// Paints end E of s with surface i of the portion's flat profile (the end's floor or ceiling candidate
// `surface`), cell by cell, through the rows whose sight lines meet it; zL is the end's height at the
// step's row crossing (already advanced when the portion is the first of its step). Out of line: most
// passes paint nothing, and the pass itself stays small.
//
// The per-row change of zS at the far boundary of cell k is AccShort's fraction after that cell: it is
// counted on cell by cell from its value before the portion (AccShort holds the value after the last
// cell), as a 32-bit fraction: the values a table of the portion's cells filled first would hold.
template <int SD, bool Tail, SpanEnd E>
[[gnu::noinline]] EndPainted PaintFlatEnd(RenderSpan* s, int32_t i, int32_t surface, int64_t zL, int32_t n,
                                          int32_t first) {
    using F = SpanEndFields<E>;
    const ColumnStateRecord& cs = ColumnContext().ColumnState;
    const uint8_t* tex = Texels(KnownFlatPats(cs.NdoRow, cs.DomCluster)[i]);
    const uint32_t mask = tex[-1];
    const uint32_t inc = cs.ShortInc;
    // Kept 64 bits wide so it moves with shortInc's register; only its low 32 bits are the fraction.
    uint64_t cellAcc = static_cast<uint32_t>(FracPart(cs.AccShort) - static_cast<uint32_t>(n) * inc);
    const uint64_t cellInc = inc;
    // Per painted row, signed for this end.
    const int64_t accLong = F::kRowSign * cs.AccLong;
    const int64_t longInc = F::kRowSign * cs.LongInc;
    const int64_t accShort = F::kRowSign * cs.AccShort;
    const int64_t shortInc = F::kRowSign * static_cast<int64_t>(inc);
    const int64_t pitch = F::kRowSign * ColumnContext().Pitch;
    uint8_t* P = s->*F::Pixel;
    uint8_t* const last = s->*F::OtherPixel;
    int64_t zS = s->*F::zShort;
    int64_t sS = s->*F::zHShortStep;
    int64_t sL = s->*F::zHLongStep;
    uint32_t t = static_cast<uint32_t>(first);
    for (int32_t k = 0; k < n; ++k, t += SD) {
        zS += sS;  // the height at the far boundary of cell k
        cellAcc += cellInc;
        if (F::Meets(zS, surface)) {
            // The sight line meets the surface inside cell k: paint rows until one no longer does.
            const uint8_t texel = tex[t & mask];
            const int64_t perRow = F::kRowSign * static_cast<int64_t>(static_cast<uint32_t>(cellAcc));
            do {
                *P = texel;
                if (P == last) return CloseSpan(s) ? EndPainted::ListEmpty : EndPainted::Closed;
                P -= pitch;
                sL += longInc;
                zL += accLong;
                sS += shortInc;
                zS += perRow;
            } while (F::Meets(zS, surface));
        }
    }
    if (Tail && F::Meets(zL, surface)) {
        // Meeting it between the last cell boundary and the row crossing.
        const uint8_t texel = tex[t & mask];
        do {
            *P = texel;
            if (P == last) return CloseSpan(s) ? EndPainted::ListEmpty : EndPainted::Closed;
            P -= pitch;
            sL += longInc;
            sS += shortInc;
            zS += accShort;
            zL += accLong;
        } while (F::Meets(zL, surface));
    }
    s->*F::Pixel = P;
    s->*F::zShort = zS;
    s->*F::zHShortStep = sS;
    s->*F::zLong = zL;
    s->*F::zHLongStep = sL;
    return EndPainted::Open;
}

// One span of the flat pass: its bottom end, then (unless the bottom end closed it) its top end, with
// the surface index i of the pass. Returns what painting did to the span.
template <int SD, bool First, bool Tail>
[[gnu::always_inline]] inline EndPainted FlatSpan(RenderSpan* s, Heights z, int32_t& i, int32_t n,
                                                  int32_t first) {
    // What the bottom end's search read, when it searched: F = z[i] and the height above it, z[i + 1], a
    // surface or the terminator (0, no terminator, when it did not search).
    int32_t floorAt = 0, floorAbove = 0;

    // ---- bottom end: a descending end looks for its floor candidate F
    {
        const int64_t sS = s->First_zHShort_Step;
        const int64_t zS = s->First_zShort;
        int64_t zL = s->First_zLong;
        const int32_t h = SearchHeight(IntPart(First ? zL : zS));
        if (First) zL += s->First_zHLong_Step;
        bool painting = false;
        if (sS < 0) {
            floorAt = z[i];
            floorAbove = z[i + 1];
            while (h >= floorAbove) {
                ++i;
                floorAt = floorAbove;
                floorAbove = z[i + 1];
            }
            // Still above F at the step's row crossing: above it through the whole portion. Without the
            // tail, only the portion's cells can paint, and the last of their boundaries is the lowest.
            painting = IntPart(zL) < floorAt && (Tail || IntPart(zS + n * sS) < floorAt);
        }
        if (painting) {
            const EndPainted painted = PaintFlatEnd<SD, Tail, SpanEnd::Bottom>(s, i, floorAt, zL, n, first);
            if (painted != EndPainted::Open) return painted;
        } else {
            s->First_zLong = zL;
            s->First_zShort = zS + n * sS;
        }
    }

    // ---- top end: an ascending end looks for its ceiling candidate C
    const int64_t sS = s->Last_zHShort_Step;
    const int64_t zS = s->Last_zShort;
    int64_t zL = s->Last_zLong;
    const int32_t h = SearchHeight(IntPart(First ? zL : zS));
    if (First) zL += s->Last_zHLong_Step;
    if (sS >= 0) {
        if (floorAbove == kHeightEnd && h >= floorAt) {
            // At or above the highest surface: the search would stop at the terminator, the next entry,
            // and the terminator is no surface.
            ++i;
        } else {
            while (h >= z[i]) ++i;
            // The terminator 0x7FFF is no surface. Without the tail, as for the bottom end, with the
            // highest boundary.
            if (z[i] != kHeightEnd && IntPart(zL) >= z[i] && (Tail || IntPart(zS + n * sS) >= z[i]))
                return PaintFlatEnd<SD, Tail, SpanEnd::Top>(s, i, z[i], zL, n, first);
        }
    }
    s->Last_zLong = zL;
    s->Last_zShort = zS + n * sS;
    return EndPainted::Open;
}

// The flat pass over a portion of n cells whose first cell has row-slot position `first` (the texel
// index moves by SD per cell). First: the portion is the first of its step, so each end's zL first
// advances by sL to the row crossing that ends the step, and the floor/ceiling candidates come from zL
// (the height at the crossing just passed) instead of zS. Tail: the step ends in this portion, so the
// rows whose sight lines meet the surface between the last cell boundary and the row crossing are
// painted too. Returns true when the last span closed.
//
// An end that paints nothing only moves on: zL by sL (first portion), zS by n cells of sS. That is the
// common case, kept here; the painting is PaintFlatEnd's.
//
// flatZs: the references of NdoRow's flat z lists (FlatZStarts[NdoRow]), which a step's portions share.
template <int SD, bool First, bool Tail>
[[gnu::always_inline]] inline bool FlatPass(const uint32_t* flatZs, int32_t n, int32_t first) {
    const ColumnStateRecord& cs = ColumnContext().ColumnState;
    const Heights z(FollowKnownRef<uint8_t>(flatZs[cs.DomCluster]));
    int32_t i = 0;  // surface index, rising through the pass
    RenderSpan* s = ColumnContext().Head()->Next;
    ORB_ASSERT_TEXT("render", s != nullptr, "a flat pass with no open span (the column had finished)");
    // One span, the common case: its closing empties the list.
    if (s->Next == nullptr) return FlatSpan<SD, First, Tail>(s, z, i, n, first) != EndPainted::Open;
    do {
        RenderSpan* const next = s->Next;
        if (FlatSpan<SD, First, Tail>(s, z, i, n, first) == EndPainted::ListEmpty) return true;
        s = next;
    } while (s != nullptr);
    return false;
}

template <int SD, bool First, bool Tail>
[[gnu::always_inline]] inline bool FlatPass(int32_t n, int32_t first) {
    return FlatPass<SD, First, Tail>(
        FollowKnownRef<uint32_t>(FlatZStarts[ColumnContext().ColumnState.NdoRow]), n, first);
}

// Every span's zL advances by its sL to the row crossing that ends the step: what the first portion of
// a far step does when not even its first cell fits at this scale.
inline void AdvanceToCrossing() {
    for (RenderSpan* s = ColumnContext().Head()->Next; s != nullptr; s = s->Next) {
        s->First_zLong += s->First_zHLong_Step;
        s->Last_zLong += s->Last_zHLong_Step;
    }
}

}  // namespace orb::render::walk
