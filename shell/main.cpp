// SPDX-License-Identifier: MIT
// orb: the demo on the emulated PC.
#include "shell/orb_main.h"

#include <exception>
#include <iostream>

#include "cp/coded_error.h"

// OrbMain ends every failure it foresees with its own line; whatever else is thrown (memory running
// out) still ends in one line and exit 1, never in an abort.
int main(int argc, char** argv) {
    try {
        return orb::OrbMain(argc, argv);
    } catch (const std::exception& e) {
        std::cerr << "orb: " << orb::ErrorMessage(e) << "\n";
        return 1;
    }
}
