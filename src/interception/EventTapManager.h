#pragma once

#include "interception/EventTranslator.h"
#include "interception/SessionTap.h"
#include "interception/SyntheticOutput.h"
#include "platform/ChangeSignal.h"
#include "platform/Console.h"
#include "platform/EventServices.h"

#include <optional>
#include <string>

namespace velmora::core {

class MappingStore;

// Owns the interception tap: creates it with the translation callback, installs it on the main
// run loop and takes it down again. Observers are told before isRunning or lastError changes.
class EventTapManager {
public:
    EventTapManager(platform::EventServices& services, MappingStore& store,
                    platform::Console& console);
    EventTapManager(const EventTapManager&) = delete;
    EventTapManager& operator=(const EventTapManager&) = delete;

    // True when interception runs afterwards.
    bool start();
    void stop();

    bool isRunning() const { return m_isRunning; }
    const std::optional<std::string>& lastError() const { return m_lastError; }

    [[nodiscard]] platform::Subscription observe(platform::ChangeSignal::Observer observer) {
        return m_willChange.subscribe(std::move(observer));
    }

    // The tap's callback; userInfo is the manager.
    static platform::TapResult eventTapCallback(const platform::KeyEventRecord& event,
                                                void* userInfo);

private:
    void setRunning(bool running);
    void setLastError(std::optional<std::string> error);

    MappingStore& m_store;
    platform::Console& m_console;
    SyntheticOutput m_output;
    EventTranslator m_translator;
    platform::ChangeSignal m_willChange;

    bool m_isRunning = false;
    std::optional<std::string> m_lastError;
    SessionTap m_tap;
};

} // namespace velmora::core
