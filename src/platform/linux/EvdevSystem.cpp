#include "platform/linux/EvdevSystem.h"

#include "platform/linux/EvdevDevice.h"
#include "platform/linux/UinputDevice.h"
#include "platform/posix/PrivateFolder.h"

namespace velmora::devices {

bool EvdevSystem::claimSession() {
    if (m_claim && m_claim->isHeld()) {
        return true;
    }
    // A lock in a folder private to the user: nobody else can take it from them, and the kernel
    // lets go of it with the process, a killed one too.
    for (const std::filesystem::path& folder : platform::privateFolderCandidates(claimName)) {
        if (!platform::makePrivateFolder(folder).empty()) {
            continue;
        }
        auto lock = std::make_unique<platform::FileLock>(folder / "device-session.lock");
        std::string error;
        switch (lock->tryTake(error)) {
        case platform::FileLock::Result::taken:
            m_claim = std::move(lock);
            return true;
        case platform::FileLock::Result::heldElsewhere:
            return false;
        case platform::FileLock::Result::failed:
            break;
        }
    }
    return true; // no way to tell: better a session than none
}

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
