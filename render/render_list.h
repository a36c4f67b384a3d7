// SPDX-License-Identifier: MIT
// The Render List: the open segments of the column being drawn, and the renderer's shared statics.
//
// A column is drawn from the ends of its open spans inwards. Each open span is a RenderSpan record
// taken from a fixed pool (kRenderSpanPoolSize entries, below); entry 0 is the list head, the others
// are spans, and free entries form a singly linked LIFO free list through Next. Nothing is allocated
// while a frame is drawn.
//
// This header is the seam between the view set-up (camera), which links the pool and writes Pitch and
// ColumnSpan, and the column renderer, which uses them. It includes nothing of camera/.
//
// Heights, steps and increments are 32.32 fixed point in an int64_t: the high 32 bits are the signed
// integer part, the low 32 bits the unsigned fraction. Every sight-line height carries a bias of one
// half so that the integer part rounds the true height to the nearest world unit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>

// One open segment of the current column, from its bottom pixel (First_ end) up to its top pixel
// (Last_ end). While a column is drawn: First_Pixel == Last_Pixel or lies a whole number of rows
// (multiples of Pitch) below it; spans are disjoint and ordered bottom to top. A step is negative when
// that end's sight line descends with distance (the pixel is below the horizon).
struct RenderSpan {
    RenderSpan* Next = nullptr;      // next span up (Render List, null ends it) or next free entry
    RenderSpan* Prev = nullptr;      // previous span down the column, or the list head for the lowest span
    int64_t First_zLong = 0;         // 32.32 height of the bottom pixel's sight line at the row crossing
    int64_t First_zHLong_Step = 0;   // 32.32 change of First_zLong per non-dominant row crossed
    int64_t First_zShort = 0;        // 32.32 height of the bottom sight line at the last cell boundary
    int64_t First_zHShort_Step = 0;  // 32.32 change of First_zShort per dominant-axis cell
    int64_t Last_zLong = 0;          // as First_zLong, for the top pixel
    int64_t Last_zHLong_Step = 0;    // as First_zHLong_Step, for the top pixel
    int64_t Last_zShort = 0;         // as First_zShort, for the top pixel
    int64_t Last_zHShort_Step = 0;   // as First_zHShort_Step, for the top pixel
    uint8_t* First_Pixel = nullptr;  // FrameBuffer byte of the span's bottom pixel
    uint8_t* Last_Pixel = nullptr;   // FrameBuffer byte of the span's top pixel
};
// The fields stand in this order: links, the bottom end's four values, the top end's, the two pixels.
static_assert(offsetof(RenderSpan, Prev) > offsetof(RenderSpan, Next));
static_assert(offsetof(RenderSpan, First_zLong) > offsetof(RenderSpan, Prev));
static_assert(offsetof(RenderSpan, First_zHShort_Step) == offsetof(RenderSpan, First_zLong) + 24);
static_assert(offsetof(RenderSpan, Last_zLong) == offsetof(RenderSpan, First_zLong) + 32);
static_assert(offsetof(RenderSpan, Last_zHShort_Step) == offsetof(RenderSpan, Last_zLong) + 24);
static_assert(offsetof(RenderSpan, First_Pixel) > offsetof(RenderSpan, Last_zHShort_Step));
static_assert(offsetof(RenderSpan, Last_Pixel) > offsetof(RenderSpan, First_Pixel));


// The camera's cell and the clusters around it, filled once per frame by LocateCamera and read by
// StartColumn and the entries of the column routines. "At" is the cluster holding the position, "Before"
// the cluster holding the position just below it (one less when the position is a cluster start).
struct CameraCellRecord {
    int32_t CamX;                // xOrg >> 8: x in whole units, also the slot of the camera's x-row
    int32_t CamYSlot;            // (yOrg >> 8) + 4096 (the y-rows' base): slot of the camera's y-row
    int32_t CamZ;                // zOrg >> 8
    int32_t XClusterAt;          // cluster of x-row CamX holding CamYSlot
    int32_t XClusterBefore;      // cluster of x-row CamX holding CamYSlot - 1
    int32_t XPrevClusterAt;      // cluster of x-row CamX - 1 holding CamYSlot
    int32_t XPrevClusterBefore;  // cluster of x-row CamX - 1 holding CamYSlot - 1
    int32_t YClusterAt;          // cluster of y-row CamYSlot holding CamX
    int32_t YClusterBefore;      // cluster of y-row CamYSlot holding CamX - 1
    int32_t YPrevClusterAt;      // cluster of y-row CamYSlot - 1 holding CamX
    int32_t YPrevClusterBefore;  // cluster of y-row CamYSlot - 1 holding CamX - 1
    // Not the camera's but the frame's: the ScaleHalf of the coarsest scale the world stores (2048 >>
    // MaxScale). A column that would switch beyond it has nothing left to read and is ended there.
    int32_t CoarsestScaleHalf;
};
extern CameraCellRecord CameraCell;

// The fraction every sight-line height of a column starts with (StartColumn): just below one half, so
// that the integer part rounds the true height to the nearest unit.
inline constexpr uint32_t kSightLineBias = 0x7FFFFFFFu;

// The most cells a portion may have. A portion never has more cells than 1 / ShortInc (AccShort stays
// below one unit across it), far below this.
inline constexpr int kMaxPortionCells = 2000;

