// SPDX-License-Identifier: MIT
// The frame driver of the column renderer.
//
// Once per frame RenderFrame locates the camera's cell and the clusters around it (LocateCamera), then
// draws every screen column of the view from left to right: StartColumn opens the column's Render List
// with one span over the whole column height, and the column's routine (chosen by the view set-up,
// ColumnRay::Func) walks the ray through the world and paints every pixel of the column before it
// returns. The frame is not cleared first, and nothing is allocated.
#pragma once

#include <array>
#include <cstdint>

#include "camera/column_routine_id.h"
#include "camera/orb.h"
#include "render/render_list.h"

class SkipBounds;

// Draws one frame of the view that orb.ViewSetup set up into its frame: hVideo_Range columns from
// Video_Origin, each vVideo_Range rows from the row of Video_Origin upwards, with the calling thread's
// render context. The world must be a 2048 x 2048 world (loaded, or built and converted) and the camera
// inside it. `skip`: the skip bounds of that world as it stands (render/skip_bounds.h), or null to walk
// every step; the picture is the same either way. The context holds them only while this frame is drawn.
void RenderFrame(const Orb& orb, const SkipBounds* skip = nullptr);

// Draws columns begin .. end - 1 of the view with the calling thread's render context (and its skip
// bounds, RenderContext::Skip): what RenderFrame does for each column, after LocateCamera has run for
// this frame. Column c's bottom pixel is
// beginBottomPixel + (c - begin), its top pixel the context's ColumnSpan above it (RenderFrame passes
// the view's Video_Origin; a strip of a threaded frame passes its own bottom row). Columns are
// independent: any split of a frame's columns into ranges, drawn in any order, gives the same picture.
void RenderColumns(const Orb& orb, int32_t begin, int32_t end, uint8_t* beginBottomPixel);

// Fills CameraCell from the camera position (the fraction bits are ignored) and the HStarts and
// HRefsDown views: the clusters of the camera's x-row and y-row, and of the rows just below them, that
// hold the camera's position and the position just below it. Position compares are unsigned. Also
// takes the world's MaxScale, beyond which no column switches scale. Called before the columns.
void LocateCamera(const Orb& orb);

// Resets ColumnState from `ray` and opens the column's first span: all vVideo_Range rows from
// `bottomPixel` up (ColumnSpan bytes), both ends' heights CamZ + 0x7FFFFFFF / 2^32, the bottom end's
// steps the negated ray steps. Returns that span. Whatever the list head named before is dropped
// (the view set-up links the head to entry 1).
RenderSpan* StartColumn(const ColumnRay& ray, uint8_t* bottomPixel);

// A column routine: walks the ray of the column StartColumn opened and returns when its Render List is
// empty. Reads CameraCell and ColumnState.
using ColumnRoutine = void (*)();
// The 40 entries, indexed by ColumnRoutineIndex (camera/column_routine_id.h), the index ColumnRay::Func
// holds.
extern const std::array<ColumnRoutine, kColumnRoutineCount> ColumnRoutines;
