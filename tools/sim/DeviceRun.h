#pragma once

#include "Simulator.h"
#include "platform/Console.h"

namespace velmora::simtool {

// Runs the engine on the machine's keyboards (the device session) with no script: the real
// store and tap manager, in-memory preferences seeded from the options, the hidutil tool as a
// real process. Every line the engine prints goes to `console`; no key is ever printed. It runs
// until SIGINT or SIGTERM and then ends through the termination sequence (interception stopped,
// the HID layer's mapping cleared), which gives the keyboards back with no key held.
//
// Returns the exit status: 0, or 1 when the keyboards cannot be read or uinput written.
int runOnDevices(const SimulatorOptions& options, platform::Console& console);

} // namespace velmora::simtool
