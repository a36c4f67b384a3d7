// SPDX-License-Identifier: MIT
#include "platform/sdl_presenter.h"

#include <SDL.h>

#include <sys/stat.h>
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "cp/image/indexed_png.h"

namespace orb::platform {

namespace {

// Code 0 means that the key has no set-1 code. Extended tells apart keys that share a code, such
// as keypad 7 and Home, which are both 0x47.
struct Set1Key {
    uint8_t Code;
    bool Extended;
};

// The set-1 make codes of the keys outside the runs that MakeSet1Table fills (letters, digits, F1-F10),
// by physical position: the keys that send a code alone, and those that send the 0xE0 prefix first.
struct ScancodeKey {
    SDL_Scancode Scancode;
    uint8_t Code;
};
constexpr ScancodeKey kPlainKeys[] = {
    {SDL_SCANCODE_ESCAPE, 0x01},       {SDL_SCANCODE_MINUS, 0x0C},        {SDL_SCANCODE_EQUALS, 0x0D},
    {SDL_SCANCODE_BACKSPACE, 0x0E},    {SDL_SCANCODE_TAB, 0x0F},          {SDL_SCANCODE_LEFTBRACKET, 0x1A},
    {SDL_SCANCODE_RIGHTBRACKET, 0x1B}, {SDL_SCANCODE_RETURN, 0x1C},       {SDL_SCANCODE_LCTRL, 0x1D},
    {SDL_SCANCODE_SEMICOLON, 0x27},    {SDL_SCANCODE_APOSTROPHE, 0x28},   {SDL_SCANCODE_GRAVE, 0x29},
    {SDL_SCANCODE_LSHIFT, 0x2A},       {SDL_SCANCODE_BACKSLASH, 0x2B},    {SDL_SCANCODE_NONUSBACKSLASH, 0x56},
    {SDL_SCANCODE_COMMA, 0x33},        {SDL_SCANCODE_PERIOD, 0x34},       {SDL_SCANCODE_SLASH, 0x35},
    {SDL_SCANCODE_RSHIFT, 0x36},       {SDL_SCANCODE_KP_MULTIPLY, 0x37},  {SDL_SCANCODE_SPACE, 0x39},
    {SDL_SCANCODE_CAPSLOCK, 0x3A},     {SDL_SCANCODE_NUMLOCKCLEAR, 0x45}, {SDL_SCANCODE_SCROLLLOCK, 0x46},
    {SDL_SCANCODE_KP_7, 0x47},         {SDL_SCANCODE_KP_8, 0x48},         {SDL_SCANCODE_KP_9, 0x49},
    {SDL_SCANCODE_KP_MINUS, 0x4A},     {SDL_SCANCODE_KP_4, 0x4B},         {SDL_SCANCODE_KP_5, 0x4C},
    {SDL_SCANCODE_KP_6, 0x4D},         {SDL_SCANCODE_KP_PLUS, 0x4E},      {SDL_SCANCODE_KP_1, 0x4F},
    {SDL_SCANCODE_KP_2, 0x50},         {SDL_SCANCODE_KP_3, 0x51},         {SDL_SCANCODE_KP_0, 0x52},
    {SDL_SCANCODE_KP_PERIOD, 0x53},    {SDL_SCANCODE_F11, 0x57}};
constexpr ScancodeKey kExtendedKeys[] = {
    {SDL_SCANCODE_KP_ENTER, 0x1C}, {SDL_SCANCODE_RCTRL, 0x1D},      {SDL_SCANCODE_KP_DIVIDE, 0x35},
    {SDL_SCANCODE_HOME, 0x47},     {SDL_SCANCODE_UP, 0x48},         {SDL_SCANCODE_PAGEUP, 0x49},
    {SDL_SCANCODE_LEFT, 0x4B},     {SDL_SCANCODE_RIGHT, 0x4D},      {SDL_SCANCODE_END, 0x4F},
    {SDL_SCANCODE_DOWN, 0x50},     {SDL_SCANCODE_PAGEDOWN, 0x51},   {SDL_SCANCODE_INSERT, 0x52},
    {SDL_SCANCODE_DELETE, 0x53},   {SDL_SCANCODE_APPLICATION, 0x5D}};

using Set1Table = std::array<Set1Key, SDL_NUM_SCANCODES>;

constexpr Set1Table MakeSet1Table() {
    Set1Table table{};  // {0, false}: no set-1 key
    // QWERTY positions of the letter keys: a..z.
    constexpr uint8_t kLetters[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                      0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                      0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
    for (int i = 0; i < 26; ++i) table[SDL_SCANCODE_A + i] = {kLetters[i], false};
    // 1..9, 0 and F1..F10 are runs of consecutive codes both among the scancodes and in set 1.
    for (int i = 0; i <= SDL_SCANCODE_0 - SDL_SCANCODE_1; ++i) {
        table[SDL_SCANCODE_1 + i] = {static_cast<uint8_t>(0x02 + i), false};
    }
    for (int i = 0; i <= SDL_SCANCODE_F10 - SDL_SCANCODE_F1; ++i) {
        table[SDL_SCANCODE_F1 + i] = {static_cast<uint8_t>(0x3B + i), false};
    }
    for (const ScancodeKey& k : kPlainKeys) table[k.Scancode] = {k.Code, false};
    for (const ScancodeKey& k : kExtendedKeys) table[k.Scancode] = {k.Code, true};
    return table;
}

constexpr Set1Table kSet1OfScancode = MakeSet1Table();

// The set-1 make code of a key by its physical position (SDL scancode); {0, false} for none.
Set1Key Set1OfScancode(SDL_Scancode s) {
    return s >= 0 && s < SDL_NUM_SCANCODES ? kSet1OfScancode[s] : Set1Key{0, false};
}

// The set-1 code of a key press: letters by the letter the layout puts on the key, everything else
// by position.
Set1Key Set1OfKey(const SDL_Keysym& key) {
    // The letter is turned back into the scancode it has on a QWERTY keyboard. On a German layout
    // the key in the QWERTY Y position yields 'z', so it is sent as 0x2C, the code of Z. A layout
    // whose keys give no a..z falls through to the physical position.
    if (key.sym >= SDLK_a && key.sym <= SDLK_z) {
        return Set1OfScancode(static_cast<SDL_Scancode>(SDL_SCANCODE_A + (key.sym - SDLK_a)));
    }
    return Set1OfScancode(key.scancode);
}

// Tested by position for presses and releases alike. Handle needs this besides its check of the
// modifier state, because that check covers presses only.
bool IsHostModifier(SDL_Scancode s) {
    return s == SDL_SCANCODE_LALT || s == SDL_SCANCODE_RALT || s == SDL_SCANCODE_LGUI ||
           s == SDL_SCANCODE_RGUI || s == SDL_SCANCODE_MODE;
}

// Anything of that name counts, a directory too. A stat that fails for whatever reason reads as
// "not there".
bool FileExists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

}  // namespace

// "x11" passes whatever was requested. "dummy" passes only if the setting is neither null nor
// empty. A null driver, meaning that SDL has none running, is refused.
bool ShowsAWindow(const char* driver, const char* requested) {
    if (driver == nullptr) return false;
    const std::string name = driver;
    if (name != "offscreen" && name != "dummy") return true;
    // SDL_VIDEODRIVER names the drivers SDL may try and nothing else: whatever it chose was asked for.
    return requested != nullptr && requested[0] != '\0';
}

int LargestScaleThatFits(int usableWidth, int usableHeight) {
    // Room for the window's frame and title bar, which the usable area of the screen still holds.
    constexpr int kFrameAllowance = 40;
    // Both divisions round down, and the tighter direction decides: 1920 x 1040 gives min(3, 1000
    // / 480 = 2) = 2.
    const int scale = std::min(usableWidth / 640, (usableHeight - kFrameAllowance) / 480);
    // A screen too small for even one multiple gives 0 or less, which is raised to 1, so the
    // window may then be larger than the usable area.
    return std::clamp(scale, 1, 8);
}

std::unique_ptr<SdlPresenter> SdlPresenter::Open(const SdlOptions& options, std::string& error) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = std::string("cannot start SDL video: ") + SDL_GetError();
        return nullptr;
    }
    // Without a display SDL falls back on a driver that draws into memory: the window would be
    // invisible and the demo would wait for keys no one can give.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!ShowsAWindow(driver, std::getenv("SDL_VIDEODRIVER"))) {
        error = std::string("no display to open a window on (SDL has only its '") +
                (driver != nullptr ? driver : "") + "' video driver: is DISPLAY or WAYLAND_DISPLAY set?)";
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    std::unique_ptr<SdlPresenter> p(new SdlPresenter());
    p->MouseTurning_ = options.MouseTurning;
    int scale = options.Scale;
    if (scale <= 0) {
        SDL_Rect usable{0, 0, 640, 520};
        SDL_GetDisplayUsableBounds(0, &usable);
        scale = LargestScaleThatFits(usable.w, usable.h);
    }
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.Fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    p->Window_ = SDL_CreateWindow("Orb", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 640 * scale,
                                  480 * scale, flags);
    if (p->Window_ == nullptr) {
        error = std::string("cannot open the window: ") + SDL_GetError();
        return nullptr;
    }
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    p->Renderer_ = SDL_CreateRenderer(p->Window_, -1, 0);
    if (p->Renderer_ == nullptr) {
        error = std::string("cannot create the renderer: ") + SDL_GetError();
        return nullptr;
    }
    SDL_SetRenderDrawColor(p->Renderer_, 0, 0, 0, 255);
    SDL_RenderClear(p->Renderer_);
    SDL_RenderPresent(p->Renderer_);
    return p;
}

