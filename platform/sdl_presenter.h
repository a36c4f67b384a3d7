// SPDX-License-Identifier: MIT
// The SDL2 presenter: the emulated display in a resizable window.
//
// Each shown frame is expanded through the DAC palette into a streaming ARGB texture and drawn with
// integer scaling and nearest-neighbour filtering, 4:3 (a 320 x 200 frame is stretched to 320 x 240
// before the integer scale). Host keys never reach the program: Alt+Enter toggles fullscreen,
// PrintScreen or F12 writes the last frame as an indexed PNG (orb-shot-NNNN.png in the current
// directory, never overwriting an earlier one), and Alt, AltGr and the Super keys, and any key
// pressed while Alt or Super is down, are left to the host and the window manager. The title shows
// the frames per second, or "idle" when no frame was drawn for a second. Closing the window asks the
// program to quit. A minimised window is not drawn.
//
// With MouseTurning (the host's explorer mode) a click in the window takes the mouse: SDL's relative
// mouse mode, each motion handed to the sink as MouseMotion, until Ctrl+Alt (in either order; while
// the mouse is held neither key reaches the program) or the window losing the focus gives it back.
// The title says which.
//
// Keys reach the program as set-1 scan codes: by physical position, except the letter keys, which
// are sent by the letter on the key (so that S, B and Y answer on every layout).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/frame_rate_meter.h"
#include "platform/presenter.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
union SDL_Event;

namespace orb::platform {

struct SdlOptions {
    bool Fullscreen = false;
    int Scale = 0;  // initial window size in multiples of 640 x 480; 0: LargestScaleThatFits the screen
    bool MouseTurning = false;  // a click takes the mouse (relative mode), Ctrl+Alt gives it back
};

// Whether SDL's video driver `driver` shows a window someone can see: every driver but the ones that
// draw into memory ("offscreen", "dummy"), which count only when the user chose the drivers
// (`requested`: the SDL_VIDEODRIVER setting, or null).
bool ShowsAWindow(const char* driver, const char* requested);

// The largest whole multiple of 640 x 480 (1 to 8) whose window, with its frame, fits a usable screen
// area of the given size.
int LargestScaleThatFits(int usableWidth, int usableHeight);

class SdlPresenter final : public Presenter {
  public:
    // Opens the window; returns nullptr and sets `error` when SDL video cannot start.
    static std::unique_ptr<SdlPresenter> Open(const SdlOptions& options, std::string& error);
    ~SdlPresenter() override;

    void Show(const uint8_t* pixels, int width, int height, const DacColour* palette) override;
    void Poll(InputSink& sink) override;
    void Wait(InputSink& sink) override;
    void ShowHostLine(const std::string& line) override;
    void Wake() override;

    // The window's title as it stands.
    std::string Title() const;

  private:
    SdlPresenter() = default;
    void Handle(const SDL_Event& event, InputSink& sink);
    void Draw();
    void Screenshot();
    void UpdateTitle();
    void ToggleFullscreen();
    void HoldMouse(bool hold);

    SDL_Window* Window_ = nullptr;
    SDL_Renderer* Renderer_ = nullptr;
    SDL_Texture* Texture_ = nullptr;
    int TextureWidth_ = 0, TextureHeight_ = 0;
    std::vector<uint8_t> LastFrame_;
    DacColour LastPalette_[256] = {};
    int FrameWidth_ = 0, FrameHeight_ = 0;
    uint16_t SentCode_[512] =
        {};  // per SDL scancode: 0, or 0x8000 | extended << 8 | the code sent at its press
    FrameRateMeter Meter_;
    int TitleRate_ = FrameRateMeter::kUnknown - 1;  // the rate the title shows (none at first)
    int TitleWidth_ = 0, TitleHeight_ = 0;          // the frame size the title shows
    std::string HostLine_;                          // the host's line, first in the title, or empty
    bool TitleMouse_ = false;                       // whether the title says the mouse is held
    bool MouseTurning_ = false;                     // SdlOptions::MouseTurning
    bool MouseHeld_ = false;                        // in relative mouse mode
    int WindowedWidth_ = 0, WindowedHeight_ = 0;    // the window's size before fullscreen
};

}  // namespace orb::platform
