#pragma once

#include "platform/EventServices.h"

#include <optional>

namespace velmora::core {

// One session tap of Velmora's (interception, recorder or debugger): the tap port and its run
// loop source, installed on the main run loop together and taken down together.
class SessionTap {
public:
    enum class Install { installed, noTap, noSource };

    explicit SessionTap(platform::EventServices& services)
        : m_services(services) {}
    ~SessionTap() { remove(); }
    SessionTap(const SessionTap&) = delete;
    SessionTap& operator=(const SessionTap&) = delete;

    // Creates the tap at the head of the session for Velmora's four event types. With a run loop
    // source the source joins the main run loop and the tap is enabled; without one the tap is
    // kept but never enabled, so no event reaches it.
    Install install(platform::TapOption option, platform::TapCallback callback, void* userInfo);
    // Disables the tap, takes its source off the run loop and releases both.
    void remove();
    // Enables the tap again after the system has disabled it.
    void reenable();

    bool hasTap() const { return m_tap.has_value(); }
    // The tap is enabled on the main run loop: events reach its callback.
    bool isInstalled() const { return m_tap.has_value() && m_source.has_value(); }

private:
    platform::EventServices& m_services;
    std::optional<platform::TapPort> m_tap;
    std::optional<platform::RunLoopSource> m_source;
};

} // namespace velmora::core
