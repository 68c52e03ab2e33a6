#include "platform/linux/KeyFrames.h"

#include "model/KeyCode.h"
#include "model/LinuxInput.h"
#include "model/SystemKeyID.h"

#include <array>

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
    std::vector<InputEvent> before;
    for (const ModifierPair& pair : modifierPairs) {
        const bool wanted = (event.flags & model::modifierFlag(pair.left).value_or(0)) != 0;
        const int left = linuxCode(pair.left);
        const int right = linuxCode(pair.right);
        if (wanted && !isHeld(left) && !isHeld(right)) {
            before.push_back(keyEvent(left, keyValue::down));
        }
        for (const int side : {left, right}) {
            if (!wanted && isHeld(side)) {
                before.push_back(keyEvent(side, keyValue::up));
            }
        }
    }
    std::vector<InputEvent> frame = before;
    frame.push_back(*key);
    for (auto change = before.rbegin(); change != before.rend(); ++change) {
        frame.push_back(keyEvent(change->code,
                                 change->value == keyValue::down ? keyValue::up : keyValue::down));
    }
    apply(*key);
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
    // A held key goes up whatever the flag says: the other key of the pair keeps the flag set.
    if (isHeld(*code)) {
        return rawKey(*code, keyValue::up);
    }
    if ((event.flags & *flag) != 0) {
        return rawKey(*code, keyValue::down);
    }
    return {};
}

std::vector<InputEvent> KeyFrames::systemKeyFrame(const platform::KeyEventRecord& event) {
    if (!event.system || event.system->subtype != platform::auxiliaryButtonSubtype) {
        return {};
    }
    const std::int64_t data1 = event.system->data1;
    const auto key = model::systemKeyFromRaw(platform::systemKeyType(data1));
    const auto code = key ? model::linuxInputCode(*key) : std::nullopt;
    if (!code) {
        return {};
    }
    const bool down = (data1 & platform::systemKeyUpBit) == 0;
    const auto change = transition(*code, down);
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
