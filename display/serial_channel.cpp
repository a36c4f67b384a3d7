// SPDX-License-Identifier: MIT
#include "display/serial_channel.h"

#include <cstdarg>
#include <cstdio>

#include "cp/fixed_point.h"

#include "platform/machine.h"

namespace orb {

using platform::Pc;

SerialChannel::SerialChannel() {
    Pc().DisableInterrupts();
    Pc().Out(kPort + 3, 0x80);  // line control: divisor access
    Pc().OutWord(kPort, 1);     // divisor 1: 115200 baud
    // Also clears bit 7, which turns kPort back from the divisor into the data register.
    Pc().Out(kPort + 3, 0x03);  // 8 data bits, no parity, 1 stop bit
    Pc().Out(kPort + 4, 0x00);  // modem control
    Pc().EnableInterrupts();
}

void SerialChannel::SendByte(uint8_t c) {
    // The first byte has no earlier answer to wait for.
    if (!First_) {
        // The peer answers every byte; its answer is awaited and dropped before the next one goes.
        while ((Pc().In(kPort + 5) & 0x01) == 0) {
        }
        Pc().In(kPort);
    }
    First_ = false;
    Pc().Out(kPort, c);
}

void SerialChannel::Send(const char* text) {
    while (*text != 0) SendByte(static_cast<uint8_t>(*text++));
}

void SerialChannel::SendInt(int value) {
    SendFormat("%d ", value);
}

void SerialChannel::SendHex(unsigned value) {
    SendFormat("%X ", value);
}

void SerialChannel::SendFixed(int64_t value) {
    SendFormat("%12.5f ", Fixed32_32ToReal(value));
}

void SerialChannel::SendFormat(const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    // Text past 511 characters is cut off.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    Send(text);
}

void SerialChannel::DSendFormat(const char* format, ...) {
    if (!Enabled) return;
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    Send(text);
}

// The buffer has no put area, so each character arrives here; eof sends nothing and still reports
// success.
SerialChannel::Buffer::int_type SerialChannel::Buffer::overflow(int_type c) {
    if (!traits_type::eq_int_type(c, traits_type::eof())) Channel_.SendByte(static_cast<uint8_t>(c));
    return traits_type::not_eof(c);
}

}  // namespace orb
