// SPDX-License-Identifier: MIT
#include "tools/orb-render-options.h"

#include <CLI/CLI.hpp>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "camera/orb.h"
#include "camera/view_mode_table.h"
#include "cp/assert.h"
#include "cp/command_line.h"
#include "cp/usable_cpus.h"
#include "render/render_frame.h"
#include "render/skip_bounds.h"
#include "render/threaded_renderer.h"

namespace {

// A whole decimal number, nothing else.
bool ParseInt(const std::string& text, int32_t& value) {
    // strtol reads an empty text as 0 and leaves end on the terminating zero, so without this test
    // an empty piece, as in "1,,3", would pass as 0.
    if (text.empty()) return false;
    // strtol sets errno on overflow but does not clear it on success; a value left by an earlier
    // call would make a good number look bad.
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    // A tail such as the x of "12x" stops end early. The INT32 comparisons are needed where long
    // has 64 bits: 3000000000 then parses without an error but does not fit. On a refusal, value
    // is left as it was.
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
        // The last piece must have no comma after it and each earlier piece must have one. With
        // count 4, "1,2,3" fails at i = 2, where a comma is missing, and "1,2,3,4,5" fails at i =
        // 3, where one is left over.
        if (last != (comma == std::string::npos)) return false;
        // Pieces before a bad one have already been stored, so after false the array may be half
        // filled.
        if (!ParseInt(text.substr(at, last ? std::string::npos : comma - at), values[i])) return false;
        // After the last piece comma is npos and this sum wraps to 0, which does no harm because
        // the loop ends before at is read again.
        at = comma + 1;
    }
    return true;
}

// A whole number from `low` to `high`, or a refusal that names the option and the value.
int32_t NumberIn(const std::string& option, const std::string& text, int32_t low, int32_t high,
                 const char* what) {
    int32_t v = 0;
    // Both ends are allowed, and v is compared only once ParseInt has succeeded.
    if (!ParseInt(text, v) || v < low || v > high) {
        throw CLI::ValidationError(option, std::string("takes ") + what + " from " + std::to_string(low) +
                                               " to " + std::to_string(high) + ", not '" + text + "'");
    }
    return v;
}

// Throwing before the caller's assignment keeps the option's earlier value in place.
std::string NonEmpty(const std::string& option, const std::string& text) {
    if (text.empty()) throw CLI::ValidationError(option, "wants a file name");
    return text;
}

}  // namespace

