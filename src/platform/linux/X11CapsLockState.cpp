#include "platform/linux/X11CapsLockState.h"

#include <QGuiApplication>

#include <X11/XKBlib.h>

namespace velmora::platform {

X11CapsLockState::X11CapsLockState() {
    if (const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()) {
        m_display = x11->display();
    }
}

std::optional<bool> X11CapsLockState::isLocked() const {
    if (m_display == nullptr) {
        return std::nullopt;
    }
    XkbStateRec state{};
    if (XkbGetState(static_cast<Display*>(m_display), XkbUseCoreKbd, &state) != Success) {
        return std::nullopt;
    }
    return (state.locked_mods & LockMask) != 0;
}

void X11CapsLockState::setLocked(bool locked) {
    if (m_display == nullptr) {
        return;
    }
    auto* display = static_cast<Display*>(m_display);
    XkbLockModifiers(display, XkbUseCoreKbd, LockMask, locked ? LockMask : 0);
    XFlush(display);
}

} // namespace velmora::platform
