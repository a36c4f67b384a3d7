// SPDX-License-Identifier: MIT
#include "shell/demo_program.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>

#include "cp/assert.h"
#include "cp/dynvect/dvect.h"
#include "cp/program_files.h"
#include "display/interrupt_hook.h"
#include "platform/machine.h"
#include "render/render_context.h"
#include "render/render_frame.h"
#include "shell/keyboard_handler.h"
#include "world/start_camera.h"
#include "world/world_error.h"

namespace orb {

// One byte per pixel, rows packed at the width of the current mode. A smaller mode uses just the
// first Width * Height bytes, so row addresses change with every mode switch.
uint8_t FrameBuffer[kFrameBufferBytes];

const char* const kExitBanner[14] = {
    "*****************************************************************",
    "*                                                               *",
    "*                            O R B                              *",
    "*      a real-time column renderer of a 2048 x 2048 world       *",
    "*                                                               *",
    "*   walls, floors, ceilings and floating blocks, drawn column   *",
    "*        by column into an 8-bit palettised picture             *",
    "*                                                               *",
    "*       running on an emulated PC: DPMI host, VESA BIOS,        *",
    "*       keyboard and interrupt controllers, serial port         *",
    "*                                                               *",
    "*                Thank you for walking around.                  *",
    "*                                                               *",
    "*****************************************************************",
};

namespace {

// Keyboard scan codes as they appear in KeyLatch, not characters: Y is 21 whatever the shift
// state. 0 is kept for "no key held".
constexpr uint8_t kKeyUp = 72, kKeyDown = 80, kKeyPgUp = 73, kKeyPgDn = 81, kKeyLeft = 75, kKeyRight = 77;
constexpr uint8_t kKeyS = 31, kKeyB = 48, kKeyEsc = 1, kKeyY = 21;
constexpr const char* kStars64 = "****************************************************************\n";

// `detail`, when not empty, says what was wrong where, on a line of its own inside the frame.
void PrintFramedError(const char* first, const char* name, const char* detail = "") {
    std::cout << "\n\n\n" << kStars64 << first << name << "\n";
    if (detail[0] != '\0') std::cout << "* " << detail << "\n";
    std::cout << kStars64;
    std::cout.flush();
}

}  // namespace

DemoProgram::DemoProgram() {
    // The latch is part of the program's data: 0 whenever the program starts.
    KeyLatch = 0;
}

DemoProgram::~DemoProgram() = default;

void DemoProgram::Present() {
    Video.Present(std::span<const uint8_t>(FrameBuffer, kFrameBufferBytes));
}

void DemoProgram::DrawFrame() {
    if (Renderer_ != nullptr) {
        Renderer_->RenderFrame(World);
    } else {
        RenderFrame(World, Bounds_ ? &*Bounds_ : nullptr);
    }
}

void DemoProgram::PrepareSkipping() {
    if (!Skip_) return;
    Bounds_.emplace(World);
    if (Renderer_ != nullptr) Renderer_->UseSkipBounds(&*Bounds_);
}

void DemoProgram::RenderAndPresent() {
    DrawFrame();
    Present();
}

// Shifts the history by one reading (Before, Previous, Current) and samples the latch after the
// service point. Returns false when the machine wants to quit; the history has moved by then, but
// the observer is not told of that reading.
bool DemoProgram::ReadKey(Loop& s) {
    s.Before = s.Previous;
    s.Previous = s.Current;
    platform::Pc().ServicePoint();
    s.Current = KeyLatch;
    if (platform::Pc().QuitRequested()) return false;
    if (ReadObserver_ != nullptr) ReadObserver_(ReadContext_, s.Current);
    return true;
}

// The zero readings taken while idle enter the history too. A key pressed after a pause therefore
// finds Previous == 0 and starts again with the smallest step.
bool DemoProgram::ReadMovement(Loop& s) {
    if (!ReadKey(s)) return false;
    while (s.Current == 0) {
        // Nothing is held: sleep until the keyboard has something, then read again.
        platform::Pc().Halt();
        if (!ReadKey(s)) return false;
    }
    return true;
}

// A key still held from before does not count: the reading must differ from the one just before
// it. If S (31) opened the pause, further readings of 31 are passed over; after a 0, another 31 is
// accepted.
bool DemoProgram::WaitForNewKey(Loop& s) {
    for (;;) {
        if (!ReadKey(s)) return false;
        if (s.Current != 0 && s.Current != s.Previous) return true;
        platform::Pc().Halt();
    }
}

// Has to be repeated after each mode switch, since the text position is an address computed from
// the width. For 640 x 480 with homeRow 240 - 30 = 210, the text starts at byte 210 * 640 =
// 134400.
void DemoProgram::SetUpConsole(const Loop& s, int32_t homeRow) {
    Console.Reset(FrameBuffer, s.Width, s.Height);
    Console.Highlight_Colour = 255;
    Console.Shadow_Colour = 40;
    Console.Text_Colour = 220;
    Console.Alignment = 1;
    Console.Length = 0;
    Console.Home = Console.Cursor = FrameBuffer + homeRow * s.Width;
}

void DemoProgram::WriteHelp(const ViewMode& row) {
    std::cout << '\x18' << ',' << '\x19' << ',' << '\x1A' << ',' << '\x1B'
              << ",PgUp,PgDn - GO AROUND, UP, DOWN" << '\n';
    // Both ends of the window are inclusive, hence the + 1: columns 0 to 639 are 640 wide.
    std::cout << "S,B - SMALLER, BIGGER VIEW, NOW:" << (row.hVideo_End - row.hVideo_Start + 1) << "x"
              << (row.vVideo_End - row.vVideo_Start + 1) << "\n";
    std::cout << "F1 - RE-DISPLAYS THIS HELP\n";
    std::cout << "ESC - EXIT\n   \n";
    std::cout << "IF DEMO RUNS TOO SLOWLY\nUSE SMALLER VIEW SIZE";
    std::cout << "\f";
}

int DemoProgram::Run() {
    // Interrupt 9 gets its previous handler back when the hook goes, however Run ends.
    InterruptHook hook(Video, 9);
    // The terminal's stream: standard output goes to the screen's console while the frames run and
    // comes back for the exit banner or an error.
    std::streambuf* const console = std::cout.rdbuf();
    std::FILE* log = nullptr;
    Loop s;
    try {
        std::cout << "### Initializing r3D from: " << kWorldFileName << "\n";
        // The world comes first: without it nothing else is set up.
        World.Load(kWorldFileName);
        PrepareSkipping();
        std::cout << "### After r3D Init\n";
        std::cout << "### Opening LOG FILE: " << kLogFileName << "\n";
        std::cout.flush();
        log = std::fopen(ProgramFilePath(kLogFileName).c_str(), "w");
        if (log == nullptr) {
            const int why = errno;
            std::cout << "###### Cannot Create LOG FILE:" << kLogFileName << "\n";
            // The host's detail, on a line of its own: where the file was to be and the system's reason.
            std::cout << "###### " << ProgramFilePath(kLogFileName) << ": " << std::strerror(why) << "\n";
            std::cout.flush();
            return 1;
        }
        const platform::FarPointer handler = platform::Pc().CodeAddress(&KeyboardHandler);
        hook.Install(handler.Offset, handler.Selector);  // keys reach KeyboardHandler from here on
        // The display: the first view's mode, the controller and the mode reported in the log, then set.
        s.Mode = ViewModeTable[0].Mode;
        Video.QueryController(log);
        Video.QueryMode(static_cast<uint16_t>(s.Mode), log);
        std::fprintf(log, "\n\n### T_B3D : Setting Video Mode\n");
        Video.SetMode(static_cast<uint16_t>(s.Mode), true, false);
        Video.LogStatus(log);
        std::fprintf(log, "\t ERROR Returned = 0x%X\n", Video.ErrorCode);
        if (Video.ErrorCode != 0) {  // no such mode: the demo cannot run
            std::cout << "\n"
                      << "*********************************************************************\n"
                      << "* Orb ERROR: You need VESA 640x480 256 Color mode to run this demo  *\n"
                      << "*********************************************************************\n";
            std::cout.flush();
            std::fclose(log);
            return 1;
        }
        std::fprintf(log, "\n\n### T_B3D : Programming Palette\n");
        Video.ProgramPalette();
        std::fprintf(log, "\t ERROR Returned = 0x%X\n", Video.ErrorCode);
        // The frame buffer must hold the mode's whole screen.
        s.Width = Video.XResolution();
        s.Height = Video.YResolution();
        if (s.Width * s.Height > kFrameBufferBytes) {
            std::fprintf(log, "\t ERROR - Too Small Screen\n");
            std::fclose(log);
            return 1;
        }
        // The console writes into the frame from 30 rows above its middle; the frame starts black.
        SetUpConsole(s, s.Height / 2 - 30);
        std::memset(FrameBuffer, 0, static_cast<size_t>(s.Width) * s.Height);
        Video.LogStatus(log);
        std::fprintf(log, "### T_B3D: About to Prepare Video\n");
        std::fflush(log);
        // The first view, seen from the start camera.
        const ViewMode& row = ViewModeTable[0];
        World.ViewSetup(FrameBuffer, s.Width, s.Height, row.hVideo_Start, row.hVideo_End, row.vVideo_Start,
                        row.vVideo_End, row.Distance, row.vScale);
        const StartCamera& start = Start_ ? *Start_ : kStartCamera;
        World.Place(start.X, start.Y, start.Z, start.Heading);
        World.SetDirection(start.XAng, start.YAng, 0);
        // From here standard output is the screen's console: the first frame, with the help over it.
        std::cout.rdbuf(&Console);
        DrawFrame();
        WriteHelp(row);
        Present();
        // The first key only dismisses the help.
        bool quit = false;
        for (;;) {
            platform::Pc().ServicePoint();
            if (platform::Pc().QuitRequested()) {
                quit = true;
                break;
            }
            if (ReadObserver_ != nullptr) ReadObserver_(ReadContext_, KeyLatch);
            if (KeyLatch != 0) break;
            platform::Pc().Halt();
        }
        s.Current = KeyLatch;
        if (!quit) RunLoop(s);  // the frames, until the exit is confirmed or the host quits
        // A log that could not be written in full (a full disk) is a failure the user must see.
        const bool logWritten = std::ferror(log) == 0;
        const bool logClosed = std::fclose(log) == 0;
        log = nullptr;
        Video.RestoreMode();
        std::cout.rdbuf(console);
        for (const char* line : kExitBanner) std::cout << line << "\n";
        std::cout << "\n\n";
        if (!logWritten || !logClosed) std::cout << "###### Cannot Write LOG FILE:" << kLogFileName << "\n";
        std::cout.flush();
        return logWritten && logClosed ? 0 : 1;
    } catch (const WorldError& e) {
        Video.RestoreMode();
        std::cout.rdbuf(console);
        const bool missing = e.Code == WorldError_CannotOpenFile && e.Detail()[0] == '\0';
        PrintFramedError("* Orb ERROR: ", WorldErrorName(e.Code),
                         missing ? MissingWorld_.c_str() : e.Detail());
    } catch (const DVectError& e) {
        Video.RestoreMode();
        std::cout.rdbuf(console);
        PrintFramedError("* DVect ERROR: ", DVectErrorName(e.Code), e.Detail());
    } catch (...) {
        Video.RestoreMode();
        std::cout.rdbuf(console);
        PrintFramedError("* Unknown Exception", "");
    }
    // Only the exception handlers arrive here.
    if (log != nullptr) std::fclose(log);
    return 1;  // and the hook puts the previous handler of interrupt 9 back
}

std::string DemoProgram::LoadInPlace(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return path + ": cannot open the world file";
    try {
        World.r3D::Load(in);
    } catch (const WorldError& e) {
        return path + ": " + e.Message();
    } catch (const DVectError& e) {
        return path + ": " + e.Message();
    }
    return "";
}

std::string DemoProgram::ReplaceWorld(const std::string& path, const std::string& fallback) {
    // The frames must not see the bounds of the old world.
    if (Renderer_ != nullptr) Renderer_->UseSkipBounds(nullptr);
    Bounds_.reset();
    World.Unload();
    std::string error = LoadInPlace(path);
    if (!error.empty()) {
        World.Unload();
        // The world shown until now loaded before. Should it fail now, there is no world to draw:
        // its error ends the program as a failed load at start-up does.
        std::ifstream in(fallback, std::ios::binary);
        if (!in) throw WorldError(WorldError_CannotOpenFile);
        World.r3D::Load(in);
    }
    PrepareSkipping();
    RenderAndPresent();
    return error;
}

// Frame is the step that computes a new StepSize; HelpPause goes straight to Dispatch with the key
// that ended it. The loop ends on Leave or when a wait reports a quit request.
void DemoProgram::RunLoop(Loop& s) {
    Step next = Step::Frame;
    for (;;) {
        switch (next) {
            case Step::Frame:
                RenderAndPresent();
                if (!ReadMovement(s)) return;
                // Holding a key speeds up over three readings: after 0, the readings 72, 72, 72
                // give 8, 16 and 32. Switching to another key drops back to 8.
                s.StepSize = s.Current != s.Previous ? 8 : s.Current != s.Before ? 16 : 32;
                next = Step::Dispatch;
                break;
            case Step::Dispatch:
                next = Dispatch(s);
                break;
            case Step::ViewChange:
                next = ViewChange(s);
                break;
            case Step::HelpPause:
                next = HelpPause(s);
                break;
            case Step::ExitPrompt:
                next = ExitPrompt(s);
                break;
            case Step::Leave:
                return;
        }
    }
}

DemoProgram::Step DemoProgram::Dispatch(Loop& s) {
    if (Observer_ != nullptr) Observer_(ObserverContext_, s.Current, s.StepSize);
    // Walking covers one and a half steps, so 8, 16 and 32 become 12, 24 and 48; raising and
    // turning use the plain step.
    const int32_t step = s.StepSize, half = step / 2;
    switch (s.Current) {
        case kKeyUp:
            World.Move(step + half);
            return Step::Frame;
        case kKeyDown:
            World.Move(-(step + half));
            return Step::Frame;
        case kKeyPgUp:
            World.Raise(step);
            return Step::Frame;
        case kKeyPgDn:
            World.Raise(-step);
            return Step::Frame;
        case kKeyLeft:
            World.Turn(step);
            return Step::Frame;
        case kKeyRight:
            World.Turn(-step);
            return Step::Frame;
        case kKeyS:
            // Looks one entry ahead: an entry with Mode 0 ends the table and wraps the index to
            // the first view. The table must keep that end entry.
            s.ViewIndex = ViewModeTable[s.ViewIndex + 1].Mode == 0 ? 0 : s.ViewIndex + 1;
            return Step::ViewChange;
        case kKeyB:
            s.ViewIndex = s.ViewIndex == 0 ? kViewModeCount - 1 : s.ViewIndex - 1;
            return Step::ViewChange;
        case kKeyEsc:
            return Step::ExitPrompt;
        // Any other key shows the help, which is how F1 works without a case of its own.
        default:
            return Step::HelpPause;
    }
}

// Resets the mode, palette and console only when the new row uses another mode. The frame is drawn
// but not presented here, because HelpPause writes its text over it first.
DemoProgram::Step DemoProgram::ViewChange(Loop& s) {
    const ViewMode& row = ViewModeTable[s.ViewIndex];
    if (row.Mode != s.Mode) {
        s.Mode = row.Mode;
        Video.SetMode(static_cast<uint16_t>(s.Mode), true, false);
        Video.ProgramPalette();
        s.Width = Video.XResolution();
        s.Height = Video.YResolution();
        // Not checked like the start's mode: the table's modes fit (0x13 is described from the constant
        // mode table, 0x101 was checked at start). A mode that did not fit would make the clear below and
        // the renderer write past the FrameBuffer, so its size is asserted.
        ORB_ASSERT_VALUES("T_B3D", s.Width * s.Height <= kFrameBufferBytes,
                          "view mode larger than the FrameBuffer", ORB_VALUE(s.Width), ORB_VALUE(s.Height));
        SetUpConsole(s, s.Height / 2 - 15);
    }
    // The new window may be smaller than the old one, and what lies outside it would keep showing
    // the previous view.
    std::memset(FrameBuffer, 0, static_cast<size_t>(s.Width) * s.Height);
    World.ViewSetup(FrameBuffer, s.Width, s.Height, row.hVideo_Start, row.hVideo_End, row.vVideo_Start,
                    row.vVideo_End, row.Distance, row.vScale);
    DrawFrame();
    return Step::HelpPause;
}

// Expects a finished picture in FrameBuffer to write on.
DemoProgram::Step DemoProgram::HelpPause(Loop& s) {
    WriteHelp(ViewModeTable[s.ViewIndex]);
    Present();
    if (!WaitForNewKey(s)) return Step::Leave;
    // In the 320 x 200 views the overlay is wider than row 3's window, which is all the renderer paints.
    if (s.Mode < 0x100) std::memset(FrameBuffer, 0, static_cast<size_t>(s.Width) * s.Height);
    // Draws over the help text before the key that ended the pause takes effect.
    RenderAndPresent();
    return Step::Dispatch;  // with the step left from before the pause
}

// The held Esc cannot answer its own question, since a new key is required. Any key but Y resumes
// walking, and the next Frame step removes the prompt.
DemoProgram::Step DemoProgram::ExitPrompt(Loop& s) {
    RenderAndPresent();
    std::cout << "DO YOU REALLY WANT TO EXIT? (Y/N)\n"
              << "\f";
    Present();
    if (!WaitForNewKey(s)) return Step::Leave;
    return s.Current == kKeyY ? Step::Leave : Step::Frame;
}

}  // namespace orb