// The callbacks keep a reference to options, so options must outlive the parsing of app, which
// happens after this function returns.
void AddRenderOptions(CLI::App& app, RenderOptions& options) {
    // Each option checks its own value where it is parsed, so the refusal names it and the value.
    app.add_option_function<std::string>(
           "--world", [&options](const std::string& v) { options.World = NonEmpty("--world", v); },
           "The world file (default SWORLD1.DAT), or a scene, a .vox model\n"
           "or a height image to build into one (kept in ~/.cache/orb)")
        ->type_name("FILE");
    app.add_option_function<std::string>(
           "--colormap", [&options](const std::string& v) { options.ColourFile = NonEmpty("--colormap", v); },
           "The colour image of a height image given as --world")
        ->type_name("C");
    app.add_option_function<std::string>(
           "--view",
           [&options](const std::string& v) {
               // This range is what lets the crop check and RenderOptionsFrame index ViewModeTable
               // with View without testing it again.
               options.View = NumberIn("--view", v, 0, kViewModeCount - 1, "a view number");
           },
           "The view mode: window and projection, 0..3 (default 0)")
        ->type_name("N");
    app.add_option_function<std::string>(
           "--pos",
           [&options](const std::string& v) {
               int32_t c[3];
               orb::ParseCameraPosition("--pos", v, c);
               options.X = c[0];
               options.Y = c[1];
               options.Z = c[2];
               // The flag tells a position typed by the user from the starting one even when the
               // numbers are equal.
               options.PositionGiven = true;
           },
           "Camera position in whole units, each -4194304..4194303\n(default " +
               std::to_string(orb::kStartCamera.X) + "," + std::to_string(orb::kStartCamera.Y) + "," +
               std::to_string(orb::kStartCamera.Z) + ")")
        ->type_name("X,Y,Z");
    // --direction was --dir, which orb uses for the demo's folder: the old name stays, out of the help.
    for (const char* name : {"--direction", "--dir"}) {
        CLI::Option* direction =
            app.add_option_function<std::string>(
                   name,
                   [&options, name](const std::string& v) {
                       int32_t d[2];
                       // Passing name on keeps the spelling in use, --direction or --dir. It is
                       // captured by value as a pointer to a string literal, so it stays valid
                       // after the loop.
                       orb::ParseCameraDirection(name, v, d);
                       options.XAng = d[0];
                       options.YAng = d[1];
                       options.DirectionGiven = true;
                   },
                   "Direction of sight (default " + std::to_string(orb::kStartCamera.XAng) + "," +
                       std::to_string(orb::kStartCamera.YAng) + ")")
                ->type_name("XANG,YANG");
        // CLI11 leaves options of an empty group out of the help but still parses them. The
        // std::string makes this a comparison of text, not of pointers.
        if (std::string(name) == "--dir") direction->group("");
    }
    app.add_option_function<std::vector<std::string>>(
           "--turn",
           [&options](const std::vector<std::string>& values) {
               for (const std::string& v : values) {
                   // Values are kept in the order given and applied one after another, so 90
                   // followed by 45 goes beyond the limit of a single turn.
                   options.Turns.push_back(NumberIn("--turn", v, -90, 90, "a whole number of degrees"));
               }
           },
           "Turn by A degrees (-90..90) after placing; repeatable")
        ->type_name("A");
    app.add_option_function<std::string>(
           "--fill",
           [&options](const std::string& v) {
               // The fill is written by memset, which keeps only the low byte: 256 would turn into
               // 0.
               options.Fill = NumberIn("--fill", v, 0, 255, "a palette index");
           },
           "Fill with palette index N first, to show unpainted pixels")
        ->type_name("N");
    app.add_option_function<std::string>(
           "--crop",
           [&options](const std::string& v) {
               int32_t c[4];
               // A width of 0 has to be refused here because CropWidth == 0 stands for "no crop"
               // further on.
               if (!ParseList(v, c, 4) || c[0] < 0 || c[1] < 0 || c[2] < 1 || c[3] < 1) {
                   throw CLI::ValidationError("--crop",
                                              "takes X,Y,W,H: a corner from 0,0 and a size of at "
                                              "least 1 x 1, not '" +
                                                  v + "'");
               }
               options.CropX = c[0];
               options.CropY = c[1];
               options.CropWidth = c[2];
               options.CropHeight = c[3];
           },
           "Write only the W x H pixels from column X, row Y (row 0 on top)")
        ->type_name("X,Y,W,H");
    app.add_option_function<std::string>(
           "--threads",
           [&options](const std::string& v) {
               // The lower limit is 1 because RenderOptionsFrame takes 0 or less as a request for
               // the default count.
               options.Threads = NumberIn("--threads", v, 1, orb::MostThreads(), "a thread count");
           },
           "Draw the frame on N threads, N from " + orb::ThreadRangeText() +
               "\n(default: the machine's, at most 8)")
        ->type_name("N");
    app.add_flag_callback(
        "--no-skip", [&options] { options.Skip = false; },
        "Draw every step of the walk, without skipping its empty stretches\n"
        "(for comparisons); the picture is the same");
    // Skipping was once asked for with --skip; it is the default now, and --skip is accepted and does
    // nothing (--no-skip wins), so that older command lines keep working.
    app.add_flag_callback("--skip", [] {})->group("");
    app.add_option_function<std::string>(
           "-o,--output", [&options](const std::string& v) { options.Output = NonEmpty("-o", v); },
           "The PNG to write (default frame.png), named when written")
        ->type_name("OUT.png");
    // The crop must lie inside the frame of the view, whichever option came first.
    app.callback([&options] {
        // CLI11 runs this callback after the options are parsed, so View has its final value even
        // when --view follows --crop.
        if (options.CropWidth == 0) return;
        const ViewMode& v = ViewModeTable[options.View];
        const int64_t width = ViewModeWidth(v), height = ViewModeHeight(v);
        // The sums are made in 64 bits: column 2147483647 plus width 1 would overflow int32_t.
        // Touching the edge is allowed: in a frame 100 wide, column 90 with width 10 passes and
        // column 91 does not.
        if (int64_t{options.CropX} + options.CropWidth > width ||
            int64_t{options.CropY} + options.CropHeight > height) {
            throw CLI::ValidationError("--crop", "reaches outside the " + std::to_string(width) + " x " +
                                                     std::to_string(height) + " frame of view " +
                                                     std::to_string(options.View));
        }
    });
}

