// SPDX-License-Identifier: MIT
// orb-render: its command line, its palette and PNG output, and the program itself.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "cp/command_line.h"
#include "tests/render/render_test_support.h"
#include "tests/scratch_dir.h"
#include "tools/orb-render-options.h"
#include "tools/orb-render-png.h"

namespace {

// Parses orb-render's command line; false with the refusal in `error` when it is refused.
bool Parse(std::vector<const char*> args, RenderOptions& o, std::string& error) {
    // A C argument vector starts with the program's name, so it goes in front of the options. The
    // list is taken by value, so this insertion leaves the caller's own list as it was.
    args.insert(args.begin(), "orb-render");
    CLI::App app{"", "orb-render"};
    orb::SetUpCommandLine(app);
    AddRenderOptions(app, o);
    std::ostringstream out, err;
    // An empty optional means the options were taken and the program may go on; a status means
    // parsing has already decided how it ends. The options land in the caller's `o`, so a second
    // call with the same object works on what the first one left there.
    const std::optional<int> status = orb::ParseCommandLine(app, static_cast<int>(args.size()), args.data(), out, err);
    error = err.str();
    return !status.has_value();
}

// Parses an argument list holding nothing but the program's name, so each value checked is one
// that holds when its option is left out.
TEST(OrbRenderOptionsTest, DefaultsAreTheDemoStartCamera) {
    RenderOptions o;
    std::string error;
    ASSERT_TRUE(Parse({}, o, error));
    EXPECT_EQ(o.World, "SWORLD1.DAT");
    EXPECT_EQ(o.View, 0);
    EXPECT_EQ(o.X, 1259);
    EXPECT_EQ(o.Y, 1229);
    EXPECT_EQ(o.Z, 340);
    EXPECT_EQ(o.XAng, 1048576);
    EXPECT_EQ(o.YAng, 186244);
    EXPECT_TRUE(o.Turns.empty());
    EXPECT_EQ(o.Fill, 0);
    // A user cannot type this value: an explicit --threads 0 is among the refused arguments below.
    EXPECT_EQ(o.Threads, 0);  // the machine's
    EXPECT_TRUE(o.Skip);
    EXPECT_EQ(o.Output, "frame.png");
}

TEST(OrbRenderOptionsTest, EveryOption) {
    RenderOptions o;
    std::string error;
    // Each value differs from its default, so an option that was parsed but never stored would
    // show. Values such as -5,7 and -90 begin with a dash and must still be read as values, not as
    // option names.
    ASSERT_TRUE(Parse({"--world", "w.dat", "--view", "3", "--pos", "10,-20,30", "--dir", "-5,7", "--turn",
                       "8", "--turn", "-90", "--fill", "255", "--threads", "3", "--no-skip", "-o", "out.png"},
                      o, error))
        << error;
    EXPECT_EQ(o.World, "w.dat");
    EXPECT_EQ(o.View, 3);
    EXPECT_EQ(o.X, 10);
    EXPECT_EQ(o.Y, -20);
    EXPECT_EQ(o.Z, 30);
    EXPECT_EQ(o.XAng, -5);
    EXPECT_EQ(o.YAng, 7);
    // A repeated --turn adds to the list instead of replacing the earlier one, and the order given
    // is kept.
    EXPECT_EQ(o.Turns, (std::vector<int32_t>{8, -90}));
    EXPECT_EQ(o.Fill, 255);
    EXPECT_EQ(o.Threads, 3);
    EXPECT_FALSE(o.Skip);
    EXPECT_EQ(o.Output, "out.png");
}

// Skipping is the default; --skip, which once asked for it, is still accepted and changes nothing, so
// --no-skip wins wherever it stands.
TEST(OrbRenderOptionsTest, SkipIsTheDefaultAndNoSkipWins) {
    struct Case {
        std::vector<const char*> Args;
        bool Skip;
    };
    // The last pair is the one that rules out "the later option wins": there --skip comes after
    // --no-skip and the result is still false.
    const Case cases[] = {
        {{"--skip"}, true}, {{"--no-skip"}, false}, {{"--skip", "--no-skip"}, false}, {{"--no-skip", "--skip"}, false},
    };
    for (const Case& c : cases) {
        RenderOptions o;
        std::string error;
        ASSERT_TRUE(Parse(c.Args, o, error)) << error;
        // The argument count is printed as well because two of the cases begin with the same word.
        EXPECT_EQ(o.Skip, c.Skip) << c.Args[0] << " " << c.Args.size();
    }
}

TEST(OrbRenderOptionsTest, BadArgumentsGiveOneLineNamingTheOption) {
    struct Case {
        std::vector<const char*> Args;
        const char* Names;  // the option or argument the refusal must name
    };
    // Several cases sit just past a limit: view 4, turn 91, fill 256 and position 4194304. A crop
    // is x, y, width, height, so 600,0,41,1 ends at column 641 of a frame 640 wide, and 0,0,321,1
    // is one column too wide for view 2 with its 320.
    const Case bad[] = {
        {{"--frobnicate"}, "--frobnicate"},  {{"--view"}, "--view"},           {{"--view", "4"}, "--view"},
        {{"--view", "x"}, "--view"},         {{"--pos", "1,2"}, "--pos"},      {{"--pos", "1,2,3,4"}, "--pos"},
        {{"--pos", "1,,3"}, "--pos"},        {{"--dir", "0,0"}, "--dir"},      {{"--dir", "1"}, "--dir"},
        {{"--turn", "91"}, "--turn"},        {{"--turn", "5x"}, "--turn"},     {{"-o", ""}, "-o"},
        {{"--world", ""}, "--world"},        {{"--dir", "2000000,1"}, "--dir"}, {{"extra"}, "extra"},
        {{"--fill", "256"}, "--fill"},       {{"--fill", "-1"}, "--fill"},     {{"--pos", "0,0,4194304"}, "--pos"},
        {{"--crop", "0,0,0,1"}, "--crop"},   {{"--crop", "-1,0,2,2"}, "--crop"}, {{"--crop", "1,2,3"}, "--crop"},
        {{"--crop", "600,0,41,1"}, "--crop"}, {{"--crop", "0,0,321,1", "--view", "2"}, "--crop"},
        {{"--threads", "0"}, "--threads"},   {{"--threads", "two"}, "--threads"},
    };
    for (const Case& c : bad) {
        RenderOptions o;
        std::string error;
        EXPECT_FALSE(Parse(c.Args, o, error)) << c.Args[0];
        // Searching backwards from position 0 can match only at the very start, so this checks the
        // prefix without scanning the rest of the text.
        EXPECT_EQ(error.rfind("orb-render: ", 0), 0u) << error;
        EXPECT_NE(error.find(c.Names), std::string::npos) << error;
        // This must come before the newline check: for an empty string size() - 1 wraps round to
        // npos, which is also what find returns, and the comparison below would pass.
        ASSERT_FALSE(error.empty());
        // The first newline being the last character means exactly one line, properly ended.
        EXPECT_EQ(error.find('\n'), error.size() - 1) << error;
    }
}

// A position beyond what the camera can hold is refused with the range, so the user knows what fits.
TEST(OrbRenderOptionsTest, APositionOutOfRangeNamesTheRange) {
    // Each case breaks a different coordinate: the third by one above the range, the first by one
    // below it, the second by far.
    for (const char* pos : {"0,0,4194304", "-4194305,1,1", "1,99999999,1"}) {
        RenderOptions o;
        std::string error;
        EXPECT_FALSE(Parse({"--pos", pos}, o, error)) << pos;
        EXPECT_NE(error.find("from -4194304 to 4194303, not '" + std::string(pos) + "'"), std::string::npos) << error;
    }
    RenderOptions o;
    std::string error;
    // Both ends of the range are themselves accepted.
    EXPECT_TRUE(Parse({"--pos", "-4194304,4194303,0"}, o, error)) << error;
}

TEST(OrbRenderOptionsTest, ACropInsideTheViewsFrameIsCopiedRowByRow) {
    RenderOptions o;
    std::string error;
    // The view given after the crop still decides the frame it must fit: 320 x 200 for view 2.
    ASSERT_TRUE(Parse({"--crop", "1,1,319,199", "--view", "2"}, o, error)) << error;
    // Parsed into the same options, so this crop takes the place of the one above and is what
    // CropFrame gets below.
    ASSERT_TRUE(Parse({"--crop", "1,1,2,2"}, o, error)) << error;
    // Each pixel holds y * 4 + x, so a value tells where it came from. The crop starts at column
    // 1, row 1 and takes 5 and 6 from row 1, then 9 and 10 from row 2.
    const uint8_t frame[4 * 3] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    uint8_t out[4 * 3] = {};
    int32_t w = 0, h = 0;
    CropFrame(o, frame, 4, 3, out, w, h);
    EXPECT_EQ(w, 2);
    EXPECT_EQ(h, 2);
    // The cropped rows lie directly one after the other, with no gap left from the wider source
    // frame.
    EXPECT_EQ(std::vector<uint8_t>(out, out + 4), (std::vector<uint8_t>{5, 6, 9, 10}));
    // Without a crop the whole frame.
    RenderOptions whole;
    CropFrame(whole, frame, 4, 3, out, w, h);
    EXPECT_EQ(w, 4);
    EXPECT_EQ(h, 3);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 12), std::vector<uint8_t>(frame, frame + 12));
}

