#pragma once

#include "platform/linux/InputDevice.h"

#include <linux/input.h>
#include <memory>
#include <optional>
#include <string>
#include <sys/time.h>

struct libevdev;

namespace velmora::devices {

// An evdev node read through libevdev.
class EvdevDevice : public InputDevice {
public:
    // None when the node cannot be opened for reading or is not an input device. It is opened
    // for writing too where the permissions allow, so that its LEDs can be set.
    static std::unique_ptr<EvdevDevice> open(const std::string& node);
    ~EvdevDevice() override;
    EvdevDevice(const EvdevDevice&) = delete;
    EvdevDevice& operator=(const EvdevDevice&) = delete;

    const DeviceInfo& info() const override { return m_info; }
    int fd() const override { return m_fd; }
    Next next() override;
    bool setGrabbed(bool grabbed) override;
    std::vector<int> keysDown() const override;
    void setLed(int code, bool on) override;
    bool isGone() const override;

private:
    EvdevDevice(int fd, libevdev* device, std::string node);
    // Sent before the grab that holds now began, so every other reader had it.
    bool wentToAll(const input_event& event) const;

    int m_fd;
    libevdev* m_device;
    DeviceInfo m_info;
    bool m_resyncing = false; // reading the changes the kernel's dropped events left behind
    bool m_grabbed = false;
    timeval m_grabbedSince{}; // on the monotonic clock, as the events' stamps
    // The stamp of the last event the others got as the grab began (none: nobody watched).
    std::optional<timeval> m_sharedUntil;
};

} // namespace velmora::devices
