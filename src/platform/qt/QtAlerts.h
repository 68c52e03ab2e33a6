#pragma once

#include "platform/Alerts.h"

namespace velmora::platform {

// A modal QMessageBox; the first button is the default one. The texts are plain text, and a
// long word wraps rather than widen the box.
class QtAlerts : public Alerts {
public:
    std::size_t runModal(const Alert& alert) override;
};

} // namespace velmora::platform
