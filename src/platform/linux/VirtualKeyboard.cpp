#include "platform/linux/VirtualKeyboard.h"

namespace velmora::devices {

void VirtualKeyboard::deliver(const platform::KeyEventRecord& event) {
    const std::lock_guard lock(m_mutex);
    write(m_frames.frameFor(event));
}

void VirtualKeyboard::passKey(int code, std::int32_t value) {
    const std::lock_guard lock(m_mutex);
    write(m_frames.rawKey(code, value));
}

void VirtualKeyboard::releaseAll() {
    const std::lock_guard lock(m_mutex);
    write(m_frames.releaseAll());
}

std::optional<InputEvent> VirtualKeyboard::nextLedRequest() {
    const std::lock_guard lock(m_mutex);
    return m_device->nextRequest();
}

void VirtualKeyboard::write(const std::vector<InputEvent>& frame) {
    if (!frame.empty()) {
        m_device->writeFrame(frame);
    }
}

} // namespace velmora::devices
