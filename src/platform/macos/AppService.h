#pragma once

#include <string>

namespace velmora::platform::mac {

// The status of the main app service as ServiceManagement reports it (its raw values).
enum class AppServiceStatus { notRegistered = 0, enabled = 1, requiresApproval = 2, notFound = 3 };

// The least Velmora needs of ServiceManagement's main app service (macOS 13 and later).
class AppService {
public:
    virtual ~AppService() = default;

    virtual long rawStatus() const = 0;
    // False with `error` set to the platform's description when the call failed.
    virtual bool registerApp(std::string& error) = 0;
    virtual bool unregisterApp(std::string& error) = 0;
    // System Settings at its login items, where the user approves or refuses the item.
    virtual void openLoginItemsSettings() = 0;
};

// A raw value the framework may add later reads as not registered: off.
AppServiceStatus appServiceStatus(long raw);

} // namespace velmora::platform::mac
