// SPDX-License-Identifier: MIT
// The four selectable views of the demo: video mode, view window and projection of each.
//
// Shared by the demo's main loop, the view set-up's callers and the headless tools, so that every
// program draws the same windows.
#pragma once

#include <cstddef>
#include <cstdint>

// 32 bytes a row: the double follows the five ints without padding.
#pragma pack(push, 4)
struct ViewMode {
    int32_t Mode;          // video mode number (VESA numbers have bit 8 set); 0 ends the table
    int32_t hVideo_Start;  // first screen column of the view window
    int32_t hVideo_End;    // last screen column of the window (inclusive as given)
    int32_t vVideo_Start;  // first screen row of the window
    int32_t vVideo_End;    // last screen row of the window (inclusive as given)
    double vScale;         // vertical scale factor of the projection
    int32_t Distance;      // distance of the projection plane, in pixels
};
#pragma pack(pop)
static_assert(sizeof(ViewMode) == 32, "a view mode row is 32 bytes");
static_assert(offsetof(ViewMode, vScale) == 20 && offsetof(ViewMode, Distance) == 28);

inline constexpr ViewMode ViewModeTable[] = {
    {0x101, 40, 599, 40, 399, 1.0, 401},  // 640x480, window shown as 560x360
    {0x101, 80, 559, 80, 359, 1.0, 370},  // 640x480, 480x280
    {0x13, 0, 319, 0, 199, 1.0, 340},     // 320x200, 320x200
    {0x13, 40, 279, 40, 159, 1.0, 340},   // 320x200, 240x120
    {0, 0, 0, 0, 0, 0.0, 0},              // end of table
};
inline constexpr int kViewModeCount = 4;

// Frame size of a view's video mode: 640 x 480 for mode 0x101, 320 x 200 for mode 0x13.
constexpr int ViewModeWidth(const ViewMode& view) {
    return view.Mode == 0x13 ? 320 : 640;
}
constexpr int ViewModeHeight(const ViewMode& view) {
    return view.Mode == 0x13 ? 200 : 480;
}
