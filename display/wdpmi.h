// SPDX-License-Identifier: MIT
// WDPMI: the program's wrapper of the DPMI host services (int 31h).
//
// Every service is one int 31h call with the service registers; afterwards `Error` holds the host's
// error code (AX) when the carry flag came back set, else 0. Only the registers a service names are
// set before the call; the others keep what the previous call left. The class is the base of the
// VideoDriver, whose BIOS calls go through SimulateRealModeInterrupt with the real-mode register
// structure `Data.Regs`.
#pragma once

#include <cstdint>
#include <cstdio>

#include "display/cpu_registers.h"
#include "platform/registers.h"

namespace orb {

class WDPMI {
  public:
    static constexpr uint32_t kTransferBytes = 4096;

    WDPMI();
    ~WDPMI();
    WDPMI(const WDPMI&) = delete;
    WDPMI& operator=(const WDPMI&) = delete;

    // --- Host services (0 in Error on success) ------------------------------------------------------
    // 0000h: `count` descriptors; returns the first selector (AX).
    uint16_t AllocateDescriptors(uint16_t count);
    // 0001h.
    void FreeDescriptor(uint16_t selector);
    // 0002h: a selector for the real-mode segment (AX).
    uint16_t SegmentToDescriptor(uint16_t segment);
    // 0007h / 0008h: base and limit as CX:DX.
    void SetSegmentBase(uint16_t selector, uint32_t base);
    void SetSegmentLimit(uint16_t selector, uint32_t limit);
    // 0100h: `paragraphs` of DOS memory; real-mode segment (AX) and selector (DX).
    void AllocateDosMemory(uint16_t paragraphs, uint16_t& segment, uint16_t& selector);
    // 0101h.
    void FreeDosMemory(uint16_t selector);
    // 0204h: the protected-mode vector of `interrupt` (CX:EDX).
    void GetVector(uint8_t interrupt, uint16_t& selector, uint32_t& offset);
    // 0205h.
    void SetVector(uint8_t interrupt, uint16_t selector, uint32_t offset);
    // 0300h: runs real-mode interrupt `interrupt` with Data.Regs (BH = 0, no stack words).
    void SimulateRealModeInterrupt(uint8_t interrupt);
    // 0400h into the service registers.
    void GetVersion();
    // 0500h into the Data area (nine 32-bit values and three reserved ones).
    void GetFreeMemoryInformation();

    // --- Operations ---------------------------------------------------------------------------------
    // Writes the host report (version, memory, the first-megabyte selector) to `log`, creating
    // Zero_Selector on the way. Stops after the first failing service.
    void DPMIReport(std::FILE* log);
    // Copies the zero-terminated real-mode string at `farPointer` (segment in the high 16 bits,
    // offset in the low 16) through Zero_Selector into the transfer buffer and returns it: at most
    // 4095 characters, always terminated.
    const char* CopyRealModeString(uint32_t farPointer);
    // Copies `n` bytes (at most 4096) from linear real-mode address `address` into the transfer buffer.
    const uint8_t* CopyRealModeBytes(uint32_t address, uint32_t n);
    // Copies `n` bytes from linear address `address` to `dst` through a temporary descriptor
    // (base `address`, limit 2n). False when a service or the copy failed.
    bool CopyLinear(uint32_t address, void* dst, uint32_t n);
    // Real-mode int 16h with AX and BX; returns the AX the BIOS gives back.
    uint16_t BiosKeyboard(uint16_t ax, uint16_t bx);

    // --- Fields -------------------------------------------------------------------------------------
    uint32_t Error = 0;  // result of the last host call: AX when it failed, else 0

    // The real-mode register structure of 0300h, also the result area of 0500h.
#pragma pack(push, 1)
    union RealModeArea {
        platform::RealModeRegisters Regs;
        uint32_t MemoryInfo[12];
        uint8_t Bytes[50];
    } Data;
#pragma pack(pop)
    static_assert(sizeof(RealModeArea) == 50);

    platform::DpmiRegisters Service_Regs{};  // loaded before and stored after each host call
    CpuRegs In_Regs{};                       // the display window calls (VideoDriver::Present)
    CpuRegs Out_Regs{};
    SegRegs Seg_Regs{};
    uint8_t Transfer_Buffer[kTransferBytes];
    uint16_t Zero_Selector = 0;  // base 0, limit 0xFFFFF: the first megabyte; 0 when none

  protected:
    // One int 31h call with Service_Regs; sets Error.
    void CallHost();
    // int 31h with In_Regs / Out_Regs / Seg_Regs (Watcom-style int386x), for the window calls.
    void CallHostWithSegments();
};

}  // namespace orb
