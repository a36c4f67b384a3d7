// SPDX-License-Identifier: MIT
// The emulated first serial port (a 16450 UART at I/O base 0x3F8, registers 0x3F8..0x3FF) with a
// peer that answers every byte it receives with one byte (0x06, an acknowledge), so that a sender
// that waits for an answer before each byte never hangs.
#pragma once

#include <cstdint>
#include <string>

namespace orb::platform {

class Uart {
  public:
    static constexpr uint16_t kBase = 0x3F8;
    static constexpr uint8_t kAnswer = 0x06;

    uint8_t Read(uint16_t port);
    void Write(uint16_t port, uint8_t value);

    uint16_t Divisor() const { return Divisor_; }
    uint8_t LineControl() const { return LineControl_; }
    uint8_t ModemControl() const { return ModemControl_; }
    // The bytes sent so far (the first 64 KiB of them).
    const std::string& Sent() const { return Sent_; }

  private:
    bool DivisorAccess() const { return (LineControl_ & 0x80) != 0; }
    uint16_t Divisor_ = 12;  // 9600 baud until programmed
    uint8_t LineControl_ = 0x03;
    uint8_t ModemControl_ = 0x00;
    uint8_t InterruptEnable_ = 0x00;
    uint8_t Scratch_ = 0x00;
    uint8_t Received_ = 0x00;
    bool DataReady_ = false;
    std::string Sent_;
};

}  // namespace orb::platform
