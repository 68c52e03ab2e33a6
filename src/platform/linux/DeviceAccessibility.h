#pragma once

#include "platform/Accessibility.h"
#include "platform/linux/DeviceSession.h"

namespace velmora::devices {

// Trust on Linux: the keyboards can be read and /dev/uinput written, which the udev rule that
// comes with Velmora grants the user at the seat. There is no system prompt to show.
class DeviceAccessibility : public platform::Accessibility {
public:
    explicit DeviceAccessibility(DeviceSession& session)
        : m_session(session) {}

    bool isProcessTrusted(bool /*prompt*/) override { return m_session.isTrusted(); }
    std::optional<platform::Alert> trustAlert() const override;

    // The set-up script of the repository that installs the rule.
    static constexpr const char* ruleInstaller = "scripts/install-udev-rule.sh";

private:
    DeviceSession& m_session;
};

} // namespace velmora::devices
