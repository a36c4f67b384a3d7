// SPDX-License-Identifier: MIT
// The whole demo on the headless emulated PC, for the tests of the demo and of its host: a presenter
// that keeps every frame, and a fixture that runs the demo in a scratch folder with a small grid
// world.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "camera/view_mode_table.h"
#include "platform/dpmi_host.h"
#include "platform/headless_presenter.h"
#include "platform/key_script_recorder.h"
#include "platform/machine.h"
#include "platform/video_bios.h"
#include "shell/demo_program.h"
#include "shell/font_8x8.h"
#include "shell/orb_main.h"
#include "world/r3d.h"

namespace orb::demo_test {

namespace fs = std::filesystem;

// The headless presenter that also keeps every shown frame.
class CapturingPresenter final : public platform::Presenter {
  public:
    struct Frame {
        int Width, Height;
        std::vector<uint8_t> Pixels;
        uint8_t At(int x, int y) const { return Pixels[static_cast<size_t>(y) * Width + x]; }
    };
    explicit CapturingPresenter(platform::KeyScript script) : Keys_(std::move(script)) {}
    void Show(const uint8_t* pixels, int width, int height, const platform::DacColour*) override {
        if (ThrowOnShow) throw std::runtime_error("presenter lost");
        if (OnShow) OnShow();
        Frames.push_back(Frame{width, height, std::vector<uint8_t>(pixels, pixels + width * height)});
    }
    void Poll(platform::InputSink& sink) override { Keys_.Poll(sink); }
    void Wait(platform::InputSink& sink) override { Keys_.Wait(sink); }
    bool ScriptDone() const { return Keys_.ScriptDone(); }

    std::vector<Frame> Frames;
    bool ThrowOnShow = false;      // an exception of no type the program knows, from inside Present
    std::function<void()> OnShow;  // called as each frame is shown

  private:
    platform::HeadlessPresenter Keys_;
};

struct Dispatch {
    uint8_t Key;
    int32_t Step;
    bool operator==(const Dispatch&) const = default;
};

struct Outcome {
    std::string Stdout;
    std::vector<Dispatch> Dispatches;
    std::vector<CapturingPresenter::Frame> Frames;
    int Status = -1;         // what the entry point returned
    int ModeAfterRun = -1;   // the display mode when the entry point returned
    int ModeAfterExit = -1;  // the display mode after the program's objects were destroyed
    int ModeSets = 0;        // 4F02h calls of the whole run
    int32_t X = 0, Y = 0, Z = 0, XAng = 0, YAng = 0;
    bool ScriptDone = false;
    uint16_t Vector9Selector = 0;  // interrupt 9 after the run
    uint32_t Vector9Offset = 0;
};

class Demo : public ::testing::Test {
  protected:
    static inline fs::path Dir;
    static inline std::string GridWorld;  // the bytes of a small grid world file

    static void SetUpTestSuite() {
        Dir = fs::temp_directory_path() /
              ("orb-demo-test-" + std::to_string(getpid()));  // tests run in parallel processes
        fs::remove_all(Dir);
        fs::create_directories(Dir);
        // orb reads its config file from here: none unless a test writes one, whatever the user has.
        setenv("XDG_CONFIG_HOME", (Dir / "config").c_str(), 1);
        r3D world;
        world.SizeX = kWorldSize;
        world.SizeY = kWorldSize;
        world.MaxScale = kWorldMaxScale;
        world.BuildGridWorld(0, 16, 60, 100, 150, 200);
        world.BuildGridWorld(1, 16, 60, 100, 150, 200);
        world.ComputeHRefs();
        std::ostringstream bytes;
        world.Save(bytes);
        GridWorld = bytes.str();
    }
    static void TearDownTestSuite() { fs::remove_all(Dir); }

    void SetUp() override {
        Cwd_ = fs::current_path();
        for (const auto& e : fs::directory_iterator(Dir)) fs::remove_all(e.path());
        fs::current_path(Dir);
    }
    void TearDown() override { fs::current_path(Cwd_); }