TEST(OrbRenderPaletteTest, VgaEntriesBelowFortyAndTheColourCubeAbove) {
    const std::array<RgbColour, 256> p = DemoPalette();
    auto is = [&](int i, int r, int g, int b) { return p[i].R == r && p[i].G == g && p[i].B == b; };
    EXPECT_TRUE(is(0, 0, 0, 0));
    EXPECT_TRUE(is(1, 0, 0, 170));
    EXPECT_TRUE(is(6, 170, 85, 0));
    EXPECT_TRUE(is(7, 170, 170, 170));
    EXPECT_TRUE(is(15, 255, 255, 255));
    EXPECT_TRUE(is(16, 0, 0, 0));
    EXPECT_TRUE(is(31, 255, 255, 255));
    EXPECT_TRUE(is(32, 0, 0, 255));
    EXPECT_TRUE(is(36, 255, 0, 255));
    EXPECT_TRUE(is(39, 255, 0, 65));
    EXPECT_TRUE(is(40, 0, 0, 0));
    EXPECT_TRUE(is(220, 255, 0, 0));  // r = 5, g = b = 0
    EXPECT_TRUE(is(255, 255, 255, 255));
    // 40 + 36r + 6g + b with components 63r/5 (0, 12, 25, 37, 50, 63) widened to 8 bits.
    EXPECT_TRUE(is(40 + 36 * 1 + 6 * 2 + 3, 48, 101, 150));
}