// Copies the chosen rectangle, or the whole frame without a crop, at one byte per pixel and with
// no gap between rows. The caller provides out with room for cropWidth x cropHeight bytes, outside
// frame since memcpy must not overlap; a buffer of the full frame's size is always enough.
void CropFrame(const RenderOptions& options, const uint8_t* frame, int32_t width, int32_t height,
               uint8_t* out, int32_t& cropWidth, int32_t& cropHeight) {
    const bool whole = options.CropWidth == 0;
    const int32_t x = whole ? 0 : options.CropX, y = whole ? 0 : options.CropY;
    cropWidth = whole ? width : options.CropWidth;
    cropHeight = whole ? height : options.CropHeight;
    // The option callback checked the crop against the view's size; this checks it against the
    // size actually passed in, which bounds the reads below.
    ORB_ASSERT("orb-render", x + cropWidth <= width && y + cropHeight <= height);
    for (int32_t r = 0; r < cropHeight; ++r) {
        // For a frame 8 wide and the crop 2,1,3,2, the first row is read from 1 * 8 + 2 = 10 and
        // written at 0, the second is read from 18 and written at 3.
        std::memcpy(out + static_cast<size_t>(r) * cropWidth, frame + static_cast<size_t>(y + r) * width + x,
                    static_cast<size_t>(cropWidth));
    }
}

// The frame must already hold width x height bytes of the chosen view, since the size is reported
// here but nothing is allocated.
void RenderOptionsFrame(Orb& orb, const RenderOptions& options, uint8_t* frame, int32_t& width,
                        int32_t& height) {
    const ViewMode& v = ViewModeTable[options.View];
    width = ViewModeWidth(v);
    height = ViewModeHeight(v);
    orb.ViewSetup(frame, width, height, v.hVideo_Start, v.hVideo_End, v.vVideo_Start, v.vVideo_End,
                  v.Distance, v.vScale);
    orb.Place(options.X, options.Y, options.Z, Heading_PlusY);
    orb.SetDirection(options.XAng, options.YAng, 0);
    // Turns are relative, so they come after the position and direction have been set.
    for (int32_t a : options.Turns) orb.Turn(a);
    // The fill must precede rendering: pixels the renderer does not paint keep this index, while a
    // later fill would wipe out the picture.
    std::memset(frame, options.Fill, static_cast<size_t>(width) * height);
    ThreadedRenderer renderer(options.Threads > 0 ? options.Threads : DefaultThreads());
    // Declared outside the if because the renderer is given a pointer to the bounds, which must
    // still exist when RenderFrame runs.
    std::optional<SkipBounds> bounds;
    if (options.Skip) {
        bounds.emplace(orb);
        renderer.UseSkipBounds(&*bounds);
    }
    renderer.RenderFrame(orb);
}