// Also runs for a presenter that Open gave up halfway, hence the null checks. The texture belongs
// to the renderer and the renderer to the window, so they go in that order, with the video
// subsystem last.
SdlPresenter::~SdlPresenter() {
    if (Texture_ != nullptr) SDL_DestroyTexture(Texture_);
    if (Renderer_ != nullptr) SDL_DestroyRenderer(Renderer_);
    if (Window_ != nullptr) SDL_DestroyWindow(Window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// The caller's data is valid during the call only, so pixels and palette are copied for later
// repaints and screenshots. The copies and the frame size must be in place before UpdateTitle and
// Draw, which read them. The frame is counted even when Draw skips it for a minimised window.
void SdlPresenter::Show(const uint8_t* pixels, int width, int height, const DacColour* palette) {
    const size_t n = static_cast<size_t>(width) * height;
    LastFrame_.assign(pixels, pixels + n);
    std::copy(palette, palette + 256, LastPalette_);
    FrameWidth_ = width;
    FrameHeight_ = height;
    Meter_.Frame(SDL_GetTicks64());
    UpdateTitle();
    Draw();
}

void SdlPresenter::Draw() {
    // Window events can ask for a repaint before the first Show, when there is nothing to paint
    // yet.
    if (FrameWidth_ == 0 || (SDL_GetWindowFlags(Window_) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) != 0)
        return;
    if (Texture_ == nullptr || TextureWidth_ != FrameWidth_ || TextureHeight_ != FrameHeight_) {
        if (Texture_ != nullptr) SDL_DestroyTexture(Texture_);
        Texture_ = SDL_CreateTexture(Renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                     FrameWidth_, FrameHeight_);
        // Texture_ is null now, so the next Draw tries again.
        if (Texture_ == nullptr) return;
        TextureWidth_ = FrameWidth_;
        TextureHeight_ = FrameHeight_;
    }
    // The palette is converted once per draw, and each pixel is then a single lookup. A DAC entry
    // of 63, 32, 0 becomes 255, 130, 0, stored as 0xFFFF8200.
    uint32_t argb[256];
    for (int i = 0; i < 256; ++i) {
        argb[i] = 0xFF000000u | (uint32_t{DacTo8Bit(LastPalette_[i].R)} << 16) |
                  (uint32_t{DacTo8Bit(LastPalette_[i].G)} << 8) | DacTo8Bit(LastPalette_[i].B);
    }
    void* target = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(Texture_, nullptr, &target, &pitch) != 0) return;
    for (int y = 0; y < FrameHeight_; ++y) {
        // The pitch is in bytes and may be larger than four times the width, so rows are stepped
        // to through a byte pointer.
        auto* row =
            reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(target) + static_cast<size_t>(y) * pitch);
        const uint8_t* src = LastFrame_.data() + static_cast<size_t>(y) * FrameWidth_;
        for (int x = 0; x < FrameWidth_; ++x) row[x] = argb[src[x]];
    }
    SDL_UnlockTexture(Texture_);
    // Shown at 4:3 (a 320 x 200 frame as 320 x 240), scaled by the largest whole number that fits the
    // window, centred; a window smaller than the frame gets the largest 4:3 rectangle that fits.
    int outW = 0, outH = 0;
    // With high-DPI allowed, the output can have more pixels than the window size says, so the
    // renderer is asked and not the window.
    SDL_GetRendererOutputSize(Renderer_, &outW, &outH);
    const int shownW = FrameWidth_, shownH = FrameWidth_ * 3 / 4;
    SDL_Rect dest{0, 0, shownW, shownH};
    // A 320 x 200 frame counts as 320 x 240. In a 1280 x 1000 output the scale is min(4, 4) = 4,
    // giving 1280 x 960 with 20 black rows above and below.
    const int scale = std::min(outW / shownW, outH / shownH);
    if (scale >= 1) {
        dest.w = shownW * scale;
        dest.h = shownH * scale;
    } else {
        // For the same frame in a 300 x 200 output the width is min(300, 266) = 266 and the height
        // 199.
        dest.w = std::min(outW, outH * 4 / 3);
        dest.h = dest.w * 3 / 4;
    }
    dest.x = (outW - dest.w) / 2;
    dest.y = (outH - dest.h) / 2;
    SDL_RenderSetViewport(Renderer_, nullptr);
    SDL_RenderClear(Renderer_);
    SDL_RenderCopy(Renderer_, Texture_, nullptr, &dest);
    SDL_RenderPresent(Renderer_);
}

