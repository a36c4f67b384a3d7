// SPDX-License-Identifier: MIT
// The emulated DPMI 0.9 host: the int 31h services a 32-bit DOS program uses, with the host's
// error convention (carry flag set and the error code in AX on failure).
//
// Services: 0000h allocate descriptors, 0001h free descriptor, 0002h segment to descriptor,
// 0006h get segment base, 0007h set segment base, 0008h set segment limit, 0100h allocate DOS
// memory, 0101h free DOS memory, 0204h get and 0205h set protected-mode interrupt vector, 0300h
// simulate real-mode interrupt, 0400h get version, 0500h get free memory information.
// Anything else fails with 8001h (unsupported function).
#pragma once

#include <array>
#include <cstdint>
#include <map>

#include "platform/registers.h"

namespace orb::platform {

class Machine;

class DpmiHost {
  public:
    explicit DpmiHost(Machine& machine);

    void Int31(DpmiRegisters& regs, void* esEdi);

    // The protected-mode vector of interrupt n.
    uint16_t VectorSelector(uint8_t n) const { return Vectors_[n].Selector; }
    uint32_t VectorOffset(uint8_t n) const { return Vectors_[n].Offset; }
    // Offset of the host's own handler of interrupt n in its code segment.
    static uint32_t HostHandlerOffset(uint8_t n) { return 0x1000u + 16u * n; }

    // Counts of vector services, for tests of the interrupt hook.
    int GetVectorCalls() const { return GetVectorCalls_; }
    int SetVectorCalls() const { return SetVectorCalls_; }
    // Number of 0300h calls made.
    int RealModeCalls() const { return RealModeCalls_; }

  private:
    struct Vector {
        uint16_t Selector;
        uint32_t Offset;
    };
    bool Service(DpmiRegisters& r, void* esEdi);  // false: failed, AX holds the error
    void FreeMemoryInformation(uint32_t (&values)[12]) const;

    Machine& Machine_;
    std::array<Vector, 256> Vectors_{};
    std::map<uint16_t, uint16_t> SegmentSelectors_;  // real-mode segment -> its selector (0002h)
    std::map<uint16_t, uint16_t> DosBlockOf_;        // selector of a DOS block -> its segment
    int GetVectorCalls_ = 0;
    int SetVectorCalls_ = 0;
    int RealModeCalls_ = 0;
};

}  // namespace orb::platform