// Reads an indexed PNG back: width, height, palette and pixel values.
bool ReadIndexed(const std::string& path, int& w, int& h, std::vector<uint8_t>& pixels,
                 std::vector<png_color>& pal) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    bool ok = false;
    // libpng reports an error by jumping back here, where setjmp then returns non-zero. The
    // reading block is skipped and the clean-up after it still runs.
    if (setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, f);
        png_read_info(png, info);
        w = static_cast<int>(png_get_image_width(png, info));
        h = static_cast<int>(png_get_image_height(png, info));
        // With a palette and a depth of 8 bits, one byte is one pixel and holds its index, so a
        // row takes exactly w bytes of the buffer.
        ok = png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE && png_get_bit_depth(png, info) == 8;
        png_colorp colours = nullptr;
        int count = 0;
        png_get_PLTE(png, info, &colours, &count);
        // The entries belong to libpng and go away with the read structure, so they are copied out
        // before it is destroyed.
        pal.assign(colours, colours + count);
        pixels.resize(static_cast<size_t>(w) * h);
        for (int y = 0; y < h; ++y) png_read_row(png, pixels.data() + static_cast<size_t>(y) * w, nullptr);
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return ok;
}

TEST(OrbRenderPngTest, PixelValuesAreThePaletteIndices) {
    std::vector<uint8_t> img(7 * 3);
    // The 21 pixels run from 0 to 20 * 12 = 240, all different and within a byte, so a swapped or
    // shifted pixel would show.
    for (size_t i = 0; i < img.size(); ++i) img[i] = static_cast<uint8_t>(i * 12);
    const std::string path =
        (testing_scratch::ScratchDir("orb_render_tool") / "indices.png").string();
    std::string error;
    ASSERT_TRUE(WriteIndexedPng(path, img.data(), 7, 3, DemoPalette(), error)) << error;
    int w = 0, h = 0;
    std::vector<uint8_t> back;
    std::vector<png_color> pal;
    ASSERT_TRUE(ReadIndexed(path, w, h, back, pal));
    EXPECT_EQ(w, 7);
    EXPECT_EQ(h, 3);
    EXPECT_EQ(back, img);
    ASSERT_EQ(pal.size(), 256u);
    // Entry 220 is pure red, so this also catches a palette written with its channels in another
    // order.
    EXPECT_EQ(pal[220].red, 255);
    EXPECT_EQ(pal[220].green, 0);
    EXPECT_FALSE(WriteIndexedPng("/nonexistent-dir/x.png", img.data(), 7, 3, DemoPalette(), error));
    EXPECT_FALSE(error.empty());
}