void SdlPresenter::UpdateTitle() {
    const int rate = Meter_.Rate(SDL_GetTicks64());
    if (rate == TitleRate_ && FrameWidth_ == TitleWidth_ && FrameHeight_ == TitleHeight_ &&
        MouseHeld_ == TitleMouse_)
        return;
    TitleRate_ = rate;
    TitleWidth_ = FrameWidth_;
    TitleHeight_ = FrameHeight_;
    TitleMouse_ = MouseHeld_;
    const char* mouse = !MouseTurning_ ? ""
                        : MouseHeld_   ? " - Ctrl+Alt frees the mouse"
                                       : " - click to turn with the mouse";
    char title[128];
    if (rate == FrameRateMeter::kIdle) {
        std::snprintf(title, sizeof title, "%dx%d - idle%s", FrameWidth_, FrameHeight_, mouse);
    } else if (rate == FrameRateMeter::kUnknown) {
        std::snprintf(title, sizeof title, "%dx%d%s", FrameWidth_, FrameHeight_, mouse);
    } else {
        std::snprintf(title, sizeof title, "%dx%d - %d fps%s", FrameWidth_, FrameHeight_, rate, mouse);
    }
    // The host's line (a failed rebuild: "file:line: reason") comes first, where a title bar too narrow
    // for the whole still shows it.
    if (HostLine_.empty()) {
        char whole[160];
        std::snprintf(whole, sizeof whole, "Orb - %s", title);
        SDL_SetWindowTitle(Window_, whole);
    } else {
        SDL_SetWindowTitle(Window_, ("Orb - " + HostLine_ + " - " + title).c_str());
    }
}

