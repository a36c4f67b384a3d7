// SPDX-License-Identifier: MIT
// The emulated keyboard controller: ports 0x60 (data), 0x61 (system control port B) and 0x64
// (status). Keys arrive from the presenter as set-1 scan codes; the controller hands them to the
// program one byte at a time through its output buffer, raising IRQ 1 for each.
#pragma once

#include <cstdint>
#include <deque>

namespace orb::platform {

class KeyboardController {
  public:
    // Queues the bytes of one key event: [0xE0] code for a press, [0xE0] code|0x80 for a release.
    void QueueKey(uint8_t makeCode, bool extended, bool pressed);
    void QueueByte(uint8_t byte);

    // Moves the next queued byte into the empty output buffer; true when the buffer is full
    // afterwards (an interrupt is due).
    bool LoadOutputBuffer();
    bool OutputBufferFull() const { return Full_; }

    // Port 0x60: reading takes the byte out of the output buffer.
    uint8_t ReadData();
    // Port 0x64: bit 0 set while the output buffer holds a byte.
    uint8_t ReadStatus() const { return Full_ ? 0x01 : 0x00; }
    // Port 0x61. A write that clears bit 7 after it was set is the program's acknowledge.
    uint8_t ReadPortB() const { return PortB_; }
    void WritePortB(uint8_t value);

    int Acknowledges() const { return Acknowledges_; }
    bool Idle() const { return !Full_ && Queue_.empty(); }

  private:
    std::deque<uint8_t> Queue_;
    uint8_t Output_ = 0;
    bool Full_ = false;
    uint8_t PortB_ = 0x00;
    int Acknowledges_ = 0;
};

}  // namespace orb::platform
