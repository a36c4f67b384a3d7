// SPDX-License-Identifier: MIT
// The emulated DPMI host: int 31h services with their carry/AX error convention.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "platform/descriptor_table.h"
#include "platform/dpmi_host.h"
#include "platform/headless_presenter.h"
#include "platform/machine.h"

using namespace orb::platform;

namespace {

struct Host : ::testing::Test {
    Machine Pc{std::make_unique<HeadlessPresenter>()};

    DpmiRegisters Call(uint16_t ax, uint32_t bx = 0, uint32_t cx = 0, uint32_t dx = 0,
                       void* esEdi = nullptr) {
        DpmiRegisters r;
        r.Eax = ax, r.Ebx = bx, r.Ecx = cx, r.Edx = dx;
        r.Es = DescriptorTable::kProgramData;
        Pc.Int31(r, esEdi);
        return r;
    }
    static bool Failed(const DpmiRegisters& r) { return (r.Flags & kCarryFlag) != 0; }
};

TEST_F(Host, DescriptorServicesGiveAWorkingSelectorForTheFirstMegabyte) {
    DpmiRegisters r = Call(0x0000, 0, 1);
    ASSERT_FALSE(Failed(r));
    const uint16_t sel = LowWord(r.Eax);
    EXPECT_FALSE(Failed(Call(0x0007, sel, 0, 0)));
    EXPECT_FALSE(Failed(Call(0x0008, sel, 0x000F, 0xFFFF)));
    Pc.Ram()[0x12345] = 0xAB;
    uint8_t b = 0;
    EXPECT_TRUE(Pc.ReadSelector(sel, 0x12345, &b, 1));
    EXPECT_EQ(b, 0xAB);
    // One byte past the limit is refused and nothing is copied.
    uint8_t two[2] = {7, 7};
    EXPECT_FALSE(Pc.ReadSelector(sel, 0xFFFFF, two, 2));
    EXPECT_EQ(two[0], 7);
    EXPECT_FALSE(Failed(Call(0x0001, sel)));
    EXPECT_FALSE(Pc.ReadSelector(sel, 0, &b, 1));
}

TEST_F(Host, FailuresSetCarryAndLeaveTheErrorInAx) {
    struct Case {
        uint16_t Ax;
        uint32_t Bx, Cx, Dx;
        uint16_t Error;
    } cases[] = {
        {0x0001, 0x1234, 0, 0, kDpmiInvalidSelector},  // free a selector that does not exist
        {0x0001, DescriptorTable::kProgramCode, 0, 0, kDpmiInvalidSelector},  // the host's own
        {0x0000, 0, 0, 0, kDpmiInvalidValue},                                 // zero descriptors
        {0x0101, 0, 0, 0x4321, kDosInvalidBlock},        // free DOS memory never allocated
        {0x0100, 0xFFFF, 0, 0, kDosInsufficientMemory},  // more than the pool holds
        {0x0205, 9, 0x1234, 0, kDpmiInvalidSelector},    // vector to a non-code selector
        {0x0999, 0, 0, 0, kDpmiUnsupportedFunction},
    };
    for (const Case& c : cases) {
        const DpmiRegisters r = Call(c.Ax, c.Bx, c.Cx, c.Dx);
        EXPECT_TRUE(Failed(r)) << std::hex << c.Ax;
        EXPECT_EQ(LowWord(r.Eax), c.Error) << std::hex << c.Ax;
    }
    // A failed DOS allocation reports the largest block that is left.
    EXPECT_EQ(LowWord(Call(0x0100, 0xFFFF).Ebx), 0x8000 + 0x1000);
    // Above 1 MiB a limit must end on a page.
    const uint16_t sel = LowWord(Call(0x0000, 0, 1).Eax);
    EXPECT_TRUE(Failed(Call(0x0008, sel, 0x0010, 0x0000)));
    EXPECT_FALSE(Failed(Call(0x0008, sel, 0x0010, 0x0FFF)));
}

TEST_F(Host, DosMemoryIsVisibleToRealModeAtItsSegment) {
    const DpmiRegisters a = Call(0x0100, 17);  // 272 bytes
    ASSERT_FALSE(Failed(a));
    const uint16_t segment = LowWord(a.Eax), sel = LowWord(a.Edx);
    EXPECT_GE(segment, DosMemory::kFirstSegment);
    const char text[] = "seen from real mode";
    ASSERT_TRUE(Pc.WriteSelector(sel, 0, text, sizeof text));
    EXPECT_STREQ(reinterpret_cast<const char*>(Pc.Ram() + segment * 16), text);
    EXPECT_FALSE(Pc.WriteSelector(sel, 272 - 4, text, 5));  // the block ends at its size
    const DpmiRegisters b = Call(0x0100, 1);
    EXPECT_EQ(LowWord(b.Eax), segment + 17);
    EXPECT_FALSE(Failed(Call(0x0101, 0, 0, sel)));
    EXPECT_TRUE(Failed(Call(0x0101, 0, 0, sel)));  // freed once only
    // The hole is reused first-fit.
    EXPECT_EQ(LowWord(Call(0x0100, 16).Eax), segment);
}

TEST_F(Host, SegmentToDescriptorGivesOneSelectorPerSegment) {
    const uint16_t a = LowWord(Call(0x0002, 0xA000).Eax);
    const uint16_t b = LowWord(Call(0x0002, 0xA000).Eax);
    EXPECT_EQ(a, b);
    EXPECT_TRUE(Failed(Call(0x0001, a)));  // such selectors are never freed
    EXPECT_EQ(Pc.LoadAccessRights(a), 0x0000F200u);
    Pc.Vga().Memory()[5] = 42;
    uint8_t v = 0;
    EXPECT_TRUE(Pc.ReadSelector(a, 5, &v, 1));
    EXPECT_EQ(v, 42);
    EXPECT_FALSE(Pc.ReadSelector(a, 0x10000, &v, 1));
}

TEST_F(Host, VectorsReadBackWhatWasSet) {
    const DpmiRegisters old = Call(0x0204, 9);
    EXPECT_EQ(LowWord(old.Ecx), DescriptorTable::kHostCode);
    EXPECT_EQ(old.Edx, DpmiHost::HostHandlerOffset(9));
    const FarPointer handler = Pc.CodeAddress([] {});
    EXPECT_FALSE(Failed(Call(0x0205, 9, handler.Selector, handler.Offset)));
    const DpmiRegisters now = Call(0x0204, 9);
    EXPECT_EQ(LowWord(now.Ecx), handler.Selector);
    EXPECT_EQ(now.Edx, handler.Offset);
}

TEST_F(Host, VersionAndMemoryInformation) {
    const DpmiRegisters v = Call(0x0400);
    EXPECT_EQ(HighByte(v.Eax), 0);
    EXPECT_EQ(LowByte(v.Eax), 90);
    EXPECT_EQ(LowWord(v.Ebx) & 1, 1);  // 32-bit host
    EXPECT_EQ(LowWord(v.Edx), 0x0870);
    uint32_t info[12];
    std::memset(info, 0, sizeof info);
    EXPECT_FALSE(Failed(Call(0x0500, 0, 0, 0, info)));
    EXPECT_GT(info[0], 0u);
    EXPECT_LE(info[0], 0x7FFFF000u);
    EXPECT_EQ(info[3], 1048576u);  // 4 GiB of linear space in pages
    EXPECT_GT(info[6], 0u);
    EXPECT_EQ(info[9], 0xFFFFFFFFu);
}

TEST_F(Host, RealModeInterruptNeedsTheProgramDataSelector) {
    RealModeRegisters regs{};
    regs.Eax = 0x4F03;
    DpmiRegisters r;
    r.Eax = 0x0300, r.Ebx = 0x10;
    r.Es = 0x1234;
    Pc.Int31(r, &regs);
    EXPECT_TRUE(Failed(r));
    EXPECT_EQ(regs.Eax, 0x4F03u);
    r.Eax = 0x0300, r.Es = DescriptorTable::kProgramData;
    Pc.Int31(r, &regs);
    EXPECT_FALSE(Failed(r));
    EXPECT_EQ(regs.Eax, 0x004Fu);
    EXPECT_EQ(regs.Ebx, 0x0003u);  // the PC starts in text mode 3
}

}  // namespace
