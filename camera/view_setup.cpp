// SPDX-License-Identifier: MIT
// The view set-up and the per-column rays of the renderer object.
#include <cmath>
#include <cstdlib>

#include "camera/orb.h"
#include "cp/assert.h"
#include "render/render_list.h"
#include "world/world_error.h"

namespace {

// sqrt(5) to nine decimals: the largest |ray| / |DOM| * |DOM| / Distance factor the check allows for.
constexpr double kZRangeFactor = 2.236067978;
// Largest admissible vVideo_Half * kZRangeFactor * vScale / Distance: keeps every ray's per-cell
// height step over the half-view (L / DOM) below 1.
constexpr double kZRangeLimit = 0.9998;

}  // namespace

void Orb::ViewSetup(uint8_t* frame, int32_t hSize, int32_t vSize, int32_t hStart, int32_t hEnd,
                    int32_t vStart, int32_t vEnd, int32_t distance, double scale) {
    // The renderer writes hEnd - hStart columns from hStart and rows vStart + 1 .. vEnd, so the window must
    // lie inside the frame and fit the ray array.
    ORB_ASSERT_TEXT("3d_pos", frame != nullptr, "ViewSetup needs a frame");
    ORB_ASSERT_VALUES("3d_pos", 0 <= hStart && hStart < hEnd && hEnd <= hSize,
                      "view window columns outside the frame (0 <= hStart < hEnd <= hSize)", ORB_VALUE(hStart),
                      ORB_VALUE(hEnd), ORB_VALUE(hSize));
    ORB_ASSERT_VALUES("3d_pos", hEnd - hStart <= kMaxColumns, "view window wider than kMaxColumns",
                      ORB_VALUE(hEnd - hStart));
    ORB_ASSERT_VALUES("3d_pos", 0 <= vStart && vStart < vEnd && vEnd < vSize,
                      "view window rows outside the frame (0 <= vStart < vEnd < vSize)", ORB_VALUE(vStart),
                      ORB_VALUE(vEnd), ORB_VALUE(vSize));
    ORB_ASSERT_VALUES("3d_pos", vEnd - vStart <= kMaxViewRows,
                      "view window taller than kMaxViewRows, the column the span pool is sized for",
                      ORB_VALUE(vStart), ORB_VALUE(vEnd));
    ORB_ASSERT_TEXT("3d_pos", scale > 0.0, "vScale must be positive");

    Frame_Address = frame;
    hVideo_Size = hSize;
    vVideo_Size = vSize;
    hVideo_Start = hStart;
    hVideo_End = hEnd;
    vVideo_Start = vStart;
    vVideo_End = vEnd;
    Distance = distance;
    vScale = scale;

    // The bottom-left pixel uses the bottom row as given, before the parity step.
    Video_Origin = frame + static_cast<int64_t>(vVideo_End) * hVideo_Size + hVideo_Start;
    hVideo_Range = hVideo_End - hVideo_Start;

    // An odd row count makes the horizon a row of its own with vVideo_Half rows above and below it.
    if ((vVideo_Start & 1) == (vVideo_End & 1)) --vVideo_End;

    vVideo_Range = vVideo_End - vVideo_Start;
    hVideo_Medium = (hVideo_Start + hVideo_End) / 2;
    vVideo_Medium = (vVideo_Start + vVideo_End) / 2;
    hVideo_Half = (hVideo_End - hVideo_Start) / 2;
    vVideo_Half = (vVideo_End - vVideo_Start) / 2;
    ORB_ASSERT_TEXT("3d_pos", vVideo_Half > 0, "view window must be at least 3 rows high");
    ORB_ASSERT_VALUES("3d_pos", Distance > hVideo_Half, "Distance must exceed half the window width",
                      ORB_VALUE(Distance), ORB_VALUE(hVideo_Half));

    if (vVideo_Half * (kZRangeFactor * vScale) / Distance > kZRangeLimit)
        throw WorldError(WorldError_ZRangeExceeded);

    const double distanceSquared = static_cast<double>(Distance) * Distance;
    for (int32_t c = 0; c < hVideo_Range; ++c) {
        const double off = c - hVideo_Half;
        ColumnRays[c].dHSqrt = vScale * vVideo_Half / std::sqrt(distanceSquared + off * off);
    }

    UpdateRays();

    Pitch = hVideo_Size;
    ColumnSpan = hVideo_Size * (vVideo_Range - 1);
    LinkRenderSpanPool();
}

void Orb::UpdateRays() {
    if (hVideo_Range <= 0) return;  // no view yet
    ORB_ASSERT_TEXT("3d_pos", xAng != 0 || yAng != 0, "the camera direction has no horizontal part");

    // Column c looks along D * (dx, dy) + (H - c) * (-dy, dx), scaled so that its component along the
    // camera's own dominant axis equals the camera's. The products are formed in 64 bits (for the
    // program's directions and views they fit 32); the running sums are doubles.
    const int64_t dx = xAng;
    const int64_t dy = yAng;
    const int64_t d = Distance;
    const int64_t h = hVideo_Half;
    if (std::llabs(dx) > std::llabs(dy)) {
        double p = static_cast<double>(dy * d + h * dx);  // y of column c's vector
        double q = static_cast<double>(dx * d - h * dy);  // x of column c's vector, same sign as dx
        const double rx = static_cast<double>(dx);
        const double stepQ = static_cast<double>(dy);
        for (int32_t c = 0; c < hVideo_Range; ++c) {
            ComputeRay(ColumnRays[c], rx, p * rx / q);
            p -= rx;
            q += stepQ;
        }
    } else {
        double a = static_cast<double>(dx * d - h * dy);  // x of column c's vector
        double b = static_cast<double>(dy * d + h * dx);  // y of column c's vector, same sign as dy
        const double ry = static_cast<double>(dy);
        const double stepB = static_cast<double>(dx);
        for (int32_t c = 0; c < hVideo_Range; ++c) {
            ComputeRay(ColumnRays[c], a * ry / b, ry);
            a += ry;
            b -= stepB;
        }
    }
}

void Orb::ComputeRay(ColumnRay& record, double rx, double ry) const {
    ComputeColumnRay(record, rx, ry, vVideo_Half);
}
