#pragma once

#include "platform/KeyEventRecord.h"
#include "platform/linux/DeviceInfo.h"

#include <array>
#include <bitset>
#include <cstdint>
#include <vector>

namespace velmora::devices {

// How the session's events reach Linux applications: as key transitions of one virtual keyboard,
// one frame (a SYN_REPORT's worth) per event. It remembers which keys it holds down.
//
// Events carry flags; Linux applications derive modifiers from the keys held instead. So a key's
// press brings Shift, Control, Option (Alt) and Command (Super) to the event's flags, and they stay
// so while the key is held (the desktop's own repeat of it repeats exactly that); its release
// brings them back to what is held: with Left Control held, a B without flags goes out as Control
// up, B, and B's release as B up, Control down. Alpha shift and Fn are left to the desktop, which
// keeps its own Caps Lock state. A key-down of a held key is a repeat; a key-up of a key not held
// sends nothing.
class KeyFrames {
public:
    std::vector<InputEvent> frameFor(const platform::KeyEventRecord& event);
    // A key outside the keyboard model, as the hardware sent it.
    std::vector<InputEvent> rawKey(int code, std::int32_t value);
    // The releases of every held key.
    std::vector<InputEvent> releaseAll();

    bool isHeld(int code) const { return code >= 0 && code < KEY_CNT && m_held.test(code); }
    const std::bitset<KEY_CNT>& held() const { return m_held; }

private:
    std::vector<InputEvent> keyFrame(const platform::KeyEventRecord& event);
    std::vector<InputEvent> keyUpFrame(const InputEvent& key);
    std::vector<InputEvent> modifierFrame(const platform::KeyEventRecord& event);
    std::vector<InputEvent> systemKeyFrame(const platform::KeyEventRecord& event);
    // The transition of `code`, none when it would change nothing.
    std::optional<InputEvent> transition(int code, bool down);
    void apply(const InputEvent& event);

    std::bitset<KEY_CNT> m_held;
    // For each modifier key: the key it is held down for though nobody holds it (a mapping's
    // modifier), or the key it was let go of for though it is held (one the mapping lacks).
    std::array<std::uint16_t, KEY_CNT> m_lentTo{};
    std::array<std::uint16_t, KEY_CNT> m_suspendedBy{};
};

} // namespace velmora::devices
