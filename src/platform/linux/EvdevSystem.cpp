#include "platform/linux/EvdevSystem.h"

#include "platform/linux/EvdevDevice.h"
#include "platform/linux/UinputDevice.h"

#include <cstring>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace velmora::devices {

EvdevSystem::~EvdevSystem() {
    if (m_claim >= 0) {
        ::close(m_claim);
    }
}

bool EvdevSystem::claimSession() {
    if (m_claim >= 0) {
        return true;
    }
    // A name in the abstract namespace: no file to leave behind, and the kernel frees it with
    // the process, a killed one too. Per user, so that nobody else can take it from them.
    const std::string name = "velmora-device-session-" + std::to_string(::getuid());
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path + 1, name.data(), name.size());
    const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return true; // no way to tell: better a session than none
    }
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
        ::close(fd);
        return false;
    }
    m_claim = fd;
    return true;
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
