// SPDX-License-Identifier: MIT
// The keyboard interrupt handler and the KeyLatch it feeds.
#pragma once

#include <cstdint>

namespace orb {

// The set-1 scan code (1..127) of the key pressed last while it is held, 0 after its release.
// Written only by KeyboardHandler; the main loop only reads it. A byte store and a byte load are
// indivisible, so no lock is needed.
extern volatile uint8_t KeyLatch;

// The handler of hardware interrupt 9 (IRQ 1): reads the scan code from port 0x60, latches a make
// code, clears the latch on the break code of the latched key (so the 0xE0 prefix, seen as the
// release of key 0x60, is ignored), acknowledges the keyboard through port 0x61 and sends the end
// of interrupt to port 0x20. The previous handler is not called.
void KeyboardHandler();

}  // namespace orb
