// SPDX-License-Identifier: MIT
// The command line of orb-render, and the one frame it draws.
//
//   orb-render [--world FILE [--colormap C]] [--view N] [--pos X,Y,Z] [--direction XANG,YANG] [--turn A]...
//   [--fill N]
//              [--crop X,Y,W,H] [--threads N] [--no-skip] [-o OUT.png]
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "world/start_camera.h"

namespace CLI {
class App;
}
class Orb;

struct RenderOptions {
    // A world file, or content to build into one (a scene, a .vox model, a height image with its
    // colour image in ColourFile), told apart by its first bytes.
    std::string World = "SWORLD1.DAT";
    std::string ColourFile;
    int32_t View = 0;  // row of ViewModeTable
    // The camera: Place(X, Y, Z, 4) in whole units, then SetDirection(XAng, YAng, 0), then each Turn in
    // order. The defaults are the demo's start camera.
    int32_t X = orb::kStartCamera.X, Y = orb::kStartCamera.Y, Z = orb::kStartCamera.Z;
    int32_t XAng = orb::kStartCamera.XAng, YAng = orb::kStartCamera.YAng;
    std::vector<int32_t> Turns;
    bool PositionGiven = false,
         DirectionGiven = false;  // --pos, --direction: they win over a built world's camera
    // Palette index every frame pixel holds before the frame is drawn (0..255, default 0), so that the
    // pixels the renderer leaves unpainted can be told apart.
    int32_t Fill = 0;
    // The part of the frame written: CropWidth x CropHeight pixels from column CropX, row CropY (row 0
    // at the top). A zero width writes the whole frame (the default).
    int32_t CropX = 0, CropY = 0, CropWidth = 0, CropHeight = 0;
    // Threads the frame is drawn on (default: DefaultThreads(), the machine's threads up to eight; 1
    // draws it as the demo does). The picture is the same on any number.
    int32_t Threads = 0;  // 0: DefaultThreads()
    // Skip the walk's empty stretches, with skip bounds built for the world right after it is loaded
    // (the default; --no-skip draws every step, for comparisons). The picture is the same.
    bool Skip = true;
    std::string Output = "frame.png";
};

// Adds orb-render's options to `app`; parsing it writes them into `options`, which must outlive the
// parse. The app refuses an unknown option, a missing or malformed value, a view outside the table, a
// zero direction, a turn outside -90..90, a fill outside 0..255, a crop outside the view's frame, a
// thread count outside 1..1024 and empty file names, naming the option concerned.
void AddRenderOptions(CLI::App& app, RenderOptions& options);

// Sets up the view of the options' ViewModeTable row on `frame` (its mode's width x height bytes),
// places and turns the camera as the options say, fills the frame with the options' Fill and renders
// one frame on the options' threads. `orb` must hold a world. Returns the frame's width and height
// in `width`, `height`.
void RenderOptionsFrame(Orb& orb, const RenderOptions& options, uint8_t* frame, int32_t& width,
                        int32_t& height);

// Copies the options' crop of the width x height `frame` into `out` (row-major, CropWidth bytes a
// row) and returns its size in `cropWidth`, `cropHeight`; without a crop, the whole frame. `out` holds
// width x height bytes.
void CropFrame(const RenderOptions& options, const uint8_t* frame, int32_t width, int32_t height,
               uint8_t* out, int32_t& cropWidth, int32_t& cropHeight);
