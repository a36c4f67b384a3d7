// SPDX-License-Identifier: MIT
// Orb: the renderer object. The world object r3D extended by the camera, the view fields and the
// per-column rays (source module "3d_pos").
//
// The camera keeps its position in 24.8 fixed point (world units * 256) and its direction as an integer
// vector whose components have full length 0x100000; the horizontal direction lives on the square of
// half-side max(|xAng|, |yAng|), so that turning is a matter of additions. Every change of direction
// recomputes the ColumnRay of every rendered column; moves and raises leave the rays alone.
//
// The column renderer (render/) reads the fields below directly: the position, the view fields and
// ColumnRays. Its frame driver takes an Orb; nothing of it lives in this header.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>

#include "camera/column_ray.h"
#include "world/r3d.h"

// Fraction bits of a camera position: positions are world units * 256.
inline constexpr int32_t Orb_Position_Shift = 8;
// Full length of a direction component (4096 * 256).
inline constexpr int32_t kFullDirection = 0x100000;

// Heading codes of Orb::Place. An x bit and a y bit may be combined for a diagonal; 0 counts as +y.
enum Heading : int32_t {
    Heading_MinusY = 1,
    Heading_MinusX = 2,
    Heading_PlusY = 4,
    Heading_PlusX = 8,
};

class Orb : public r3D {
  public:
    // Loads the world file `name` (r3D::Load, which throws WorldError or DVectError) and then gives the
    // camera its start values (PlaceCamera).
    void Load(const char* name);
    // The camera start inside the world in memory: World_Extent = SizeX << 8, position (SizeX << 8) / 2,
    // (SizeY << 8) / 8, 0x8000, direction (0, 0x100000, 0). Does not recompute the rays.
    void PlaceCamera();

    // Clamps each coordinate (24.8 fixed point) to [256, World_Extent - 512] and stores the position: at
    // least one whole unit inside the low border and two inside the high one.
    void SetPosition(int32_t x, int32_t y, int32_t z);
    // SetPosition(x * 256, y * 256, z * 256) from whole units, then the direction of `heading` (a
    // combination of Heading codes; a later bit overrides an earlier: 8 + 2 gives -x, 4 + 1 gives -y).
    // Does not recompute the rays.
    void Place(int32_t x, int32_t y, int32_t z, int32_t heading);
    // Stores the direction and recomputes the rays. The horizontal part must not be zero once a view is
    // set up.
    void SetDirection(int32_t x, int32_t y, int32_t z);
    // Moves `a` steps along the direction: each coordinate gains Ang * a / 4096 (64-bit product,
    // truncated towards zero), then SetPosition. A full-length axis direction moves a whole units.
    void Move(int32_t a);
    // Raises the camera by `a` whole units (SetPosition clamps).
    void Raise(int32_t a);
    // Turns the horizontal direction by `a` (90 is an eighth of a full turn, positive is counter-clockwise
    // seen from above; above 90 counts as 90) along the square of the direction, then recomputes the rays.
    // Amounts down to -180 are turned in full; a more negative one is turned in full while it passes one
    // corner and stops at the second corner otherwise.
    void Turn(int32_t a);
    // Writes the status dump: camera, view fields, the column table and the RenderSpan free list. The
    // column table shows for each column the address of the routine entry its Func selects in `routines`,
    // the renderer's table of the 40 entries (ColumnRoutines, render/render_frame.h).
    void StatusDump(std::FILE* log, std::span<void (*const)()> routines) const;

    // Sets up the view: stores the window, makes vVideo_End differ in parity from vVideo_Start, derives
    // the other view fields, checks the Z range (throws WorldError 1 "Z Range Exceeded" after the fields
    // are stored and before anything else is touched), computes dHSqrt per column, the rays, and writes
    // Pitch, ColumnSpan and the RenderSpan pool links. The window must lie inside the hSize x vSize frame,
    // be at most kMaxColumns wide, at least 3 rows high, and Distance must exceed half its width.
    void ViewSetup(uint8_t* frame, int32_t hSize, int32_t vSize, int32_t hStart, int32_t hEnd, int32_t vStart,
                   int32_t vEnd, int32_t distance, double scale);
    // Recomputes every ColumnRay from the direction and the view fields (incremental sums, no trigonometry).
    void UpdateRays();
    // Fills one ray record from a direction; its dHSqrt must already be set.
    void ComputeRay(ColumnRay& record, double rx, double ry) const;

    // Camera. Written by PlaceCamera, SetPosition (via Place, Move, Raise), SetDirection and Turn.
    int32_t xOrg = 0;  // 24.8 position along x; in [256, World_Extent - 512] after every operation
    int32_t yOrg = 0;  // 24.8 position along y; same range
    int32_t zOrg = 0;  // 24.8 height; same range
    int32_t xAng = 0;  // direction, full length kFullDirection
    int32_t yAng = 0;
    int32_t zAng = 0;          // always 0 in the demo, but moves follow it
    int32_t World_Extent = 0;  // SizeX << 8, set by PlaceCamera: 0x80000 for the 2048-cell world

    // View. Written by ViewSetup only; 0 until the first ViewSetup.
    uint8_t* Frame_Address = nullptr;  // start of the frame, row-major, hVideo_Size bytes a row
    int32_t hVideo_Size = 0;           // frame width in pixels (also the row length in bytes)
    int32_t vVideo_Size = 0;           // frame height in pixels
    int32_t hVideo_Start = 0;          // first column of the window
    int32_t hVideo_End = 0;            // last column of the window as given (not rendered)
    int32_t vVideo_Start = 0;          // first row of the window (not rendered)
    int32_t vVideo_End = 0;            // bottom row, made to differ in parity from vVideo_Start
    int32_t Distance = 0;              // distance of the projection plane in pixels
    double vScale = 0.0;               // vertical scale factor of the projection
    uint8_t* Video_Origin = nullptr;   // bottom-left pixel of the window: row vVideo_End as given
    int32_t hVideo_Range = 0;          // hVideo_End - hVideo_Start: rendered columns and rays
    int32_t vVideo_Range = 0;   // vVideo_End - vVideo_Start (after the parity step): rendered rows, odd
    int32_t hVideo_Half = 0;    // (hVideo_End - hVideo_Start) / 2: the centre column's index
    int32_t vVideo_Half = 0;    // (vVideo_End - vVideo_Start) / 2: rows above and below the horizon
    int32_t hVideo_Medium = 0;  // (hVideo_Start + hVideo_End) / 2
    int32_t vVideo_Medium = 0;  // (vVideo_Start + vVideo_End) / 2

    // Ray c belongs to screen column hVideo_Start + c, c < hVideo_Range. Written by UpdateRays (dHSqrt by
    // ViewSetup); valid after the first ViewSetup.
    ColumnRay ColumnRays[kMaxColumns]{};

  private:
    // Clamps a coordinate to [256, World_Extent - 512] (64-bit, so that no move or raise wraps around).
    int32_t ClampCoordinate(int64_t v) const;
};
