#include "capture/KeyRecorder.h"

#include "model/KeyCode.h"
#include "model/SystemKeyID.h"

#include <string>

namespace velmora::core {
namespace {

using model::KeyCode;
using model::RecordedKey;
using model::SourceKey;
using platform::KeyEventRecord;
using platform::TapResult;
namespace eventType = platform::eventType;

// The keys whose presses arrive as flags-changed events (Caps Lock, fn and the shift, control,
// option and command keys), which a recording without modifiers captures as keys of their own.
bool isModifierKey(KeyCode key) {
    return model::modifierFlag(key).has_value();
}

std::string line(std::string_view message, std::string_view detail = {}) {
    std::string text = "KeyRecorder: ";
    text += message;
    text += detail;
    return text;
}

} // namespace

KeyRecorder::KeyRecorder(platform::EventServices& services, platform::Console& console,
                         bool allowModifiers, KeyRecordedCallback onKeyRecorded,
                         bool wasMainTapRunning)
    : m_console(console)
    , m_tap(services)
    , m_allowModifiers(allowModifiers)
    , m_onKeyRecorded(std::move(onKeyRecorded))
    , m_wasMainTapRunning(wasMainTapRunning) {}

KeyRecorder::~KeyRecorder() {
    // The tap holds this recorder as its user pointer. The owner stops the recorder first, but a
    // tap left installed past this point would call into freed memory, so make sure of it.
    stop();
}

void KeyRecorder::start() {
    switch (m_tap.install(platform::TapOption::defaultFilter, &KeyRecorder::tapCallback, this)) {
    case SessionTap::Install::noTap:
        m_console.line(line("Failed to create event tap - check Accessibility permission"));
        return;
    case SessionTap::Install::noSource:
        return; // the tap stays held but is never enabled: no event arrives
    case SessionTap::Install::installed:
        m_console.line(line("Event tap started successfully"));
        return;
    }
}

void KeyRecorder::stop() {
    m_tap.remove();
}

TapResult KeyRecorder::tapCallback(const KeyEventRecord& event, void* userInfo) {
    if (userInfo == nullptr) {
        return TapResult::pass;
    }
    return static_cast<KeyRecorder*>(userInfo)->handleEvent(event);
}

TapResult KeyRecorder::handleEvent(const KeyEventRecord& event) {
    m_console.line(line("Received event type: ", std::to_string(event.type)));
    switch (event.type) {
    case eventType::systemDefined: {
        m_console.line(line("Got system-defined event"));
        const auto key = decodeSystemKey(event);
        if (!key) {
            return TapResult::pass;
        }
        m_console.line(line("Decoded system key: ", key->sourceKey.displayName()));
        return deliver(*key);
    }
    case eventType::flagsChanged:
        return handleFlagsChanged(event);
    case eventType::keyDown: {
        m_console.line(line("Got keyDown event"));
        const auto key = decodeKeyDown(event);
        if (!key) {
            return TapResult::pass;
        }
        m_console.line(line("Decoded key: ", key->sourceKey.displayName()));
        return deliver(*key);
    }
    default:
        // Key-ups pass so the focused application sees the release of a recorded press. A tap
        // the system disabled stays disabled: the recording is short and the user can cancel.
        return TapResult::pass;
    }
}

TapResult KeyRecorder::handleFlagsChanged(const KeyEventRecord& event) {
    if (m_allowModifiers) {
        return TapResult::pass; // modifiers then count only as part of a key-down
    }
    const auto key = model::keyCodeFromRaw(event.keyCode);
    if (!key || !isModifierKey(*key)) {
        return TapResult::pass;
    }
    // The flags are not examined: a modifier's release decodes exactly like its press.
    m_console.line(line("Decoded modifier: ", model::displayName(*key)));
    if (*key == KeyCode::function) {
        return TapResult::swallow; // fn alone is not a key the editor can use
    }
    return deliver(RecordedKey{SourceKey::regular(*key), {}});
}

TapResult KeyRecorder::deliver(const RecordedKey& key) {
    if (m_onKeyRecorded) {
        m_onKeyRecorded(key);
    }
    return TapResult::swallow;
}

std::optional<RecordedKey> KeyRecorder::decodeKeyDown(const KeyEventRecord& event) const {
    const auto key = model::keyCodeFromRaw(event.keyCode);
    if (!key) {
        return std::nullopt;
    }
    model::Modifiers modifiers;
    if (m_allowModifiers) {
        // Alpha shift and fn are deliberately ignored: they are not modifiers a mapping carries.
        modifiers.command = (event.flags & model::flag::command) != 0;
        modifiers.option = (event.flags & model::flag::option) != 0;
        modifiers.control = (event.flags & model::flag::control) != 0;
        modifiers.shift = (event.flags & model::flag::shift) != 0;
    }
    return RecordedKey{SourceKey::regular(*key), modifiers};
}

std::optional<RecordedKey> KeyRecorder::decodeSystemKey(const KeyEventRecord& event) {
    const auto change = platform::decodeSystemKey(event);
    if (!change || !change->isDown) {
        return std::nullopt; // only presses are decoded
    }
    // Every key type that names a system key is accepted, so all media keys can be recorded.
    const auto key = model::systemKeyFromRaw(change->keyType);
    if (!key) {
        return std::nullopt;
    }
    return RecordedKey{SourceKey::system(*key), {}};
}

} // namespace velmora::core
