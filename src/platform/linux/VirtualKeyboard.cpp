#include "platform/linux/VirtualKeyboard.h"

namespace velmora::devices {

void VirtualKeyboard::deliver(std::span<const platform::KeyEventRecord> events, KeySource source) {
    const std::lock_guard lock(m_mutex);
    const std::bitset<KEY_CNT> before = m_frames.held();
    for (const platform::KeyEventRecord& event : events) {
        write(m_frames.frameFor(event));
    }
    settle(before, source);
}

void VirtualKeyboard::settle(const std::bitset<KEY_CNT>& before, KeySource source) {
    const std::bitset<KEY_CNT> after = m_frames.held();
    if (source.code == 0) {
        // No physical key will let go of it: a Caps Lock press without one is a tap.
        if (!before.test(KEY_CAPSLOCK) && after.test(KEY_CAPSLOCK)) {
            write(m_frames.rawKey(KEY_CAPSLOCK, keyValue::up));
        }
        return;
    }
    if (source.value != keyValue::up) {
        // What its press put down is its own. (A key that goes down again as another key comes
        // up, a modifier let go of meanwhile, stays its own key's.)
        const std::bitset<KEY_CNT> pressed = after & ~before;
        for (std::size_t code = pressed._Find_first(); code < KEY_CNT;
             code = pressed._Find_next(code)) {
            m_putDownBy[code] = source.code;
        }
        return;
    }
    std::vector<InputEvent> releases;
    for (std::size_t code = after._Find_first(); code < KEY_CNT; code = after._Find_next(code)) {
        if (m_putDownBy[code] == source.code) {
            const auto release = m_frames.rawKey(static_cast<int>(code), keyValue::up);
            releases.insert(releases.end(), release.begin(), release.end());
            m_putDownBy[code] = 0;
        }
    }
    write(releases);
}

void VirtualKeyboard::passKey(int code, std::int32_t value) {
    const std::lock_guard lock(m_mutex);
    write(m_frames.rawKey(code, value));
}

void VirtualKeyboard::releaseAll() {
    const std::lock_guard lock(m_mutex);
    m_putDownBy.fill(0);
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
