// SPDX-License-Identifier: MIT
#include "platform/headless_presenter.h"

namespace orb::platform {

// Plays a key script into the sink and counts shown frames without drawing them. Poll keeps its
// place in Next_ and HoldLeft_ between calls, which lets one hold span several polls. Once the
// steps run out, each further Poll calls Quit.
HeadlessPresenter::HeadlessPresenter(KeyScript script) : Script_(std::move(script)) {}

void HeadlessPresenter::Show(const uint8_t*, int, int, const DacColour*) {
    ++FramesShown_;
}

void HeadlessPresenter::Poll(InputSink& sink) {
    const auto& steps = Script_.Steps();
    while (Next_ < steps.size()) {
        const ScriptStep& step = steps[Next_];
        if (step.What == ScriptStep::Kind::Hold) {
            if (HoldLeft_ < 0) HoldLeft_ = step.Reads;
            // A hold of 3 uses up three polls; the step after it goes out on the fourth.
            if (--HoldLeft_ == 0) {
                HoldLeft_ = -1;
                ++Next_;
            }
            return;  // this read is used up by the hold
        }
        if (step.What == ScriptStep::Kind::Motion) {
            sink.MouseMotion(step.MouseX, 0);
        } else {
            sink.Key(step.MakeCode, step.Extended, step.What == ScriptStep::Kind::Press);
        }
        ++Next_;
    }
    sink.Quit();
}

void HeadlessPresenter::Wait(InputSink&) {}

}  // namespace orb::platform
