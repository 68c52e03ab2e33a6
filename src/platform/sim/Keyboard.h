#pragma once

#include "platform/sim/HidLayer.h"

#include <array>
#include <cstdint>
#include <optional>

namespace velmora::sim {

class Session;

// The hardware keyboard: turns physical key transitions (macOS virtual key codes) into the
// events the session sees, after the HID layer has applied its user key mapping.
class Keyboard {
public:
    Keyboard(Session& session, HidLayer& hid)
        : m_session(session)
        , m_hid(hid) {}

    void press(int code);
    void release(int code);
    void autorepeat(int code); // one more key-down of a held key; modifiers do not repeat

    void pressSystemKey(int keyType);
    void releaseSystemKey(int keyType);
    void repeatSystemKey(int keyType);

    // Device-independent modifier flags of the held keys, alpha shift while Caps Lock is locked.
    std::uint64_t modifierFlags() const;
    bool isCapsLockLocked() const { return m_capsLocked; }

private:
    void keyTransition(int logical, bool down, bool repeat);
    void systemKey(int keyType, std::int64_t state);

    Session& m_session;
    HidLayer& m_hid;
    bool m_capsLocked = false;
    std::array<bool, 256> m_heldModifiers{};
    // The key each held physical key produced, so its release matches even if the HID
    // mapping changed meanwhile (no stuck modifiers).
    std::array<std::optional<int>, 256> m_producedBy{};
};

} // namespace velmora::sim
