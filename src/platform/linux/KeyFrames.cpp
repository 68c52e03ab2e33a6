#include "platform/linux/KeyFrames.h"

#include "model/KeyCode.h"
#include "model/LinuxInput.h"
#include "model/SystemKeyID.h"

#include <array>
#include <utility>

namespace velmora::devices {
namespace {

using model::KeyCode;
namespace eventType = platform::eventType;

// The modifiers applications read from held keys, each with its two keys; the left one stands
// in when the flag is wanted and neither is held.
struct ModifierPair {
    KeyCode left;
    KeyCode right;
};
constexpr std::array<ModifierPair, 4> modifierPairs = {{
    {KeyCode::leftShift, KeyCode::rightShift},
    {KeyCode::leftControl, KeyCode::rightControl},
    {KeyCode::leftOption, KeyCode::rightOption},
    {KeyCode::leftCommand, KeyCode::rightCommand},
}};

int linuxCode(KeyCode key) {
    return model::linuxInputCode(key).value_or(KEY_RESERVED);
}

InputEvent keyEvent(int code, std::int32_t value) {
    return {EV_KEY, static_cast<std::uint16_t>(code), value};
}

} // namespace

std::vector<InputEvent> KeyFrames::frameFor(const platform::KeyEventRecord& event) {
    switch (event.type) {
    case eventType::keyDown:
    case eventType::keyUp:
        return keyFrame(event);
    case eventType::flagsChanged:
        return modifierFrame(event);
    case eventType::systemDefined:
        return systemKeyFrame(event);
    default:
        return {};
    }
}

std::vector<InputEvent> KeyFrames::keyFrame(const platform::KeyEventRecord& event) {
    const auto code = model::linuxInputFromVirtualKeyCode(static_cast<int>(event.keyCode));
    if (!code) {
        return {};
    }
    const bool down = event.type == eventType::keyDown;
    const auto key = transition(*code, down);
    if (!key) {
        return {};
    }
    const auto vocabularyKey = model::keyCodeFromRaw(event.keyCode);
    if (vocabularyKey && model::modifierFlag(*vocabularyKey)) {
        apply(*key); // a modifier key itself: it changes what is held, whatever the flags say
        return {*key};
    }
    if (!down) {
        return keyUpFrame(*key);
    }
    // While the key is held, the modifiers are exactly its flags: the desktop's own repeat of it
    // repeats the combination.
    std::vector<InputEvent> frame;
    for (const ModifierPair& pair : modifierPairs) {
        const bool wanted = (event.flags & model::modifierFlag(pair.left).value_or(0)) != 0;
        const int left = linuxCode(pair.left);
        const int right = linuxCode(pair.right);
        if (wanted && !isHeld(left) && !isHeld(right)) {
            frame.push_back(keyEvent(left, keyValue::down));
            m_lentTo[static_cast<std::size_t>(left)] = key->code;
        }
        for (const int side : {left, right}) {
            if (!wanted && isHeld(side)) {
                frame.push_back(keyEvent(side, keyValue::up));
                m_suspendedBy[static_cast<std::size_t>(side)] = key->code;
            }
        }
    }
    frame.push_back(*key);
    for (const InputEvent& change : frame) {
        apply(change);
    }
    return frame;
}

std::vector<InputEvent> KeyFrames::keyUpFrame(const InputEvent& key) {
    // Then the modifiers go back to what is held: those lent to the key come up, those it let go
    // of and that are still held go down again.
    std::vector<InputEvent> frame{key};
    apply(key);
    for (const ModifierPair& pair : modifierPairs) {
        for (const KeyCode side : {pair.left, pair.right}) {
            const auto code = static_cast<std::size_t>(linuxCode(side));
            if (m_lentTo[code] == key.code) {
                m_lentTo[code] = 0;
                if (const auto up = transition(static_cast<int>(code), false)) {
                    frame.push_back(*up);
                    apply(*up);
                }
            }
            if (m_suspendedBy[code] == key.code) {
                m_suspendedBy[code] = 0;
                if (!isHeld(static_cast<int>(code))) {
                    frame.push_back(keyEvent(static_cast<int>(code), keyValue::down));
                    apply(frame.back());
                }
            }
        }
    }
    return frame;
}

std::vector<InputEvent> KeyFrames::modifierFrame(const platform::KeyEventRecord& event) {
    const auto key = model::keyCodeFromRaw(event.keyCode);
    const auto flag = key ? model::modifierFlag(*key) : std::nullopt;
    const auto code = key ? model::linuxInputCode(*key) : std::nullopt;
    if (!flag || !code) {
        return {};
    }
    if (*key == KeyCode::capsLock) {
        // One event per press, which the desktop toggles its lock on. It stays down until the
        // physical key that made it comes up (the virtual keyboard sees to that), so that a
        // desktop that makes Caps Lock a Control key has it held.
        if (isHeld(*code)) {
            return rawKey(*code, keyValue::up);
        }
        return rawKey(*code, keyValue::down);
    }
    const auto index = static_cast<std::size_t>(*code);
    // The side's own bit tells a press from a release; without side bits, a held key goes up
    // whatever the shared flag says (the other key of the pair may keep it set).
    const auto side = model::sideFlag(*key);
    const bool sides = side && (event.flags & model::flag::allSides) != 0;
    const bool pressed =
        sides ? (event.flags & *side) != 0 : !isHeld(*code) && (event.flags & *flag) != 0;
    if (pressed) {
        if (isHeld(*code)) {
            m_lentTo[index] = 0; // held for a mapped key: the user's own from now on
            return {};
        }
        return rawKey(*code, keyValue::down);
    }
    if (std::exchange(m_suspendedBy[index], 0) != 0) {
        return {}; // let go of for a mapped key: it is up already, and is not put down again
    }
    m_lentTo[index] = 0;
    return isHeld(*code) ? rawKey(*code, keyValue::up) : std::vector<InputEvent>{};
}

std::vector<InputEvent> KeyFrames::systemKeyFrame(const platform::KeyEventRecord& event) {
    const auto system = event.system ? platform::decodeSystemKey(*event.system) : std::nullopt;
    if (!system) {
        return {};
    }
    const auto key = model::systemKeyFromRaw(system->keyType);
    const auto code = key ? model::linuxInputCode(*key) : std::nullopt;
    if (!code) {
        return {};
    }
    const auto change = transition(*code, system->isDown);
    if (!change) {
        return {};
    }
    apply(*change);
    return {*change};
}

std::vector<InputEvent> KeyFrames::rawKey(int code, std::int32_t value) {
    if (code <= KEY_RESERVED || code >= KEY_CNT) {
        return {};
    }
    const auto change = transition(code, value != keyValue::up);
    if (!change) {
        return {};
    }
    if (value == keyValue::up) {
        return keyUpFrame(*change); // with what was held or let go of for it
    }
    apply(*change);
    return {*change};
}

std::vector<InputEvent> KeyFrames::releaseAll() {
    std::vector<InputEvent> releases;
    for (int code = 0; code < KEY_CNT; ++code) {
        if (m_held.test(static_cast<std::size_t>(code))) {
            releases.push_back(keyEvent(code, keyValue::up));
        }
    }
    m_held.reset();
    m_lentTo.fill(0);
    m_suspendedBy.fill(0);
    return releases;
}

std::optional<InputEvent> KeyFrames::transition(int code, bool down) {
    if (!down) {
        return isHeld(code) ? std::optional(keyEvent(code, keyValue::up)) : std::nullopt;
    }
    // The kernel passes a second press of a held key to nobody, a repeat it passes; and a repeat
    // of a key that is up would leave the kernel's state and ours apart.
    return keyEvent(code, isHeld(code) ? keyValue::repeat : keyValue::down);
}

void KeyFrames::apply(const InputEvent& event) {
    m_held.set(event.code, event.value != keyValue::up);
}

} // namespace velmora::devices
