// SPDX-License-Identifier: MIT
#include "platform/page_presenter.h"

#include <emscripten.h>

#include "cp/assert.h"

// clang-format off
// The page's side of the presenter. Module.orbInput holds the keys that arrived, in order, each as
// set-1 make code | 0x100 when extended | 0x200 when pressed; the program takes them at its service
// points. Module.onOrbFrame(frames, rate), when the page sets it, hears of every shown frame.
EM_JS(void, orb_page_open, (), {
    const set1 = {
        Escape: 0x01, Digit1: 0x02, Digit2: 0x03, Digit3: 0x04, Digit4: 0x05, Digit5: 0x06,
        Digit6: 0x07, Digit7: 0x08, Digit8: 0x09, Digit9: 0x0A, Digit0: 0x0B, Minus: 0x0C,
        Equal: 0x0D, Backspace: 0x0E, Tab: 0x0F, BracketLeft: 0x1A, BracketRight: 0x1B,
        Enter: 0x1C, ControlLeft: 0x1D, Semicolon: 0x27, Quote: 0x28, Backquote: 0x29,
        ShiftLeft: 0x2A, Backslash: 0x2B, IntlBackslash: 0x56, Comma: 0x33, Period: 0x34,
        Slash: 0x35, ShiftRight: 0x36, NumpadMultiply: 0x37, Space: 0x39, CapsLock: 0x3A,
        F1: 0x3B, F2: 0x3C, F3: 0x3D, F4: 0x3E, F6: 0x40, F7: 0x41, F8: 0x42, F9: 0x43,
        F10: 0x44, NumLock: 0x45, ScrollLock: 0x46, Numpad7: 0x47, Numpad8: 0x48, Numpad9: 0x49,
        NumpadSubtract: 0x4A, Numpad4: 0x4B, Numpad5: 0x4C, Numpad6: 0x4D, NumpadAdd: 0x4E,
        Numpad1: 0x4F, Numpad2: 0x50, Numpad3: 0x51, Numpad0: 0x52, NumpadDecimal: 0x53,
        NumpadEnter: 0x11C, ControlRight: 0x11D, NumpadDivide: 0x135, Home: 0x147, ArrowUp: 0x148,
        PageUp: 0x149, ArrowLeft: 0x14B, ArrowRight: 0x14D, End: 0x14F, ArrowDown: 0x150,
        PageDown: 0x151, Insert: 0x152, Delete: 0x153, ContextMenu: 0x15D
    };
    const letters = "qwertyuiopasdfghjklzxcvbnm";
    const letterCodes = [0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1E, 0x1F,
                         0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x2C, 0x2D, 0x2E, 0x2F, 0x30,
                         0x31, 0x32];
    const input = {
        queue: [], wake: null, grants: 0, waiting: null, closed: false, sent: new Map(),
        push(key) {
            this.queue.push(key);
            if (this.wake) { const w = this.wake; this.wake = null; w(); }
        },
        press(code, extended, down) {
            this.push((code & 0x7F) | (extended ? 0x100 : 0) | (down ? 0x200 : 0));
        },
        grant(n) {
            this.grants += n;
            if (this.wake) { const w = this.wake; this.wake = null; w(); }
        },
        close() {
            this.closed = true;
            window.removeEventListener("keydown", down);
            window.removeEventListener("keyup", up);
            window.removeEventListener("blur", blur);
            if (this.wake) { const w = this.wake; this.wake = null; w(); }
        },
        releaseAll() {
            for (const sent of this.sent.values()) this.push(sent & 0x1FF);
            this.sent.clear();
        }
    };
    function keyOf(e) {
        if (typeof e.key === "string" && e.key.length === 1) {
            const i = letters.indexOf(e.key.toLowerCase());
            if (i >= 0 && /^Key[A-Z]$/.test(e.code)) return letterCodes[i];
        }
        return set1[e.code] || 0;
    }
    function onKey(e, down) {
        const t = e.target;
        if (t && (t.tagName === "INPUT" || t.tagName === "TEXTAREA" || t.tagName === "SELECT")) return;
        if (!down) {
            const sent = input.sent.get(e.code);
            if (sent !== undefined) {
                input.sent.delete(e.code);
                input.push(sent & 0x1FF);
                e.preventDefault();
            }
            return;
        }
        if (e.altKey || e.metaKey || (e.ctrlKey && !e.code.startsWith("Control"))) return;
        const key = keyOf(e);
        if (key === 0) return;
        e.preventDefault();
        if (e.repeat || input.sent.has(e.code)) return;
        input.sent.set(e.code, key | 0x200);
        input.push(key | 0x200);
    }
    const down = (e) => onKey(e, true);
    const up = (e) => onKey(e, false);
    const blur = () => input.releaseAll();
    window.addEventListener("keydown", down);
    window.addEventListener("keyup", up);
    window.addEventListener("blur", blur);
    Module.orbInput = input;
    Module.orbFrames = 0;
});

