// SPDX-License-Identifier: MIT
#include "tools/loader_messages.h"

#include <iostream>

// Without a buffer std::cout sets its bad bit and drops what it is given; restoring the buffer also
// clears that state.
LoaderMessages::LoaderMessages(bool show) : Saved_(std::cout.rdbuf(show ? std::cerr.rdbuf() : nullptr)) {}

LoaderMessages::~LoaderMessages() {
    std::cout.rdbuf(Saved_);
}
