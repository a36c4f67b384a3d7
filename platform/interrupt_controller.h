// SPDX-License-Identifier: MIT
// The emulated master interrupt controller (8259A) at ports 0x20 and 0x21: it holds a hardware
// interrupt in service from its delivery until the handler sends the end-of-interrupt command, and
// delivers no interrupt of the same or lower priority meanwhile.
#pragma once

#include <cstdint>

namespace orb::platform {

class InterruptController {
  public:
    // The vector base of the master controller as the DPMI host reports it (IRQ 0 = int 8).
    static constexpr uint8_t kMasterBase = 0x08;
    static constexpr uint8_t kSlaveBase = 0x70;

    // True when IRQ `irq` (0..7) may be delivered now: unmasked and nothing of equal or higher
    // priority (a lower number) in service.
    bool CanDeliver(int irq) const;
    // Marks IRQ `irq` in service (the processor acknowledged it).
    void Acknowledge(int irq) { InService_ |= static_cast<uint8_t>(1u << irq); }

    // Port 0x20: 0x20 is the non-specific end of interrupt (clears the highest-priority in-service bit).
    void WriteCommand(uint8_t value);
    // Port 0x21: the interrupt mask register.
    void WriteMask(uint8_t value) { Mask_ = value; }
    uint8_t ReadMask() const { return Mask_; }
    uint8_t InService() const { return InService_; }
    int EndOfInterrupts() const { return EndOfInterrupts_; }

  private:
    uint8_t Mask_ = 0x00;
    uint8_t InService_ = 0x00;
    int EndOfInterrupts_ = 0;
};

}  // namespace orb::platform
