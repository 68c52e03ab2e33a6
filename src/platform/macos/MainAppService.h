#pragma once

#include "platform/macos/AppService.h"

namespace velmora::platform::mac {

// ServiceManagement's main app service.
class MainAppService : public AppService {
public:
    long rawStatus() const override;
    bool registerApp(std::string& error) override;
    bool unregisterApp(std::string& error) override;
    void openLoginItemsSettings() override;
};

} // namespace velmora::platform::mac
