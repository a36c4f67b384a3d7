// SPDX-License-Identifier: MIT
// The emulated system BIOS keyboard support: the host's default handler of interrupt 9, which
// turns scan codes into entries of the BIOS keyboard buffer, and real-mode int 16h, which reads
// that buffer (AH = 00h/10h wait for a key, 01h/11h check for a key, 02h shift flags).
//
// A program that hooks interrupt 9 without calling the previous handler keeps keys out of this
// buffer, as on the real machine.
#pragma once

#include <cstdint>
#include <deque>

#include "platform/registers.h"

namespace orb::platform {

class Machine;

class KeyboardBios {
  public:
    explicit KeyboardBios(Machine& machine) : Machine_(machine) {}

    // The host's interrupt 9 handler: reads port 0x60, buffers a key for each make code, acknowledges
    // the keyboard and sends the end of interrupt.
    void HostInterrupt9();
    void Int16(RealModeRegisters& regs);

    // Buffered keys: scan code in the high byte, character in the low byte.
    const std::deque<uint16_t>& Buffer() const { return Buffer_; }

  private:
    static constexpr size_t kBufferEntries = 15;  // the BIOS ring buffer holds 15 keys
    Machine& Machine_;
    std::deque<uint16_t> Buffer_;
    bool Extended_ = false;
    uint8_t ShiftFlags_ = 0;  // bit 0 right shift, 1 left shift, 2 ctrl, 3 alt
};

}  // namespace orb::platform
