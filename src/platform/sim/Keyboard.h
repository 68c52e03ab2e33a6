#pragma once

#include "platform/KeyEventRecord.h"
#include "platform/sim/HidLayer.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

namespace velmora::sim {

// The keyboard model: turns physical key transitions (macOS virtual key codes) into the events
// a session sees, after the HID layer has applied its user key mapping, and hands each to the
// sink: the simulated session's taps, or the device session's road to them.
class Keyboard {
public:
    using Sink = std::function<void(const platform::KeyEventRecord& event)>;

    Keyboard(Sink sink, HidLayer& hid)
        : m_sink(std::move(sink))
        , m_hid(hid) {}

    void press(int code);
    void release(int code);
    void autorepeat(int code); // one more key-down of a held key; modifiers do not repeat

    void pressSystemKey(int keyType);
    void releaseSystemKey(int keyType);
    void repeatSystemKey(int keyType);

    // The modifier flags of the held keys, with each held key's side bit, and alpha shift while
    // Caps Lock is locked.
    std::uint64_t modifierFlags() const;
    bool isCapsLockLocked() const { return m_capsLocked; }

private:
    void keyTransition(int logical, bool down, bool repeat);
    void systemKey(int keyType, std::int64_t state);

    Sink m_sink;
    HidLayer& m_hid;
    bool m_capsLocked = false;
    std::array<bool, 256> m_heldModifiers{};
    // The key each held physical key produced, so its release matches even if the HID
    // mapping changed meanwhile (no stuck modifiers).
    std::array<std::optional<int>, 256> m_producedBy{};
};

} // namespace velmora::sim
