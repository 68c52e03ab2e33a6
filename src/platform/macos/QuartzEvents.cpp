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
    if (type == eventType::systemDefined && readSystem != nullptr) {
        record.system = readSystem(event);
    }
    return record;
}

CGEventRef createKeyboardEvent(const KeyEventRecord& record) {
    CGEventRef event = CGEventCreateKeyboardEvent(nullptr, static_cast<CGKeyCode>(record.keyCode),
                                                  record.type == eventType::keyDown);
    if (event != nullptr) {
        CGEventSetFlags(event, static_cast<CGEventFlags>(record.flags));
        CGEventSetIntegerValueField(event, kCGEventSourceUserData, record.userData);
    }
    return event;
}

} // namespace velmora::platform::mac
