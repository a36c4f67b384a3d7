// SPDX-License-Identifier: MIT
// The keyboard interrupt handler against the emulated keyboard and interrupt controllers.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/headless_presenter.h"
#include "platform/machine.h"
#include "shell/keyboard_handler.h"

using namespace orb;

namespace {

TEST(KeyboardHandler, LatchFollowsTheLastHeldKey) {
    platform::Machine pc(std::make_unique<platform::HeadlessPresenter>());
    KeyLatch = 0;
    const struct {
        uint8_t Byte;
        uint8_t Latch;
    } steps[] = {
        {0x1E, 0x1E},  // A down
        {0x30, 0x30},  // B down: replaces the latch
        {0x9E, 0x30},  // A up: not the latched key
        {0xB0, 0x00},  // B up
        {0xE0, 0x00},  // extended prefix: the release of key 0x60, ignored
        {0x48, 0x48},  // Up
        {0xE0, 0x48},  // prefix of its release
        {0xC8, 0x00},
    };
    int n = 0;
    for (const auto& s : steps) {
        pc.Keyboard().QueueByte(s.Byte);
        pc.Keyboard().LoadOutputBuffer();
        pc.Pic().Acknowledge(1);
        KeyboardHandler();
        ++n;
        EXPECT_EQ(KeyLatch, s.Latch) << std::hex << int(s.Byte);
        EXPECT_FALSE(pc.Keyboard().OutputBufferFull());
        EXPECT_EQ(pc.Pic().InService(), 0);          // end of interrupt sent
        EXPECT_EQ(pc.Keyboard().Acknowledges(), n);  // port 0x61 bit 7 set, then cleared
        EXPECT_EQ(pc.In(0x61) & 0x80, 0);
    }
    EXPECT_EQ(pc.Pic().EndOfInterrupts(), n);
}

}  // namespace
