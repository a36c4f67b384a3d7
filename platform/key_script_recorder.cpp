// SPDX-License-Identifier: MIT
#include "platform/key_script_recorder.h"

#include "cp/atomic_file.h"
#include "platform/key_script.h"

namespace orb::platform {

// Collapses successive latch reads into runs of one key and writes them out as script entries.
// Reserving up front keeps Read from allocating during most runs.
KeyScriptRecorder::KeyScriptRecorder() {
    Runs_.reserve(4096);
}

void KeyScriptRecorder::Read(uint8_t latch) {
    // Last_ is non-zero only after a run was added, so back() exists. Reads 31, 31, 0, 31 give the
    // runs (31, 2) and (31, 1).
    if (latch != 0 && latch == Last_) {
        ++Runs_.back().second;
    } else if (latch != 0) {
        Runs_.emplace_back(latch, 1);
    }
    Last_ = latch;
}

std::string KeyScriptRecorder::Text() const {
    std::string text;
    for (size_t i = 0; i < Runs_.size(); ++i) {
        if (i > 0) text += i % 8 == 0 ? ",\n" : ",";
        text += ScriptKeyName(Runs_[i].first);
        // A single read needs no count, as NAME alone means one.
        if (Runs_[i].second > 1) {
            text += ':';
            text += std::to_string(Runs_[i].second);
        }
    }
    return text;
}

bool KeyScriptRecorder::Write(const std::string& path, std::string& error) const {
    AtomicFile file(path);
    if (file.IsOpen()) {
        file.Out() << "# orb key script: replay with orb --keys @FILE\n" << Text() << "\n";
        if (file.Commit()) return true;
    }
    error = path + ": cannot write the key script: " + file.Error();
    return false;
}

}  // namespace orb::platform
