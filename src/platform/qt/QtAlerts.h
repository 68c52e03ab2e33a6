#pragma once

#include "platform/Alerts.h"

namespace velmora::platform {

// A modal QMessageBox; the first button is the default one.
class QtAlerts : public Alerts {
public:
    std::size_t runModal(const Alert& alert) override;
};

} // namespace velmora::platform