void SdlPresenter::ShowHostLine(const std::string& line) {
    if (line == HostLine_) return;
    HostLine_ = line;
    TitleRate_ = FrameRateMeter::kUnknown - 1;  // the title is written again
    UpdateTitle();
}

void SdlPresenter::Wake() {
    SDL_Event event{};
    event.type = SDL_USEREVENT;
    SDL_PushEvent(&event);  // thread-safe; Handle passes over it
}

std::string SdlPresenter::Title() const {
    return SDL_GetWindowTitle(Window_);
}

// Saves the palette indices at the frame's own size, without the window's scaling or 4:3 stretch.
// Before the first frame there is nothing to save.
void SdlPresenter::Screenshot() {
    if (FrameWidth_ == 0) return;
    for (int n = 1; n < 10000; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "orb-shot-%04d.png", n);
        if (FileExists(name)) continue;
        if (WriteIndexedPng(name, LastFrame_.data(), FrameWidth_, FrameHeight_,
                            WidenPalette(LastPalette_).data())) {
            std::fprintf(stderr, "orb: screenshot %s\n", name);
        } else {
            std::fprintf(stderr, "orb: cannot write %s\n", name);
        }
        // The first free number ends the search whether or not the write succeeded; otherwise an
        // unwritable directory would print one error per number.
        return;
    }
}

