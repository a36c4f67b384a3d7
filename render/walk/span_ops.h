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

// Moves the bottom end of s up by r rows (r >= 0) in all five values.
inline void MoveBottomUp(RenderSpan* s, int64_t r) {
    const ColumnStateRecord& cs = ColumnContext().ColumnState;
    s->First_Pixel -= r * ColumnContext().Pitch;
    s->First_zHLong_Step += r * cs.LongInc;
    s->First_zLong += r * cs.AccLong;
    s->First_zHShort_Step += r * static_cast<int64_t>(cs.ShortInc);
    s->First_zShort += r * cs.AccShort;
}

// Moves the top end of s down by r rows (r >= 0) in all five values.
inline void MoveTopDown(RenderSpan* s, int64_t r) {
    const ColumnStateRecord& cs = ColumnContext().ColumnState;
    s->Last_Pixel += r * ColumnContext().Pitch;
    s->Last_zHLong_Step -= r * cs.LongInc;
    s->Last_zLong -= r * cs.AccLong;
    s->Last_zHShort_Step -= r * static_cast<int64_t>(cs.ShortInc);
    s->Last_zShort -= r * cs.AccShort;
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

    n->Last_Pixel = s->Last_Pixel;
    n->Last_zLong = s->Last_zLong;
    n->Last_zHLong_Step = s->Last_zHLong_Step;
    n->Last_zShort = s->Last_zShort;
    n->Last_zHShort_Step = s->Last_zHShort_Step;

    n->First_Pixel = s->First_Pixel;
    n->First_zLong = s->First_zLong;
    n->First_zHLong_Step = s->First_zHLong_Step;
    n->First_zShort = s->First_zShort;
    n->First_zHShort_Step = s->First_zHShort_Step;
    MoveBottomUp(n, r);

    // s's top end: its bottom end moved up r - 1 rows, the last row below zb.
    s->Last_Pixel = s->First_Pixel;
    s->Last_zLong = s->First_zLong;
    s->Last_zHLong_Step = s->First_zHLong_Step;
    s->Last_zShort = s->First_zShort;
    s->Last_zHShort_Step = s->First_zHShort_Step;
    const ColumnStateRecord& cs = ColumnContext().ColumnState;
    const int64_t up = r - 1;
    s->Last_Pixel -= up * ColumnContext().Pitch;
    s->Last_zHLong_Step += up * cs.LongInc;
    s->Last_zLong += up * cs.AccLong;
    s->Last_zHShort_Step += up * static_cast<int64_t>(cs.ShortInc);
    s->Last_zShort += up * cs.AccShort;
    return n;
}
