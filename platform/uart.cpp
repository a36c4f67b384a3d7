// SPDX-License-Identifier: MIT
#include "platform/uart.h"

namespace orb::platform {

// Answers the guest's port reads and writes, choosing a register by the port's distance from
// kBase. While bit 7 of LineControl_ is set, the first two ports reach the two halves of Divisor_,
// so a driver must clear it before it can exchange data. A data write logs the byte, puts kAnswer
// in Received_ and raises DataReady_; the status port shows that flag until a data read drops it.
uint8_t Uart::Read(uint16_t port) {
    switch (port - kBase) {
        case 0:
            if (DivisorAccess()) return static_cast<uint8_t>(Divisor_);
            // The byte itself stays, so reading again without a new write returns the same value.
            DataReady_ = false;
            return Received_;
        case 1:
            return DivisorAccess() ? static_cast<uint8_t>(Divisor_ >> 8) : InterruptEnable_;
        case 2:
            return 0x01;  // interrupt identification: none pending
        case 3:
            return LineControl_;
        case 4:
            return ModemControl_;
        case 5:
            return static_cast<uint8_t>(0x60 | (DataReady_ ? 0x01 : 0x00));  // transmitter always empty
        case 6:
            return 0xB0;  // modem status: CTS, DSR and DCD of an attached peer
        case 7:
            return Scratch_;
    }
    return 0xFF;
}

void Uart::Write(uint16_t port, uint8_t value) {
    switch (port - kBase) {
        case 0:
            if (DivisorAccess()) {
                Divisor_ = static_cast<uint16_t>((Divisor_ & 0xFF00) | value);
            } else {
                // A full log drops the byte, but the peer still answers it.
                if (Sent_.size() < 0x10000) Sent_.push_back(static_cast<char>(value));
                Received_ = kAnswer;  // the peer answers at once
                DataReady_ = true;
            }
            break;
        case 1:
            if (DivisorAccess()) {
                Divisor_ = static_cast<uint16_t>((Divisor_ & 0x00FF) | (value << 8));
            } else {
                InterruptEnable_ = value;
            }
            break;
        case 3:
            LineControl_ = value;
            break;
        case 4:
            ModemControl_ = value;
            break;
        case 7:
            Scratch_ = value;
            break;
        default:
            break;
    }
}

}  // namespace orb::platform
