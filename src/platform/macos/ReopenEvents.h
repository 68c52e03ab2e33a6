#pragma once

#include "platform/ReopenRequests.h"

#include <memory>

namespace velmora::platform::mac {

// The reopen Apple event (kAEReopenApplication), handled by Velmora itself: AppKit would hand it
// to the application delegate, which Qt owns. The handler is installed once the application has
// finished launching, since AppKit installs its own then.
class ReopenEvents : public ReopenRequests {
public:
    ReopenEvents();
    ~ReopenEvents() override;
    ReopenEvents(const ReopenEvents&) = delete;
    ReopenEvents& operator=(const ReopenEvents&) = delete;

    void setHandler(std::function<void(bool hasVisibleWindows)> onReopen) override;

private:
    struct Registration;
    std::unique_ptr<Registration> m_registration;
};

} // namespace velmora::platform::mac
