#include "tools/orb-render-options.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "camera/orb.h"
#include "camera/view_mode_table.h"
#include "render/render_frame.h"

namespace {

// A whole decimal number, nothing else.
bool ParseInt(const std::string& text, int32_t& value) {
    if (text.empty()) return false;
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || v < INT32_MIN || v > INT32_MAX) return false;
    value = static_cast<int32_t>(v);
    return true;
}

// Exactly `count` comma-separated whole numbers.
bool ParseList(const std::string& text, int32_t* values, int count) {
    size_t at = 0;
    for (int i = 0; i < count; ++i) {
        const size_t comma = text.find(',', at);
        const bool last = i == count - 1;
        if (last != (comma == std::string::npos)) return false;
        if (!ParseInt(text.substr(at, last ? std::string::npos : comma - at), values[i])) return false;
        at = comma + 1;
    }
    return true;
}

}  // namespace

const char* RenderUsage() {
    return "usage: orb-render [--world FILE] [--view N] [--pos X,Y,Z] [--dir XANG,YANG] [--turn A]... "
           "[-o OUT.png]";
}

bool ParseRenderOptions(int argc, const char* const* argv, RenderOptions& options, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            error = RenderUsage();
            return false;
        }
        const bool known = arg == "--world" || arg == "--view" || arg == "--pos" || arg == "--dir" ||
                           arg == "--turn" || arg == "-o";
        if (!known) {
            error = "unknown option '" + arg + "' (" + RenderUsage() + ")";
            return false;
        }
        if (i + 1 >= argc) {
            error = "option " + arg + " needs a value";
            return false;
        }
        const std::string value = argv[++i];
        if (arg == "--world") {
            if (value.empty()) {
                error = "--world needs a file name";
                return false;
            }
            options.World = value;
        } else if (arg == "-o") {
            if (value.empty()) {
                error = "-o needs a file name";
                return false;
            }
            options.Output = value;
        } else if (arg == "--view") {
            if (!ParseInt(value, options.View) || options.View < 0 || options.View >= kViewModeCount) {
                error = "--view takes a view number from 0 to " + std::to_string(kViewModeCount - 1) +
                        ", not '" + value + "'";
                return false;
            }
        } else if (arg == "--pos") {
            int32_t v[3];
            if (!ParseList(value, v, 3)) {
                error = "--pos takes three whole numbers X,Y,Z, not '" + value + "'";
                return false;
            }
            // Place multiplies by 256: keep the product inside 32 bits (the camera clamps it).
            for (int32_t c : v) {
                if (c < -(1 << 22) || c >= (1 << 22)) {
                    error = "--pos coordinate out of range in '" + value + "'";
                    return false;
                }
            }
            options.X = v[0];
            options.Y = v[1];
            options.Z = v[2];
        } else if (arg == "--dir") {
            int32_t v[2];
            if (!ParseList(value, v, 2)) {
                error = "--dir takes two whole numbers XANG,YANG, not '" + value + "'";
                return false;
            }
            if ((v[0] == 0 && v[1] == 0) || v[0] < -kFullDirection || v[0] > kFullDirection ||
                v[1] < -kFullDirection || v[1] > kFullDirection) {
                error = "--dir needs a non-zero direction with components from -1048576 to 1048576, not '" +
                        value + "'";
                return false;
            }
            options.XAng = v[0];
            options.YAng = v[1];
        } else {  // --turn
            int32_t a;
            if (!ParseInt(value, a) || a < -90 || a > 90) {
                error = "--turn takes a whole number from -90 to 90, not '" + value + "'";
                return false;
            }
            options.Turns.push_back(a);
        }
    }
    return true;
}

void RenderOptionsFrame(Orb& orb, const RenderOptions& options, uint8_t* frame, uint8_t fill, int32_t& width,
                        int32_t& height) {
    const ViewMode& v = ViewModeTable[options.View];
    width = ViewModeWidth(v);
    height = ViewModeHeight(v);
    orb.ViewSetup(frame, width, height, v.hVideo_Start, v.hVideo_End, v.vVideo_Start, v.vVideo_End,
                  v.Distance, v.vScale);
    orb.Place(options.X, options.Y, options.Z, Heading_PlusY);
    orb.SetDirection(options.XAng, options.YAng, 0);
    for (int32_t a : options.Turns) orb.Turn(a);
    std::memset(frame, fill, static_cast<size_t>(width) * height);
    RenderFrame(orb);
}
