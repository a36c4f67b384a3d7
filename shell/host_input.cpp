// SPDX-License-Identifier: MIT
#include "shell/host_input.h"

namespace orb {

// Hands itself, not the caller's sink, to the wrapped presenter, so input events come back through
// Key, Quit and MouseMotion and go on from there to the sink of the running Poll or Wait. That
// sink is held only for the length of the call, so events must arrive inside one.
HostInput::HostInput(std::unique_ptr<platform::Presenter> inner, const KeyMap& keys)
    : Inner_(std::move(inner)), Keys_(keys) {}

void HostInput::Show(const uint8_t* pixels, int width, int height, const platform::DacColour* palette) {
    Inner_->Show(pixels, width, height, palette);
}

void HostInput::Poll(platform::InputSink& sink) {
    Sink_ = &sink;
    Inner_->Poll(*this);
    if (Explorer_ != nullptr) Explorer_->Settle(sink);
    // The read that the quit ends is not taken: a replay ends there by running out of script.
    if (Recorder_ != nullptr && !Quit_) Recorder_->Read();
    Sink_ = nullptr;
}

void HostInput::Wait(platform::InputSink& sink) {
    Sink_ = &sink;
    Inner_->Wait(*this);
    // Settled as in Poll, but no read is recorded here: only Poll counts as one.
    if (Explorer_ != nullptr) Explorer_->Settle(sink);
    Sink_ = nullptr;
}

void HostInput::Key(uint8_t makeCode, bool extended, bool pressed) {
    // Recorded before the map is applied, since a replayed script passes through the map again.
    if (Recorder_ != nullptr) Recorder_->Key(makeCode, extended, pressed);
    const orb::Key key = Keys_.Apply(orb::Key{makeCode, extended});
    if (Explorer_ != nullptr && Explorer_->Key(key, pressed)) return;
    Sink_->Key(key.Code, key.Extended, pressed);
}

void HostInput::Quit() {
    Quit_ = true;
    Sink_->Quit();
}

void HostInput::MouseMotion(int32_t dx, int32_t dy) {
    if (Recorder_ != nullptr) Recorder_->Mouse(dx);
    if (Explorer_ != nullptr) Explorer_->Mouse(dx);
    Sink_->MouseMotion(dx, dy);
}

}  // namespace orb
