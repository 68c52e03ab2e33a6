#pragma once

#include "platform/ReopenRequests.h"

#include <CoreServices/CoreServices.h>
#include <functional>

namespace velmora::platform::mac {

// The reopen Apple event (kAEReopenApplication: a second double-click on the app, or `open`
// while it runs), handled by Velmora itself: AppKit would hand it to the application delegate,
// which Qt owns. Whether the application has visible windows is read through AppKit, injected
// so that this stays free of Objective-C.
class AppleEventReopen : public ReopenRequests {
public:
    using VisibleWindowsReader = bool (*)();

    explicit AppleEventReopen(VisibleWindowsReader hasVisibleWindows);
    ~AppleEventReopen() override;
    AppleEventReopen(const AppleEventReopen&) = delete;
    AppleEventReopen& operator=(const AppleEventReopen&) = delete;

    void setHandler(std::function<void(bool hasVisibleWindows)> onReopen) override;

    // Puts the handler in the application's dispatch table. AppKit installs its own while it
    // finishes launching, so the owner calls this again once launching has finished.
    void install();

private:
    static OSErr received(const AppleEvent* event, AppleEvent* reply, SRefCon self);

    VisibleWindowsReader m_hasVisibleWindows;
    AEEventHandlerUPP m_procedure;
    std::function<void(bool)> m_onReopen;
    bool m_installed = false;
};

} // namespace velmora::platform::mac