// Puts width x height RGBA pixels at `rgba` into the canvas, whose size becomes the frame's.
EM_JS(void, orb_page_show, (const uint32_t* rgba, int width, int height, int rate), {
    const canvas = Module.canvas;
    if (canvas.width !== width || canvas.height !== height) {
        canvas.width = width;
        canvas.height = height;
        Module.orbImage = null;
    }
    if (!Module.orbImage) {
        Module.orbContext = canvas.getContext("2d");
        Module.orbImage = Module.orbContext.createImageData(width, height);
    }
    Module.orbImage.data.set(HEAPU8.subarray(rgba, rgba + width * height * 4));
    Module.orbContext.putImageData(Module.orbImage, 0, 0);
    Module.orbFrames += 1;
    if (Module.onOrbFrame) Module.onOrbFrame(Module.orbFrames, rate);
});

EM_JS(double, orb_page_now, (), { return performance.now(); });

// Waits for the browser's first animation frame at or after `beat` (ms of performance.now).
EM_ASYNC_JS(double, orb_page_wait_frame, (double beat), {
    for (;;) {
        const t = await new Promise((resolve) => requestAnimationFrame(resolve));
        if (t >= beat - 1) return t;
    }
});

// Gives the browser its event loop once (a message posted to itself: no 4 ms timer clamp).
EM_ASYNC_JS(void, orb_page_yield, (), {
    await new Promise((resolve) => {
        const channel = new MessageChannel();
        channel.port1.onmessage = () => resolve();
        channel.port2.postMessage(0);
    });
});

// Waits until a key has arrived, or (`forRead`, gated) until a read is granted; Module.orbInput.waiting
// says meanwhile which of the two the program waits for.
EM_ASYNC_JS(void, orb_page_wait_input, (int forRead), {
    const input = Module.orbInput;
    input.waiting = forRead ? "read" : "key";
    while (!input.closed && (forRead ? input.grants === 0 : input.queue.length === 0)) {
        await new Promise((resolve) => { input.wake = resolve; });
    }
    if (forRead && !input.closed) input.grants -= 1;
    input.waiting = null;
});

EM_JS(int, orb_page_next_key, (), {
    const input = Module.orbInput;
    if (input.closed) return -2;
    return input.queue.length ? input.queue.shift() : -1;
});

// clang-format on

namespace orb::platform {

namespace {

constexpr int kMostWidth = 640, kMostHeight = 480;
constexpr double kUnpacedYieldMs = 250;  // an unpaced run lets the page draw 4 times a second

}  // namespace

PagePresenter::PagePresenter(PageOptions options)
    : Options_(options), Rgba_(static_cast<size_t>(kMostWidth) * kMostHeight) {
    if (Options_.Keys) Scripted_.emplace(*Options_.Keys);
    orb_page_open();
    LastYield_ = orb_page_now();
}

void PagePresenter::Show(const uint8_t* pixels, int width, int height, const DacColour* palette) {
    ORB_ASSERT_VALUES("pc", width > 0 && height > 0 && width <= kMostWidth && height <= kMostHeight,
                      "a frame larger than the largest mode", ORB_VALUE(width), ORB_VALUE(height));
    // The canvas takes bytes R, G, B, A in memory order: on little-endian WebAssembly, one word
    // 0xAABBGGRR.
    uint32_t rgba[256];
    for (int i = 0; i < 256; ++i) {
        rgba[i] = 0xFF000000u | (uint32_t{DacTo8Bit(palette[i].B)} << 16) |
                  (uint32_t{DacTo8Bit(palette[i].G)} << 8) | DacTo8Bit(palette[i].R);
    }
    const size_t n = static_cast<size_t>(width) * height;
    uint32_t* out = Rgba_.data();
    for (size_t i = 0; i < n; ++i) out[i] = rgba[pixels[i]];
    const double now = orb_page_now();
    Meter_.Frame(static_cast<uint64_t>(now));
    orb_page_show(out, width, height, Meter_.Rate(static_cast<uint64_t>(now)));
    if (Options_.Fps > 0) {
        // Shown on the first animation frame at or after the display's next refresh; a program that
        // fell behind by more than a refresh starts a new beat instead of hurrying to catch up.
        const double period = 1000.0 / Options_.Fps;
        if (NextRefresh_ < now - period) NextRefresh_ = now;
        orb_page_wait_frame(NextRefresh_);
        NextRefresh_ += period;
    } else if (now - LastYield_ >= kUnpacedYieldMs) {
        orb_page_yield();
        LastYield_ = orb_page_now();
    }
}

void PagePresenter::Deliver(InputSink& sink) {
    for (int key = orb_page_next_key(); key != -1; key = orb_page_next_key()) {
        if (key == -2) {  // the page closed this program
            sink.Quit();
            return;
        }
        sink.Key(static_cast<uint8_t>(key & 0x7F), (key & 0x100) != 0, (key & 0x200) != 0);
    }
}

void PagePresenter::Poll(InputSink& sink) {
    if (Scripted_) {
        Scripted_->Poll(sink);
        return;
    }
    if (Options_.Gated) orb_page_wait_input(1);
    Deliver(sink);
}

void PagePresenter::Wait(InputSink& sink) {
    if (Scripted_) return;  // the next Poll brings the script's next step
    orb_page_wait_input(0);
    Deliver(sink);
}

}  // namespace orb::platform
