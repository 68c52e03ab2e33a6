#pragma once

#include "platform/LoginItem.h"
#include "platform/macos/AppService.h"

namespace velmora::platform::mac {

// Launch at login as the main app service. On exactly while the service is enabled: a never
// registered app reports not found, and one waiting for the user's approval is not on. When a
// registration waits for approval, System Settings opens at the login items so the user sees
// the request, and the change counts as not made.
class MacLoginItem : public LoginItem {
public:
    static constexpr const char* approvalNeeded =
        "Velmora needs your approval in System Settings > General > Login Items";

    explicit MacLoginItem(AppService& service)
        : m_service(service) {}

    bool isEnabled() const override;
    bool registerItem(std::string& error) override;
    bool unregisterItem(std::string& error) override;

private:
    AppServiceStatus status() const { return appServiceStatus(m_service.rawStatus()); }

    AppService& m_service;
};

} // namespace velmora::platform::mac
