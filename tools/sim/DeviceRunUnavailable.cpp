// Where there is no device session (macOS: the program itself runs on the machine's keyboards).
#include "DeviceRun.h"

#include <iostream>

namespace velmora::simtool {

int runOnDevices(const SimulatorOptions& /*options*/, platform::Console& /*console*/) {
    std::cerr << "velmora-sim: --devices runs on Linux only\n";
    return 1;
}

} // namespace velmora::simtool
