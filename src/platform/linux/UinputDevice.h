#pragma once

#include "platform/linux/InputDevice.h"

#include <memory>
#include <string>

struct libevdev_uinput;

namespace velmora::devices {

// A device of Velmora's own, made through uinput with libevdev.
class UinputDevice : public OutputDevice {
public:
    // The virtual keyboard: every keyboard key the kernel knows, and the keyboard LEDs, whose
    // changes the desktop writes back to it. No kernel autorepeat: the keyboards' own repeats
    // pass through as they come.
    static std::unique_ptr<UinputDevice> createKeyboard(const std::string& name);
    // The pointer motion, buttons, wheels, touch and switches of `device`, under a name of its own.
    static std::unique_ptr<UinputDevice> createPassThrough(const DeviceInfo& device);
    ~UinputDevice() override;
    UinputDevice(const UinputDevice&) = delete;
    UinputDevice& operator=(const UinputDevice&) = delete;

    void writeFrame(std::span<const InputEvent> events) override;
    std::string node() const override { return m_node; }
    int requestFd() const override { return m_requests ? m_fd : -1; }
    std::optional<InputEvent> nextRequest() override;

private:
    UinputDevice(libevdev_uinput* device, bool requests);

    libevdev_uinput* m_device;
    int m_fd;
    bool m_requests;
    std::string m_node;
};

} // namespace velmora::devices
