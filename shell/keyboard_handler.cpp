// SPDX-License-Identifier: MIT
#include "shell/keyboard_handler.h"

#include "platform/machine.h"

namespace orb {

volatile uint8_t KeyLatch = 0;

void KeyboardHandler() {
    // The handler would first load the program's data segment; on this host it runs with it.
    platform::Machine& pc = platform::Pc();
    const uint8_t code = pc.In(0x60);
    if ((code & 0x80) == 0) {
        KeyLatch = code;
    } else if ((code & 0x7F) == KeyLatch) {
        KeyLatch = 0;
    }
    const uint8_t portB = pc.In(0x61);
    pc.Out(0x61, static_cast<uint8_t>(portB | 0x80));
    pc.Out(0x61, static_cast<uint8_t>(portB & 0x7F));
    pc.Out(0x20, 0x20);
}

}  // namespace orb
