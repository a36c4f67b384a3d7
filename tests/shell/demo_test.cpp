// SPDX-License-Identifier: MIT
// The whole demo on the headless emulated PC: key scripts in, what a user would see out (camera,
// frames, console text, the log).
#include <SDL.h>
#include <gtest/gtest.h>
#include <png.h>

#include <unistd.h>
#include <cstring>

#include <algorithm>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "camera/view_mode_table.h"
#include "cp/dynvect/dvect.h"
#include "shell/orb_main.h"
#include "tests/shell/demo_fixture.h"

using namespace orb;
namespace fs = std::filesystem;

namespace {

using namespace demo_test;

TEST_F(Demo, HeldUpRampsTheStepAndMovesTheCamera) {
    WriteWorld(GridWorld);
    const Outcome o = Run("F1,Up:5");
    EXPECT_EQ(o.Dispatches, (std::vector<Dispatch>{{Up, 8}, {Up, 16}, {Up, 32}, {Up, 32}, {Up, 32}}));
    // Move(12), Move(24) and three Move(48) along (1048576, 186244) from (1259, 1229) in 24.8.
    EXPECT_EQ(o.X, 1259 * 256 + 256 * (12 + 24 + 3 * 48));
    EXPECT_EQ(o.Y, 1229 * 256 + 186244 * 12 / 4096 + 186244 * 24 / 4096 + 3 * (186244 * 48 / 4096));
    EXPECT_EQ(o.Z, 340 * 256);
    EXPECT_TRUE(o.ScriptDone);  // ended because the script ran out, like a closed window
    EXPECT_EQ(o.Status, 0);
    EXPECT_NE(o.Stdout.find(kExitBanner[0]), std::string::npos);
    EXPECT_EQ(o.ModeAfterRun, 0x03);
}

TEST_F(Demo, ASecondKeyReplacesTheLatchAndTheFirstReleaseDoesNotClearIt) {
    WriteWorld(GridWorld);
    platform::KeyScript script;
    script.Tap(F1, false).Press(Up, true).Hold(2).Press(Left, true).Hold(2).Release(Up, true).Hold(2);
    script.Release(Left, true).Hold(1);
    const Outcome o = Run(script);
    EXPECT_EQ(o.Dispatches,
              (std::vector<Dispatch>{{Up, 8}, {Up, 16}, {Left, 8}, {Left, 16}, {Left, 32}, {Left, 32}}));
    // Turn(8), Turn(16), Turn(32), Turn(32) counter-clockwise from (1048576, 186244): y rises by
    // 93206, 186413, 372827 and 372827, passing the diagonal on the last turn by 162941.
    EXPECT_EQ(o.XAng, 1048576 - 162941);
    EXPECT_EQ(o.YAng, 1048576);
}

TEST_F(Demo, TheKeyThatDismissesTheFirstHelpIsNotActedOnByItself) {
    WriteWorld(GridWorld);
    EXPECT_TRUE(Run("Up").Dispatches.empty());
    const Outcome held = Run("Up:3");
    EXPECT_EQ(held.Dispatches, (std::vector<Dispatch>{{Up, 16}, {Up, 32}}));
}

TEST_F(Demo, SAndBWrapAndSetAModeOnlyBetweenTheTwoModes) {
    WriteWorld(GridWorld);
    const Outcome o = Run("N,B,S,S,B,B");
    EXPECT_EQ(o.Dispatches, (std::vector<Dispatch>{{B, 8}, {S, 8}, {S, 8}, {B, 8}, {B, 8}}));
    // Row 0 -> 3 (320x200) -> 0 -> 1 -> 0 -> 3: mode sets at start, at the two changes into and out of
    // 320x200 and once more into it; none between rows 0 and 1; and the restore at the end.
    EXPECT_EQ(o.ModeSets, 1 + 3 + 1);
    std::vector<int> widths;
    for (const auto& f : o.Frames)
        if (widths.empty() || widths.back() != f.Width) widths.push_back(f.Width);
    EXPECT_EQ(widths, (std::vector<int>{640, 320, 640, 320}));
    // The help of each view change names its window.
    const CapturingPresenter::Frame* row3 = nullptr;
    for (const auto& f : o.Frames) {
        if (f.Width == 320 && row3 == nullptr) row3 = &f;
    }
    ASSERT_NE(row3, nullptr);
    EXPECT_TRUE(TextAt(*row3, "S,B - SMALLER, BIGGER VIEW, NOW:240x120", 200 / 2 - 15 + 10));
}

// A view change clears the frame before it draws the new view: what the old, larger window or the
// other mode left in the FrameBuffer is gone from the help that follows (the console's text aside).
TEST_F(Demo, AViewChangeClearsTheFrame) {
    WriteWorld(GridWorld);
    struct Case {
        const char* Keys;
        int Row, Width, Home;  // Home: the console's home row, moved only by a mode change
    };
    // Row 0 to 1 in the same mode, row 0 to 3 through a mode change.
    for (const Case c : {Case{"N,S", 1, 640, 480 / 2 - 30}, Case{"N,B", 3, 320, 200 / 2 - 15}}) {
        const Outcome o = Run(c.Keys);
        ASSERT_GE(o.Frames.size(), 3u) << c.Keys;
        const CapturingPresenter::Frame& help = o.Frames.back();  // the help of the new view
        ASSERT_EQ(help.Width, c.Width) << c.Keys;
        const int home = c.Home;
        EXPECT_TRUE(TextAt(help, "F1 - RE-DISPLAYS THIS HELP", home + 20)) << c.Keys;
        EXPECT_TRUE(BlackOutsideTheWindow(help, c.Row, home - 2, home + 7 * 10 + 2)) << c.Keys;
    }
}

// In the 320 x 200 views the help is wider than row 3's window, so the key that ends the pause clears
// the frame before the next one is drawn; no letter of the help stays beside the window.
TEST_F(Demo, TheHelpPauseOfA320x200ViewClearsTheFrame) {
    WriteWorld(GridWorld);
    const Outcome o = Run("N,B,Up");
    EXPECT_EQ(o.Dispatches, (std::vector<Dispatch>{{B, 8}, {Up, 8}}));
    ASSERT_GE(o.Frames.size(), 3u);
    const auto& help = o.Frames[o.Frames.size() - 3];
    ASSERT_EQ(help.Width, 320);
    EXPECT_TRUE(TextAt(help, kHelpLine1, 200 / 2 - 15));
    // The frame drawn when the pause ends, and the one of the move.
    EXPECT_TRUE(BlackOutsideTheWindow(o.Frames[o.Frames.size() - 2], 3));
    EXPECT_TRUE(BlackOutsideTheWindow(o.Frames.back(), 3));
}

TEST_F(Demo, UnknownKeysShowTheHelpOnceWhileHeld) {
    WriteWorld(GridWorld);
    const Outcome o = Run("N,F1:4,Y,59:3");
    // F1 shows the help; held, it does not repeat; Y (outside the prompt) is an unknown key too, and the
    // key that ends a help pause is dispatched at once with the step from before it.
    EXPECT_EQ(o.Dispatches, (std::vector<Dispatch>{{F1, 8}, {Y, 8}, {F1, 8}}));
    int helps = 0;
    for (const auto& f : o.Frames) helps += TextAt(f, "F1 - RE-DISPLAYS THIS HELP", 480 / 2 - 30 + 20);
    EXPECT_EQ(helps, 1 + 3);  // the first help and one per pause
}

TEST_F(Demo, EscThenNReturnsToRendering) {
    WriteWorld(GridWorld);
    const Outcome o = Run("N,Esc,N,Up");
    EXPECT_EQ(o.Dispatches, (std::vector<Dispatch>{{Esc, 8}, {Up, 8}}));
    EXPECT_EQ(o.X, 1259 * 256 + 256 * 12);
    int prompts = 0;
    for (const auto& f : o.Frames) prompts += TextAt(f, "DO YOU REALLY WANT TO EXIT? (Y/N)", 480 / 2 - 30);
    EXPECT_EQ(prompts, 1);
}

TEST_F(Demo, EscThenYLeavesWithTheBanner) {
    WriteWorld(GridWorld);
    const Outcome o = Run("N,Esc,Y,Up");
    EXPECT_EQ(o.Dispatches, (std::vector<Dispatch>{{Esc, 8}}));
    EXPECT_FALSE(o.ScriptDone);  // left on Y, before the script's end
    EXPECT_EQ(o.Status, 0);
    EXPECT_EQ(o.ModeAfterRun, 0x03);
    // The banner: 14 lines of 65 characters framed by asterisks, then two empty lines.
    const std::string tail = o.Stdout.substr(o.Stdout.find("### Opening LOG FILE: SWORLD1.LOG\n") + 34);
    std::istringstream lines(tail);
    std::string line;
    for (int i = 0; i < 14; ++i) {
        ASSERT_TRUE(std::getline(lines, line));
        ASSERT_EQ(line.size(), 65u) << i;
        EXPECT_EQ(line.front(), '*');
        EXPECT_EQ(line.back(), '*');
        if (i == 0 || i == 13) {
            EXPECT_EQ(line, std::string(65, '*'));
        }
    }
    EXPECT_EQ(tail.substr(tail.size() - 4), "*\n\n\n");
    // The keyboard vector is the host's again.
    EXPECT_EQ(o.Vector9Selector, platform::DescriptorTable::kHostCode);
    EXPECT_EQ(o.Vector9Offset, platform::DpmiHost::HostHandlerOffset(9));
}

TEST_F(Demo, ConsoleLinesAndTheOverlaysInTheFrames) {
    WriteWorld(GridWorld);
    const Outcome o = Run("N,Esc,Y");
    EXPECT_TRUE(
        o.Stdout.starts_with("### Initializing r3D from: SWORLD1.DAT\n"
                             "### Restoring 3D structure from: SWORLD1.DAT\n"
                             "### After r3D Init\n"
                             "### Opening LOG FILE: SWORLD1.LOG\n*****"))
        << o.Stdout;
    ASSERT_GE(o.Frames.size(), 1u);
    const auto& first = o.Frames[0];
    const int home = 480 / 2 - 30;
    EXPECT_TRUE(TextAt(first, kHelpLine1, home));
    EXPECT_TRUE(TextAt(first, "S,B - SMALLER, BIGGER VIEW, NOW:560x360", home + 10));
    EXPECT_TRUE(TextAt(first, "ESC - EXIT", home + 30));
    EXPECT_TRUE(TextAt(first, "USE SMALLER VIEW SIZE", home + 60));
    // The embossed look: white rim up-left of the first arrow's top pixel, black shadow down-right.
    const int x = 320 - 39 * 4;  // the first line has 39 characters
    EXPECT_EQ(first.At(x + 3, home), 255);
    EXPECT_EQ(first.At(x + 5, home + 2 + 6), 40);
    // Outside the window and the text the frame stays black.
    EXPECT_EQ(first.At(5, 5), 0);
    EXPECT_EQ(first.At(620, 470), 0);
}

TEST_F(Demo, LogSectionsInOrder) {
    WriteWorld(GridWorld);
    Run("N,Esc,Y");
    const std::string log = ReadFile(kLogFileName);
    const char* sections[] = {
        "\n\n### WDPMI: Reading DPMI Information\n\t ERROR Returned = 0x0\n\t DPMI Version: 0.90\n",
        "\n\n### WDPMI: Reading Memory Information\n",
        "\n\n### WDPMI: Allocating 0000:0000 Selector\n",
        "\n\n### WDPMI: Setting 0000:0000 Selector Limit\n\t ERROR Returned = 0x0\n",
        "\n\n### VESA: Allocating Real Mode Memory for VBE Info\n",
        "\n\n### VESA: Obtaining VBE Info\n\t ERROR Returned = 0x0 0x0\n\t VBE Version  = 2.00\n",
        "\n\n### VESA: Obtaining Current Mode\n\t ERROR Returned = 0x0 0x0\n\t Mode Returned = 0x3\n",
        "\n\n### VESA: Allocating Real Mode Memory for Mode Info\n",
        "\n\n### VESA: Obtaining VBE Mode 0x101 Info\n\t ERROR Returned = 0x0 0x0\n"
        "\t ModeAttributes       = 0x9B\n",
        "\t OffScreenMemSize     = 0x0\n\n\n### T_B3D : Setting Video Mode\n"
        "### VESA: After Video Mode Set Status\n\t WinFunc_CS           = 0xC000\n",
        "\t Window_Tail          = 45056\n",
        "\t Data.Regs.ss         = 0x0\n\t ERROR Returned = 0x0\n"
        "\n\n### T_B3D : Programming Palette\n\t ERROR Returned = 0x0\n"
        "### VESA: After Video Mode Set Status\n",
        "\t Data.Regs.ss         = 0x0\n### T_B3D: About to Prepare Video\n"};
    size_t at = 0;
    for (const char* s : sections) {
        const size_t found = log.find(s, at);
        ASSERT_NE(found, std::string::npos) << "missing or out of order:\n" << s;
        at = found + std::strlen(s);
    }
    EXPECT_EQ(at, log.size());  // nothing after the start-up
    EXPECT_TRUE(fs::exists("D0.TXT"));
    EXPECT_EQ(fs::file_size("D0.TXT"), 0u);
}

// The whole log of a start-up, line by line, against the one checked in. In the fixture "<number>"
// stands for a decimal number: the memory figures the emulated host takes from the machine it runs on.
TEST_F(Demo, TheStartUpLogLineByLine) {
    std::ifstream in(ORB_SHELL_FIXTURES "/start_up.log", std::ios::binary);
    ASSERT_TRUE(in) << ORB_SHELL_FIXTURES "/start_up.log";
    const std::string fixture(std::istreambuf_iterator<char>(in), {});
    WriteWorld(GridWorld);
    Run("N,Esc,Y");
    const std::string log = ReadFile(kLogFileName);
    const auto lines = [](const std::string& text) {
        std::vector<std::string> out;
        std::istringstream stream(text);
        for (std::string line; std::getline(stream, line);) out.push_back(line);
        return out;
    };
    const std::vector<std::string> want = lines(fixture), got = lines(log);
    EXPECT_EQ(got.size(), want.size());
    EXPECT_EQ(log.back(), '\n');
    for (size_t i = 0; i < std::min(got.size(), want.size()); ++i) {
        const size_t hole = want[i].find("<number>");
        bool same = got[i] == want[i];
        if (hole != std::string::npos) {
            const std::string before = want[i].substr(0, hole), after = want[i].substr(hole + 8);
            const size_t digits = got[i].size() - std::min(got[i].size(), before.size() + after.size());
            same = digits > 0 && got[i].starts_with(before) && got[i].ends_with(after) &&
                   got[i].substr(before.size(), digits).find_first_not_of("0123456789") == std::string::npos;
        }
        EXPECT_TRUE(same) << "line " << i + 1 << ":\n  log:     \"" << got[i] << "\"\n  fixture: \""
                          << want[i] << "\"";
    }
}

TEST_F(Demo, MissingWorldGivesTheFramedWorldErrorBeforeTheLog) {
    const Outcome o = Run("Esc,Y");
    const std::string stars(64, '*');
    EXPECT_EQ(o.Stdout,
              "### Initializing r3D from: SWORLD1.DAT\n### Restoring 3D structure from: SWORLD1.DAT\n\n\n\n" +
                  stars + "\n* Orb ERROR: Cannot Open File\n" + stars + "\n");
    EXPECT_FALSE(fs::exists(kLogFileName));
    EXPECT_EQ(o.Status, 1);  // a failure, not success
    EXPECT_EQ(o.ModeSets, 0);
    EXPECT_TRUE(o.Frames.empty());
}

TEST_F(Demo, DamagedTablesGiveTheFramedStoreError) {
    std::string damaged = GridWorld;
    damaged[16] ^= 0x55;  // the tag of the first level record
    WriteWorld(damaged);
    const Outcome o = Run("Esc,Y");
    const std::string stars(64, '*');
    // The store's text, and on a line of its own where and what: 0xFD ^ 0x55 made the tag 6632616.
    EXPECT_TRUE(o.Stdout.ends_with("\n\n\n" + stars + "\n* DVect ERROR: " + DVectErrorName(DVE_Corrupted) +
                                   "\n* Patterns, level 3 (tag 6632701), record at byte 16: tag 6632616, not "
                                   "6632701\n" +
                                   stars + "\n"))
        << o.Stdout;
    EXPECT_EQ(o.Status, 1);
    WriteWorld(GridWorld.substr(0, GridWorld.size() / 2));  // cut off in the middle of a table
    const std::string cut = Run("Esc,Y").Stdout;
    EXPECT_NE(cut.find("* DVect ERROR: " + std::string(DVectErrorName(DVE_Read_Error)) + "\n* "), std::string::npos)
        << cut;
    EXPECT_NE(cut.find(", but the stream holds only "), std::string::npos) << cut;
    WriteWorld(GridWorld.substr(0, 15));
    EXPECT_NE(Run("Esc,Y").Stdout.find("* Orb ERROR: Cannot Read from File - File Corrupted\n"),
              std::string::npos);
}

TEST_F(Demo, ARefusedWorldSaysWhatIsWrongInsideTheFrame) {
    std::string damaged = GridWorld;
    damaged[0] ^= 0x01;  // the magic number
    WriteWorld(damaged);
    const Outcome o = Run("Esc,Y");
    const std::string stars(64, '*');
    EXPECT_TRUE(o.Stdout.ends_with("\n\n\n" + stars + "\n* Orb ERROR: File Corrupted or Wrong Type\n" +
                                   "* world header: magic 0x00075C16, not 0x00075C17\n" + stars + "\n"))
        << o.Stdout;
}

// The start-up's own failures: the BIOS refuses the first view's mode, or reports a screen larger than
// the FrameBuffer; and an exception of a type the program does not know. The log keeps the driver's
// reports, nothing is drawn, and the display and the keyboard vector are the host's again at the end.
TEST_F(Demo, StartUpFailuresSayWhatWentWrong) {
    WriteWorld(GridWorld);
    const std::string opened = "### Opening LOG FILE: SWORLD1.LOG\n";
    const std::string stars(64, '*');

    const Outcome refused =
        Run("Esc,Y", [](platform::Machine& pc, CapturingPresenter&) { pc.VideoRom().RefuseMode(0x101); });
    EXPECT_TRUE(
        refused.Stdout.ends_with(opened +
                                 "\n*********************************************************************\n"
                                 "* Orb ERROR: You need VESA 640x480 256 Color mode to run this demo  *\n"
                                 "*********************************************************************\n"))
        << refused.Stdout;
    EXPECT_TRUE(ReadFile(kLogFileName).ends_with("\t Data.Regs.ss         = 0x0\n\t ERROR Returned = 0x1\n"))
        << ReadFile(kLogFileName);
    EXPECT_TRUE(refused.Frames.empty());
    EXPECT_EQ(refused.Status, 1);
    EXPECT_EQ(refused.ModeAfterExit, 0x03);
    EXPECT_EQ(refused.Vector9Offset, platform::DpmiHost::HostHandlerOffset(9));

    const Outcome large = Run("Esc,Y", [](platform::Machine& pc, CapturingPresenter&) {
        pc.VideoRom().ReportMode(0x101, 800, 600, 64);
    });
    EXPECT_TRUE(large.Stdout.ends_with(opened)) << large.Stdout;  // no console message
    EXPECT_TRUE(ReadFile(kLogFileName)
                    .ends_with("\n\n### T_B3D : Programming Palette\n\t ERROR Returned = 0x0\n"
                               "\t ERROR - Too Small Screen\n"))
        << ReadFile(kLogFileName);
    EXPECT_TRUE(large.Frames.empty());
    EXPECT_EQ(large.Status, 1);
    EXPECT_EQ(large.ModeAfterExit, 0x03);
    EXPECT_EQ(large.Vector9Offset, platform::DpmiHost::HostHandlerOffset(9));

    const Outcome unknown =
        Run("Esc,Y", [](platform::Machine&, CapturingPresenter& screen) { screen.ThrowOnShow = true; });
    EXPECT_TRUE(
        unknown.Stdout.ends_with(opened + "\n\n\n" + stars + "\n* Unknown Exception\n" + stars + "\n"))
        << unknown.Stdout;
    EXPECT_EQ(unknown.ModeAfterRun, 0x03);  // restored by the handler itself
    EXPECT_EQ(unknown.Status, 1);
    EXPECT_EQ(unknown.Vector9Offset, platform::DpmiHost::HostHandlerOffset(9));
}

// A view change does not check the mode's size against the FrameBuffer as the start does, but asserts
// it: a BIOS that described 0x101 as larger after the start would make the view change write past it.
TEST_F(Demo, AViewChangeToAModeLargerThanTheFrameBufferStops) {
#if !defined(ORB_ASSERTIONS)
    GTEST_SKIP() << "assertions are compiled out in this build";
#endif
    WriteWorld(GridWorld);
    // The first frame shown changes the BIOS's description of 0x101; B and S then leave and reenter it.
    const auto changeTheBios = [](platform::Machine& pc, CapturingPresenter& screen) {
        screen.OnShow = [&pc] { pc.VideoRom().ReportMode(0x101, 800, 600, 64); };
    };
    EXPECT_DEATH(Run("N,B,S", changeTheBios),
                 "Assertion failed: view mode larger than the FrameBuffer, file T_B3D, line [0-9]+\n"
                 "\t s.Width = 800, s.Height = 600\n");
}

TEST_F(Demo, NoWritableLogLeavesTheDisplayAlone) {
    WriteWorld(GridWorld);
    fs::create_directory(kLogFileName);  // a directory of that name cannot be opened for writing
    const Outcome o = Run("Esc,Y");
    EXPECT_TRUE(
        o.Stdout.ends_with("### Opening LOG FILE: SWORLD1.LOG\n###### Cannot Create LOG FILE:SWORLD1.LOG\n"
                           "###### SWORLD1.LOG: Is a directory\n"))
        << o.Stdout;
    EXPECT_EQ(o.Status, 1);
    EXPECT_EQ(o.ModeSets, 0);
    EXPECT_TRUE(o.Frames.empty());
    EXPECT_EQ(o.Vector9Offset, platform::DpmiHost::HostHandlerOffset(9));
}

TEST_F(Demo, OrbRecordsEveryPresentedFrameAsIndexedPng) {
    WriteWorld(GridWorld);
    const char* argv[] = {"orb", "--keys", "N,Esc,Y", "--record", "frames"};
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(OrbMain(5, argv), 0);
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find(kExitBanner[2]), std::string::npos);
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);  // headless: SDL video never started
    // The first help, the first frame step, the frame before the prompt and the prompt.
    EXPECT_TRUE(fs::exists("frames/frame-00003.png"));
    EXPECT_FALSE(fs::exists("frames/frame-00004.png"));
    const auto read = [](const char* path) {
        CapturingPresenter::Frame f{0, 0, {}};
        std::FILE* file = std::fopen(path, "rb");
        if (file == nullptr) return f;
        png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        if (setjmp(png_jmpbuf(png)) == 0) {
            png_init_io(png, file);
            png_read_info(png, info);
            f.Width = static_cast<int>(png_get_image_width(png, info));
            f.Height = static_cast<int>(png_get_image_height(png, info));
            EXPECT_EQ(png_get_color_type(png, info), PNG_COLOR_TYPE_PALETTE);
            f.Pixels.resize(static_cast<size_t>(f.Width) * f.Height);
            for (int y = 0; y < f.Height; ++y) png_read_row(png, f.Pixels.data() + y * f.Width, nullptr);
        }
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(file);
        return f;
    };
    const auto help = read("frames/frame-00000.png");
    ASSERT_EQ(help.Width, 640);
    EXPECT_TRUE(TextAt(help, "F1 - RE-DISPLAYS THIS HELP", 480 / 2 - 30 + 20));
    const auto prompt = read("frames/frame-00003.png");
    ASSERT_EQ(prompt.Height, 480);
    EXPECT_TRUE(TextAt(prompt, "DO YOU REALLY WANT TO EXIT? (Y/N)", 480 / 2 - 30));
    EXPECT_FALSE(TextAt(read("frames/frame-00002.png"), "DO YOU REALLY WANT TO EXIT? (Y/N)", 480 / 2 - 30));
}

