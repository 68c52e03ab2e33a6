#include "platform/linux/EmergencyChord.h"

#include "platform/linux/DeviceInfo.h"

namespace velmora::devices {

bool EmergencyChord::onKey(int code, std::int32_t value) {
    const bool held = value != keyValue::up;
    switch (code) {
    case KEY_LEFTSHIFT:
        m_leftShift = held;
        return false;
    case KEY_RIGHTSHIFT:
        m_rightShift = held;
        return false;
    case KEY_ESC:
        return value == keyValue::down && m_leftShift && m_rightShift;
    default:
        return false;
    }
}

} // namespace velmora::devices
