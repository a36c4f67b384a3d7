// SPDX-License-Identifier: MIT
#include "tests/render/render_test_support.h"

#include <algorithm>
#include <string>

#include "camera/view_mode_table.h"
#include "tools/orb-render-png.h"
#include "world/world_views.h"

namespace rtest {

// Gives the renderer's tests their common set-up and their checks on the result. A test loads or
// builds a world, sets up a view on its frame and places the camera; after rendering, InWindow and
// UsedTexels tell which bytes may have changed and which wall and flat texels they can hold.
std::string DemoWorldPath() {
    return ORB_DEMO_WORLD;
}

void SetUpView(Orb& orb, int view, uint8_t* frame) {
    const ViewMode& v = ViewModeTable[view];
    orb.ViewSetup(frame, ViewModeWidth(v), ViewModeHeight(v), v.hVideo_Start, v.hVideo_End, v.vVideo_Start,
                  v.vVideo_End, v.Distance, v.vScale);
}

// SetDirection comes second, so the angles given replace the heading that Place needs as an
// argument.
void SetCamera(Orb& orb, int32_t x, int32_t y, int32_t z, int32_t xAng, int32_t yAng) {
    orb.Place(x, y, z, Heading_PlusY);
    orb.SetDirection(xAng, yAng, 0);
}

// Video_Origin is the window's bottom left pixel, so rows count upwards. With a width of 640 and
// the origin at column 10, row 400, the byte at column 12, row 399 gives column 2 and rowsUp 1.
bool InWindow(const Orb& orb, size_t i) {
    const ptrdiff_t origin = orb.Video_Origin - orb.Frame_Address;
    const ptrdiff_t offset = static_cast<ptrdiff_t>(i);
    const ptrdiff_t column = offset % orb.hVideo_Size - origin % orb.hVideo_Size;
    const ptrdiff_t rowsUp = origin / orb.hVideo_Size - offset / orb.hVideo_Size;
    return column >= 0 && column < orb.hVideo_Range && rowsUp >= 0 && rowsUp < orb.vVideo_Range;
}

std::array<bool, 256> UsedTexels(const r3D& world) {
    std::array<bool, 256> used{};
    auto mark = [&](uint32_t pattern) {
        if (pattern == 0) return;
        const uint8_t* p = PatternTexels(pattern);
        // The mask is the last texel index, so the loop includes it: a mask of 3 marks four
        // texels.
        for (uint32_t i = 0; i <= PatternMask(p); ++i) used[p[i]] = true;
    };
    for (int32_t s = 0; s < kRowSlots; ++s) {
        const int32_t clusters = world.RowClusterCount(s);
        for (int32_t k = 0; k < clusters; ++k) {
            const Heights wz = WallZs(s, k);
            const uint32_t* wp = WallPatterns(s, k);
            for (int32_t i = 0; wz[i] != kHeightEnd; ++i) mark(wp[i]);
            if (k == clusters - 1) continue;  // the last cluster has no flats
            const Heights fz = FlatZs(s, k);
            const uint32_t* fp = FlatSurfacePatterns(s, k);
            for (int32_t i = 0; fz[i] != kHeightEnd; ++i) mark(fp[i]);
        }
    }
    return used;
}

void BuildGrid(r3D& world, int32_t grid, int32_t maxScale) {
    world.SizeX = 2048;
    world.SizeY = 2048;
    world.MaxScale = maxScale;
    world.BuildGridWorld(0, grid, 100, 150, 200, 210);
    // Both orientations are built before ComputeHRefs runs over the world.
    world.BuildGridWorld(1, grid, 100, 150, 200, 210);
    world.ComputeHRefs();
    r3D::ConvertPatterns(world.Patterns);
}

void WriteFramePng(const Orb& orb, const uint8_t* frame, const std::string& path) {
    std::string error;
    WriteIndexedPng(path, frame, orb.hVideo_Size, orb.vVideo_Size, DemoPalette(), error);
}

}  // namespace rtest
