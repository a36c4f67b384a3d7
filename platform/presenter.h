// SPDX-License-Identifier: MIT
// The presenter: where the emulated display's picture goes and where the keyboard's keys come from.
//
// The emulated PC calls a presenter from the program's thread only. Two presenters exist: the SDL2
// window (sdl_presenter.h) and its headless twin (headless_presenter.h), which takes its keys from a
// script and shows nothing.
#pragma once

#include <cstdint>
#include <string>

#include "cp/image/palette.h"

namespace orb::platform {

// One entry of the VGA DAC: 6-bit red, green and blue (0..63).
using orb::DacColour;

// Receives what the presenter gathered from the user.
class InputSink {
  public:
    // A key went down (pressed) or up: its set-1 make code (1..127), with the 0xE0 prefix when
    // extended is true (the arrow, page and other keys of the extended keypad).
    virtual void Key(uint8_t makeCode, bool extended, bool pressed) = 0;
    // The user closed the window, or the key script has run out: the program should end.
    virtual void Quit() = 0;
    // The mouse moved by dx, dy counts (rightwards and downwards > 0) while the window held it (SDL's
    // relative mouse mode), or a key script says so. The emulated PC has no mouse and ignores it; the
    // host's explorer turns with it.
    virtual void MouseMotion(int32_t /*dx*/, int32_t /*dy*/) {}

  protected:
    ~InputSink() = default;
};

class Presenter {
  public:
    virtual ~Presenter() = default;

    // Shows one frame of the emulated display: width x height palette indices, row-major, rows of
    // `width` bytes, with the DAC's 256 colours. Called once per vertical retrace that the program
    // waits for; the data is valid during the call only.
    virtual void Show(const uint8_t* pixels, int width, int height, const DacColour* palette) = 0;

    // A service point of the program (one read of its key state): hands every input that has arrived
    // to `sink` without waiting.
    virtual void Poll(InputSink& sink) = 0;

    // The program has nothing to do until input arrives: sleeps until at least one event is there and
    // hands it to `sink`. Uses no CPU while it waits.
    virtual void Wait(InputSink& sink) = 0;

    // A line of the host's own beside the picture (a failed rebuild's "file:line: reason"; empty:
    // none): the window shows it in its title, never in the emulated display. Called from the
    // program's thread.
    virtual void ShowHostLine(const std::string& line) { (void)line; }

    // Makes a Wait that sleeps return soon without an input, so that the program reaches its next
    // service point (the host has something to hand it between two frames). Any thread may call it.
    virtual void Wake() {}
};

}  // namespace orb::platform
