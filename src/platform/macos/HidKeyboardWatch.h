#pragma once

#include "platform/macos/ScopedCF.h"

#include <IOKit/hid/IOHIDManager.h>
#include <functional>
#include <set>

namespace velmora::platform::mac {

// Tells when a keyboard appears (plugged in, or reconnected after sleep) through the HID
// manager's matching callback, on the main run loop. The keyboards present when the watch
// begins are not news: the manager reports them too, once, right after it is scheduled.
//
// The manager is never opened: matching needs no open, and opening keyboards would ask the user
// for Input Monitoring, which Velmora does not otherwise need.
class HidKeyboardWatch {
public:
    explicit HidKeyboardWatch(std::function<void()> onKeyboardAdded);
    ~HidKeyboardWatch();
    HidKeyboardWatch(const HidKeyboardWatch&) = delete;
    HidKeyboardWatch& operator=(const HidKeyboardWatch&) = delete;

private:
    static void deviceMatched(void* context, IOReturn result, void* sender, IOHIDDeviceRef device);
    static void deviceRemoved(void* context, IOReturn result, void* sender, IOHIDDeviceRef device);
    void rememberPresentDevices();

    std::function<void()> m_onKeyboardAdded;
    ScopedCF<IOHIDManagerRef> m_manager;
    std::set<IOHIDDeviceRef> m_present;
};

} // namespace velmora::platform::mac
