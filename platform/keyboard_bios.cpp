// SPDX-License-Identifier: MIT
#include "platform/keyboard_bios.h"

#include "platform/machine.h"

namespace orb::platform {

namespace {

// Characters of the set-1 make codes 0x00..0x39 on a US keyboard, unshifted and shifted.
constexpr char kPlain[] =
    "\0\x1b"
    "1234567890-=\b\tqwertyuiop[]\r\0asdfghjkl;'`\0\\zxcvbnm,./\0*\0 ";
constexpr char kShifted[] =
    "\0\x1b"
    "!@#$%^&*()_+\b\tQWERTYUIOP{}\r\0ASDFGHJKL:\"~\0|ZXCVBNM<>?\0*\0 ";
// One character for each code 0x00..0x39 plus the closing NUL. The tables are indexed by make
// code, so a character left out would shift all the keys after it.
static_assert(sizeof kPlain == 0x3A + 1 && sizeof kShifted == 0x3A + 1);

}  // namespace

// Handles one byte per call. A 0xE0 prefix only sets Extended_, which lasts until the next byte
// has been handled, so an extended key takes two interrupts.
void KeyboardBios::HostInterrupt9() {
    const uint8_t byte = Machine_.In(0x60);
    if (byte == 0xE0) {
        Extended_ = true;
    } else {
        const uint8_t code = byte & 0x7F;
        const bool pressed = (byte & 0x80) == 0;
        uint8_t flag = 0;
        // Extended 0x36 and 0x2A leave the shift flags alone, while Ctrl and Alt count with or
        // without the prefix, so the left and right keys share a bit.
        if (code == 0x36 && !Extended_) flag = 0x01;
        if (code == 0x2A && !Extended_) flag = 0x02;
        if (code == 0x1D) flag = 0x04;
        if (code == 0x38) flag = 0x08;
        if (flag != 0) {
            ShiftFlags_ = static_cast<uint8_t>(pressed ? (ShiftFlags_ | flag) : (ShiftFlags_ & ~flag));
        } else if (pressed && Buffer_.size() < kBufferEntries) {
            const bool shift = (ShiftFlags_ & 0x03) != 0;
            uint8_t ch = 0;
            if (Extended_) {
                ch = 0xE0;  // enhanced-keyboard keys carry E0h as their character
            } else if (code < 0x3A) {
                // The A key (0x1E) is buffered as 0x1E61, or as 0x1E41 with Shift down. Codes from
                // 0x3A up keep character 0, so F1 becomes 0x3B00.
                ch = static_cast<uint8_t>(shift ? kShifted[code] : kPlain[code]);
            }
            Buffer_.push_back(static_cast<uint16_t>((code << 8) | ch));
        }
        Extended_ = false;
    }
    // Raising bit 7 and then restoring the old value is the acknowledge that WritePortB counts.
    const uint8_t portB = Machine_.In(0x61);
    Machine_.Out(0x61, static_cast<uint8_t>(portB | 0x80));
    Machine_.Out(0x61, portB);
    Machine_.Out(0x20, 0x20);
}

void KeyboardBios::Int16(RealModeRegisters& r) {
    const uint8_t ah = HighByte(r.Eax);
    switch (ah) {
        case 0x00:
        case 0x10:  // wait for a key; a machine that is asked to quit answers 0
            while (Buffer_.empty() && !Machine_.QuitRequested()) {
                Machine_.ServicePoint();
                // Tested again because the service point may just have delivered a key or a quit
                // request; halting then could wait for no reason.
                if (Buffer_.empty() && !Machine_.QuitRequested()) Machine_.Halt();
            }
            if (Buffer_.empty()) {
                r.Eax = WithLowWord(r.Eax, 0);
            } else {
                r.Eax = WithLowWord(r.Eax, Buffer_.front());
                Buffer_.pop_front();
            }
            return;
        // Only looks at the key: it stays in the buffer for a later call with AH 00h or 10h. The
        // zero flag set means that no key is waiting, and EAX is then left alone.
        case 0x01:
        case 0x11:
            Machine_.ServicePoint();
            if (Buffer_.empty()) {
                r.Flags |= kZeroFlag;
            } else {
                r.Flags &= static_cast<uint16_t>(~kZeroFlag);
                r.Eax = WithLowWord(r.Eax, Buffer_.front());
            }
            return;
        case 0x02:
            r.Eax = (r.Eax & 0xFFFFFF00u) | ShiftFlags_;
            return;
        default:
            return;
    }
}

}  // namespace orb::platform
