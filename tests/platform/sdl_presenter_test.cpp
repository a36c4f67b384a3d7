// SPDX-License-Identifier: MIT
// The SDL presenter on SDL's dummy video driver: which set-1 codes the program gets for which keys,
// that host keys and closing the window never reach it as keys, and that without a display no
// invisible window is opened.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/sdl_presenter.h"

using namespace orb::platform;

namespace {

struct Recorder final : InputSink {
    struct Event {
        uint8_t Code;
        bool Extended, Pressed;
        bool operator==(const Event&) const = default;
    };
    std::vector<Event> Keys;
    int Quits = 0;
    std::vector<int32_t> MouseX;
    void Key(uint8_t code, bool extended, bool pressed) override {
        Keys.push_back({code, extended, pressed});
    }
    void Quit() override { ++Quits; }
    void MouseMotion(int32_t dx, int32_t) override { MouseX.push_back(dx); }
};

void PushKey(bool down, SDL_Scancode scancode, SDL_Keycode sym, Uint16 mod = KMOD_NONE) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = scancode;
    e.key.keysym.sym = sym;
    e.key.keysym.mod = mod;
    SDL_PushEvent(&e);
}

class Sdl : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        std::string error;
        Screen = SdlPresenter::Open(SdlOptions{false, 1}, error);
        if (Screen == nullptr) GTEST_SKIP() << "SDL's dummy video driver is not available: " << error;
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    std::unique_ptr<SdlPresenter> Screen;
    Recorder Sink;
};

void PushMouse(int32_t dx) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.xrel = dx;
    SDL_PushEvent(&e);
}

void PushClick() {
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;
    SDL_PushEvent(&e);
}

TEST_F(Sdl, AClickTakesTheMouseForTurningAndCtrlAltGivesItBack) {
    Screen.reset();
    std::string error;
    Screen = SdlPresenter::Open(SdlOptions{false, 1, true}, error);
    ASSERT_NE(Screen, nullptr) << error;
    PushMouse(5);  // not held yet: the pointer is the desktop's
    PushClick();
    Screen->Poll(Sink);  // (taking the mouse drops the motions queued before)
    PushMouse(-3);
    PushMouse(7);
    Screen->Poll(Sink);
    EXPECT_EQ(Sink.MouseX, (std::vector<int32_t>{-3, 7}));
    EXPECT_NE(Screen->Title().find("Ctrl+Alt frees the mouse"), std::string::npos) << Screen->Title();
    // Ctrl, then Alt with Ctrl down: the mouse is free, and neither key reached the program.
    PushKey(true, SDL_SCANCODE_LCTRL, SDLK_LCTRL);
    PushKey(true, SDL_SCANCODE_LALT, SDLK_LALT, KMOD_LCTRL);
    PushMouse(4);
    Screen->Poll(Sink);
    EXPECT_EQ(Sink.MouseX.size(), 2u);
    EXPECT_TRUE(Sink.Keys.empty());
    EXPECT_NE(Screen->Title().find("click to turn with the mouse"), std::string::npos) << Screen->Title();
    // Taken again, and given back by Alt, then Ctrl; free, Ctrl is an ordinary key again.
    PushClick();
    Screen->Poll(Sink);
    PushKey(true, SDL_SCANCODE_RALT, SDLK_RALT, KMOD_NONE);
    PushKey(true, SDL_SCANCODE_RCTRL, SDLK_RCTRL, KMOD_RALT);
    PushMouse(9);
    PushKey(false, SDL_SCANCODE_RCTRL, SDLK_RCTRL, KMOD_RALT);
    PushKey(false, SDL_SCANCODE_RALT, SDLK_RALT, KMOD_NONE);
    PushKey(true, SDL_SCANCODE_RCTRL, SDLK_RCTRL, KMOD_NONE);
    Screen->Poll(Sink);
    EXPECT_EQ(Sink.MouseX.size(), 2u);
    EXPECT_EQ(Sink.Keys, (std::vector<Recorder::Event>{{0x1D, true, true}}));
}

