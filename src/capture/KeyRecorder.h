#pragma once

#include "interception/SessionTap.h"
#include "model/RecordedKey.h"
#include "platform/Console.h"
#include "platform/EventServices.h"

#include <cstdint>
#include <functional>
#include <optional>

namespace velmora::core {

// Captures keys for the editor through an active tap of its own: decodes key-downs, the
// flags-changed events of modifier keys and media-key presses into RecordedKey values, hands
// each to onKeyRecorded and swallows what it decoded, so the key pressed for recording does not
// also reach the frontmost application. It never ends a recording by itself; its owner stops it.
// Main thread only. One recorder serves one recording.
class KeyRecorder {
public:
    using KeyRecordedCallback = std::function<void(const model::RecordedKey&)>;

    KeyRecorder(platform::EventServices& services, platform::Console& console, bool allowModifiers,
                KeyRecordedCallback onKeyRecorded, bool wasMainTapRunning);
    ~KeyRecorder();
    KeyRecorder(const KeyRecorder&) = delete;
    KeyRecorder& operator=(const KeyRecorder&) = delete;

    // Creates, installs and enables the tap; a failure is only reported on the console.
    void start();
    // Disables and removes the tap, if there is one.
    void stop();

    bool allowModifiers() const { return m_allowModifiers; }
    bool wasMainTapRunning() const { return m_wasMainTapRunning; }
    // The tap exists and its source is in the run loop: events reach handleEvent.
    bool isListening() const { return m_tap.isInstalled(); }

    // The tap's callback; userInfo is the recorder.
    static platform::TapResult tapCallback(const platform::KeyEventRecord& event, void* userInfo);

    platform::TapResult handleEvent(const platform::KeyEventRecord& event);
    std::optional<model::RecordedKey> decodeKeyDown(const platform::KeyEventRecord& event) const;
    static std::optional<model::RecordedKey> decodeSystemKey(const platform::KeyEventRecord& event);

private:
    platform::TapResult handleFlagsChanged(const platform::KeyEventRecord& event);
    platform::TapResult deliver(const model::RecordedKey& key);

    platform::Console& m_console;
    SessionTap m_tap;
    const bool m_allowModifiers;
    const KeyRecordedCallback m_onKeyRecorded;
    const bool m_wasMainTapRunning;
};

} // namespace velmora::core
