// The SDL2 presenter: the emulated display in a resizable window.
//
// Each shown frame is expanded through the DAC palette into a streaming ARGB texture and drawn with
// integer scaling and nearest-neighbour filtering, 4:3 (a 320 x 200 frame is stretched to 320 x 240
// before the integer scale). Host keys never reach the program: Alt+Enter toggles fullscreen,
// PrintScreen or F12 writes the last frame as an indexed PNG (orb-shot-NNNN.png in the current
// directory, never overwriting an earlier one). The title shows the frames per second. Closing
// the window asks the program to quit. A minimised window is not drawn.
//
// Keys reach the program as set-1 scan codes: by physical position, except the letter keys, which
// are sent by the letter on the key (so that S, B and Y answer on every layout).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/presenter.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
union SDL_Event;

namespace orb::platform {

struct SdlOptions {
    bool Fullscreen = false;
    int Scale = 0;  // initial window size in multiples of 640 x 480; 0: the largest that fits, at most 2
};

class SdlPresenter final : public Presenter {
  public:
    // Opens the window; returns nullptr and sets `error` when SDL video cannot start.
    static std::unique_ptr<SdlPresenter> Open(const SdlOptions& options, std::string& error);
    ~SdlPresenter() override;

    void Show(const uint8_t* pixels, int width, int height, const DacColour* palette) override;
    void Poll(InputSink& sink) override;
    void Wait(InputSink& sink) override;

  private:
    SdlPresenter() = default;
    void Handle(const SDL_Event& event, InputSink& sink);
    void Draw();
    void Screenshot();
    void UpdateTitle();
    void ToggleFullscreen();

    SDL_Window* Window_ = nullptr;
    SDL_Renderer* Renderer_ = nullptr;
    SDL_Texture* Texture_ = nullptr;
    int TextureWidth_ = 0, TextureHeight_ = 0;
    std::vector<uint8_t> LastFrame_;
    DacColour LastPalette_[256] = {};
    int FrameWidth_ = 0, FrameHeight_ = 0;
    uint16_t SentCode_[512] =
        {};  // per SDL scancode: 0, or 0x8000 | extended << 8 | the code sent at its press
    uint64_t FpsStart_ = 0;
    int FpsFrames_ = 0;
    int Fps_ = -1;
    int TitleWidth_ = 0, TitleHeight_ = 0;        // the frame size the title shows
    int WindowedWidth_ = 0, WindowedHeight_ = 0;  // the window's size before fullscreen
};

}  // namespace orb::platform
