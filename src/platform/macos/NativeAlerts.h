#pragma once

#include "platform/Alerts.h"

namespace velmora::platform::mac {

// NSAlert, run modally with the application brought forward (a menu-bar app is rarely active,
// and an alert behind other windows would wait unseen).
class NativeAlerts : public Alerts {
public:
    std::size_t runModal(const Alert& alert) override;
};

} // namespace velmora::platform::mac
