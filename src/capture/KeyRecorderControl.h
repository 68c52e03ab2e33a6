#pragma once

#include "capture/KeyRecorder.h"
#include "model/RecordedKey.h"
#include "platform/ChangeSignal.h"
#include "platform/Console.h"
#include "platform/Dispatch.h"
#include "platform/EventServices.h"

#include <memory>
#include <optional>
#include <string>

namespace velmora::core {

class EventTapManager;

// The state of one key field of the editor and the rules of its recordings: interception is
// paused while a recording runs and resumed exactly once afterwards when it had been running.
// Deliveries from the recorder are queued on the main queue and applied to this live object;
// those still queued when it goes are dropped. Observers are told after each change, so they
// may read the new state at once. Main thread only.
class KeyRecorderControl {
public:
    // The services, the tap manager, the queues and the console must outlive the control.
    KeyRecorderControl(platform::EventServices& services, EventTapManager& tapManager,
                       platform::Dispatch& dispatch, platform::Console& console,
                       bool allowModifiers, std::string placeholder);
    // Ends a running recording (and resumes interception) like "Cancel".
    ~KeyRecorderControl();
    KeyRecorderControl(const KeyRecorderControl&) = delete;
    KeyRecorderControl& operator=(const KeyRecorderControl&) = delete;

    const std::optional<model::RecordedKey>& recordedKey() const { return m_recordedKey; }
    // Also what "Clear" and a choice in the picker do; a running recording goes on.
    void setRecordedKey(std::optional<model::RecordedKey> key);

    bool allowModifiers() const { return m_allowModifiers; }
    const std::string& placeholder() const { return m_placeholder; }
    bool isRecording() const { return m_isRecording; }
    // The recorder of the running recording, if any (none once it has been stopped).
    const KeyRecorder* recorder() const { return m_recorder.get(); }

    static constexpr const char* recordingPrompt = "Press any key...";

    // The recording prompt while recording, else the key's glyphs, else the placeholder.
    std::string displayText() const;

    void toggleRecording();
    // Does nothing while a recording runs: a second recorder would find interception already
    // paused and never resume it.
    void startRecording();
    // Safe to call at any time; without a recorder it only ends the recording state.
    void stopRecording();

    [[nodiscard]] platform::Subscription observe(platform::ChangeSignal::Observer observer) {
        return m_changed.subscribe(std::move(observer));
    }

private:
    void deliver(const model::RecordedKey& key);
    void setRecording(bool recording);

    platform::EventServices& m_services;
    EventTapManager& m_tapManager;
    platform::Dispatch& m_dispatch;
    platform::Console& m_console;
    const bool m_allowModifiers;
    const std::string m_placeholder;

    std::optional<model::RecordedKey> m_recordedKey;
    bool m_isRecording = false;
    std::unique_ptr<KeyRecorder> m_recorder;
    platform::ChangeSignal m_changed;
    // Queued deliveries hold a weak reference: they find it expired once the control is gone.
    std::shared_ptr<KeyRecorderControl*> m_self = std::make_shared<KeyRecorderControl*>(this);
};

} // namespace velmora::core
