// SPDX-License-Identifier: MIT
// The demo program T_B3D: its long-lived objects and its entry point.
//
// A DemoProgram is what the DOS run-time would set up before the entry point runs: constructing it
// constructs the program's static objects in their order (the VideoDriver, the TextConsole, the
// renderer object Orb with the world, the serial diagnostic channel, D0.TXT), destroying it destroys
// them in reverse (the VideoDriver restoring the display mode found at start). It runs on the
// emulated PC that is current (platform::Machine), in its current folder (ProgramFilePath), where it
// loads SWORLD1.DAT and writes SWORLD1.LOG and D0.TXT.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "camera/orb.h"
#include "camera/view_mode_table.h"
#include "display/diagnostic_file.h"
#include "display/serial_channel.h"
#include "display/video_driver.h"
#include "render/skip_bounds.h"
#include "render/threaded_renderer.h"
#include "shell/text_console.h"
#include "world/start_camera.h"

namespace orb {

inline constexpr int kFrameBufferBytes = 640 * 480;
// The picture: palette indices, a mode of W x H pixels using the first W x H bytes, rows of W.
extern uint8_t FrameBuffer[kFrameBufferBytes];

inline constexpr const char* kWorldFileName = "SWORLD1.DAT";
inline constexpr const char* kLogFileName = "SWORLD1.LOG";

// The exit banner: 14 lines of 65 characters.
extern const char* const kExitBanner[14];

class DemoProgram {
  public:
    DemoProgram();
    ~DemoProgram();
    DemoProgram(const DemoProgram&) = delete;
    DemoProgram& operator=(const DemoProgram&) = delete;

    // The entry point: start-up, the frame loop until the exit is confirmed (or the host asks the
    // program to quit: the window was closed or the key script ran out), and the way out. Takes no
    // arguments. Returns the exit status: 0 after the exit banner, 1 on every failure (no world, no
    // log, no display mode, an exception, a log that could not be written in full).
    int Run();

    // Draws the frames on `threads` threads from now on (the host's --threads; before Run). With 1, the
    // default, each frame is drawn by RenderFrame on the program's thread with the program's one static
    // pool, as the DOS program draws it; the pictures are the same on any number.
    void DrawOnThreads(int threads) {
        Renderer_ = threads > 1 ? std::make_unique<ThreadedRenderer>(threads) : nullptr;
    }

    // Whether the frames skip the walk's empty stretches (the default) or draw every step (the host's
    // --no-skip, for comparisons; before Run). With skipping, Run builds the world's skip bounds right
    // after loading it, before the first frame, and draws every frame with them, on one thread or on
    // several; the pictures are the same either way.
    void SkipEmptySteps(bool skip) { Skip_ = skip; }

    // Called before each dispatch of a key with the key and the step (8, 16 or 32) it is dispatched
    // with; for diagnostics and tests. Not called while a frame is drawn.
    using DispatchObserver = void (*)(void* context, uint8_t key, int32_t step);
    void ObserveDispatch(DispatchObserver observer, void* context) {
        Observer_ = observer;
        ObserverContext_ = context;
    }

    // Called after each read of the KeyLatch with the value read, unless the host asked the program
    // to quit at that read; for recording what the program saw. Not called while a frame is drawn.
    using ReadObserver = void (*)(void* context, uint8_t latch);
    void ObserveReads(ReadObserver observer, void* context) {
        ReadObserver_ = observer;
        ReadContext_ = context;
    }

    // Where the camera starts instead of kStartCamera (the host's --pos and --direction, or the camera
    // of a world built from a scene; before Run).
    void StartAt(const StartCamera& camera) { Start_ = camera; }

    // The detail line of the framed error when the world file cannot be opened (the host names the
    // file it presented and how to give another; before Run). Empty: none.
    void DescribeMissingWorld(std::string detail) { MissingWorld_ = std::move(detail); }

    // Between two frames (from a read observer): loads the world file at host path `path` in place of
    // the world, keeping the camera, its direction and the view, rebuilds the skip bounds, then draws
    // and presents a frame of the new world (over whatever text the screen held). When the file does
    // not load, loads `fallback` (the world shown until then) again; should that fail too, its error
    // is thrown (WorldError, DVectError) and ends the run as a failed load does. Prints nothing.
    // Returns "" or what was wrong with `path`.
    std::string ReplaceWorld(const std::string& path, const std::string& fallback);

    // The static objects, in construction order.
    VideoDriver Video;
    TextConsole Console;
    Orb World;
    SerialChannel Serial;
    DiagnosticFile D0;

  private:
    enum class Step { Frame, Dispatch, ViewChange, HelpPause, ExitPrompt, Leave };

    // Loop state: the locals of the entry point.
    struct Loop {
        int ViewIndex = 0;
        int32_t Mode = 0;
        int32_t Width = 0, Height = 0;
        uint8_t Before = 0, Previous = 0, Current = 0;  // the last three reads of the KeyLatch
        int32_t StepSize = 8;
    };

    void RunLoop(Loop& s);
    // One read of the KeyLatch into the history. False when the host asks the program to quit.
    bool ReadKey(Loop& s);
    // Reads until the read is not 0 (frame step) / not 0 and new (help pause and exit prompt).
    bool ReadMovement(Loop& s);
    bool WaitForNewKey(Loop& s);
    Step Dispatch(Loop& s);
    Step ViewChange(Loop& s);
    Step HelpPause(Loop& s);
    Step ExitPrompt(Loop& s);
    void SetUpConsole(const Loop& s, int32_t homeRow);
    void DrawFrame();
    void RenderAndPresent();
    void Present();
    void WriteHelp(const ViewMode& row);
    // Builds the skip bounds of the loaded world and hands them to the frame drawing, when skipping.
    void PrepareSkipping();

    // Loads the world file at host path `path` into the emptied world (no console line); "" or why not.
    std::string LoadInPlace(const std::string& path);

    bool Skip_ = true;
    std::optional<StartCamera> Start_;  // null: kStartCamera
    std::string MissingWorld_;
    std::optional<SkipBounds> Bounds_;            // built by Run after the load, when Skip_
    std::unique_ptr<ThreadedRenderer> Renderer_;  // null: one thread, RenderFrame
    DispatchObserver Observer_ = nullptr;
    void* ObserverContext_ = nullptr;
    ReadObserver ReadObserver_ = nullptr;
    void* ReadContext_ = nullptr;
};

}  // namespace orb
