#pragma once

#include "platform/Accessibility.h"

namespace velmora::platform::mac {

// The Accessibility trust check, with the prompt option as asked. The prompt, when the system
// shows it, comes later and does not change this answer.
class MacAccessibility : public Accessibility {
public:
    bool isProcessTrusted(bool prompt) override;
};

} // namespace velmora::platform::mac
