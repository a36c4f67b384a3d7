#include "platform/key_script_recorder.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/key_script.h"

namespace orb::platform {

KeyScriptRecorder::KeyScriptRecorder() {
    Runs_.reserve(4096);
}

void KeyScriptRecorder::Read(uint8_t latch) {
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
        if (Runs_[i].second > 1) text += ":" + std::to_string(Runs_[i].second);
    }
    return text;
}

bool KeyScriptRecorder::Write(const std::string& path, std::string& error) const {
    const std::string temporary = path + ".part";
    std::FILE* file = std::fopen(temporary.c_str(), "w");
    if (file == nullptr) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    const std::string text = "# orb key script: replay with orb --keys @FILE\n" + Text() + "\n";
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    const int writeErrno = errno;
    const bool closed = std::fclose(file) == 0;
    std::error_code ec;
    if (!written || !closed) {
        error = "cannot write " + path + ": " + std::strerror(!written ? writeErrno : errno);
    } else {
        std::filesystem::rename(temporary, path, ec);
        if (!ec) return true;
        error = "cannot write " + path + ": " + ec.message();
    }
    std::filesystem::remove(temporary, ec);
    return false;
}

}  // namespace orb::platform
