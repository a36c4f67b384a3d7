// SPDX-License-Identifier: MIT
// Keys: the script of the headless presenter, the keyboard controller and interrupt controller,
// the delivery of IRQ 1 at service points, and the BIOS keyboard buffer behind the host's handler.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/dpmi_host.h"
#include "platform/headless_presenter.h"
#include "platform/keyboard_bios.h"
#include "platform/machine.h"

using namespace orb::platform;

namespace {

// The handler takes no arguments, so it shares its state with the tests through these two globals,
// which HookRecordingHandler resets.
std::vector<uint8_t> gBytes;  // what the test handler read from port 0x60
// While this is false the handler leaves IRQ 1 in service, and the interrupt controller holds back
// the next byte.
bool gSendEoi = true;

void RecordingHandler() {
    gBytes.push_back(Machine::Current().In(0x60));
    if (gSendEoi) Machine::Current().Out(0x20, 0x20);
}

// Sets vector 9, the one of IRQ 1, through DPMI function 0x0205 with the handler's address in
// CX:EDX. A failed ASSERT in here ends only this helper, not the test that called it.
void HookRecordingHandler(Machine& pc) {
    gBytes.clear();
    gSendEoi = true;
    const FarPointer h = pc.CodeAddress(&RecordingHandler);
    DpmiRegisters r;
    r.Eax = 0x0205, r.Ebx = 9, r.Ecx = h.Selector, r.Edx = h.Offset;
    pc.Int31(r, nullptr);
    ASSERT_EQ(r.Flags & kCarryFlag, 0);
}

TEST(KeyScript, ParsesNamesCountsAndScanCodes) {
    std::string error;
    const auto s = KeyScript::Parse("Up:3,S,59,Esc", error);
    ASSERT_TRUE(s) << error;
    const auto& steps = s->Steps();
    ASSERT_EQ(steps.size(), 16u);  // four taps of press, hold, release, hold
    EXPECT_EQ(steps[0].What, ScriptStep::Kind::Press);
    EXPECT_EQ(steps[0].MakeCode, 0x48);
    EXPECT_TRUE(steps[0].Extended);
    EXPECT_EQ(steps[1].Reads, 3);
    EXPECT_EQ(steps[2].What, ScriptStep::Kind::Release);
    EXPECT_EQ(steps[3].Reads, 1);
    // Tap n starts at step 4n, so S is at 4, the bare code 59 at 8 and Esc at 12.
    EXPECT_EQ(steps[4].MakeCode, 31);
    EXPECT_FALSE(steps[4].Extended);
    EXPECT_EQ(steps[8].MakeCode, 59);
    EXPECT_EQ(steps[12].MakeCode, 1);
    // Codes run from 1 to 127, as bit 7 marks a release in the byte the keyboard sends; a count
    // must be at least 1.
    for (const char* bad : {"", "Up:", "Up:0", "Up:x", "Hme", "128", "0", "Up,,S", "Up:-3"}) {
        EXPECT_FALSE(KeyScript::Parse(bad, error)) << bad;
        EXPECT_FALSE(error.empty());
    }
}

TEST(KeyScript, SingleStepsHoldKeysTogetherAndMoveTheMouse) {
    std::string error;
    // Any key's name, in any case; +NAME and -NAME without a hold; ~N reads; Mouse:DX.
    const auto s = KeyScript::Parse("+Up, +comma, ~3, -Comma, Mouse:-12, Mouse:+5, -Up, W:2", error);
    ASSERT_TRUE(s) << error;
    const std::vector<ScriptStep>& steps = s->Steps();
    // Seven single steps and the four of the tap W:2. The loop below indexes expected by the
    // number of steps, so a wrong count has to stop the test here.
    ASSERT_EQ(steps.size(), 11u);
    const struct {
        ScriptStep::Kind What;
        int Code, Extended, Reads, MouseX;
    } expected[] = {
        {ScriptStep::Kind::Press, 0x48, 1, 0, 0},   {ScriptStep::Kind::Press, 0x33, 0, 0, 0},
        {ScriptStep::Kind::Hold, 0, 0, 3, 0},       {ScriptStep::Kind::Release, 0x33, 0, 0, 0},
        {ScriptStep::Kind::Motion, 0, 0, 0, -12},   {ScriptStep::Kind::Motion, 0, 0, 0, 5},
        {ScriptStep::Kind::Release, 0x48, 1, 0, 0}, {ScriptStep::Kind::Press, 0x11, 0, 0, 0},
        {ScriptStep::Kind::Hold, 0, 0, 2, 0},       {ScriptStep::Kind::Release, 0x11, 0, 0, 0},
        {ScriptStep::Kind::Hold, 0, 0, 1, 0},
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(steps[i].What, expected[i].What);
        EXPECT_EQ(steps[i].MakeCode, expected[i].Code);
        EXPECT_EQ(steps[i].Extended, expected[i].Extended != 0);
        EXPECT_EQ(steps[i].Reads, expected[i].Reads);
        EXPECT_EQ(steps[i].MouseX, expected[i].MouseX);
    }
    for (const char* bad :
         {"+", "-", "+Nope", "~", "~0", "~x", "~-2", "Mouse", "Mouse:", "Mouse:1.5", "Mouse:x"}) {
        EXPECT_FALSE(KeyScript::Parse(bad, error)) << bad;
        EXPECT_NE(error.find(bad), std::string::npos) << error;
    }
}

TEST(KeyScript, EachPollIsOneReadAndTheEndAsksToQuit) {
    std::string error;
    Machine pc{std::make_unique<HeadlessPresenter>(*KeyScript::Parse("Up:2,S", error))};
    HookRecordingHandler(pc);
    std::vector<std::vector<uint8_t>> perRead;
    while (!pc.QuitRequested()) {
        gBytes.clear();
        pc.ServicePoint();
        perRead.push_back(gBytes);
    }
    // A hold of n spans n reads, the first being the one that brings the key change before it.
    // Up:2 gives its press, an empty read, then its release with a hold of 1; S gives press and
    // release; the sixth read finds the script at its end. A release is the make code with bit 7
    // set, 0x48 becoming 0xC8, and an extended key has 0xE0 in front.
    const std::vector<std::vector<uint8_t>> expected = {{0xE0, 0x48}, {}, {0xE0, 0xC8}, {0x1F}, {0x9F}, {}};
    EXPECT_EQ(perRead, expected);
}

TEST(KeyboardIrq, WaitsForTheEndOfInterruptAndForInterruptsEnabled) {
    KeyScript script;
    // No hold lies between the two presses, so both arrive at the first poll and the second byte
    // has to queue.
    script.Press(0x1E).Press(0x30).Hold(5);
    Machine pc{std::make_unique<HeadlessPresenter>(script)};
    HookRecordingHandler(pc);
    gSendEoi = false;
    pc.ServicePoint();
    EXPECT_EQ(gBytes, (std::vector<uint8_t>{0x1E}));  // still in service: the second waits
    pc.ServicePoint();
    EXPECT_EQ(gBytes.size(), 1u);
    // The end of interrupt that the handler left out. It frees IRQ 1, so from here only the
    // disabled interrupts keep back the second byte.
    pc.Out(0x20, 0x20);
    gSendEoi = true;
    pc.DisableInterrupts();
    pc.ServicePoint();
    EXPECT_EQ(gBytes.size(), 1u);
    pc.EnableInterrupts();
    pc.ServicePoint();
    EXPECT_EQ(gBytes, (std::vector<uint8_t>{0x1E, 0x30}));
    // One was sent by the test itself, the other by the handler after the second byte.
    EXPECT_EQ(pc.Pic().EndOfInterrupts(), 2);
}

TEST(KeyboardIrq, MaskedIrqIsNotDelivered) {
    KeyScript script;
    script.Press(0x1E).Hold(3);
    Machine pc{std::make_unique<HeadlessPresenter>(script)};
    HookRecordingHandler(pc);
    // Bit 1 of the mask register at port 0x21 masks IRQ 1.
    pc.Out(0x21, 0x02);
    pc.ServicePoint();
    EXPECT_TRUE(gBytes.empty());
    EXPECT_EQ(pc.In(0x64) & 1, 1);  // the byte waits in the output buffer
    pc.Out(0x21, 0x00);
    pc.ServicePoint();
    EXPECT_EQ(gBytes, (std::vector<uint8_t>{0x1E}));
}

TEST(KeyboardBios, HostHandlerFillsTheBufferThatInt16Reads) {
    KeyScript script;
    // Shift tapped alone yields no key. Y is then tapped with Shift held and again without it, so
    // the handler has to follow the Shift state. No test handler is hooked here, which leaves
    // vector 9 to the host.
    script.Tap(0x2A, false).Press(0x2A).Tap(0x15, false).Release(0x2A).Tap(0x15, false).Tap(0x48, true);
    Machine pc{std::make_unique<HeadlessPresenter>(script)};
    std::vector<uint16_t> keys;
    for (int i = 0; i < 3; ++i) {
        RealModeRegisters r{};
        r.Eax = 0x0000;
        pc.RealModeInterrupt(0x16, r);
        keys.push_back(LowWord(r.Eax));
    }
    // The high byte is the scan code and the low byte the character, with 0xE0 in its place for
    // the extended Up key.
    EXPECT_EQ(keys, (std::vector<uint16_t>{0x1559, 0x1579, 0x48E0}));  // 'Y', 'y', Up
    EXPECT_GE(pc.Keyboard().Acknowledges(), 6);
    // When the script has run out, waiting for a key gives 0 instead of hanging.
    RealModeRegisters r{};
    pc.RealModeInterrupt(0x16, r);
    EXPECT_EQ(LowWord(r.Eax), 0);
    EXPECT_TRUE(pc.QuitRequested());
}

TEST(Uart, PeerAnswersEveryByte) {
    Machine pc{std::make_unique<HeadlessPresenter>()};
    // Bit 7 of the line control register turns port 0x3F8 and the one after it into the divisor
    // latch, which the word write fills. Writing 0x03 clears the bit again; otherwise the 'A'
    // below would go into the divisor instead of being sent.
    pc.Out(0x3FB, 0x80);
    pc.OutWord(0x3F8, 1);
    pc.Out(0x3FB, 0x03);
    EXPECT_EQ(pc.Serial().Divisor(), 1);
    EXPECT_EQ(pc.In(0x3FD) & 0x01, 0);
    pc.Out(0x3F8, 'A');
    // Bit 0 of the line status says that a received byte waits; reading port 0x3F8 takes the byte
    // and clears the bit.
    EXPECT_EQ(pc.In(0x3FD) & 0x01, 1);
    EXPECT_EQ(pc.In(0x3F8), Uart::kAnswer);
    EXPECT_EQ(pc.In(0x3FD) & 0x01, 0);
    EXPECT_EQ(pc.Serial().Sent(), "A");
}

}  // namespace
