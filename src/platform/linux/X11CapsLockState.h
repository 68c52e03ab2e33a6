#pragma once

#include "platform/qt/CapsLockState.h"

#include <memory>

namespace velmora::platform {

// The Caps Lock lock of the X server the application's windows are on, through XKB. On any
// other window system (Wayland, offscreen) it tells nothing and sets nothing.
class X11CapsLockState : public CapsLockState {
public:
    X11CapsLockState();
    std::optional<bool> isLocked() const override;
    void setLocked(bool locked) override;

private:
    void* m_display = nullptr; // the application's own connection, not ours to close
};

} // namespace velmora::platform
