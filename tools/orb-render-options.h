// The command line of orb-render, and the one frame it draws.
//
//   orb-render [--world FILE] [--view N] [--pos X,Y,Z] [--dir XANG,YANG] [--turn A]... [-o OUT.png]
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class Orb;

struct RenderOptions {
    std::string World = "SWORLD1.DAT";
    int32_t View = 0;  // row of ViewModeTable
    // The camera: Place(X, Y, Z, 4) in whole units, then SetDirection(XAng, YAng, 0), then each Turn in
    // order. The defaults are the demo's start camera.
    int32_t X = 1259, Y = 1229, Z = 340;
    int32_t XAng = 1048576, YAng = 186244;
    std::vector<int32_t> Turns;
    std::string Output = "frame.png";
};

// The usage line.
const char* RenderUsage();

// Parses argv[1..argc-1] into `options`. Returns false with a one-line reason in `error` for an unknown
// option, a missing or malformed value, a view outside the table, a zero direction or a turn outside
// -90..90.
bool ParseRenderOptions(int argc, const char* const* argv, RenderOptions& options, std::string& error);

// Sets up the view of the options' ViewModeTable row on `frame` (its mode's width x height bytes),
// places and turns the camera as the options say, fills the frame with `fill` and renders one frame.
// `orb` must hold a world. Returns the frame's width and height in `width`, `height`.
void RenderOptionsFrame(Orb& orb, const RenderOptions& options, uint8_t* frame, uint8_t fill, int32_t& width,
                        int32_t& height);
