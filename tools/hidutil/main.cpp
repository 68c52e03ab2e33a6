// velmora-hidutil: the Linux stand-in for /usr/bin/hidutil. It keeps the HID layer's user key
// mapping in a state file that the simulated keyboard session reads.
#include "HidutilCommand.h"

#include <cstdlib>
#include <iostream>

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    std::optional<std::string> forcedFailure;
    if (const char* value = std::getenv("VELMORA_HIDUTIL_FAIL")) {
        forcedFailure = value;
    }
    const velmora::sim::HidStateFile state(velmora::sim::HidStateFile::defaultPath());
    return velmora::hidutil::runCommand(arguments, forcedFailure, state, std::cout);
}