void SdlPresenter::ToggleFullscreen() {
    const bool full = (SDL_GetWindowFlags(Window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    if (!full) {
        // The size has to be read before the switch, while it is still the windowed one. If the
        // window was opened in fullscreen, nothing was saved and the way back leaves the size to
        // SDL.
        SDL_GetWindowSize(Window_, &WindowedWidth_, &WindowedHeight_);
        SDL_SetWindowFullscreen(Window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
    } else {
        SDL_SetWindowFullscreen(Window_, 0);
        // Some window managers never confirm the way back; the size asked for is then set again.
        if (WindowedWidth_ > 0) SDL_SetWindowSize(Window_, WindowedWidth_, WindowedHeight_);
    }
    // The program may not show another frame for a long time, so the last one is repainted at the
    // new size.
    Draw();
}

void SdlPresenter::HoldMouse(bool hold) {
    if (hold == MouseHeld_) return;
    // Where the video driver has no relative mode the motions still carry their steps (xrel), only
    // the pointer stays visible and stops at the screen's edge.
    SDL_SetRelativeMouseMode(hold ? SDL_TRUE : SDL_FALSE);
    MouseHeld_ = hold;
    UpdateTitle();
}

void SdlPresenter::Handle(const SDL_Event& event, InputSink& sink) {
    switch (event.type) {
        case SDL_MOUSEBUTTONDOWN:
            if (MouseTurning_) HoldMouse(true);
            return;
        case SDL_MOUSEMOTION:
            if (MouseHeld_ && (event.motion.xrel != 0 || event.motion.yrel != 0))
                sink.MouseMotion(event.motion.xrel, event.motion.yrel);
            return;
        case SDL_QUIT:
            sink.Quit();
            return;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) sink.Quit();
            if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) HoldMouse(false);
            if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                event.window.event == SDL_WINDOWEVENT_RESTORED) {
                Draw();
            }
            return;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const SDL_Keysym& key = event.key.keysym;
            const bool down = event.type == SDL_KEYDOWN;
            // Host keys: handled here, never sent to the program.
            if (key.scancode == SDL_SCANCODE_RETURN && (key.mod & KMOD_ALT) != 0) {
                if (down && event.key.repeat == 0) ToggleFullscreen();
                return;
            }
            // While the mouse is held, Ctrl is the host's: Ctrl+Alt, in either order, gives the mouse back.
            const bool ctrl = key.scancode == SDL_SCANCODE_LCTRL || key.scancode == SDL_SCANCODE_RCTRL;
            const bool alt = key.scancode == SDL_SCANCODE_LALT || key.scancode == SDL_SCANCODE_RALT;
            if (down && MouseHeld_ && (ctrl || alt)) {
                if ((ctrl && (key.mod & KMOD_ALT) != 0) || (alt && (key.mod & KMOD_CTRL) != 0))
                    HoldMouse(false);
                return;
            }
            if (key.scancode == SDL_SCANCODE_PRINTSCREEN || key.scancode == SDL_SCANCODE_F12) {
                if (down && event.key.repeat == 0) Screenshot();
                return;
            }
            // Alt and the system keys belong to the host and the window manager, and so does every
            // key pressed with them (Alt+Tab, Alt+F4, Super+L); releases of keys the program got
            // before still reach it below.
            if (IsHostModifier(key.scancode)) return;
            if (down && (key.mod & (KMOD_ALT | KMOD_GUI)) != 0) return;
            if (key.scancode >= 512 || event.key.repeat != 0) return;
            uint16_t& sent = SentCode_[key.scancode];
            if (down) {
                const Set1Key k = Set1OfKey(key);
                if (k.Code == 0) return;
                sent = static_cast<uint16_t>(0x8000 | (k.Extended ? 0x100 : 0) | k.Code);
                sink.Key(k.Code, k.Extended, true);
            } else if (sent != 0) {
                // Released with the code it was pressed with, whatever the layout says now.
                sink.Key(static_cast<uint8_t>(sent & 0x7F), (sent & 0x100) != 0, false);
                sent = 0;
            }
            return;
        }
        default:
            return;
    }
}

void SdlPresenter::Poll(InputSink& sink) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) Handle(event, sink);
}

// Returning does not mean that a key arrived: the wait may have timed out, or the event may have
// concerned only the window or a host key.
void SdlPresenter::Wait(InputSink& sink) {
    SDL_Event event;
    // Wakes at least every half second so that the title can say the picture is idle.
    if (SDL_WaitEventTimeout(&event, 500)) {
        Handle(event, sink);
        // Takes whatever else has queued up, so that a burst of input is delivered in one go.
        Poll(sink);
    }
    UpdateTitle();
}

}  // namespace orb::platform
