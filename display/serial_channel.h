// SPDX-License-Identifier: MIT
// The serial diagnostic channel on the first serial port (UART at 0x3F8), 115200 baud, 8N1, and an
// output stream over it.
//
// Each byte after the first waits for the peer's answer byte before it is sent, so the channel is
// only usable with a peer that answers every byte (the emulated PC's does). The D-senders send only
// while Enabled is not 0; nothing in the program sets it.
#pragma once

#include <cstdint>
#include <ostream>
#include <streambuf>

namespace orb {

class SerialChannel {
  public:
    static constexpr uint16_t kPort = 0x3F8;

    // Programs the port with interrupts disabled: divisor 1 (115200 baud), 8 data bits, no parity,
    // 1 stop bit, modem control 0.
    SerialChannel();

    void SendByte(uint8_t c);
    void Send(const char* text);
    void SendInt(int value);        // "%d "
    void SendHex(unsigned value);   // "%X "
    void SendFixed(int64_t value);  // a 32.32 value as "%12.5f "
    void SendFormat(const char* format, ...) __attribute__((format(printf, 2, 3)));

    void DSend(const char* text) {
        if (Enabled) Send(text);
    }
    void DSendInt(int value) {
        if (Enabled) SendInt(value);
    }
    void DSendHex(unsigned value) {
        if (Enabled) SendHex(value);
    }
    void DSendFixed(int64_t value) {
        if (Enabled) SendFixed(value);
    }
    void DSendFormat(const char* format, ...) __attribute__((format(printf, 2, 3)));

    int Enabled = 0;

  private:
    class Buffer : public std::streambuf {
      public:
        explicit Buffer(SerialChannel& channel) : Channel_(channel) {}

      protected:
        int_type overflow(int_type c) override;
        int_type underflow() override { return traits_type::eof(); }

      private:
        SerialChannel& Channel_;
    };

    bool First_ = true;
    Buffer Buffer_{*this};

  public:
    std::ostream Stream{&Buffer_};  // writes every character with SendByte
};

}  // namespace orb
