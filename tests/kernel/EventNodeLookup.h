#pragma once

#include "Deadline.h"

#include <optional>
#include <string>
#include <vector>

namespace velmora::kerneltest {

// The /dev/input/eventN nodes of the input devices named `name`, in the kernel's order, found
// the way udev would (there is none in the VM): sysfs names each event device's input device.
std::vector<std::string> eventNodesNamed(const std::string& name);

// The node of the device named `name` once both the device and its /dev node exist.
std::optional<std::string> waitForEventNode(const std::string& name, Deadline deadline);

// Whether `path` exists by the deadline.
bool waitForNode(const std::string& path, Deadline deadline);

} // namespace velmora::kerneltest
