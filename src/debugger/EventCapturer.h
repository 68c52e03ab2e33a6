#pragma once

#include "debugger/DebugEvent.h"
#include "interception/SessionTap.h"
#include "model/KeyCode.h"
#include "model/TargetAction.h"
#include "platform/Clock.h"
#include "platform/Console.h"
#include "platform/EventServices.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace velmora::core {

class EventTapManager;
class MappingStore;

// The debugger's own tap: a listen-only session tap that never changes, delays or swallows an
// event, and turns each one into a DebugEvent for its owner. Works whether interception runs
// or not and only reports whether it did. Made for one capture: start, stop, then discard.
class EventCapturer {
public:
    using EventHandler = std::function<void(const DebugEvent&)>;
    using NoiseFilter = std::function<bool()>;

    struct EffectiveKey {
        model::KeyCode key;
        std::int64_t keyCode;
    };

    EventCapturer(platform::EventServices& services, const MappingStore& store,
                  const EventTapManager& tapManager, const platform::Clock& clock,
                  platform::Console& console, EventHandler onEvent, NoiseFilter filterNoise);
    ~EventCapturer();
    EventCapturer(const EventCapturer&) = delete;
    EventCapturer& operator=(const EventCapturer&) = delete;

    // Installs and enables the tap. False when no records can come: no tap (the line
    // "DebugView: Failed to create event tap" is printed) or no run loop source.
    bool start();
    void stop();
    // The tap is installed and enabled.
    bool isCapturing() const { return m_tap.isInstalled(); }

    // Listen-only: the answer is always pass, whatever the event.
    static platform::TapResult tapCallback(const platform::KeyEventRecord& event, void* userInfo);

    // Decodes one event and hands the record to onEvent, unless it is the program's own or
    // noise that the filter drops.
    void handleEvent(const platform::KeyEventRecord& event);
    std::optional<DebugEvent> decode(const platform::KeyEventRecord& event) const;

    // The key the user pressed: under the F18 intermediate, F18 stands for Caps Lock.
    EffectiveKey effectiveKey(model::KeyCode key, std::int64_t keyCode) const;
    // "⚡ HID → …" or "⚡ Tap → …" for the enabled mapping that acts on the key; none without.
    std::optional<std::string> interceptionDescription(model::KeyCode key) const;
    static std::string targetDescription(const model::TargetAction& action);

private:
    void decodeSystemDefined(const platform::KeyEventRecord& event, DebugEvent& record) const;
    void decodeKeyEvent(const platform::KeyEventRecord& event, DebugEvent& record) const;
    bool isDroppedAsNoise(const platform::KeyEventRecord& event) const;

    const MappingStore& m_store;
    const EventTapManager& m_tapManager;
    const platform::Clock& m_clock;
    platform::Console& m_console;
    EventHandler m_onEvent;
    NoiseFilter m_filterNoise;

    SessionTap m_tap;
};

} // namespace velmora::core
