#include "platform/macos/ReopenEvents.h"

#import <AppKit/AppKit.h>

namespace velmora::platform::mac {

// The status item's window cannot become the main window; the configuration and debugger
// windows can.
bool applicationHasVisibleWindows() {
    for (NSWindow* window in NSApp.windows) {
        if (window.isVisible && window.canBecomeMainWindow) {
            return true;
        }
    }
    return false;
}

struct FinishedLaunchingObserver::Registration {
    id token = nil;
};

FinishedLaunchingObserver::FinishedLaunchingObserver(std::function<void()> onLaunched)
    : m_registration(std::make_unique<Registration>()) {
    m_registration->token = [NSNotificationCenter.defaultCenter
        addObserverForName:NSApplicationDidFinishLaunchingNotification
                    object:nil
                     queue:NSOperationQueue.mainQueue
                usingBlock:^(NSNotification*) {
                  onLaunched();
                }];
}

FinishedLaunchingObserver::~FinishedLaunchingObserver() {
    [NSNotificationCenter.defaultCenter removeObserver:m_registration->token];
}

} // namespace velmora::platform::mac
