#include "platform/macos/QuartzEvents.h"

namespace velmora::platform::mac {

KeyEventRecord readEvent(std::uint32_t type, CGEventRef event, SystemEventReader readSystem) {
    KeyEventRecord record;
    record.type = type;
    if (event == nullptr || type == eventType::tapDisabledByTimeout ||
        type == eventType::tapDisabledByUserInput) {
        return record;
    }
    record.keyCode = CGEventGetIntegerValueField(event, kCGKeyboardEventKeycode);
    record.flags = CGEventGetFlags(event);
    record.userData = CGEventGetIntegerValueField(event, kCGEventSourceUserData);
    record.isAutorepeat = CGEventGetIntegerValueField(event, kCGKeyboardEventAutorepeat) != 0;
    // Nanoseconds since the system started, as Apple documents it: the uptime clock that
    // steady_clock reads there.
    record.timestamp = std::chrono::nanoseconds(CGEventGetTimestamp(event));
    if (type == eventType::systemDefined && readSystem != nullptr) {
        record.system = readSystem(event);
    }
    return record;
}

void applyRecord(CGEventRef event, const KeyEventRecord& record) {
    if (CGEventGetFlags(event) != record.flags) {
        CGEventSetFlags(event, static_cast<CGEventFlags>(record.flags));
    }
    if (CGEventGetIntegerValueField(event, kCGEventSourceUserData) != record.userData) {
        CGEventSetIntegerValueField(event, kCGEventSourceUserData, record.userData);
    }
}

} // namespace velmora::platform::mac
