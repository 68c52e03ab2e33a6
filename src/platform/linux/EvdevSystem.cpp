#include "platform/linux/EvdevSystem.h"

#include "platform/linux/EvdevDevice.h"
#include "platform/linux/UinputDevice.h"

namespace velmora::devices {

std::unique_ptr<InputDevice> EvdevSystem::open(const std::string& node) {
    return EvdevDevice::open(node);
}

std::unique_ptr<OutputDevice> EvdevSystem::createKeyboard(const std::string& name) {
    return UinputDevice::createKeyboard(name);
}

std::unique_ptr<OutputDevice> EvdevSystem::createPassThrough(const DeviceInfo& device) {
    return UinputDevice::createPassThrough(device);
}

std::unique_ptr<GrabWatchdog> EvdevSystem::startWatchdog(const OutputDevice& keyboard) {
    // The keyboard's uinput descriptor is the one its LED requests are read from.
    return GrabWatchdog::start(keyboard.requestFd(), keyboard.node());
}

} // namespace velmora::devices
