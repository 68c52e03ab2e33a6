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

} // namespace velmora::devices
