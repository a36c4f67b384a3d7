// SPDX-License-Identifier: MIT
#include "display/wdpmi.h"

#include <cstring>

#include "platform/descriptor_table.h"
#include "platform/machine.h"

namespace orb {

using platform::kCarryFlag;
using platform::Pc;

// Wraps the int 31h services: a method loads Service_Regs, calls CallHost and takes its results
// from the same block, with the outcome in Error. Service_Regs, Data and Transfer_Buffer are
// shared between calls, so a result must be used or copied before the next call that writes there.
// DPMIReport has to run before CopyRealModeString and CopyRealModeBytes, since it creates the
// Zero_Selector they read through. The window calls take a separate path, CallHostWithSegments,
// which leaves Error and Service_Regs alone.
WDPMI::WDPMI() {
    std::memset(&Data, 0, sizeof Data);
    std::memset(Transfer_Buffer, 0, sizeof Transfer_Buffer);
}

WDPMI::~WDPMI() {
    if (Zero_Selector != 0) FreeDescriptor(Zero_Selector);
}

void WDPMI::CallHost() {
    // ES:EDI names the real-mode register structure for the services that take a buffer; on this
    // host its address travels beside the registers (see Machine::Int31).
    Pc().Int31(Service_Regs, Service_Regs.Es == platform::DescriptorTable::kProgramData ? &Data : nullptr);
    // Success resets Error to 0, so a failure must be noticed before the next service runs. Only
    // AX carries the code; the upper half of EAX is dropped.
    Error = (Service_Regs.Flags & kCarryFlag) ? platform::LowWord(Service_Regs.Eax) : 0u;
}

void WDPMI::CallHostWithSegments() {
    // Works on a copy, so Service_Regs keeps its contents while supplying the registers that
    // In_Regs and Seg_Regs do not set.
    platform::DpmiRegisters r = Service_Regs;
    r.Eax = In_Regs.x.eax, r.Ebx = In_Regs.x.ebx, r.Ecx = In_Regs.x.ecx, r.Edx = In_Regs.x.edx;
    r.Esi = In_Regs.x.esi, r.Edi = In_Regs.x.edi;
    r.Es = Seg_Regs.es, r.Ds = Seg_Regs.ds, r.Fs = Seg_Regs.fs, r.Gs = Seg_Regs.gs;
    Pc().Int31(r, r.Es == platform::DescriptorTable::kProgramData ? &Data : nullptr);
    // The carry flag is kept as 0 or 1 in the last member; that is the only sign of failure on
    // this path.
    Out_Regs.x = DwordRegs{r.Eax, r.Ebx, r.Ecx, r.Edx, r.Esi, r.Edi, (r.Flags & kCarryFlag) ? 1u : 0u};
    Seg_Regs.es = r.Es, Seg_Regs.ds = r.Ds, Seg_Regs.fs = r.Fs, Seg_Regs.gs = r.Gs;
}

uint16_t WDPMI::AllocateDescriptors(uint16_t count) {
    Service_Regs.Eax = 0x0000;
    Service_Regs.Ecx = count;
    CallHost();
    // On failure AX is the error code, not a selector, so callers must test Error before using the
    // result.
    return platform::LowWord(Service_Regs.Eax);
}

// Sets Error like the other services, so cleanup code that must report an earlier failure has to
// save it first.
void WDPMI::FreeDescriptor(uint16_t selector) {
    Service_Regs.Eax = 0x0001;
    Service_Regs.Ebx = selector;
    CallHost();
}

uint16_t WDPMI::SegmentToDescriptor(uint16_t segment) {
    Service_Regs.Eax = 0x0002;
    Service_Regs.Ebx = segment;
    CallHost();
    return platform::LowWord(Service_Regs.Eax);
}

void WDPMI::SetSegmentBase(uint16_t selector, uint32_t base) {
    Service_Regs.Eax = 0x0007;
    Service_Regs.Ebx = selector;
    // The host takes the base as two words: 0x000A0000 goes as CX = 0x000A, DX = 0x0000.
    Service_Regs.Ecx = base >> 16;
    Service_Regs.Edx = base & 0xFFFF;
    CallHost();
}

// The limit is the last valid offset, not a size: 0xFFFFF, sent as CX = 0x000F and DX = 0xFFFF,
// covers 1 MiB.
void WDPMI::SetSegmentLimit(uint16_t selector, uint32_t limit) {
    Service_Regs.Eax = 0x0008;
    Service_Regs.Ebx = selector;
    Service_Regs.Ecx = limit >> 16;
    Service_Regs.Edx = limit & 0xFFFF;
    CallHost();
}

void WDPMI::AllocateDosMemory(uint16_t paragraphs, uint16_t& segment, uint16_t& selector) {
    Service_Regs.Eax = 0x0100;
    Service_Regs.Ebx = paragraphs;
    CallHost();
    // Both outputs are written even on failure, when `segment` receives the error code; Error
    // decides whether they mean anything.
    segment = platform::LowWord(Service_Regs.Eax);
    selector = platform::LowWord(Service_Regs.Edx);
}

void WDPMI::FreeDosMemory(uint16_t selector) {
    Service_Regs.Eax = 0x0101;
    Service_Regs.Edx = selector;
    CallHost();
}

void WDPMI::GetVector(uint8_t interrupt, uint16_t& selector, uint32_t& offset) {
    Service_Regs.Eax = 0x0204;
    Service_Regs.Ebx = interrupt;
    CallHost();
    selector = platform::LowWord(Service_Regs.Ecx);
    offset = Service_Regs.Edx;
}

void WDPMI::SetVector(uint8_t interrupt, uint16_t selector, uint32_t offset) {
    Service_Regs.Eax = 0x0205;
    Service_Regs.Ebx = interrupt;
    Service_Regs.Ecx = selector;
    Service_Regs.Edx = offset;
    CallHost();
}

// The caller fills Data.Regs beforehand, and the BIOS results come back in the same structure.
void WDPMI::SimulateRealModeInterrupt(uint8_t interrupt) {
    Service_Regs.Eax = 0x0300;
    Service_Regs.Ebx = interrupt;  // BH = 0
    Service_Regs.Ecx = 0;          // no stack words
    Service_Regs.Es = platform::DescriptorTable::kProgramData;
    Service_Regs.Edi = 0;  // offset of Data within the area ES names
    CallHost();
}

void WDPMI::GetVersion() {
    Service_Regs.Eax = 0x0400;
    CallHost();
}

// The result area overlays Data.Regs, so this call destroys any real-mode registers held there.
void WDPMI::GetFreeMemoryInformation() {
    Service_Regs.Eax = 0x0500;
    Service_Regs.Es = platform::DescriptorTable::kProgramData;
    Service_Regs.Edi = 0;
    CallHost();
}

void WDPMI::DPMIReport(std::FILE* log) {
    // Logs the outcome of the last service and returns true on success; on failure it flushes,
    // because the report ends there.
    auto errorLine = [&]() {
        std::fprintf(log, "\t ERROR Returned = 0x%X\n", Error);
        if (Error != 0) std::fflush(log);
        return Error == 0;
    };
    std::fprintf(log, "\n\n### WDPMI: Reading DPMI Information\n");
    GetVersion();
    if (!errorLine()) return;
    // Copied before the next service reuses Service_Regs.
    const uint32_t ax = Service_Regs.Eax, bx = Service_Regs.Ebx, cx = Service_Regs.Ecx, dx = Service_Regs.Edx;
    // The major number is in AH and the minor in AL, both printed in decimal: 0x005A gives 0.90.
    std::fprintf(log, "\t DPMI Version: %d.%d\n", platform::HighByte(ax), platform::LowByte(ax));
    std::fprintf(log, "\t Host is %d-bit DPMI implementation\n", (bx & 1) ? 32 : 16);
    std::fprintf(log, (bx & 2) ? "\t CPU returned to real mode for reflected interrupts\n"
                               : "\t CPU returned to virtual mode for reflected interrupts\n");
    std::fprintf(log, (bx & 4) ? "\t Virtual Memory IS supported\n" : "\t Virtual Memory NOT supported\n");
    // CL holds the processor family, so 4 gives 4 * 100 + 80086 = 80486.
    std::fprintf(log, "\t Using %d Processor\n", platform::LowByte(cx) * 100 + 80086);
    std::fprintf(log, "\t Virtual Base PIC: Master=%02X Slave=%02X\n", platform::HighByte(dx),
                 platform::LowByte(dx));
    std::fflush(log);

    std::fprintf(log, "\n\n### WDPMI: Reading Memory Information\n");
    GetFreeMemoryInformation();
    if (!errorLine()) return;
    const char* const lines[9] = {"\t Largest available free block = %d bytes\n",
                                  "\t Maximum unlocked page allocation = %d pages\n",
                                  "\t Maximum locked page allocation = %d pages\n",
                                  "\t Linear address space size = %d pages\n",
                                  "\t Total Number of unlocked pages = %d\n",
                                  "\t Total Number of free pages = %d\n",
                                  "\t Total Number of physical pages = %d\n",
                                  "\t Free linear address space = %d pages\n",
                                  "\t Size of paging file = %d pages\n"};
    // The host marks values it cannot supply with 0xFFFFFFFF, which the cast prints as -1.
    for (int i = 0; i < 9; ++i) std::fprintf(log, lines[i], static_cast<int>(Data.MemoryInfo[i]));
    std::fflush(log);

    std::fprintf(log, "\n\n### WDPMI: Allocating 0000:0000 Selector\n");
    // The old selector is released only after a new one exists, so a failed allocation leaves the
    // earlier one in place.
    const uint16_t previous = Zero_Selector;
    const uint16_t selector = AllocateDescriptors(1);
    if (!errorLine()) return;
    Zero_Selector = selector;
    if (previous != 0) {  // a second report replaces the selector of the first
        FreeDescriptor(previous);
        // A failure to free the old selector is not treated as a failure of the report.
        Error = 0;
    }
    std::fprintf(log, "\t 0000:0000 Selector = 0x%02X\n", Zero_Selector);
    std::fflush(log);

    std::fprintf(log, "\n\n### WDPMI: Setting 0000:0000 Selector Base\n");
    // With base 0, an offset through this selector equals the linear address, which the copy
    // methods rely on.
    SetSegmentBase(Zero_Selector, 0);
    if (!errorLine()) return;
    std::fflush(log);

    std::fprintf(log, "\n\n### WDPMI: Setting 0000:0000 Selector Limit\n");
    SetSegmentLimit(Zero_Selector, 0xFFFFF);
    if (!errorLine()) return;
    std::fflush(log);
}

const char* WDPMI::CopyRealModeString(uint32_t farPointer) {
    // Real-mode address arithmetic: 0xC0001234 means C000:1234, so 0xC0000 + 0x1234 = 0xC1234.
    const uint32_t linear = (farPointer >> 16) * 16 + (farPointer & 0xFFFF);
    uint32_t n = 0;
    // A byte that cannot be read (beyond the selector's limit) ends the string like a zero.
    while (n < kTransferBytes) {
        uint8_t c = 0;
        if (!Pc().ReadSelector(Zero_Selector, linear + n, &c, 1)) c = 0;
        Transfer_Buffer[n++] = c;
        if (c == 0) break;
    }
    std::memset(Transfer_Buffer + n, 0, kTransferBytes - n);
    Transfer_Buffer[kTransferBytes - 1] = 0;  // a string that did not end is cut to 4095 characters
    return reinterpret_cast<const char*>(Transfer_Buffer);
}

// A larger `n` is cut silently, and a failed read gives zeros instead of an error. The pointer
// leads into the shared buffer, so the next copy overwrites the data.
const uint8_t* WDPMI::CopyRealModeBytes(uint32_t address, uint32_t n) {
    if (n > kTransferBytes) n = kTransferBytes;
    if (!Pc().ReadSelector(Zero_Selector, address, Transfer_Buffer, n)) std::memset(Transfer_Buffer, 0, n);
    return Transfer_Buffer;
}

// Uses its own descriptor, so it is not bound to the first megabyte and does not need
// Zero_Selector. Zero bytes succeed without a host call.
bool WDPMI::CopyLinear(uint32_t address, void* dst, uint32_t n) {
    if (n == 0) return true;
    const uint16_t selector = AllocateDescriptors(1);
    if (Error != 0) return false;
    SetSegmentBase(selector, address);
    bool ok = Error == 0;
    if (ok) {
        SetSegmentLimit(selector, 2 * n);
        ok = Error == 0 && Pc().ReadSelector(selector, 0, dst, n);
    }
    // Freeing overwrites Error, so the first failure is kept and put back. If only the read
    // failed, the result is false although no service reported an error.
    const uint32_t error = Error;
    FreeDescriptor(selector);
    if (error != 0) Error = error;
    return ok;
}

// Clears the whole area first so that no registers from an earlier call reach the BIOS. Error
// tells whether the host ran the interrupt.
uint16_t WDPMI::BiosKeyboard(uint16_t ax, uint16_t bx) {
    std::memset(&Data, 0, sizeof Data);
    Data.Regs.Eax = ax;
    Data.Regs.Ebx = bx;
    SimulateRealModeInterrupt(0x16);
    return platform::LowWord(Data.Regs.Eax);
}

}  // namespace orb
