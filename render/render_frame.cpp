// SPDX-License-Identifier: MIT
// The frame driver: RenderFrame, LocateCamera, StartColumn.
#include "render/render_frame.h"

#include <algorithm>

#include "cp/assert.h"
#include "cp/fixed_point.h"
#include "render/render_context.h"
#include "render/walk/span_ops.h"
#include "render/walk/walk_world.h"
#include "world/row_slot.h"

namespace walk = orb::render::walk;

namespace {

// The cluster of the row with start values `starts` that holds position b, searching forwards from
// cluster i, with its Before cluster (one less when b is exactly that cluster's start).
struct AtBefore {
    int32_t At;
    int32_t Before;
};
// The search only moves forwards and has no bound of its own: starts[i] must not exceed b on
// entry, and a later start must lie above b. With starts 10, 15, 20, position 15 gives At 1 and
// Before 0, while 16 gives 1 for both.
AtBefore FindAtBefore(StartValues starts, uint32_t b, int32_t i) {
    while (b >= starts[i + 1]) ++i;
    return AtBefore{i, b == starts[i] ? i - 1 : i};
}

}  // namespace

void LocateCamera(const Orb& orb) {
    CameraCellRecord& cam = CameraCell;
    // The coarsest scale this world stores bounds the scale switches of every column.
    const int32_t maxScale = std::clamp(orb.MaxScale, 0, kMaxScales - 1);
    cam.CoarsestScaleHalf = ScaleRowsOf(maxScale);
    const int32_t a = orb.xOrg >> Orb_Position_Shift;
    // b carries the y-rows' base: a yOrg of 256000 is 1000 in whole units and becomes slot 5096.
    const int32_t b = RowSlot(YRows, 0, orb.yOrg >> Orb_Position_Shift);
    cam.CamX = a;
    cam.CamYSlot = b;
    cam.CamZ = orb.zOrg >> Orb_Position_Shift;
    const uint32_t ua = static_cast<uint32_t>(a);
    const uint32_t ub = static_cast<uint32_t>(b);

    const AtBefore x = FindAtBefore(walk::Starts(a), ub, 0);
    cam.XClusterAt = x.At;
    cam.XClusterBefore = x.Before;
    // The down reference of the cluster just found says where in the row below the forward search
    // begins, so the search of row a has to come first.
    const AtBefore xPrev = FindAtBefore(walk::Starts(a - 1), ub, walk::RefsDown(a)[x.At]);
    cam.XPrevClusterAt = xPrev.At;
    cam.XPrevClusterBefore = xPrev.Before;

    // Along a y-row the positions are x, which has no base, so the compare uses ua.
    const AtBefore y = FindAtBefore(walk::Starts(b), ua, 0);
    cam.YClusterAt = y.At;
    cam.YClusterBefore = y.Before;
    const AtBefore yPrev = FindAtBefore(walk::Starts(b - 1), ua, walk::RefsDown(b)[y.At]);
    cam.YPrevClusterAt = yPrev.At;
    cam.YPrevClusterBefore = yPrev.Before;
}

RenderSpan* StartColumn(const ColumnRay& ray, uint8_t* bottomPixel) {
    RenderContext& ctx = ColumnContext();
    ColumnStateRecord& cs = ctx.ColumnState;
    ORB_ASSERT_TEXT("render", !FreeListEmpty(), "the span pool is not linked (ViewSetup links it)");
    cs.ScaleHalf = kScale0Rows;
    cs.AccShort = 0;
    cs.AccLong = 0;
    const int64_t zLongStep = static_cast<int64_t>(ray.zLong_Step);
    const int64_t zShortStep = static_cast<int64_t>(ray.zShort_Step);
    cs.LongInc = static_cast<int64_t>(ray.zLong_Inc);
    // Only the fraction fits the 32-bit field. The assertion below needs it above 2147483
    // (0xFFFFFFFF / 2000), so that AccShort gains a whole unit within 2000 cells.
    cs.ShortInc = FracPart(static_cast<int64_t>(ray.zShort_Inc));
    cs.DomStep = static_cast<int64_t>(ray.xpyRatio);
    // A portion holds at most 1 / ShortInc cells, and kMaxPortionCells must allow every one of them.
    ORB_ASSERT_TEXT("render", cs.ShortInc > 0xFFFFFFFFu / kMaxPortionCells,
                    "the view's per-row height change is too small for a portion's cells");

    RenderSpan* s = ctx.FreeList;
    // Next must be read here, before it is cleared below, or the rest of the free list would be
    // lost.
    ctx.FreeList = s->Next;
    ctx.Head()->Next = s;
    s->Prev = ctx.Head();
    s->Next = nullptr;

    // Both ends begin at the eye's height and part only through their steps. With CamZ 100 the
    // value is just under 100.5, so a rise of 0.6 already gives the integer part 101.
    const int64_t z = MakeFixed(CameraCell.CamZ, kSightLineBias);
    s->First_zLong = z;
    s->First_zShort = z;
    s->Last_zLong = z;
    s->Last_zShort = z;
    s->First_zHLong_Step = -zLongStep;
    s->First_zHShort_Step = -zShortStep;
    s->Last_zHLong_Step = zLongStep;
    s->Last_zHShort_Step = zShortStep;
    s->First_Pixel = bottomPixel;
    // Addresses fall towards the top of the screen: with a Pitch of 320 and 200 rows the top pixel
    // lies 320 * 199 = 63680 bytes before the bottom one.
    s->Last_Pixel = bottomPixel - ctx.ColumnSpan;
    return s;
}

void RenderFrame(const Orb& orb, const SkipBounds* skip) {
    ORB_ASSERT_VALUES("render", orb.SizeX == kWorldSize && orb.SizeY == kWorldSize, "RenderFrame needs a 2048 x 2048 world",
                      ORB_VALUE(orb.SizeX), ORB_VALUE(orb.SizeY));
    ORB_ASSERT_TEXT("render", orb.Video_Origin != nullptr && Pitch == orb.hVideo_Size,
                    "RenderFrame before ViewSetup");
    LocateCamera(orb);
    RenderContext& ctx = ColumnContext();
    // Column routines take no arguments, so the bounds reach them through the context; the earlier
    // pointer is put back after the last column.
    const SkipBounds* const before = ctx.Skip;
    ctx.Skip = skip;
    RenderColumns(orb, 0, orb.hVideo_Range, orb.Video_Origin);
    ctx.Skip = before;
}

void RenderColumns(const Orb& orb, int32_t begin, int32_t end, uint8_t* beginBottomPixel) {
    ORB_ASSERT_VALUES("render", begin >= 0 && begin <= end && end <= orb.hVideo_Range,
                      "RenderColumns outside the view's columns", ORB_VALUE(begin), ORB_VALUE(end),
                      ORB_VALUE(orb.hVideo_Range));
    for (int32_t c = begin; c < end; ++c) {
        const ColumnRay& ray = orb.ColumnRays[c];
        ORB_ASSERT_VALUES("render", ray.Func < static_cast<uint32_t>(kColumnRoutineCount),
                          "ColumnRay::Func names no column routine", ORB_VALUE(c), ORB_VALUE(ray.Func));
        StartColumn(ray, beginBottomPixel + (c - begin));
        // The routine must empty the Render List before the next StartColumn, which overwrites the
        // head's link and would strand spans still open.
        ColumnRoutines[ray.Func]();
    }
}
