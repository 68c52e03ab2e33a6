#include "debugger/EventCapturer.h"

#include "interception/EventTapManager.h"
#include "model/ActionDescription.h"
#include "model/SystemKeyID.h"
#include "store/MappingStore.h"

namespace velmora::core {

using model::KeyCode;
using platform::KeyEventRecord;
namespace eventType = platform::eventType;

namespace {

constexpr std::string_view decodedPrefix = "→ ";
constexpr std::string_view lightning = "⚡ ";
constexpr std::string_view arrow = " → ";

std::string decoded(std::string_view displayName) {
    return std::string(decodedPrefix) + std::string(displayName);
}

} // namespace

EventCapturer::EventCapturer(platform::EventServices& services, const MappingStore& store,
                             const EventTapManager& tapManager, const platform::Clock& clock,
                             platform::Console& console, EventHandler onEvent,
                             NoiseFilter filterNoise)
    : m_store(store)
    , m_tapManager(tapManager)
    , m_clock(clock)
    , m_console(console)
    , m_onEvent(std::move(onEvent))
    , m_filterNoise(std::move(filterNoise))
    , m_tap(services) {}

EventCapturer::~EventCapturer() {
    // The tap holds this capturer as its user pointer; it must not outlive it.
    stop();
}

bool EventCapturer::start() {
    if (m_tap.hasTap()) {
        return m_tap.isInstalled(); // one capture per capturer
    }
    // Without a run loop source the tap is kept but never enabled, so no records come.
    const auto result =
        m_tap.install(platform::TapOption::listenOnly, &EventCapturer::tapCallback, this);
    if (result == SessionTap::Install::noTap) {
        m_console.line("DebugView: Failed to create event tap");
    }
    return result == SessionTap::Install::installed;
}

void EventCapturer::stop() {
    m_tap.remove();
}

platform::TapResult EventCapturer::tapCallback(const KeyEventRecord& event, void* userInfo) {
    // Disable notices are not answered: a disabled capture stays off until it is stopped, and
    // the notice shows up as a record of its own.
    if (userInfo != nullptr) {
        static_cast<EventCapturer*>(userInfo)->handleEvent(event);
    }
    return platform::TapResult::pass;
}

void EventCapturer::handleEvent(const KeyEventRecord& event) {
    if (auto record = decode(event)) {
        m_onEvent(*record);
    }
}

std::optional<DebugEvent> EventCapturer::decode(const KeyEventRecord& event) const {
    if (event.userData == platform::syntheticEventMarker || isDroppedAsNoise(event)) {
        return std::nullopt;
    }
    DebugEvent record;
    record.eventTypeName = std::string(eventTypeName(event.type));
    if (event.type == eventType::systemDefined) {
        decodeSystemDefined(event, record);
    } else {
        decodeKeyEvent(event, record);
    }
    record.id = model::Uuid::random();
    record.timestamp = m_clock.now();
    record.eventType = event.type;
    record.isInterceptionActive = m_tapManager.isRunning();
    return record;
}

bool EventCapturer::isDroppedAsNoise(const KeyEventRecord& event) const {
    const bool isSystemNoise = event.type == eventType::systemDefined && event.system &&
                               isNoiseSubtype(event.system->subtype);
    const bool isEmptyFlagsChange =
        event.type == eventType::flagsChanged && event.keyCode == 0 && event.flags == 0;
    if (!isSystemNoise && !isEmptyFlagsChange) {
        return false;
    }
    // Asked per event, so switching the filter while capturing takes effect at once.
    return m_filterNoise && m_filterNoise();
}

void EventCapturer::decodeSystemDefined(const KeyEventRecord& event, DebugEvent& record) const {
    if (!event.system) {
        return; // not convertible: the type fields only
    }
    const std::int64_t data1 = event.system->data1;
    record.subtype = event.system->subtype;
    record.data1 = data1;
    record.data1Hex = hexWord(data1);
    const auto change = platform::decodeSystemKey(*event.system);
    if (!change) {
        return;
    }
    const auto key = model::systemKeyFromRaw(change->keyType);
    if (!key) {
        return;
    }
    record.decodedInfo = decoded(model::displayName(*key));
    if (const auto mapping = m_store.mappingForSystemKey(*key)) {
        record.interceptionInfo = std::string(lightning) + "Tap" + std::string(arrow) +
                                  targetDescription(mapping->targetAction);
    }
}

void EventCapturer::decodeKeyEvent(const KeyEventRecord& event, DebugEvent& record) const {
    record.keycode = event.keyCode;
    record.flags = event.flags;
    const auto key = model::keyCodeFromRaw(event.keyCode);
    if (!key) {
        return;
    }
    const EffectiveKey effective = effectiveKey(*key, event.keyCode);
    record.keycode = effective.keyCode;
    record.decodedInfo = decoded(model::displayName(effective.key));
    record.interceptionInfo = interceptionDescription(effective.key);
}

EventCapturer::EffectiveKey EventCapturer::effectiveKey(KeyCode key, std::int64_t keyCode) const {
    if (key == KeyCode::f18 && m_store.isCapsLockHIDRemapped() && !m_store.isCapsLockDirectHID()) {
        return {KeyCode::capsLock, model::rawValue(KeyCode::capsLock)};
    }
    return {key, keyCode};
}

std::optional<std::string> EventCapturer::interceptionDescription(KeyCode key) const {
    if (key == KeyCode::capsLock) {
        if (const auto mapping = m_store.capsLockMapping()) {
            const std::string_view layer = m_store.isCapsLockHIDRemapped() ? "HID" : "Tap";
            return std::string(lightning) + std::string(layer) + std::string(arrow) +
                   targetDescription(mapping->targetAction);
        }
    }
    if (const auto mapping = m_store.mappingForKey(key)) {
        return std::string(lightning) + "Tap" + std::string(arrow) +
               targetDescription(mapping->targetAction);
    }
    return std::nullopt;
}

std::string EventCapturer::targetDescription(const model::TargetAction& action) {
    return model::describe(action).name();
}

} // namespace velmora::core
