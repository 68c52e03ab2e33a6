#include "platform/macos/AppleEventReopen.h"

#include <utility>

namespace velmora::platform::mac {

AppleEventReopen::AppleEventReopen(VisibleWindowsReader hasVisibleWindows)
    : m_hasVisibleWindows(hasVisibleWindows)
    , m_procedure(NewAEEventHandlerUPP(&AppleEventReopen::received)) {}

AppleEventReopen::~AppleEventReopen() {
    if (m_installed) {
        AERemoveEventHandler(kCoreEventClass, kAEReopenApplication, m_procedure, false);
    }
}

void AppleEventReopen::setHandler(std::function<void(bool hasVisibleWindows)> onReopen) {
    m_onReopen = std::move(onReopen);
}

void AppleEventReopen::install() {
    // An entry for the same event replaces the one before: whoever installs last is called.
    if (AEInstallEventHandler(kCoreEventClass, kAEReopenApplication, m_procedure, this, false) ==
        noErr) {
        m_installed = true;
    }
}

OSErr AppleEventReopen::received(const AppleEvent* /*event*/, AppleEvent* /*reply*/, SRefCon self) {
    auto& reopen = *static_cast<AppleEventReopen*>(self);
    if (!reopen.m_onReopen) {
        return errAEEventNotHandled;
    }
    try {
        reopen.m_onReopen(reopen.m_hasVisibleWindows != nullptr && reopen.m_hasVisibleWindows());
    } catch (...) {
        // Nothing may unwind into the Apple Event Manager's C code.
    }
    return noErr;
}

} // namespace velmora::platform::mac
