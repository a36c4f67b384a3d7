// SPDX-License-Identifier: MIT
// The status dump of the renderer object: camera, view fields, column table and the span free list.
#include <cstdint>

#include "camera/orb.h"
#include "cp/assert.h"
#include "render/render_list.h"

namespace {

void Value(std::FILE* log, const char* label, int32_t value) {
    std::fprintf(log, "\t %-20s = %d\n", label, value);
}

// The pool index of a free-list link; an address outside the pool (the end marker, null) gives an index
// of kRenderSpanPoolSize or more.
uintptr_t PoolIndexOf(const RenderSpan* span) {
    const uintptr_t base = reinterpret_cast<uintptr_t>(&RenderSpanPool[0]);
    return (reinterpret_cast<uintptr_t>(span) - base) / sizeof(RenderSpan);
}

}  // namespace

void Orb::StatusDump(std::FILE* log, std::span<void (*const)()> routines) const {
    std::fprintf(log, "### Orb: Status\n");
    Value(log, "xOrg>>Orb_Position_Shift", xOrg >> Orb_Position_Shift);
    Value(log, "yOrg>>Orb_Position_Shift", yOrg >> Orb_Position_Shift);
    Value(log, "zOrg>>Orb_Position_Shift", zOrg >> Orb_Position_Shift);
    std::fprintf(log, "\n");
    Value(log, "xAng", xAng);
    Value(log, "yAng", yAng);
    Value(log, "zAng", zAng);
    Value(log, "hVideo_Size", hVideo_Size);
    Value(log, "vVideo_Size", vVideo_Size);
    Value(log, "hVideo_Start", hVideo_Start);
    Value(log, "hVideo_End", hVideo_End);
    Value(log, "vVideo_Start", vVideo_Start);
    Value(log, "vVideo_End", vVideo_End);
    Value(log, "Distance", Distance);
    Value(log, "hVideo_Range", hVideo_Range);
    Value(log, "vVideo_Range", vVideo_Range);
    Value(log, "hVideo_Half", hVideo_Half);
    Value(log, "vVideo_Half", vVideo_Half);
    Value(log, "hVideo_Medium", hVideo_Medium);
    Value(log, "vVideo_Medium", vVideo_Medium);

    std::fprintf(log, "\n\t %10s %14s %14s %18s %14s %18s %14s %14s\n", "Index", "Func", "xpyRatio",
                 "zShort_Inc", "zShort_Step", "zLong_Inc", "zLong_Step", "dHSqrt");
    // Func holds the index of the routine entry (camera/column_routine_id.h); the dump shows the entry's
    // address.
    for (int32_t i = 0; i < hVideo_Range; ++i) {
        const ColumnRay& ray = ColumnRays[i];
        ORB_ASSERT_TEXT("3d_pos", ray.Func < routines.size(),
                        "Func < routines.size() (a routine table of 40)");
        std::fprintf(log, "\t %10u %14p %14.7f %18.11f %14.7f %18.11f %14.7f %14.7f\n",
                     static_cast<unsigned>(i), reinterpret_cast<const void*>(routines[ray.Func]),
                     Fixed32_32ToReal(ray.xpyRatio), Fixed32_32ToReal(ray.zShort_Inc),
                     Fixed32_32ToReal(ray.zShort_Step), Fixed32_32ToReal(ray.zLong_Inc),
                     Fixed32_32ToReal(ray.zLong_Step), static_cast<double>(ray.dHSqrt));
    }

    std::fprintf(log, "\n\n\n");
    std::fprintf(log, "#### Render List ####\n");
    // The walk ends at the first link outside the pool: the end marker after its last entry.
    for (const RenderSpan* p = FreeList; PoolIndexOf(p) < static_cast<uintptr_t>(kRenderSpanPoolSize);
         p = p->Next) {
        std::fprintf(log, " %3d. %p\n", static_cast<int>(PoolIndexOf(p)), static_cast<const void*>(p));
    }
}
