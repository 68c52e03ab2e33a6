#pragma once

#include "platform/Alerts.h"

#include <optional>

namespace velmora::platform {

// The Accessibility trust that taps need.
class Accessibility {
public:
    virtual ~Accessibility() = default;
    // With `prompt`, the system may show its own permission prompt.
    virtual bool isProcessTrusted(bool prompt) = 0;
    // The alert that tells an untrusted user what to do, where the platform grants the trust
    // some other way than the Accessibility pane of System Settings; none where it is that pane.
    virtual std::optional<Alert> trustAlert() const { return std::nullopt; }
};

} // namespace velmora::platform
