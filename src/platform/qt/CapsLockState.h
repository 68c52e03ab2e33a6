#pragma once

#include <optional>

namespace velmora::platform {

// The window system's Caps Lock lock. The window system toggles it itself on every press of
// the key, before Velmora sees the press, so a Caps Lock that the session takes for a mapping
// must be set back.
class CapsLockState {
public:
    virtual ~CapsLockState() = default;
    // None where the window system does not tell.
    virtual std::optional<bool> isLocked() const = 0;
    virtual void setLocked(bool locked) = 0;
};

} // namespace velmora::platform
