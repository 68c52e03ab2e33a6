#include "interception/EventTapManager.h"

#include "store/MappingStore.h"

namespace velmora::core {

using platform::KeyEventRecord;
using platform::TapResult;

EventTapManager::EventTapManager(platform::EventServices& services, MappingStore& store,
                                 platform::Console& console)
    : m_services(services)
    , m_store(store)
    , m_console(console)
    , m_output(services, console)
    , m_translator(store, m_output) {}

EventTapManager::~EventTapManager() {
    // The tap holds this manager as its user pointer; it must not outlive it.
    if (m_eventTap) {
        m_services.enableTap(*m_eventTap, false);
    }
    if (m_runLoopSource) {
        m_services.removeFromMainRunLoop(*m_runLoopSource);
    }
}

bool EventTapManager::start() {
    if (m_isRunning) {
        return true;
    }
    auto tap = m_services.createTap(platform::TapOption::defaultFilter, platform::keyboardEventMask,
                                    &EventTapManager::eventTapCallback, this);
    if (!tap) {
        setLastError("Failed to create event tap. Please grant Accessibility permission.");
        return false;
    }
    m_eventTap = std::move(tap);
    m_runLoopSource = m_services.createRunLoopSource(*m_eventTap);
    if (!m_runLoopSource) {
        setLastError("Failed to create run loop source");
        m_eventTap.reset(); // released without being disabled: it was never enabled
        return false;
    }
    m_services.addToMainRunLoop(*m_runLoopSource);
    m_services.enableTap(*m_eventTap, true);
    setRunning(true);
    setLastError(std::nullopt);
    m_store.setInterceptionRunning();
    m_console.line("Event tap started successfully");
    return true;
}

void EventTapManager::stop() {
    if (!m_isRunning) {
        return;
    }
    if (m_eventTap) {
        m_services.enableTap(*m_eventTap, false);
    }
    if (m_runLoopSource) {
        m_services.removeFromMainRunLoop(*m_runLoopSource);
    }
    m_eventTap.reset();
    m_runLoopSource.reset();
    setRunning(false);
    m_store.clearForStoppedInterception(); // waits for hidutil: Caps Lock is itself on return
    m_console.line("Event tap stopped");
}

TapResult EventTapManager::eventTapCallback(const KeyEventRecord& event, void* userInfo) {
    if (userInfo == nullptr) {
        return TapResult::pass;
    }
    auto& manager = *static_cast<EventTapManager*>(userInfo);
    if (event.type == platform::eventType::tapDisabledByTimeout ||
        event.type == platform::eventType::tapDisabledByUserInput) {
        manager.m_console.line("Event tap was disabled, re-enabling...");
        if (manager.m_eventTap) {
            manager.m_services.enableTap(*manager.m_eventTap, true);
        }
        return TapResult::pass;
    }
    return manager.m_translator.translate(event);
}

void EventTapManager::setRunning(bool running) {
    m_willChange.notify();
    m_isRunning = running;
}

void EventTapManager::setLastError(std::optional<std::string> error) {
    m_willChange.notify();
    m_lastError = std::move(error);
}

} // namespace velmora::core
