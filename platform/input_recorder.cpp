// SPDX-License-Identifier: MIT
#include "platform/input_recorder.h"

#include "cp/atomic_file.h"

namespace orb::platform {

// Builds a key script from live input. Read only counts; Key and Mouse first turn the pending
// count into one hold step through Flush, then append their own, so the order of calls becomes the
// order of the script. Text renders the steps, and Write stores that text through an AtomicFile.
InputRecorder::InputRecorder() {
    Steps_.reserve(4096);
}

void InputRecorder::Flush() {
    // Without reads in between, no hold is written, so steps that arrived together are also
    // replayed in one poll.
    if (Reads_ > 0) Steps_.push_back(ScriptStep{ScriptStep::Kind::Hold, 0, false, Reads_, 0});
    Reads_ = 0;
}

void InputRecorder::Key(uint8_t makeCode, bool extended, bool pressed) {
    Flush();
    Steps_.push_back(
        ScriptStep{pressed ? ScriptStep::Kind::Press : ScriptStep::Kind::Release, makeCode, extended, 0, 0});
}

void InputRecorder::Mouse(int32_t dx) {
    // Returning before Flush keeps an empty movement from splitting a hold in two.
    if (dx == 0) return;
    Flush();
    Steps_.push_back(ScriptStep{ScriptStep::Kind::Motion, 0, false, 0, dx});
}

void InputRecorder::Read() {
    ++Reads_;
}

// Pending reads are added to the text only, not to Steps_, so recording can go on afterwards with
// its count intact.
std::string InputRecorder::Text() const {
    std::string text;
    for (size_t i = 0; i < Steps_.size(); ++i) {
        if (i > 0) text += i % 8 == 0 ? ",\n" : ",";
        const ScriptStep& step = Steps_[i];
        switch (step.What) {
            case ScriptStep::Kind::Press:
                text += '+' + ScriptKeyName(step.MakeCode, step.Extended);
                break;
            case ScriptStep::Kind::Release:
                text += '-' + ScriptKeyName(step.MakeCode, step.Extended);
                break;
            case ScriptStep::Kind::Hold:
                text += '~' + std::to_string(step.Reads);
                break;
            case ScriptStep::Kind::Motion:
                text += "Mouse:" + std::to_string(step.MouseX);
                break;
        }
    }
    // The reads after the last step: the script then ends where the run did.
    if (Reads_ > 0) text += (Steps_.empty() ? "~" : ",~") + std::to_string(Reads_);
    return text;
}

bool InputRecorder::Write(const std::string& path, std::string& error) const {
    AtomicFile file(path);
    if (file.IsOpen()) {
        file.Out()
            << "# orb key script: replay with orb --keys @FILE (with the same --explore, --fps and keys)\n"
            << Text() << "\n";
        if (file.Commit()) return true;
    }
    // Reached when opening or committing failed.
    error = path + ": cannot write the key script: " + file.Error();
    return false;
}

}  // namespace orb::platform
