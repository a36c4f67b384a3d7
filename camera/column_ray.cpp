// SPDX-License-Identifier: MIT
// The column ray of one screen column: octant, slope class and the 32.32 steps of the column routines.
#include "camera/column_ray.h"

#include <cmath>

#include "camera/column_routine_id.h"
#include "cp/assert.h"

namespace {

constexpr long double kFractionScale = 4294967296.0L;  // 2^32

// The ray values of a ray along an axis, which crosses no non-dominant row inside the world: large
// enough that its first row crossing lies beyond every border (2048 cells).
constexpr int32_t kAxisRayCellsPerRow = 0x10000;
constexpr int32_t kAxisRayLongInc = 16;

// One octant of the ray direction, numbered counter-clockwise from +x, 45 degrees each.
struct Octant {
    DomAxis Dom;     // world axis of the larger magnitude (x on a tie)
    int SD;          // sign of the step along the dominant axis
    int SN;          // sign of the step along the non-dominant axis
    bool PlusOne;    // odd octants: xpyRatio gets one unit of its lowest fraction bit added
    int AssertLine;  // line reported by the "d<1.0" check of this octant
};

constexpr Octant kOctants[8] = {
    {DomAxis::X, +1, +1, false, 419},  // 0: rx >= 0, ry >= 0, |rx| >= |ry|
    {DomAxis::Y, +1, +1, true, 421},   // 1: rx >= 0, ry >= 0, |ry| >  |rx|
    {DomAxis::Y, +1, -1, false, 437},  // 2: rx <  0, ry >= 0, |ry| >  |rx|
    {DomAxis::X, -1, +1, true, 435},   // 3: rx <  0, ry >= 0, |rx| >= |ry|
    {DomAxis::X, -1, -1, false, 442},  // 4: rx <  0, ry <  0, |rx| >= |ry|
    {DomAxis::Y, -1, -1, true, 444},   // 5: rx <  0, ry <  0, |ry| >  |rx|
    {DomAxis::Y, -1, +1, false, 428},  // 6: rx >= 0, ry <  0, |ry| >  |rx|
    {DomAxis::X, +1, -1, true, 426},   // 7: rx >= 0, ry <  0, |rx| >= |ry|
};

// The octant of (rx, ry): a component counts as negative only below 0; |rx| >= |ry| is x dominant.
int OctantOf(long double rx, long double ry, bool xDominant) {
    if (ry >= 0) {
        if (rx >= 0) return xDominant ? 0 : 1;
        return xDominant ? 3 : 2;
    }
    if (rx < 0) return xDominant ? 4 : 5;
    return xDominant ? 7 : 6;
}

}  // namespace

int64_t To32_32(long double v) {
    ORB_ASSERT_TEXT("3d_pos", v >= 0.0L && v < 2147483648.0L,
                    "ray value outside 0..2^31 (direction too long or window too wide for Distance)");
    // For v >= 0, truncating v * 2^32 once gives exactly the truncated integer part followed by the
    // truncated fraction * 2^32: the scaling is exact, and so is v minus its integer part.
    return static_cast<int64_t>(v * kFractionScale);
}

void ComputeColumnRay(ColumnRay& record, double rxIn, double ryIn, int32_t vHalf) {
    const long double rx = rxIn;
    const long double ry = ryIn;
    const long double length = std::sqrt(rx * rx + ry * ry) * static_cast<long double>(record.dHSqrt);

    const bool xDominant = std::fabs(rx) >= std::fabs(ry);
    const Octant& octant = kOctants[OctantOf(rx, ry, xDominant)];
    const long double dom = xDominant ? std::fabs(rx) : std::fabs(ry);
    const long double ndo = xDominant ? std::fabs(ry) : std::fabs(rx);

    // Height change per cell along the dominant axis over the whole half-view; below 1 after a passed
    // Z-range check. A zero direction gives NaN here and fails too.
    const long double w = length / dom;
#if defined(ORB_ASSERTIONS)
    if (!(w < 1.0L)) orb::AssertionFailed("d<1.0", "3d_pos", octant.AssertLine);
#endif

    record.zShort_Inc = To32_32(w / vHalf);
    record.zShort_Step = Fixed32_32Times(record.zShort_Inc, vHalf);

    int slopeClass;
    if (ndo <= 1.0L) {
        // Along an axis: the ray crosses no non-dominant row inside the world. The values only need to be
        // large enough that the first row crossing lies beyond every border.
        record.xpyRatio = IntToFixed(kAxisRayCellsPerRow);
        record.zLong_Inc = IntToFixed(kAxisRayLongInc);
        record.zLong_Step = Fixed32_32Times(record.zLong_Inc, vHalf);
        slopeClass = 5;
    } else {
        const long double m = 1.0L / ndo;
        record.xpyRatio = To32_32(dom * m);
        // +1 in the lowest fraction bit, carrying into the integer part (unsigned: no overflow).
        if (octant.PlusOne)
            record.xpyRatio = static_cast<int64_t>(static_cast<uint64_t>(record.xpyRatio) + 1u);
        record.zLong_Inc = To32_32(length * m / vHalf);
        record.zLong_Step = Fixed32_32Times(record.zLong_Inc, vHalf);

        const int32_t r = IntPart(record.xpyRatio);
        if (r < kSlopeClass1Limit) {
            slopeClass = 1;
        } else if (r < kSlopeClass2Limit) {
            slopeClass = 2;
        } else if (r < kSlopeClass3Limit) {
            slopeClass = 3;
        } else {
            // zLong_Inc (never negative) below 0.5: integer part 0 and fraction below 0x80000000.
            const bool belowHalf = record.zLong_Inc < kFixedHalf;
            slopeClass = belowHalf ? 4 : 5;
        }
    }
    record.Func = ColumnRoutineIndex(octant.Dom, octant.SD, octant.SN, slopeClass);
}
