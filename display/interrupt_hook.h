// SPDX-License-Identifier: MIT
// InterruptHook: puts a handler of the program on a protected-mode interrupt vector and puts the
// previous vector back when destroyed.
#pragma once

#include <cstdint>

namespace orb {

class WDPMI;

class InterruptHook {
  public:
    static constexpr uint32_t kNothingInstalled = 0xFFFFFFFF;

    InterruptHook(WDPMI& owner, uint16_t interrupt) : Owner(owner), Interrupt_Number(interrupt) {}
    // Sets the saved vector back if something is installed.
    ~InterruptHook();
    InterruptHook(const InterruptHook&) = delete;
    InterruptHook& operator=(const InterruptHook&) = delete;

    // Saves the current vector (only the first time: installing twice keeps the first saved vector)
    // and sets the vector to the handler. The handler runs from the moment the host call returns.
    void Install(uint32_t handlerOffset, uint16_t handlerSelector);

    WDPMI& Owner;  // whose host services read and set the vector
    uint32_t Saved_Offset = kNothingInstalled;
    uint16_t Saved_Selector = 0;
    uint16_t Interrupt_Number;
};

}  // namespace orb