// --threads draws the demo's frames on several threads: every presented frame of a walk through view
// changes is the same, byte for byte, as on the demo's one thread.
TEST_F(Demo, FramesOnFourThreadsAreTheFramesOnOne) {
    WriteWorld(GridWorld);
    const auto record = [](const char* threads, const char* dir) {
        const char* argv[] = {
            "orb", "--keys", "N,Up:3,Left:2,S,Up:2,B,B,Right:3,Esc,Y", "--threads", threads, "--record", dir};
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(OrbMain(7, argv), 0);
        ::testing::internal::GetCapturedStdout();
    };
    record("1", "one");
    record("4", "four");
    const auto bytes = [](const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    int frames = 0;
    for (; fs::exists(fs::path("one") / FrameName(frames)); ++frames) {
        EXPECT_EQ(bytes(fs::path("one") / FrameName(frames)), bytes(fs::path("four") / FrameName(frames)))
            << FrameName(frames);
    }
    EXPECT_GE(frames, 10);
    EXPECT_FALSE(fs::exists(fs::path("four") / FrameName(frames)));
}

// Skipping the walk's empty stretches (the default) changes no picture: every presented frame of a walk
// through the demo world, with its view changes, is the same byte for byte as with --no-skip, which
// draws every step, on the demo's one thread and on four.
TEST_F(Demo, FramesWithoutSkippingAreTheFramesWithIt) {
    const auto record = [](std::vector<const char*> extra, const char* dir) {
        std::vector<const char*> argv = {"orb", "--world", ORB_DEMO_WORLD, "--keys",
                                         "N,Up:4,Left:2,S,Up:2,B,B,PgUp:3,Right:3,Up:6,Esc,Y", "--record", dir};
        argv.insert(argv.end(), extra.begin(), extra.end());
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(OrbMain(static_cast<int>(argv.size()), argv.data()), 0) << dir;
        ::testing::internal::GetCapturedStdout();
    };
    record({}, "skip");
    record({"--no-skip"}, "walk");
    record({"--threads", "4"}, "skip4");
    record({"--threads", "4", "--no-skip"}, "walk4");
    const auto bytes = [](const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    int frames = 0;
    for (; fs::exists(fs::path("walk") / FrameName(frames)); ++frames) {
        const std::string walked = bytes(fs::path("walk") / FrameName(frames));
        for (const char* dir : {"skip", "skip4", "walk4"}) {
            EXPECT_EQ(bytes(fs::path(dir) / FrameName(frames)), walked) << dir << "/" << FrameName(frames);
        }
    }
    EXPECT_GE(frames, 20);
    for (const char* dir : {"skip", "skip4", "walk4"}) EXPECT_FALSE(fs::exists(fs::path(dir) / FrameName(frames))) << dir;
}

}  // namespace