// Runs the program through the shell and returns "0:" or "1:" followed by what it wrote to stderr.
// The arguments are pasted in unquoted, so the shell splits them at spaces.
std::string RunProgram(const std::string& args) {
    const std::string out = (testing_scratch::ScratchDir("orb_render_tool") / "stderr.txt").string();
    const std::string cmd = std::string(ORB_RENDER_PROGRAM) + " " + args + " 2>" + out + " >/dev/null";
    const int status = std::system(cmd.c_str());
    std::FILE* f = std::fopen(out.c_str(), "r");
    std::string text;
    if (f != nullptr) {
        char buf[512];
        while (std::fgets(buf, sizeof buf, f) != nullptr) text += buf;
        std::fclose(f);
    }
    // How std::system encodes an exit status depends on the platform, so every non-zero value
    // becomes 1.
    return std::to_string(status == 0 ? 0 : 1) + ":" + text;
}

TEST(OrbRenderProgramTest, WritesTheWholeFrameAsAnIndexedPng) {
    const std::string png = (testing_scratch::ScratchDir("orb_render_tool") / "frame.png").string();
    // A picture left by an earlier run must not pass for this one's.
    std::remove(png.c_str());
    EXPECT_EQ(RunProgram("--world " + rtest::DemoWorldPath() + " --view 2 --turn 8 --turn -16 --fill 7 -o " + png),
              "0:");
    int w = 0, h = 0;
    std::vector<uint8_t> pixels;
    std::vector<png_color> pal;
    ASSERT_TRUE(ReadIndexed(png, w, h, pixels, pal));
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 200);
    // View 2: the window is the whole frame but its top row (row 0 is never drawn) and its last
    // column; those keep the fill value, and nothing inside the window does.
    for (int x = 0; x < 320; ++x) EXPECT_EQ(pixels[x], 7) << x;
    for (int y = 0; y < 200; ++y) EXPECT_EQ(pixels[static_cast<size_t>(y) * 320 + 319], 7) << y;
    size_t filledInside = 0;
    for (int y = 1; y < 200; ++y) {
        // Counts undrawn pixels and also drawn ones that happen to have colour 7, so the fill has
        // to be a colour this view does not show.
        for (int x = 0; x < 319; ++x) filledInside += pixels[static_cast<size_t>(y) * 320 + x] == 7;
    }
    EXPECT_EQ(filledInside, 0u);
}

// The frame drawn with the skip bounds (the default) is the frame drawn step by step, byte for byte,
// on one thread and on several.
TEST(OrbRenderProgramTest, TheFrameIsTheSameWithoutSkipping) {
    const std::string base = (testing_scratch::ScratchDir("orb_render_tool") / "skip").string();
    const std::string world = "--world " + rtest::DemoWorldPath();
    struct Run {
        const char* Args;
        const char* Name;
    };
    // The first run, with no extra arguments, is the reference the other three are compared with.
    const Run runs[] = {{"", "skip"}, {"--no-skip", "walk"}, {"--threads 1", "skip1"}, {"--threads 1 --no-skip", "walk1"}};
    for (const char* camera : {"--turn 8", "--view 3 --pos 1604,410,377 --dir -500000,900000"}) {
        std::vector<std::vector<uint8_t>> frames;
        for (const Run& r : runs) {
            const std::string png = base + "_" + r.Name + ".png";
            std::remove(png.c_str());
            ASSERT_EQ(RunProgram(world + " " + camera + " " + r.Args + " -o " + png), "0:") << r.Args;
            int w = 0, h = 0;
            std::vector<uint8_t> pixels;
            std::vector<png_color> pal;
            ASSERT_TRUE(ReadIndexed(png, w, h, pixels, pal));
            std::remove(png.c_str());
            frames.push_back(pixels);
        }
        for (size_t i = 1; i < frames.size(); ++i) {
            // Compared as a plain truth value, so a mismatch prints this message and not two whole
            // frames of bytes.
            EXPECT_TRUE(frames[i] == frames[0]) << camera << ": " << runs[i].Args << " differs from the default";
        }
    }
}

TEST(OrbRenderProgramTest, FailuresPrintOneLineAndExitNonZero) {
    // The first two are refused on the command line. The others get as far as the world: one file
    // does not exist, the other is the program's own binary, which exists but is no world file.
    for (const std::string& args : {std::string("--view 9"), std::string("--bogus"),
                                    std::string("--world /nonexistent/SWORLD1.DAT -o /dev/null"),
                                    std::string("--world ") + ORB_RENDER_PROGRAM + " -o /dev/null"}) {
        const std::string result = RunProgram(args);
        EXPECT_EQ(result.substr(0, 2), "1:") << args;
        const std::string text = result.substr(2);
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << args << ": " << text;
        EXPECT_EQ(text.rfind("orb-render: ", 0), 0u) << text;
    }
}

}  // namespace
