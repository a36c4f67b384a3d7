// SPDX-License-Identifier: MIT
// A fresh emulated PC with a headless presenter for each test, and a log file in memory.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "platform/headless_presenter.h"
#include "platform/machine.h"

struct OnEmulatedPc : ::testing::Test {
    orb::platform::HeadlessPresenter* Screen = new orb::platform::HeadlessPresenter();
    orb::platform::Machine Pc{std::unique_ptr<orb::platform::Presenter>(Screen)};
    std::FILE* Log = std::tmpfile();

    ~OnEmulatedPc() override { std::fclose(Log); }

    // Everything written to Log so far.
    std::string LogText() {
        std::fflush(Log);
        const long end = std::ftell(Log);
        std::string text(static_cast<size_t>(end), '\0');
        std::rewind(Log);
        const size_t n = std::fread(text.data(), 1, text.size(), Log);
        text.resize(n);
        std::fseek(Log, 0, SEEK_END);
        return text;
    }
};
