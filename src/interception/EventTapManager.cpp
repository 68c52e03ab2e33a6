#include "interception/EventTapManager.h"

#include "store/MappingStore.h"

namespace velmora::core {

using platform::KeyEventRecord;
using platform::TapResult;

EventTapManager::EventTapManager(platform::EventServices& services, MappingStore& store,
                                 platform::Console& console)
    : m_store(store)
    , m_console(console)
    , m_output(services, console)
    , m_translator(store, m_output)
    , m_tap(services) {}

bool EventTapManager::start() {
    if (m_isRunning) {
        return true;
    }
    switch (m_tap.install(platform::TapOption::defaultFilter, &EventTapManager::eventTapCallback,
                          this)) {
    case SessionTap::Install::noTap:
        setLastError("Failed to create event tap. Please grant Accessibility permission.");
        return false;
    case SessionTap::Install::noSource:
        setLastError("Failed to create run loop source");
        m_tap.remove(); // nothing was enabled; the next start tries afresh
        return false;
    case SessionTap::Install::installed:
        break;
    }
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
    m_tap.remove();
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
        manager.m_tap.reenable();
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
