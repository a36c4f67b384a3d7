// orb-render: renders one frame of a world headless and writes it as an 8-bit indexed PNG whose pixel
// values are the palette indices and whose palette is the demo's.
//
//   orb-render [--world FILE] [--view N] [--pos X,Y,Z] [--dir XANG,YANG] [--turn A]... [-o OUT.png]
//
// Defaults: SWORLD1.DAT, view 0, the demo's start camera (Place(1259, 1229, 340, 4), then
// SetDirection(1048576, 186244, 0)), frame.png. Any failure prints one line on stderr and exits 1.
#include <cstdio>
#include <exception>
#include <memory>
#include <string>

#include "camera/orb.h"
#include "cp/dynvect/dvect.h"
#include "tools/orb-render-options.h"
#include "tools/orb-render-png.h"
#include "world/world_error.h"

namespace {

alignas(64) uint8_t FrameBuffer[640 * 480];

}  // namespace

int main(int argc, char** argv) {
    RenderOptions options;
    std::string error;
    if (!ParseRenderOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "orb-render: %s\n", error.c_str());
        return 1;
    }
    try {
        auto orb = std::make_unique<Orb>();
        orb->Load(options.World.c_str());
        int32_t width = 0, height = 0;
        RenderOptionsFrame(*orb, options, FrameBuffer, 0, width, height);
        if (!WriteIndexedPng(options.Output, FrameBuffer, width, height, DemoPalette(), error)) {
            std::fprintf(stderr, "orb-render: %s\n", error.c_str());
            return 1;
        }
    } catch (const WorldError& e) {
        std::fprintf(stderr, "orb-render: %s: %s\n", options.World.c_str(), e.Message().c_str());
        return 1;
    } catch (const orb::DVectError& e) {
        std::fprintf(stderr, "orb-render: %s: %s\n", options.World.c_str(), e.what());
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "orb-render: %s\n", e.what());
        return 1;
    }
    return 0;
}
