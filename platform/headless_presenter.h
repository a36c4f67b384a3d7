// SPDX-License-Identifier: MIT
// The headless presenter: shows nothing, never touches SDL, and takes its keys from a script.
//
// Each Poll is one service point of the program (one read of its key latch): the script's presses
// and releases up to its next hold are delivered, and the hold uses up one read. When the script
// has nothing left at a Poll, the presenter asks the program to quit, as a closed window does.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/key_script.h"
#include "platform/presenter.h"

namespace orb::platform {

class HeadlessPresenter final : public Presenter {
  public:
    explicit HeadlessPresenter(KeyScript script = {});

    void Show(const uint8_t* pixels, int width, int height, const DacColour* palette) override;
    void Poll(InputSink& sink) override;
    void Wait(InputSink& sink) override;  // returns at once: the next Poll brings the next step

    int FramesShown() const { return FramesShown_; }
    bool ScriptDone() const { return Next_ >= Script_.Steps().size(); }

  private:
    KeyScript Script_;
    size_t Next_ = 0;
    int HoldLeft_ = -1;  // reads left of the current hold step, -1 before it starts
    int FramesShown_ = 0;
};

}  // namespace orb::platform
