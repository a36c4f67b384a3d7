// SPDX-License-Identifier: MIT
// WDPMI, DosBlock and InterruptHook against the emulated DPMI host.
#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <string>

#include "display/dos_block.h"
#include "display/interrupt_hook.h"
#include "display/wdpmi.h"
#include "platform/dpmi_host.h"
#include "tests/display/display_fixture.h"

using namespace orb;

namespace {

using Wdpmi = OnEmulatedPc;

// Runs the DPMI wrappers on an emulated PC and checks both sides of their calls: what the objects
// hold afterwards, such as Error or Paragraphs, and what the host shows in its memory, descriptor
// count, DOS pool and vector counters. DosBlock and InterruptHook are built on a WDPMI object, so
// that object is made first and outlives them. The tests of real-mode copies run DPMIReport
// beforehand, which also sets Zero_Selector; the linear copy, the DOS block and the hook go
// without it.
TEST_F(Wdpmi, ReportHasEveryBlockInItsFormatAndMakesTheSelector) {
    WDPMI host;
    host.DPMIReport(Log);
    const std::string expected =
        "\n\n### WDPMI: Reading DPMI Information\n"
        "\t ERROR Returned = 0x0\n"
        "\t DPMI Version: 0.90\n"
        "\t Host is 32-bit DPMI implementation\n"
        "\t CPU returned to real mode for reflected interrupts\n"
        "\t Virtual Memory IS supported\n"
        "\t Using 80686 Processor\n"
        "\t Virtual Base PIC: Master=08 Slave=70\n"
        "\n\n### WDPMI: Reading Memory Information\n"
        "\t ERROR Returned = 0x0\n"
        "\t Largest available free block = N bytes\n"
        "\t Maximum unlocked page allocation = N pages\n"
        "\t Maximum locked page allocation = N pages\n"
        "\t Linear address space size = N pages\n"
        "\t Total Number of unlocked pages = N\n"
        "\t Total Number of free pages = N\n"
        "\t Total Number of physical pages = N\n"
        "\t Free linear address space = N pages\n"
        "\t Size of paging file = N pages\n"
        "\n\n### WDPMI: Allocating 0000:0000 Selector\n"
        "\t ERROR Returned = 0x0\n"
        "\t 0000:0000 Selector = 0x27\n"
        "\n\n### WDPMI: Setting 0000:0000 Selector Base\n"
        "\t ERROR Returned = 0x0\n"
        "\n\n### WDPMI: Setting 0000:0000 Selector Limit\n"
        "\t ERROR Returned = 0x0\n";
    // The memory figures are this machine's: they are compared as "N", but for the linear space.
    const std::string log = LogText();
    EXPECT_NE(log.find("\t Linear address space size = 1048576 pages\n"), std::string::npos);
    // Only decimal figures followed by a unit or the line's end become "N", and $1 puts that
    // ending back. "= 0x27" stays as it is, because the x after the 0 matches none of the endings,
    // so error codes and the selector are still compared exactly.
    EXPECT_EQ(std::regex_replace(log, std::regex("= [0-9]+( bytes| pages|\n)"), "= N$1"), expected);
    ASSERT_EQ(host.Zero_Selector, 0x27);
    // 0xFFFFF is the last byte of the first megabyte: reading it back through the selector shows
    // that the base is 0 and that the limit reaches this far.
    Pc.Ram()[0xFFFFF] = 0x5A;
    uint8_t b = 0;
    EXPECT_TRUE(Pc.ReadSelector(host.Zero_Selector, 0xFFFFF, &b, 1));
    EXPECT_EQ(b, 0x5A);
}

TEST_F(Wdpmi, ReportStopsAfterTheFirstFailingBlock) {
    // Take every descriptor, so that the selector allocation fails.
    while (Pc.Descriptors().Allocate(1)) {
    }
    WDPMI host;
    host.DPMIReport(Log);
    const std::string text = LogText();
    EXPECT_NE(text.find("\n\n### WDPMI: Allocating 0000:0000 Selector\n\t ERROR Returned = 0x8011\n"),
              std::string::npos);
    // The error line must also be the last text of the log, which shows that the base and limit
    // blocks were not begun.
    EXPECT_TRUE(text.ends_with("\t ERROR Returned = 0x8011\n"));
    EXPECT_EQ(text.find("Selector Base"), std::string::npos);
    EXPECT_EQ(host.Error, 0x8011u);
    EXPECT_EQ(host.Zero_Selector, 0);
}

TEST_F(Wdpmi, RealModeStringsAreCutTo4095Characters) {
    WDPMI host;
    host.DPMIReport(Log);
    // Segment 0x2345 times 16 is 0x23450, and offset 6 makes it 0x23456.
    std::strcpy(reinterpret_cast<char*>(Pc.Ram() + 0x23456), "Hello");
    EXPECT_STREQ(host.CopyRealModeString(0x23450006), "Hello");  // 2345:0006
    EXPECT_EQ(host.Transfer_Buffer[100], 0);
    std::memset(Pc.Ram() + 0x30000, 'x', 6000);
    const char* s = host.CopyRealModeString(0x30000000);
    // The 6000 bytes hold no terminator, so the cut alone ends the string: 4095 characters and
    // their zero make 4096 bytes.
    EXPECT_EQ(std::strlen(s), 4095u);
    // A far pointer past the end of the first megabyte reads no further than it.
    std::memset(Pc.Ram() + 0xFFFF0, 'y', 16);
    // FFFF:0000 is linear 0xFFFF0, which leaves 16 bytes below 0x100000. FFFF:0010 is 0x100000
    // itself, so nothing is left to read and the string is empty.
    EXPECT_EQ(std::strlen(host.CopyRealModeString(0xFFFF0000)), 16u);
    EXPECT_STREQ(host.CopyRealModeString(0xFFFF0010), "");
}

TEST_F(Wdpmi, LinearCopyUsesATemporaryDescriptor) {
    WDPMI host;
    std::memcpy(Pc.Ram() + 0x40000, "linear", 7);
    // Both the copy that succeeds and the one that fails must come back to this count, or a
    // descriptor would be lost with every call.
    const int used = Pc.Descriptors().UsedCount();
    char out[7] = {};
    EXPECT_TRUE(host.CopyLinear(0x40000, out, 7));
    EXPECT_STREQ(out, "linear");
    EXPECT_EQ(Pc.Descriptors().UsedCount(), used);
    EXPECT_FALSE(host.CopyLinear(0x200000, out, 7));  // beyond the emulated memory
    EXPECT_EQ(Pc.Descriptors().UsedCount(), used);
}

TEST_F(Wdpmi, RealModeBytesAndTheBiosKeyboardService) {
    WDPMI host;
    host.DPMIReport(Log);
    std::memcpy(Pc.Ram() + 0x50000, "\x01\x02\x03", 3);
    const uint8_t* bytes = host.CopyRealModeBytes(0x50000, 3);
    EXPECT_EQ(bytes[2], 3);
    EXPECT_EQ(host.CopyRealModeBytes(0x50000, 100000), host.Transfer_Buffer);  // at most the buffer
    // A key that reaches the host's own keyboard handler is read back through int 16h.
    Pc.Keyboard().QueueKey(0x15, false, true);
    EXPECT_EQ(host.BiosKeyboard(0x0000, 0), 0x1579);  // scan code 15h, 'y'
    EXPECT_EQ(host.Error, 0u);
}

TEST_F(Wdpmi, DosBlockIsAllocatedOnceAndReusedWhileLargeEnough) {
    WDPMI host;
    DosBlock block(host);
    // 258 bytes round up to 17 paragraphs of 16 bytes, which hold 272. That is why 272 still fits
    // the same block below and 273 does not.
    block.Ensure(258);
    EXPECT_EQ(block.Paragraphs, 17u);
    const uint16_t segment = block.Segment;
    block.Ensure(200);
    block.Ensure(272);
    EXPECT_EQ(block.Segment, segment);
    EXPECT_EQ(Pc.DosPool().BlockCount(), 1);
    block.Ensure(273);  // one paragraph more: a new block replaces the old
    EXPECT_EQ(block.Paragraphs, 18u);
    EXPECT_EQ(Pc.DosPool().BlockCount(), 1);
    // The old block is given up even though the new one cannot be had: the pool ends with no
    // blocks, so a caller cannot go on using the earlier segment after a failed Ensure.
    block.Ensure(0x9001 * 16);  // more than the pool: no block, the host's error is kept
    EXPECT_EQ(host.Error, platform::kDosInsufficientMemory);
    EXPECT_EQ(block.Paragraphs, 0u);
    EXPECT_EQ(Pc.DosPool().BlockCount(), 0);
    block.Release();  // nothing to free: no host call
    EXPECT_EQ(host.Error, platform::kDosInsufficientMemory);
}

void HandlerA() {}
void HandlerB() {}

TEST_F(Wdpmi, HookTwiceRestoresTheVectorOfBeforeTheFirstInstall) {
    WDPMI host;
    const uint16_t oldSel = Pc.Dpmi().VectorSelector(9);
    const uint32_t oldOff = Pc.Dpmi().VectorOffset(9);
    {
        // The inner scope ends the hook's life before the vector is compared again, so it is the
        // destructor that puts the old handler back.
        InterruptHook hook(host, 9);
        const platform::FarPointer a = Pc.CodeAddress(&HandlerA), b = Pc.CodeAddress(&HandlerB);
        hook.Install(a.Offset, a.Selector);
        EXPECT_EQ(Pc.Dpmi().VectorOffset(9), a.Offset);
        // The second install changes the vector but must not read it again. Saving at this point
        // would record HandlerA as the old handler, and the destructor would then restore that
        // instead of the vector found at the start.
        hook.Install(b.Offset, b.Selector);
        EXPECT_EQ(Pc.Dpmi().VectorOffset(9), b.Offset);
        EXPECT_EQ(hook.Saved_Offset, oldOff);
        EXPECT_EQ(Pc.Dpmi().GetVectorCalls(), 1);
    }
    EXPECT_EQ(Pc.Dpmi().VectorSelector(9), oldSel);
    EXPECT_EQ(Pc.Dpmi().VectorOffset(9), oldOff);
    const int sets = Pc.Dpmi().SetVectorCalls();
    { InterruptHook never(host, 9); }
    EXPECT_EQ(Pc.Dpmi().SetVectorCalls(), sets);  // never installed: no host call
    EXPECT_EQ(Pc.Dpmi().GetVectorCalls(), 1);
}

}  // namespace
