// SPDX-License-Identifier: MIT
// orb: the demo on the emulated PC.
#include "shell/orb_main.h"

int main(int argc, char** argv) {
    return orb::OrbMain(argc, argv);
}