TEST_F(Sdl, WithoutMouseTurningAClickTakesNothing) {
    PushClick();
    PushMouse(5);
    Screen->Poll(Sink);
    EXPECT_TRUE(Sink.MouseX.empty());
    EXPECT_EQ(Screen->Title().find("mouse"), std::string::npos) << Screen->Title();
}

TEST_F(Sdl, ArrowsByPositionLettersByTheLetterOnTheKey) {
    PushKey(true, SDL_SCANCODE_UP, SDLK_UP);
    PushKey(false, SDL_SCANCODE_UP, SDLK_UP);
    PushKey(true, SDL_SCANCODE_KP_8, SDLK_KP_8);  // the keypad's up arrow: the same code, not extended
    PushKey(true, SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN);
    // A German layout has Y where a US keyboard has Z: the program gets the code of Y.
    PushKey(true, SDL_SCANCODE_Z, SDLK_y);
    PushKey(false, SDL_SCANCODE_Z, SDLK_z);  // released with the code of its press
    PushKey(true, SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
    PushKey(true, SDL_SCANCODE_F1, SDLK_F1);
    Screen->Poll(Sink);
    const std::vector<Recorder::Event> expected = {
        {0x48, true, true},  {0x48, true, false},  {0x48, false, true}, {0x51, true, true},
        {0x15, false, true}, {0x15, false, false}, {0x01, false, true}, {0x3B, false, true}};
    EXPECT_EQ(Sink.Keys, expected);
}

TEST_F(Sdl, HostKeysAndRepeatsNeverReachTheProgram) {
    const auto dir = std::filesystem::temp_directory_path() / ("orb-sdl-test-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const auto cwd = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    std::vector<uint8_t> frame(320 * 200, 3);
    DacColour palette[256] = {};
    Screen->Show(frame.data(), 320, 200, palette);
    PushKey(true, SDL_SCANCODE_F12, SDLK_F12);
    PushKey(false, SDL_SCANCODE_F12, SDLK_F12);
    PushKey(true, SDL_SCANCODE_PRINTSCREEN, SDLK_PRINTSCREEN);
    PushKey(true, SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT);
    PushKey(false, SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT);
    SDL_Event repeat{};
    repeat.type = SDL_KEYDOWN;
    repeat.key.repeat = 1;
    repeat.key.keysym.scancode = SDL_SCANCODE_S;
    repeat.key.keysym.sym = SDLK_s;
    SDL_PushEvent(&repeat);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    Screen->Poll(Sink);
    EXPECT_TRUE(Sink.Keys.empty());
    EXPECT_EQ(Sink.Quits, 1);
    // Two screenshots of the native frame, the second not overwriting the first.
    EXPECT_TRUE(std::filesystem::exists("orb-shot-0001.png"));
    EXPECT_TRUE(std::filesystem::exists("orb-shot-0002.png"));
    std::filesystem::current_path(cwd);
    std::filesystem::remove_all(dir);
}

TEST_F(Sdl, AltSuperAndWhatIsPressedWithThemStayWithTheHost) {
    // Up is held before Alt goes down: its release still reaches the program.
    PushKey(true, SDL_SCANCODE_UP, SDLK_UP);
    PushKey(true, SDL_SCANCODE_LALT, SDLK_LALT, KMOD_LALT);
    PushKey(true, SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT);  // fullscreen, then back
    PushKey(false, SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT);
    PushKey(true, SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT);
    PushKey(false, SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT);
    PushKey(true, SDL_SCANCODE_TAB, SDLK_TAB, KMOD_LALT);
    PushKey(true, SDL_SCANCODE_F4, SDLK_F4, KMOD_LALT);
    PushKey(false, SDL_SCANCODE_UP, SDLK_UP, KMOD_LALT);
    PushKey(false, SDL_SCANCODE_TAB, SDLK_TAB, KMOD_LALT);
    PushKey(false, SDL_SCANCODE_F4, SDLK_F4, KMOD_LALT);
    PushKey(false, SDL_SCANCODE_LALT, SDLK_LALT);
    PushKey(true, SDL_SCANCODE_RALT, SDLK_RALT, KMOD_RALT);
    PushKey(false, SDL_SCANCODE_RALT, SDLK_RALT);
    PushKey(true, SDL_SCANCODE_LGUI, SDLK_LGUI, KMOD_LGUI);
    PushKey(true, SDL_SCANCODE_L, SDLK_l, KMOD_LGUI);
    PushKey(false, SDL_SCANCODE_L, SDLK_l, KMOD_LGUI);
    PushKey(false, SDL_SCANCODE_LGUI, SDLK_LGUI);
    PushKey(true, SDL_SCANCODE_S, SDLK_s);  // Alt is up again: keys reach the program
    Screen->Poll(Sink);
    const std::vector<Recorder::Event> expected = {
        {0x48, true, true}, {0x48, true, false}, {0x1F, false, true}};
    EXPECT_EQ(Sink.Keys, expected);
}

// The title names the frame's size, and says the picture is idle once a second has passed without a
// frame, also when the program only waits for keys.
TEST_F(Sdl, TheTitleSaysIdleASecondAfterTheLastFrame) {
    std::vector<uint8_t> frame(320 * 200, 3);
    DacColour palette[256] = {};
    Screen->Show(frame.data(), 320, 200, palette);
    EXPECT_EQ(Screen->Title(), "Orb - 320x200");
    SDL_Delay(1050);
    Screen->Wait(Sink);  // nothing arrives: returns after its half-second timeout
    EXPECT_EQ(Screen->Title(), "Orb - 320x200 - idle");
}

// The host's line (a failed rebuild's "file:line: reason") comes right after the name, where a narrow
// title bar still shows it, and goes again when cleared.
TEST_F(Sdl, TheHostLineComesFirstInTheTitle) {
    std::vector<uint8_t> frame(320 * 200, 3);
    DacColour palette[256] = {};
    Screen->Show(frame.data(), 320, 200, palette);
    Screen->ShowHostLine("s.toml:5:17: a string is not closed");
    EXPECT_EQ(Screen->Title(), "Orb - s.toml:5:17: a string is not closed - 320x200");
    Screen->ShowHostLine("");
    EXPECT_EQ(Screen->Title(), "Orb - 320x200");
}

TEST(SdlDisplay, OnlyDriversThatShowAWindowOrWereChosenCount) {
    EXPECT_TRUE(ShowsAWindow("x11", nullptr));
    EXPECT_TRUE(ShowsAWindow("wayland", nullptr));
    EXPECT_TRUE(ShowsAWindow("KMSDRM", nullptr));
    EXPECT_FALSE(ShowsAWindow("offscreen", nullptr));
    EXPECT_FALSE(ShowsAWindow("dummy", ""));
    EXPECT_TRUE(ShowsAWindow("dummy", "dummy"));
    EXPECT_TRUE(ShowsAWindow("offscreen", "x11,offscreen"));
    EXPECT_FALSE(ShowsAWindow(nullptr, nullptr));
}

TEST(SdlDisplay, DefaultScaleIsTheLargestThatFitsWithTheWindowFrame) {
    const struct {
        int Width, Height, Scale;
    } cases[] = {{1920, 1080, 2}, {1920, 1040, 2}, {1366, 728, 1}, {2560, 1440, 2},  {3840, 2160, 4},
                 {3840, 2120, 4}, {800, 480, 1},   {640, 400, 1},  {20000, 20000, 8}};
    for (const auto& c : cases) {
        EXPECT_EQ(LargestScaleThatFits(c.Width, c.Height), c.Scale) << c.Width << "x" << c.Height;
    }
}

TEST(SdlDisplay, WithoutADisplayTheWindowIsRefusedAtOnce) {
    // The variables that lead SDL to a display, saved and cleared for this test.
    std::vector<std::pair<std::string, std::string>> saved;
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR", "SDL_VIDEODRIVER"}) {
        if (const char* value = std::getenv(name)) saved.emplace_back(name, value);
        unsetenv(name);
    }
    std::string error;
    const std::unique_ptr<SdlPresenter> screen = SdlPresenter::Open(SdlOptions{}, error);
    for (const auto& [name, value] : saved) setenv(name.c_str(), value.c_str(), 1);
    EXPECT_EQ(screen, nullptr);
    EXPECT_NE(error.find("no display"), std::string::npos) << error;
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
}

}  // namespace
