// SPDX-License-Identifier: MIT
#include "platform/interrupt_controller.h"

namespace orb::platform {

// Tracks masked and in-service IRQs as one bit each. For IRQ 2 the priority test uses (2 << 2) - 1
// = 7, which covers IRQs 0 to 2.
bool InterruptController::CanDeliver(int irq) const {
    if (Mask_ & (1u << irq)) return false;
    const uint8_t higherOrSame = static_cast<uint8_t>((2u << irq) - 1u);
    return (InService_ & higherOrSame) == 0;
}

void InterruptController::WriteCommand(uint8_t value) {
    if (value != 0x20) return;  // only the non-specific EOI is emulated
    ++EndOfInterrupts_;
    // Clears one bit per command, so nested interrupts each need their own.
    for (int irq = 0; irq < 8; ++irq) {
        if (InService_ & (1u << irq)) {
            InService_ = static_cast<uint8_t>(InService_ & ~(1u << irq));
            return;
        }
    }
}

}  // namespace orb::platform
