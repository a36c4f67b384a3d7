// SPDX-License-Identifier: MIT
#include "display/interrupt_hook.h"

#include "display/wdpmi.h"

namespace orb {

void InterruptHook::Install(uint32_t handlerOffset, uint16_t handlerSelector) {
    if (Saved_Offset == kNothingInstalled) {
        // Whatever CX and EDX hold after the call is saved; the host's result is not looked at.
        uint16_t selector = 0;
        uint32_t offset = 0;
        Owner.GetVector(static_cast<uint8_t>(Interrupt_Number), selector, offset);
        Saved_Selector = selector;
        Saved_Offset = offset;
    }
    Owner.SetVector(static_cast<uint8_t>(Interrupt_Number), handlerSelector, handlerOffset);
}

InterruptHook::~InterruptHook() {
    if (Saved_Offset == kNothingInstalled) return;
    Owner.SetVector(static_cast<uint8_t>(Interrupt_Number), Saved_Selector, Saved_Offset);
    Saved_Offset = kNothingInstalled;
}

}  // namespace orb
