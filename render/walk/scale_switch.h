// SPDX-License-Identifier: MIT
// The scale switch: moves the column's whole state, the walk's positions and every open span's
// heights, to the next coarser scale of the world, where cells are twice as large and heights halved,
// so that the per-row height changes keep meaning less than one unit. ScaleFixup then paints the rows
// whose sight lines meet a floor or ceiling within the last unit before the switch.
//
// One copy per pair of step signs (SD along the dominant axis, SN along the other). All halvings are
// arithmetic shifts right by one. The switch is entered with DomRow = the first cell whose far boundary
// was not drawn, and NdoRow and DomCluster stored in the column state.
#pragma once

#include <cstdint>

#include "cp/fixed_point.h"
#include "render/skip_bounds.h"
#include "render/walk/span_ops.h"
#include "render/walk/walk_world.h"
#include "render/walk/wall_drawers.h"

namespace orb::render::walk {

// Ends a column the walk cannot continue (no coarser scale stored, or a coarse cell on the world's
// border whose wall left spans open): every open span is painted with palette index 0 and closed.
void FinishOpenSpans();

// The last start value of a row of the current scale whose positions carry `base`: the row's last
// position is ScaleHalf - 1.
inline uint32_t LastStart(int32_t base) {
    return static_cast<uint32_t>(base + ColumnContext().ColumnState.ScaleHalf - 1);
}

// The fix-up of end E of s after a switch: a descending bottom end whose sight line lies less than one
// unit below surface z[i] at the current cell boundary, or an ascending top end at surface z[i], is
// painted with texel t of that surface row by row, until its height reaches the surface (the bottom
// end's fraction carries) or falls below it (the top end's borrows). The surface index i rises
// through the pass, shared by all ends.
template <SpanEnd E>
inline EndPainted FixupEnd(RenderSpan* s, Heights z, const uint32_t* pats, uint32_t t, int32_t& i) {
    using F = SpanEndFields<E>;
    const bool facing = F::kBottom ? s->*F::zHShortStep < 0 : s->*F::zHShortStep >= 0;
    if (!facing) return EndPainted::Open;
    const int32_t h = SearchHeight(IntPart(s->*F::zShort) + (F::kBottom ? 1 : 0));
    while (h > z[i]) ++i;
    if (h != z[i]) return EndPainted::Open;
    const int32_t surface = z[i];
    const uint8_t* tex = Texels(pats[i]);
    const uint8_t texel = tex[t & tex[-1]];
    const RenderContext& ctx = ColumnContext();
    const ColumnStateRecord& cs = ctx.ColumnState;
    // Per painted row, signed for this end.
    const int64_t pitch = F::kRowSign * ctx.Pitch;
    const int64_t accLong = F::kRowSign * cs.AccLong, longInc = F::kRowSign * cs.LongInc;
    const int64_t accShort = F::kRowSign * cs.AccShort;
    const int64_t shortInc = F::kRowSign * static_cast<int64_t>(cs.ShortInc);
    uint8_t* P = s->*F::Pixel;
    do {
        *P = texel;
        if (P == s->*F::OtherPixel) return CloseSpan(s) ? EndPainted::ListEmpty : EndPainted::Closed;
        P -= pitch;
        s->*F::zHLongStep += longInc;
        s->*F::zLong += accLong;
        s->*F::zHShortStep += shortInc;
        s->*F::zShort += accShort;
    } while (F::Meets(s->*F::zShort, surface));
    s->*F::Pixel = P;
    return EndPainted::Open;
}

// ScaleFixup, after the switch: the sight lines that lie less than one unit below a floor (descending
// bottom ends) or at a ceiling (ascending top ends) of DomCluster of the new NdoRow at the current cell
// boundary are painted with that surface's texel of the current cell (FixupEnd). With SN = +1, when the
// pending row crossing was stepped forward (rowStepped), the wall of a cluster of DomRow that starts
// exactly at NdoRow is painted with the cell-boundary heights. Returns true when the last span closed.
template <int SN>
bool ScaleFixup(bool rowStepped) {
    const ColumnStateRecord& cs = ColumnContext().ColumnState;
    // The row's last cluster has no flat profile (the ray is then at the world's border, whose wall
    // closes the column).
    if (Starts(cs.NdoRow)[cs.DomCluster] != LastStart(cs.DomBase)) {
        const Heights z = KnownFlatZs(cs.NdoRow, cs.DomCluster);
        const uint32_t* pats = KnownFlatPats(cs.NdoRow, cs.DomCluster);
        const uint32_t t = static_cast<uint32_t>(cs.CellCursor) & 0xFFu;
        int32_t i = 0;
        RenderSpan* s = ColumnContext().Head()->Next;
        while (s != nullptr) {
            RenderSpan* const next = s->Next;
            const EndPainted bottom = FixupEnd<SpanEnd::Bottom>(s, z, pats, t, i);
            if (bottom == EndPainted::ListEmpty) return true;
            if (bottom == EndPainted::Open && FixupEnd<SpanEnd::Top>(s, z, pats, t, i) == EndPainted::ListEmpty)
                return true;
            s = next;
        }
    }
    if constexpr (SN > 0) {
        if (rowStepped && static_cast<int32_t>(Starts(cs.DomRow)[cs.NdoCluster]) == cs.NdoRow) {
            return CellWall(cs.DomRow, cs.NdoCluster);
        }
    }
    return false;
}

// ScaleSwitch for a routine with signs SD and SN. Returns true when the column finished (in the fix-up,
// or at the coarsest stored scale).
template <int SD, int SN>
bool ScaleSwitch() {
    ColumnStateRecord& cs = ColumnContext().ColumnState;
    // Beyond the coarsest scale the world stores there is nothing left to read (CameraCell's bound).
    if (cs.ScaleHalf <= CameraCell.CoarsestScaleHalf) {
        FinishOpenSpans();
        return true;
    }

    // 1. Scale-relative positions.
    cs.DomRow -= cs.DomBase;
    cs.DomPos -= IntToFixed(cs.DomBase);
    cs.NdoRow -= cs.NdoBase;

    // 2. The current cell is the second half of a coarse cell: step the cell-boundary state back a cell.
    const bool cellBack = SD < 0 ? (cs.DomRow & 1) == 0 : (cs.DomRow & 1) != 0;
    if (cellBack) {
        cs.AccShort -= cs.ShortInc;
        for (RenderSpan* s = ColumnContext().Head()->Next; s != nullptr; s = s->Next) {
            s->First_zShort -= s->First_zHShort_Step;
            s->Last_zShort -= s->Last_zHShort_Step;
        }
    }

    // 3. The pending row crossing lies inside a coarse row: step the row-crossing state forward a row.
    const bool rowStepped = SN < 0 ? (cs.NdoRow & 1) != 0 : (cs.NdoRow & 1) == 0;
    if (rowStepped) {
        cs.DomPos += SD * cs.DomStep;
        cs.AccLong += cs.LongInc;
        for (RenderSpan* s = ColumnContext().Head()->Next; s != nullptr; s = s->Next) {
            s->First_zLong += s->First_zHLong_Step;
            s->Last_zLong += s->Last_zHLong_Step;
        }
    }

    // 4. and 5. The bases of the next scale, and the positions halved into it.
    cs.DomBase += cs.ScaleHalf;
    cs.NdoBase += cs.ScaleHalf;
    cs.ScaleHalf >>= 1;
    cs.DomRow = (cs.DomRow >> 1) + cs.DomBase;
    cs.NdoRow = (cs.NdoRow >> 1) + cs.NdoBase;
    cs.DomPos = (cs.DomPos >> 1) + IntToFixed(cs.DomBase);

    // 6. Heights halve; steps and per-row increments keep their values.
    cs.AccLong >>= 1;
    cs.AccShort >>= 1;
    for (RenderSpan* s = ColumnContext().Head()->Next; s != nullptr; s = s->Next) {
        s->First_zLong >>= 1;
        s->First_zShort >>= 1;
        s->Last_zLong >>= 1;
        s->Last_zShort >>= 1;
    }

    // 7. Back-up: the previous coarse crossing falls inside the current cell and becomes pending again.
    const int64_t back = cs.DomPos - SD * cs.DomStep;
    const bool behind = SD < 0 ? IntPart(back) > cs.DomRow : IntPart(back) < cs.DomRow;
    if (!behind) {
        cs.NdoRow -= SN;
        cs.DomPos = back;
        cs.AccLong -= cs.LongInc;
        for (RenderSpan* s = ColumnContext().Head()->Next; s != nullptr; s = s->Next) {
            s->First_zLong -= s->First_zHLong_Step;
            s->Last_zLong -= s->Last_zHLong_Step;
        }
    }

    // 8. Fresh cluster searches, never past a row's last cluster. Where the frame's skip bounds know
    // every row's last cluster (every row of their scales), by bisection: the same answer in
    // log2(clusters) reads, which matters on rows of hundreds of clusters (a relief of one cluster per
    // cell).
    const SkipBounds* const bounds = ColumnContext().Skip;
    if (bounds != nullptr && cs.ScaleHalf >= ScaleRowsOf(bounds->MaxScale())) {
        cs.NdoCluster = ClusterHolding(Starts(cs.DomRow), cs.NdoRow, bounds->LastCluster(cs.DomRow));
        cs.DomCluster = ClusterHolding(Starts(cs.NdoRow), cs.DomRow, bounds->LastCluster(cs.NdoRow));
    } else {
        cs.NdoCluster = ClusterForward(Starts(cs.DomRow), cs.NdoRow, 0, LastStart(cs.NdoBase));
        cs.DomCluster = ClusterForward(Starts(cs.NdoRow), cs.DomRow, 0, LastStart(cs.DomBase));
    }
    cs.CellCursor = cs.DomRow;

    return ScaleFixup<SN>(rowStepped);
}

}  // namespace orb::render::walk
