#include "platform/sim/Keyboard.h"

#include "model/KeyCode.h"

#include <utility>

namespace velmora::sim {
namespace {

using platform::KeyEventRecord;
namespace eventType = platform::eventType;

constexpr std::int64_t systemKeyDownState = 0x0A00;
constexpr std::int64_t systemKeyUpState = 0x0B00;

bool inRange(int code) {
    return code >= 0 && code < 256;
}

std::optional<std::uint64_t> modifierFlagOf(int code) {
    const auto key = model::keyCodeFromRaw(code);
    return key ? model::modifierFlag(*key) : std::nullopt;
}

} // namespace

std::uint64_t Keyboard::modifierFlags() const {
    std::uint64_t flags = m_capsLocked ? model::flag::alphaShift : 0;
    for (int code = 0; code < 256; ++code) {
        if (m_heldModifiers[static_cast<std::size_t>(code)]) {
            flags |= modifierFlagOf(code).value_or(0);
            if (const auto key = model::keyCodeFromRaw(code)) {
                flags |= model::sideFlag(*key).value_or(0);
            }
        }
    }
    return flags;
}

void Keyboard::press(int code) {
    const auto logical = m_hid.map(code);
    if (inRange(code)) {
        m_producedBy[static_cast<std::size_t>(code)] = logical;
    }
    if (logical) {
        keyTransition(*logical, true, false);
    }
}

void Keyboard::release(int code) {
    std::optional<int> logical;
    if (inRange(code) && m_producedBy[static_cast<std::size_t>(code)]) {
        logical = std::exchange(m_producedBy[static_cast<std::size_t>(code)], std::nullopt);
    } else {
        logical = m_hid.map(code);
    }
    if (logical) {
        keyTransition(*logical, false, false);
    }
}

void Keyboard::autorepeat(int code) {
    const auto logical = inRange(code) && m_producedBy[static_cast<std::size_t>(code)]
                             ? m_producedBy[static_cast<std::size_t>(code)]
                             : m_hid.map(code);
    if (logical && !modifierFlagOf(*logical)) {
        keyTransition(*logical, true, true);
    }
}

void Keyboard::keyTransition(int logical, bool down, bool repeat) {
    KeyEventRecord event;
    event.keyCode = logical;
    if (logical == model::rawValue(model::KeyCode::capsLock)) {
        // A press toggles the lock and reports it once; the release reports nothing.
        if (!down) {
            return;
        }
        m_capsLocked = !m_capsLocked;
        event.type = eventType::flagsChanged;
    } else if (modifierFlagOf(logical) && inRange(logical)) {
        m_heldModifiers[static_cast<std::size_t>(logical)] = down;
        event.type = eventType::flagsChanged;
    } else {
        event.type = down ? eventType::keyDown : eventType::keyUp;
        event.isAutorepeat = repeat;
    }
    event.flags = modifierFlags() | platform::nonCoalescedFlag;
    m_sink(event);
}

void Keyboard::systemKey(int keyType, std::int64_t state) {
    KeyEventRecord event;
    event.type = eventType::systemDefined;
    event.flags = modifierFlags() | static_cast<std::uint64_t>(state & 0xFF00);
    event.system = platform::SystemEventFields{
        platform::auxiliaryButtonSubtype, static_cast<std::int64_t>(keyType & 0xFF) << 16 | state};
    m_sink(event);
}

void Keyboard::pressSystemKey(int keyType) {
    systemKey(keyType, systemKeyDownState);
}

void Keyboard::releaseSystemKey(int keyType) {
    systemKey(keyType, systemKeyUpState);
}

void Keyboard::repeatSystemKey(int keyType) {
    systemKey(keyType, systemKeyDownState | platform::systemKeyRepeatBit);
}

} // namespace velmora::sim
