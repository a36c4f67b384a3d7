// orb: the demo on the emulated PC.
#include "shell/host_options.h"

int main(int argc, char** argv) {
    return orb::OrbMain(argc, argv);
}
