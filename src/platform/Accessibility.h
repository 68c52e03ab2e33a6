#pragma once

namespace velmora::platform {

// The Accessibility trust that taps need.
class Accessibility {
public:
    virtual ~Accessibility() = default;
    // With `prompt`, the system may show its own permission prompt.
    virtual bool isProcessTrusted(bool prompt) = 0;
};

} // namespace velmora::platform
