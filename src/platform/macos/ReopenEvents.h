#pragma once

#include <functional>
#include <memory>

namespace velmora::platform::mac {

// Whether the application shows a window the user can work in; the status item's own window,
// visible whenever the icon is, does not count.
bool applicationHasVisibleWindows();

// Runs `onLaunched` on the main queue once the application has finished launching, while it
// lives (AppKit installs its own Apple event handlers then).
class FinishedLaunchingObserver {
public:
    explicit FinishedLaunchingObserver(std::function<void()> onLaunched);
    ~FinishedLaunchingObserver();
    FinishedLaunchingObserver(const FinishedLaunchingObserver&) = delete;
    FinishedLaunchingObserver& operator=(const FinishedLaunchingObserver&) = delete;

private:
    struct Registration;
    std::unique_ptr<Registration> m_registration;
};

} // namespace velmora::platform::mac