// The working variables of the column being drawn, reset by StartColumn and used by the column walk,
// the wall drawers and the scale switch. Positions are in row-slot form (they include a base).
struct ColumnStateRecord {
    int32_t DomBase;       // orientation + scale base of rows named by a dominant-axis position
    int32_t NdoBase;       // the same for rows named by a non-dominant position
    int32_t ScaleHalf;     // rows of the next coarser scale: 2048 at a column's start, halved per switch
    int32_t DomRow;        // slot of the dominant-axis row of the ray's current cell
    int32_t NdoRow;        // slot of the non-dominant row being crossed (saved here around a switch)
    int32_t DomCluster;    // cluster of NdoRow holding the ray's dominant position (saved around a switch)
    int32_t NdoCluster;    // cluster of DomRow holding NdoRow
    int32_t CellCursor;    // row-slot position of the first cell of the portion being drawn
    int32_t PortionCells;  // number of cells in that portion
    int64_t DomPos;        // 32.32 position along the dominant axis, in row-slot form
    int64_t DomStep;       // 32.32 dominant cells per non-dominant row (the ray's xpyRatio)
    int64_t AccLong;       // 32.32 per-screen-row height change at the current row crossing
    int64_t LongInc;       // 32.32 change of AccLong per non-dominant row (the ray's zLong_Inc)
    int64_t AccShort;      // 32.32 per-screen-row height change at the last cell boundary
    uint32_t ShortInc;     // change of AccShort per dominant cell: fraction only (integer part is 0)
};

// The tallest view window: the FrameBuffer's 480 rows (the view set-up asserts it).
inline constexpr int kMaxViewRows = 480;

// Number of RenderSpan pool entries: entry 0 is the list head (only its Next is used: the lowest open
// span, or null when the list is empty), entries 1..kMaxViewRows are the spans. The open spans of a
// column are disjoint and each holds at least one row, so a column of at most kMaxViewRows rows never
// has more open at once, whatever the world: the free list cannot run out. (Counting on a painted row
// between every two spans would halve the pool, but a split leaves two spans touching when nothing
// solid shows between them: a wall of open runs stacked on each other, or a solid run thinner than one
// row's step in height.)
inline constexpr int kRenderSpanPoolSize = kMaxViewRows + 1;

class SkipBounds;

// What drawing a column changes: the RenderSpan pool with its list head, the free list, and the column
// state; and the row length of the pixels it paints. One context belongs to one
// thread at a time; a frame drawn on several threads gives each its own, while what a frame reads (the
// camera, the rays, CameraCell, the world) is shared and left unchanged while the frame is drawn.
// Aligned to a cache line, so that two threads' contexts never share one.
struct alignas(64) RenderContext {
    RenderSpan SpanPool[kRenderSpanPoolSize];
    RenderSpan* FreeList = &SpanPool[1];  // head of the free list
    // Row length in bytes of the pixels the columns are painted into: the FrameBuffer's (hVideo_Size,
    // written by the view set-up) in the main context, a strip's in a worker of a threaded frame.
    int32_t Pitch = 0;
    // Pitch * (vVideo_Range - 1): bytes from a column's bottom pixel up to its top pixel.
    int32_t ColumnSpan = 0;
    ColumnStateRecord ColumnState{};
    // The skip bounds of the world being drawn (render/skip_bounds.h), or null: no step is skipped.
    // Set by RenderFrame for the frame it draws, and by ThreadedRenderer::UseSkipBounds for its workers'
    // contexts; only read while frames are drawn.
    const SkipBounds* Skip = nullptr;

    RenderContext() = default;
    // The pool's links point into the context itself: a copy would share them.
    RenderContext(const RenderContext&) = delete;
    RenderContext& operator=(const RenderContext&) = delete;

    RenderSpan* Head() { return &SpanPool[0]; }
    // One past the last pool entry: the Next of the last free entry after LinkPool.
    RenderSpan* PoolEnd() { return &SpanPool[0] + kRenderSpanPoolSize; }
    // Links the pool afresh: the Next of entry i is entry i+1 (the last entry's is PoolEnd), FreeList =
    // entry 1, the Render List empty.
    void LinkPool();
};

// The program's one static render context: the demo draws every column with it. RenderSpanPool,
// FreeList and ColumnState name its parts.
extern RenderContext MainRenderContext;

// The RenderSpan pool of the main context.
inline RenderSpan (&RenderSpanPool)[kRenderSpanPoolSize] = MainRenderContext.SpanPool;
// The list head, pool entry 0.
inline constexpr RenderSpan* RenderListHead = &MainRenderContext.SpanPool[0];
// One past the last pool entry: the Next of the last free entry after LinkRenderSpanPool, which marks
// the end of the free list.
inline constexpr RenderSpan* RenderSpanPoolEnd = &MainRenderContext.SpanPool[0] + kRenderSpanPoolSize;
// Head of the main context's free list (written by LinkRenderSpanPool; taken from and pushed onto by
// the renderer).
inline RenderSpan*& FreeList = MainRenderContext.FreeList;
// The main context's column state.
inline ColumnStateRecord& ColumnState = MainRenderContext.ColumnState;
// FrameBuffer row length in bytes (hVideo_Size), the main context's Pitch. Written by the view set-up.
inline int32_t& Pitch = MainRenderContext.Pitch;
// Pitch * (vVideo_Range - 1): bytes from a column's bottom pixel up to its top pixel, the main
// context's. Written by the view set-up.
inline int32_t& ColumnSpan = MainRenderContext.ColumnSpan;

// Links the main context's pool afresh (RenderContext::LinkPool). Discards any list left over. Called
// by the view set-up every time the view is set up.
void LinkRenderSpanPool();

// Returns every span of the main context's Render List to the free list and empties the list. The former list ends
// up at the head of the free list in bottom-to-top order. An empty list is left alone.
void ResetRenderList();

// Writes every span of the main context's Render List, lowest first: thirteen lines ("%30s = value") and "********".
// Writes nothing when the list is empty.
void DumpRenderList(std::ostream& out);
