// SPDX-License-Identifier: MIT
// Operations on the Render List of the column being drawn: closing and splitting spans.
//
// Both run inside the per-column path, so they are inline. "Moving an end by one screen row" changes
// its five values by the per-row amounts of the column state: pixel by Pitch, sL by LongInc, zL by AccLong,
// sS by ShortInc, zS by AccShort (up for a row up). Moving by r rows applies r times these amounts; the
// 64-bit products equal the sums of r single steps exactly.
#pragma once

#include <cstdint>

#include "cp/assert.h"
#include "cp/fixed_point.h"
#include "render/render_context.h"
#include "render/render_list.h"

// Which height a wall drawer and a split follow: zS (cell boundary, CellWall) or zL (row crossing,
// RowWall).
enum class TrackedHeight { Short, Long };

// Unlinks a fully painted span and pushes it onto the free list. Returns true when the Render List is
// now empty: the column is finished and its routine must return without writing another pixel.
inline bool CloseSpan(RenderSpan* s) {
    RenderSpan* next = s->Next;
    if (next != nullptr) next->Prev = s->Prev;
    s->Prev->Next = next;
    RenderContext& ctx = ColumnContext();
    s->Next = ctx.FreeList;
    ctx.FreeList = s;
    return ctx.Head()->Next == nullptr;
}

// True when the free list holds no entry: a split must not take one.
inline bool FreeListEmpty() {
    RenderContext& ctx = ColumnContext();
    return ctx.FreeList == ctx.PoolEnd() || ctx.FreeList == nullptr;
}

// What painting one end of a span did to it.
enum class EndPainted {
    Open,       // the span keeps open rows
    Closed,     // the span was painted through and closed; others remain
    ListEmpty,  // that was the last open span: the column is finished
};

// The two ends of a span: rows are painted from the bottom end upwards (under a floor, or up a wall)
// and from the top end downwards (over a ceiling, or down a wall).
enum class SpanEnd { Bottom, Top };

// The fields of one end of a span, as member pointers (offsets once inlined), and the end's direction:
// a painted row moves the bottom end up the screen (pixel - pitch, heights + per-row changes) and the
// top end down (pixel + pitch, heights - per-row changes).
template <SpanEnd E>
struct SpanEndFields {
    static constexpr bool kBottom = E == SpanEnd::Bottom;
    static constexpr int64_t kRowSign = kBottom ? 1 : -1;
    static constexpr auto Pixel = kBottom ? &RenderSpan::First_Pixel : &RenderSpan::Last_Pixel;
    static constexpr auto OtherPixel = kBottom ? &RenderSpan::Last_Pixel : &RenderSpan::First_Pixel;
    static constexpr auto zLong = kBottom ? &RenderSpan::First_zLong : &RenderSpan::Last_zLong;
    static constexpr auto zHLongStep =
        kBottom ? &RenderSpan::First_zHLong_Step : &RenderSpan::Last_zHLong_Step;
    static constexpr auto zShort = kBottom ? &RenderSpan::First_zShort : &RenderSpan::Last_zShort;
    static constexpr auto zHShortStep =
        kBottom ? &RenderSpan::First_zHShort_Step : &RenderSpan::Last_zHShort_Step;
    // The sight line at height h meets the surface: under a floor, at or over a ceiling.
    static bool Meets(int64_t h, int32_t surface) {
        return kBottom ? IntPart(h) < surface : IntPart(h) >= surface;
    }
};

// Copies end From of src (pixel and four values) onto end To of dst.
template <SpanEnd To, SpanEnd From>
inline void CopyEnd(RenderSpan* dst, const RenderSpan* src) {
    using T = SpanEndFields<To>;
    using F = SpanEndFields<From>;
    dst->*T::Pixel = src->*F::Pixel;
    dst->*T::zLong = src->*F::zLong;
    dst->*T::zHLongStep = src->*F::zHLongStep;
    dst->*T::zShort = src->*F::zShort;
    dst->*T::zHShortStep = src->*F::zHShortStep;
}

// Moves end E of s by r rows towards the span's other end (the bottom end up, the top end down) in all
// five values; a negative r moves it away.
template <SpanEnd E>
inline void MoveEndInwards(RenderSpan* s, int64_t r) {
    using F = SpanEndFields<E>;
    const RenderContext& ctx = ColumnContext();
    const ColumnStateRecord& cs = ctx.ColumnState;
    const int64_t k = F::kRowSign * r;  // rows up the screen
    s->*F::Pixel -= k * ctx.Pitch;
    s->*F::zHLongStep += k * cs.LongInc;
    s->*F::zLong += k * cs.AccLong;
    s->*F::zHShortStep += k * static_cast<int64_t>(cs.ShortInc);
    s->*F::zShort += k * cs.AccShort;
}

// The number of rows r >= 1 from the bottom end of s up to the first row whose tracked height has an
// integer part of at least zb: the first row of the upper part of a split. The bottom row's tracked
// height must lie below zb and the per-row change must be positive. r * change is what r single steps
// add, so the division finds the same row as stepping up one row at a time.
template <TrackedHeight H>
inline int64_t RowsBelowHeight(const RenderSpan* s, int32_t zb) {
    const ColumnStateRecord& cs = ColumnContext().ColumnState;
    const int64_t z = H == TrackedHeight::Short ? s->First_zShort : s->First_zLong;
    const int64_t perRow = H == TrackedHeight::Short ? cs.AccShort : cs.AccLong;
    ORB_ASSERT_TEXT("render", perRow > 0, "a split needs a rising per-row height change");
    const int64_t gap = IntToFixed(zb) - z;  // > 0: the bottom row lies below zb
    if (gap <= 0) return 1;
    return (gap + perRow - 1) / perRow;
}

// Cuts s below height zb and links the upper part after it as a new span taken from the free list:
// s keeps the rows whose tracked heights lie below zb, the new span the rows from the first one that
// reaches zb up to s's old top. Returns the new span. The free list must not be empty, and the top
// row's tracked height must reach zb.
template <TrackedHeight H>
inline RenderSpan* SplitSpan(RenderSpan* s, int32_t zb) {
    ORB_ASSERT_TEXT("render", !FreeListEmpty(), "SplitSpan on an empty free list");
    const int64_t r = RowsBelowHeight<H>(s, zb);
    RenderContext& ctx = ColumnContext();
    RenderSpan* n = ctx.FreeList;
    ctx.FreeList = n->Next;
    n->Next = s->Next;
    if (n->Next != nullptr) n->Next->Prev = n;
    s->Next = n;
    n->Prev = s;

    CopyEnd<SpanEnd::Top, SpanEnd::Top>(n, s);
    CopyEnd<SpanEnd::Bottom, SpanEnd::Bottom>(n, s);
    MoveEndInwards<SpanEnd::Bottom>(n, r);

    // s's top end: its bottom end moved up r - 1 rows, the last row below zb.
    CopyEnd<SpanEnd::Top, SpanEnd::Bottom>(s, s);
    MoveEndInwards<SpanEnd::Top>(s, -(r - 1));
    return n;
}
