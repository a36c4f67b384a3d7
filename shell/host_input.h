// SPDX-License-Identifier: MIT
// The host's layer between the presenter and the emulated PC: a presenter that wraps the real one
// (the SDL window or the headless twin) and passes its frames through unchanged, while the input on
// its way to the PC goes through the key map (the config file's [keys]), is recorded as the user gave
// it (--record-keys in explorer mode) and, in explorer mode, leaves the explorer's keys and the mouse
// with the ExplorerDriver, which answers with the frame key.
#pragma once

#include <memory>

#include "platform/input_recorder.h"
#include "platform/presenter.h"
#include "shell/explorer_driver.h"
#include "shell/key_map.h"

namespace orb {

class HostInput final : public platform::Presenter, private platform::InputSink {
  public:
    HostInput(std::unique_ptr<platform::Presenter> inner, const KeyMap& keys);

    // Explorer mode from now on (null: the demo's own keys). The driver outlives the presenter's use.
    void Explore(ExplorerDriver* driver) { Explorer_ = driver; }
    // Records the user's input, read by read (null: nothing is recorded).
    void Record(platform::InputRecorder* recorder) { Recorder_ = recorder; }

    void Show(const uint8_t* pixels, int width, int height, const platform::DacColour* palette) override;
    // One service point: the inner presenter's input, mapped, then the frame key settled, then the
    // read recorded.
    void Poll(platform::InputSink& sink) override;
    void Wait(platform::InputSink& sink) override;
    // The host's line and the wake-up go to the inner presenter as they are.
    void ShowHostLine(const std::string& line) override { Inner_->ShowHostLine(line); }
    void Wake() override { Inner_->Wake(); }

  private:
    void Key(uint8_t makeCode, bool extended, bool pressed) override;
    void Quit() override;
    void MouseMotion(int32_t dx, int32_t dy) override;

    std::unique_ptr<platform::Presenter> Inner_;
    KeyMap Keys_;
    ExplorerDriver* Explorer_ = nullptr;
    platform::InputRecorder* Recorder_ = nullptr;
    platform::InputSink* Sink_ = nullptr;  // the PC's, during a Poll or Wait
    bool Quit_ = false;
};

}  // namespace orb
