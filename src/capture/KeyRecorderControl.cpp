/*
 * Runs the recordings of one key field. Starting one pauses the tap manager and creates a
 * KeyRecorder; a captured key returns through the main queue, is stored and ends the recording.
 * Cancelling takes the same stopRecording path but stores nothing. Both setters notify observers
 * only when their value differs.
 */
#include "capture/KeyRecorderControl.h"

#include "interception/EventTapManager.h"

namespace velmora::core {

KeyRecorderControl::KeyRecorderControl(platform::EventServices& services,
                                       EventTapManager& tapManager, platform::Dispatch& dispatch,
                                       platform::Console& console, bool allowModifiers,
                                       std::string placeholder)
    : m_services(services)
    , m_tapManager(tapManager)
    , m_dispatch(dispatch)
    , m_console(console)
    , m_allowModifiers(allowModifiers)
    , m_placeholder(std::move(placeholder)) {}

KeyRecorderControl::~KeyRecorderControl() {
    // Expires queued deliveries before the teardown, which can still notify observers.
    m_self.reset();
    stopRecording();
}

void KeyRecorderControl::setRecordedKey(std::optional<model::RecordedKey> key) {
    if (key == m_recordedKey) {
        return;
    }
    m_recordedKey = std::move(key);
    m_changed.notify();
}

std::string KeyRecorderControl::displayText() const {
    if (m_isRecording) {
        return recordingPrompt;
    }
    if (m_recordedKey) {
        return m_recordedKey->displayString();
    }
    return m_placeholder;
}

void KeyRecorderControl::toggleRecording() {
    if (m_isRecording) {
        stopRecording();
    } else {
        startRecording();
    }
}

void KeyRecorderControl::startRecording() {
    if (m_isRecording) {
        return;
    }
    setRecording(true);
    // Read before the stop below; the recorder carries this answer until stopRecording needs it.
    const bool wasRunning = m_tapManager.isRunning();
    if (wasRunning) {
        m_tapManager.stop(); // also lifts the Caps Lock HID remapping, so Caps Lock arrives as is
    }
    m_recorder = std::make_unique<KeyRecorder>(
        m_services, m_console, m_allowModifiers,
        [this](const model::RecordedKey& key) { deliver(key); }, wasRunning);
    // Without a tap the control still shows the recording until the user cancels.
    m_recorder->start();
}

void KeyRecorderControl::stopRecording() {
    // Taken first because the flag goes away with the recorder. A repeated call finds no recorder,
    // so resume is false and interception is not started again.
    const bool resume = m_recorder && m_recorder->wasMainTapRunning();
    setRecording(false);
    if (m_recorder) {
        m_recorder->stop();
    }
    m_recorder.reset();
    if (resume) {
        m_tapManager.start();
    }
}

// Two presses can be queued before the first is applied: the later key then replaces the earlier,
// and its stopRecording finds no recorder left.
void KeyRecorderControl::deliver(const model::RecordedKey& key) {
    // Called inside the recorder's tap callback: the recorder must not be stopped from there.
    m_dispatch.mainAsync([self = std::weak_ptr<KeyRecorderControl*>(m_self), key] {
        const auto control = self.lock();
        if (!control) {
            return;
        }
        (*control)->setRecordedKey(key);
        (*control)->stopRecording();
    });
}

void KeyRecorderControl::setRecording(bool recording) {
    if (recording == m_isRecording) {
        return;
    }
    m_isRecording = recording;
    m_changed.notify();
}

} // namespace velmora::core
