#include "platform/macos/MacLoginItem.h"

namespace velmora::platform::mac {

AppServiceStatus appServiceStatus(long raw) {
    switch (raw) {
    case 1:
        return AppServiceStatus::enabled;
    case 2:
        return AppServiceStatus::requiresApproval;
    case 3:
        return AppServiceStatus::notFound;
    default:
        return AppServiceStatus::notRegistered;
    }
}

bool MacLoginItem::isEnabled() const {
    return status() == AppServiceStatus::enabled;
}

bool MacLoginItem::registerItem(std::string& error) {
    const bool registered = m_service.registerApp(error);
    if (status() == AppServiceStatus::requiresApproval) {
        m_service.openLoginItemsSettings();
        if (registered) {
            error = approvalNeeded;
        }
        return false;
    }
    return registered;
}

bool MacLoginItem::unregisterItem(std::string& error) {
    return m_service.unregisterApp(error);
}

} // namespace velmora::platform::mac
