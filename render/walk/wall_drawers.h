// SPDX-License-Identifier: MIT
// The wall drawers: CellWall and RowWall paint the wall profile of one cluster into every open span of
// the column, at the boundary where the ray stands.
//
// CellWall stands on a cell boundary and follows each end's zS, which moves by AccShort (< 1) per screen
// row: the texel is looked up again only when the fraction carries or borrows. RowWall stands on a row
// crossing and follows zL, which moves by AccLong per row; AccLong may be one unit or more, so the
// texel and the run come from the integer part on every row. Run j covers heights z[j] <= h < z[j+1];
// a null pattern makes it open. A solid run paints from a span's ends inwards, an open run in the middle
// leaves the span open, and solid runs between two visible open runs split it.
//
// Each painting loop runs only towards an end whose run is known to stop it first, so none tests for
// the far end of the span. The drawers return true when the last span closed: the column is finished.
#pragma once

#include <cstdint>

#include "cp/fixed_point.h"
#include "render/walk/span_ops.h"
#include "render/walk/walk_world.h"

namespace orb::render::walk {

template <TrackedHeight H>
inline int64_t& BottomHeight(RenderSpan* s) {
    return H == TrackedHeight::Short ? s->First_zShort : s->First_zLong;
}
template <TrackedHeight H>
inline int64_t& TopHeight(RenderSpan* s) {
    return H == TrackedHeight::Short ? s->Last_zShort : s->Last_zLong;
}
// Per-row change of the tracked height.
template <TrackedHeight H>
inline int64_t TrackedPerRow() {
    const ColumnStateRecord& cs = ColumnContext().ColumnState;
    return H == TrackedHeight::Short ? cs.AccShort : cs.AccLong;
}

// After `rows` rows were painted upwards from the bottom end (pixel and tracked height already moved),
// moves the three values the drawer did not track.
template <TrackedHeight H>
inline void FollowBottom(RenderSpan* s, int64_t rows) {
    const ColumnStateRecord& cs = ColumnContext().ColumnState;
    if (rows == 1) {
        // One row, the common case on open ground: the same sums without the products.
        s->First_zHLong_Step += cs.LongInc;
        s->First_zHShort_Step += static_cast<int64_t>(cs.ShortInc);
        if constexpr (H == TrackedHeight::Short) {
            s->First_zLong += cs.AccLong;
        } else {
            s->First_zShort += cs.AccShort;
        }
        return;
    }
    s->First_zHLong_Step += rows * cs.LongInc;
    s->First_zHShort_Step += rows * static_cast<int64_t>(cs.ShortInc);
    if constexpr (H == TrackedHeight::Short) {
        s->First_zLong += rows * cs.AccLong;
    } else {
        s->First_zShort += rows * cs.AccShort;
    }
}
template <TrackedHeight H>
inline void FollowTop(RenderSpan* s, int64_t rows) {
    const ColumnStateRecord& cs = ColumnContext().ColumnState;
    s->Last_zHLong_Step -= rows * cs.LongInc;
    s->Last_zHShort_Step -= rows * static_cast<int64_t>(cs.ShortInc);
    if constexpr (H == TrackedHeight::Short) {
        s->Last_zLong -= rows * cs.AccLong;
    } else {
        s->Last_zShort -= rows * cs.AccShort;
    }
}

// Paints the rows from P upwards through `top`, a pixel of P's column, with the texels of pattern `tex`
// at each row's height z (32.32, moving by perRow): a span painted through to its top. Nothing when top
// lies below P.
template <TrackedHeight H>
inline void PaintRowsUpTo(uint8_t* P, uint8_t* top, int64_t z, int64_t perRow, const uint8_t* tex) {
    if (P < top) return;
    const int32_t pitch = ColumnContext().Pitch;
    const uint32_t mask = tex[-1];
    if constexpr (H == TrackedHeight::Short) {
        // perRow < 1: the integer part goes up by one exactly when the fraction carries.
        const uint32_t inc = static_cast<uint32_t>(perRow);
        uint32_t frac = FracPart(z);
        uint32_t h = static_cast<uint32_t>(IntPart(z));
        uint8_t texel = tex[h & mask];
        // Two rows a turn, at offsets o and o - pitch from the top pixel, then the odd one at the top: the
        // same rows, texels and carries as one row at a time, with half the end tests.
        ptrdiff_t o = P - top;
        for (; o > 0; o -= 2 * static_cast<ptrdiff_t>(pitch)) {
            top[o] = texel;
            frac += inc;
            if (frac < inc) texel = tex[++h & mask];
            top[o - pitch] = texel;
            frac += inc;
            if (frac < inc) texel = tex[++h & mask];
        }
        if (o == 0) *top = texel;
    } else {
        for (;;) {
            *P = tex[static_cast<uint32_t>(IntPart(z)) & mask];
            if (P == top) return;
            P -= pitch;
            z += perRow;
        }
    }
}

// Paints rows upwards from P with the texels of `tex` (index mask `mask`), from height zt (32.32) moving
// by inc (below one unit) a row, until the height's integer part reaches `end`, and counts them in rows.
// The integer part goes up by one exactly when the fraction carries, so the texel is looked up again
// only then. Returns the height of the first row not painted.
[[gnu::always_inline]] inline int64_t PaintUpByCarries(uint8_t*& P, int32_t pitch, int64_t zt, uint32_t inc,
                                                       const uint8_t* tex, uint32_t mask, int32_t end,
                                                       int64_t& rows) {
    uint32_t frac = FracPart(zt);
    int32_t h = IntPart(zt);
    uint8_t texel = tex[static_cast<uint32_t>(h) & mask];
    for (;;) {
        *P = texel;
        P -= pitch;
        ++rows;
        frac += inc;
        if (frac < inc) {
            if (++h >= end) break;
            texel = tex[static_cast<uint32_t>(h) & mask];
        }
    }
    return MakeFixed(h, frac);
}

// The run the height h lies in, searching upwards from run j.
inline int32_t RunUp(Heights z, int32_t j, int32_t h) {
    const int32_t hs = SearchHeight(h);
    while (hs >= z[j + 1]) ++j;
    return j;
}

// Paints upwards from the bottom end of s through solid run j and the solid runs above it, until a
// row's height reaches an open run; the top end lies above run j (ht >= z[j + 1]). Returns true when a
// solid run reaches the top end: the span is then painted through its top pixel and must be closed.
// Otherwise the bottom end has moved to the first row of the open run, whose index is left in j.
template <TrackedHeight H>
inline bool PaintUpFromBottom(RenderSpan* s, Heights z, const uint32_t* pats, int32_t& j, int32_t ht) {
    const int32_t pitch = ColumnContext().Pitch;
    const int64_t perRow = TrackedPerRow<H>();
    uint8_t* P = s->First_Pixel;
    int64_t zt = BottomHeight<H>(s);
    int64_t rows = 0;
    for (;;) {
        const uint8_t* tex = Texels(pats[j]);
        const uint32_t mask = tex[-1];
        const int32_t end = z[j + 1];
        if constexpr (H == TrackedHeight::Short) {
            zt = PaintUpByCarries(P, pitch, zt, static_cast<uint32_t>(perRow), tex, mask, end, rows);
            ++j;
        } else {
            int32_t h = IntPart(zt);
            do {
                *P = tex[static_cast<uint32_t>(h) & mask];
                P -= pitch;
                ++rows;
                zt += perRow;
                h = IntPart(zt);
            } while (SearchHeight(h) < end);
            j = RunUp(z, j + 1, h);
        }
        if (pats[j] == 0) break;
        if (ht < z[j + 1]) {
            // This solid run covers the rest of the span.
            PaintRowsUpTo<H>(P, s->Last_Pixel, zt, perRow, Texels(pats[j]));
            return true;
        }
    }
    s->First_Pixel = P;
    BottomHeight<H>(s) = zt;
    FollowBottom<H>(s, rows);
    return false;
}

// Paints upwards from the bottom end of s with the texels of pattern `tex` until a row's height reaches
// b (at most kMaxHeight), which the top end's height reaches: the bottom end moves to the first row at
// or above b. This is what PaintUpFromBottom does for a solid run that ends at b below an open run,
// without its search through the runs above.
template <TrackedHeight H>
inline void PaintUpToHeight(RenderSpan* s, const uint8_t* tex, int32_t b) {
    const int32_t pitch = ColumnContext().Pitch;
    const int64_t perRow = TrackedPerRow<H>();
    const uint32_t mask = tex[-1];
    uint8_t* P = s->First_Pixel;
    int64_t zt = BottomHeight<H>(s);
    int64_t rows = 0;
    if constexpr (H == TrackedHeight::Short) {
        zt = PaintUpByCarries(P, pitch, zt, static_cast<uint32_t>(perRow), tex, mask, b, rows);
    } else {
        // b <= kMaxHeight: h reaches b exactly when its search height does.
        int32_t h = IntPart(zt);
        do {
            *P = tex[static_cast<uint32_t>(h) & mask];
            P -= pitch;
            ++rows;
            zt += perRow;
            h = IntPart(zt);
        } while (h < b);
    }
    s->First_Pixel = P;
    BottomHeight<H>(s) = zt;
    FollowBottom<H>(s, rows);
}

// Paints downwards from the top end of s through solid run j and the solid runs below it, until a row's
// height falls into an open run, whose index it returns. The bottom end lies in an open run below j,
// which stops the loop at the latest.
template <TrackedHeight H>
inline int32_t PaintDownFromTop(RenderSpan* s, Heights z, const uint32_t* pats, int32_t j) {
    const int32_t pitch = ColumnContext().Pitch;
    const int64_t perRow = TrackedPerRow<H>();
    uint8_t* P = s->Last_Pixel;
    int64_t zt = TopHeight<H>(s);
    int64_t rows = 0;
    for (;;) {
        const uint8_t* tex = Texels(pats[j]);
        const uint32_t mask = tex[-1];
        const int32_t start = z[j];
        if constexpr (H == TrackedHeight::Short) {
            const uint32_t dec = static_cast<uint32_t>(perRow);
            uint32_t frac = FracPart(zt);
            int32_t h = IntPart(zt);
            uint8_t texel = tex[static_cast<uint32_t>(h) & mask];
            for (;;) {
                *P = texel;
                P += pitch;
                ++rows;
                const bool borrow = frac < dec;
                frac -= dec;
                if (borrow) {
                    if (--h < start) break;
                    texel = tex[static_cast<uint32_t>(h) & mask];
                }
            }
            zt = MakeFixed(h, frac);
            --j;
        } else {
            int32_t h = IntPart(zt);
            do {
                *P = tex[static_cast<uint32_t>(h) & mask];
                P += pitch;
                ++rows;
                zt -= perRow;
                h = IntPart(zt);
            } while (SearchHeight(h) >= start);
            const int32_t hs = SearchHeight(h);
            --j;
            while (j > 0 && hs < z[j]) --j;
        }
        if (pats[j] == 0) break;
    }
    s->Last_Pixel = P;
    TopHeight<H>(s) = zt;
    FollowTop<H>(s, rows);
    return j;
}

// A guard that no view reaches: the pool holds a span for every row of the tallest view window
// (render/render_list.h), and the spans of a column are disjoint. Should the free list ever be empty
// when s must be split above its bottom end's open run jb, the rows of s from its top end down to the
// bottom of the lowest solid run above jb are painted as wall instead (each row with the texel of its
// own solid run, or of the nearest solid run below when its run is open), so that s keeps only the
// rows that lie in open runs below that solid run: the windows above lose what lies behind them, and
// nothing else changes.
template <TrackedHeight H>
inline void FillInsteadOfSplit(RenderSpan* s, Heights z, const uint32_t* pats, int32_t jb) {
    const int32_t pitch = ColumnContext().Pitch;
    const int64_t perRow = TrackedPerRow<H>();
    int64_t zt = TopHeight<H>(s);
    const int32_t jt = RunUp(z, jb, IntPart(zt));
    int32_t js = jb + 1;
    while (js <= jt && pats[js] == 0) ++js;
    if (js > jt) return;  // only open runs above jb: the span may stay as it is
    const int32_t split = z[js];
    uint8_t* P = s->Last_Pixel;
    int64_t rows = 0;
    int32_t j = jt;
    for (int32_t h = IntPart(zt); SearchHeight(h) >= split; h = IntPart(zt)) {
        const int32_t hs = SearchHeight(h);
        while (hs < z[j]) --j;
        int32_t solid = j;
        while (pats[solid] == 0) --solid;  // stops at js at the latest
        const uint8_t* tex = Texels(pats[solid]);
        *P = tex[static_cast<uint32_t>(h) & tex[-1]];
        P += pitch;
        ++rows;
        zt -= perRow;
    }
    s->Last_Pixel = P;
    TopHeight<H>(s) = zt;
    FollowTop<H>(s, rows);
}

// Paints wall profile (z, pats) into span s and every open span after it, following the height H of
// each end. Returns true when the Render List became empty.
template <TrackedHeight H>
bool DrawWall(Heights z, const uint32_t* pats, RenderSpan* s) {
    {
        // When the highest run is open and s's bottom end lies at or above its start (at most
        // kMaxHeight), the loop below finds s wholly in that run, and since its run position only moves
        // up, every span after s too: nothing is painted.
        int32_t top = 0;
        while (z[top + 1] != kHeightEnd) ++top;
        if (pats[top] == 0 && s != nullptr && BottomHeight<H>(s) >= IntToFixed(z[top])) return false;
    }
    int32_t j = 0;  // run position: only moves up from one span to the next
    // The painting loops rely on the heights rising from row to row. A per-row change of 0 (possible
    // only just after a scale switch in a view a few rows high) leaves the whole span at its bottom's
    // height, whatever rounding made of its top.
    const bool level = TrackedPerRow<H>() <= 0;
    while (s != nullptr) {
        j = RunUp(z, j, IntPart(BottomHeight<H>(s)));
        const int32_t ht =
            level ? SearchHeight(IntPart(BottomHeight<H>(s))) : SearchHeight(IntPart(TopHeight<H>(s)));
        if (pats[j] != 0) {
            // The bottom end is inside a wall.
            if (ht < z[j + 1]) {
                // One solid run covers the whole span.
                PaintRowsUpTo<H>(s->First_Pixel, s->Last_Pixel, BottomHeight<H>(s), TrackedPerRow<H>(),
                                 Texels(pats[j]));
                RenderSpan* next = s->Next;
                if (CloseSpan(s)) return true;
                s = next;
                continue;
            }
            if (PaintUpFromBottom<H>(s, z, pats, j, ht)) {
                RenderSpan* next = s->Next;
                if (CloseSpan(s)) return true;
                s = next;
                continue;
            }
        }
        // The bottom end is in open run j.
        if (ht < z[j + 1]) {
            s = s->Next;  // both ends in the same open run: nothing to paint
            continue;
        }
        const int32_t jb = j;
        while (ht >= z[j + 1]) ++j;
        if (pats[j] != 0) {
            const int32_t open = PaintDownFromTop<H>(s, z, pats, j);
            if (open == jb) {
                s = s->Next;
                continue;
            }
        }
        // Solid runs lie between two visible open runs: split below the lowest of them.
        if (FreeListEmpty()) [[unlikely]] {
            FillInsteadOfSplit<H>(s, z, pats, jb);
            s = s->Next;
            continue;
        }
        s = SplitSpan<H>(s, z[jb + 1]);
        j = jb + 1;
    }
    return false;
}

// A wall of three runs (z list 0, a, b) whose highest run, from b up, is open: DrawWall for span s and
// the spans after it, s's bottom end lying below b. A span whose bottom end lies at or above b lies
// wholly in the open run and is passed by. When the runs are open, solid, open (a step: the wall
// between two cells of open ground at different heights), spans whose bottom end stands on the step are
// drawn here, as DrawWall would draw them; from the first span whose bottom end lies below the step
// (which may need a split) DrawWall takes over.
template <TrackedHeight H>
bool DrawOpenTopWall(Heights z, const uint32_t* pats, RenderSpan* s) {
    if (pats[0] != 0 || pats[1] == 0) {
        // DrawWall's loop leaves its run position at the open run for a span passed by there, and so
        // finds every later span there too: after spans passed by, it paints nothing.
        return s == ColumnContext().Head()->Next && DrawWall<H>(z, pats, s);
    }
    const bool level = TrackedPerRow<H>() <= 0;  // as in DrawWall
    const int32_t b = z[2];
    // a < b <= kMaxHeight: a height's integer part reaches a or b exactly when its search height does,
    // so the ends are compared as they stand.
    const int64_t on = IntToFixed(z[1]), over = IntToFixed(b);
    const uint8_t* tex = Texels(pats[1]);
    for (;;) {
        // Here s's bottom end lies below b.
        if (BottomHeight<H>(s) < on) return DrawWall<H>(z, pats, s);
        // The top end's height, where the span is level its bottom's.
        if (!level && TopHeight<H>(s) >= over) {
            // The step rises into the span from its bottom end: the end moves to the step's top.
            PaintUpToHeight<H>(s, tex, b);
            s = s->Next;
        } else {
            PaintRowsUpTo<H>(s->First_Pixel, s->Last_Pixel, BottomHeight<H>(s), TrackedPerRow<H>(), tex);
            RenderSpan* next = s->Next;
            if (CloseSpan(s)) return true;
            s = next;
        }
        while (s != nullptr && BottomHeight<H>(s) >= over) s = s->Next;
        if (s == nullptr) return false;
    }
}

// Paints the wall profile of cluster k of row slot `row` into every open span, following the height H
// of each end. Returns true when the Render List became empty.
//
// Most walls on open ground are steps between cells of different heights, and the sight lines mostly
// look over them: a wall of three runs whose highest is open, every span's bottom end at or above its
// start. Such spans lie wholly in the open run, so this test, made where the walk stands, passes them
// by without a call, and the drawer starts at the first span that may be painted.
template <TrackedHeight H>
[[gnu::always_inline]] inline bool WallAt(int32_t row, int32_t k) {
    const Heights z = KnownWallZs(row, k);
    const uint32_t* pats = KnownWallPats(row, k);
    RenderSpan* s = ColumnContext().Head()->Next;
    if (z[1] != kHeightEnd && z[2] != kHeightEnd && z[3] == kHeightEnd && pats[2] == 0) {
        // b <= kMaxHeight, so a bottom height's integer part reaches b exactly when its search height does.
        const int64_t over = IntToFixed(z[2]);
        while (s != nullptr && BottomHeight<H>(s) >= over) s = s->Next;
        if (s == nullptr) return false;
        return DrawOpenTopWall<H>(z, pats, s);
    }
    return DrawWall<H>(z, pats, s);
}

// CellWall: the wall at a cell boundary, heights zS.
[[gnu::always_inline]] inline bool CellWall(int32_t row, int32_t k) {
    return WallAt<TrackedHeight::Short>(row, k);
}
// RowWall: the wall at a row crossing, heights zL.
[[gnu::always_inline]] inline bool RowWall(int32_t row, int32_t k) {
    return WallAt<TrackedHeight::Long>(row, k);
}

}  // namespace orb::render::walk
