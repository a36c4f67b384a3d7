// SPDX-License-Identifier: MIT
#include "platform/keyboard_controller.h"

namespace orb::platform {

// Feeds queued scan code bytes one by one through a single-byte output buffer, which must be read
// before the next byte can enter.
void KeyboardController::QueueKey(uint8_t makeCode, bool extended, bool pressed) {
    if (extended) QueueByte(0xE0);
    QueueByte(static_cast<uint8_t>(pressed ? (makeCode & 0x7F) : (makeCode | 0x80)));
}

void KeyboardController::QueueByte(uint8_t byte) {
    Queue_.push_back(byte);
}

bool KeyboardController::LoadOutputBuffer() {
    if (!Full_ && !Queue_.empty()) {
        Output_ = Queue_.front();
        Queue_.pop_front();
        Full_ = true;
    }
    return Full_;
}

// Output_ keeps its value, so reading again gives the same byte.
uint8_t KeyboardController::ReadData() {
    Full_ = false;
    return Output_;
}

void KeyboardController::WritePortB(uint8_t value) {
    // Counts only a change of bit 7 from 1 to 0.
    if ((PortB_ & 0x80) && !(value & 0x80)) ++Acknowledges_;
    PortB_ = value;
}

}  // namespace orb::platform
