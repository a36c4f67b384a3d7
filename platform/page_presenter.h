// SPDX-License-Identifier: MIT
// The page presenter: the emulated display in a <canvas> of a web page, the keys from the page.
//
// Built into the WebAssembly program only (with -sASYNCIFY: its waits hand the browser back its event
// loop until the promise they wait on resolves). Each shown frame is expanded through the DAC palette
// into RGBA and put into the page's canvas, whose size becomes the frame's; the page scales it by whole
// multiples at 4:3 with crisp pixels. The frame rate and the frame count go to the page with each frame.
//
// Keys reach the program as set-1 scan codes, as from the window: by position (KeyboardEvent.code), the
// letters by the letter on the key. The browser's own keys stay with it: anything pressed with Alt,
// Meta or Control (but Control alone), F5, F11 and F12. A key is sent once while held (no repeats), and
// the page's losing focus releases every key it sent. The page's on-screen buttons press keys through
// Module.orbInput.press(code, extended, down).
//
// Gated (for a test in a browser): every service point waits until the page has granted it
// (Module.orbInput.grant(n)); Module.orbInput.waiting is "read" while the program stands at one, "key"
// while it waits for a key, and null while it runs. The keys
// that arrived before a granted read reach the program at that read, so a test that presses, grants N
// reads and releases plays exactly what the key script "KEY:N" plays headless.
//
// Module.orbInput.close() ends the program (as a closed window does) and stops reading the page's keys:
// the page does so before it starts another program instance.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/frame_rate_meter.h"
#include "platform/headless_presenter.h"
#include "platform/key_script.h"
#include "platform/presenter.h"

namespace orb::platform {

struct PageOptions {
    int Fps = 30;        // frames shown per second, each on the browser's next animation frame after
                         // its beat; 0: unpaced (the browser gets its event loop a few times a second)
    bool Gated = false;  // every service point waits for the page's grant
    // Given: the keys come from this script, read by read as headless (a timedemo), and the page's
    // keys are not read.
    std::optional<KeyScript> Keys;
};

class PagePresenter final : public Presenter {
  public:
    explicit PagePresenter(PageOptions options = {});

    void Show(const uint8_t* pixels, int width, int height, const DacColour* palette) override;
    void Poll(InputSink& sink) override;
    void Wait(InputSink& sink) override;

  private:
    void Deliver(InputSink& sink);  // hands over every key the page has queued

    PageOptions Options_;
    std::optional<HeadlessPresenter> Scripted_;  // the key script's reader, with Options_.Keys
    std::vector<uint32_t> Rgba_;                 // 640 x 480 RGBA pixels (bytes R, G, B, A), sized once
    FrameRateMeter Meter_;
    double NextRefresh_ = 0;  // ms (performance.now) of the paced display's next refresh
    double LastYield_ = 0;    // ms when an unpaced run last gave the browser its event loop
};

}  // namespace orb::platform