    static void WriteWorld(const std::string& bytes) {
        std::ofstream(kWorldFileName, std::ios::binary) << bytes;
    }
    static std::string ReadFile(const char* name) {
        std::ifstream in(name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // `prepare`, when given, sets up the emulated PC (or its presenter) before the program starts.
    // The PC runs with `options`; each key read goes to `reads` when given.
    using Prepare = std::function<void(platform::Machine&, CapturingPresenter&)>;
    static Outcome Run(const platform::KeyScript& script, const Prepare& prepare = nullptr,
                       const platform::MachineOptions& options = {},
                       platform::KeyScriptRecorder* reads = nullptr) {
        Outcome out;
        auto* screen = new CapturingPresenter(script);
        platform::Machine pc{std::unique_ptr<platform::Presenter>(screen), options};
        if (prepare) prepare(pc, *screen);
        {
            DemoProgram program;
            program.ObserveDispatch(
                [](void* context, uint8_t key, int32_t step) {
                    static_cast<Outcome*>(context)->Dispatches.push_back(Dispatch{key, step});
                },
                &out);
            if (reads != nullptr) {
                program.ObserveReads(
                    [](void* context, uint8_t latch) {
                        static_cast<platform::KeyScriptRecorder*>(context)->Read(latch);
                    },
                    reads);
            }
            ::testing::internal::CaptureStdout();
            out.Status = program.Run();
            out.Stdout = ::testing::internal::GetCapturedStdout();
            out.ModeAfterRun = pc.Vga().Mode().Number;
            out.X = program.World.xOrg, out.Y = program.World.yOrg, out.Z = program.World.zOrg;
            out.XAng = program.World.xAng, out.YAng = program.World.yAng;
        }
        out.ModeAfterExit = pc.Vga().Mode().Number;
        out.ModeSets = pc.VideoRom().SetModeCalls();
        out.Frames = std::move(screen->Frames);
        out.ScriptDone = screen->ScriptDone();
        out.Vector9Selector = pc.Dpmi().VectorSelector(9);
        out.Vector9Offset = pc.Dpmi().VectorOffset(9);
        return out;
    }
    static Outcome Run(const char* keys, const Prepare& prepare = nullptr,
                       const platform::MachineOptions& options = {}) {
        std::string error;
        const auto script = platform::KeyScript::Parse(keys, error);
        EXPECT_TRUE(script) << error;
        return Run(*script, prepare, options);
    }

    // True when every pixel of `f` is 0 outside view `row`'s window, except in the rows from `textFrom`
    // to `textTo` (exclusive), where the console draws text. The renderer paints only the window's
    // columns hVideo_Start .. hVideo_End - 1 and rows vVideo_Start + 1 .. vVideo_End.
    static bool BlackOutsideTheWindow(const CapturingPresenter::Frame& f, int row, int textFrom = 0,
                                      int textTo = 0) {
        const ViewMode& v = ViewModeTable[row];
        for (int y = 0; y < f.Height; ++y) {
            if (y >= textFrom && y < textTo) continue;
            for (int x = 0; x < f.Width; ++x) {
                const bool inside =
                    x >= v.hVideo_Start && x < v.hVideo_End && y > v.vVideo_Start && y <= v.vVideo_End;
                if (!inside && f.At(x, y) != 0) {
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ") outside view " << row
                                  << "'s window is " << int{f.At(x, y)};
                    return false;
                }
            }
        }
        return true;
    }

    // The text colour's pixels of `text` as the console draws it centred at pixel row `row`.
    static bool TextAt(const CapturingPresenter::Frame& f, const std::string& text, int row) {
        const int x0 = f.Width / 2 - static_cast<int>(text.size()) * 4 + 1;
        for (size_t i = 0; i < text.size(); ++i)
            for (int r = 0; r < 8; ++r)
                for (int b = 0; b < 8; ++b)
                    if ((kFont8x8[static_cast<uint8_t>(text[i]) * 8 + r] >> (7 - b)) & 1 &&
                        f.At(x0 + static_cast<int>(i) * 8 + b, row + 1 + r) != 220)
                        return false;
        return true;
    }

    static constexpr uint8_t Up = 72, Left = 75, F1 = 59, Esc = 1, Y = 21, S = 31, B = 48;
    static constexpr const char* kHelpLine1 = "\x18,\x19,\x1A,\x1B,PgUp,PgDn - GO AROUND, UP, DOWN";

  private:
    fs::path Cwd_;
};

// What orb printed and returned for a command line (args[0] the program's name).
struct OrbRun {
    int Status;
    std::string Stdout, Stderr;
};
inline OrbRun RunOrbMain(std::vector<const char*> args) {
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    OrbRun r;
    r.Status = OrbMain(static_cast<int>(args.size()), args.data());
    r.Stdout = ::testing::internal::GetCapturedStdout();
    r.Stderr = ::testing::internal::GetCapturedStderr();
    return r;
}

// The name --record gives the n-th presented frame.
inline std::string FrameName(int n) {
    char name[32];
    std::snprintf(name, sizeof name, "frame-%05d.png", n);
    return name;
}
}  // namespace orb::demo_test
