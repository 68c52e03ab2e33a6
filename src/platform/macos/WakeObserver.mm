#include "platform/macos/WakeObserver.h"

#import <AppKit/AppKit.h>

namespace velmora::platform::mac {

struct WakeObserver::Registration {
    id token = nil;
};

WakeObserver::WakeObserver(std::function<void()> onWake)
    : m_registration(std::make_unique<Registration>()) {
    m_registration->token = [NSWorkspace.sharedWorkspace.notificationCenter
        addObserverForName:NSWorkspaceDidWakeNotification
                    object:nil
                     queue:NSOperationQueue.mainQueue
                usingBlock:^(NSNotification*) {
                  onWake();
                }];
}

WakeObserver::~WakeObserver() {
    [NSWorkspace.sharedWorkspace.notificationCenter removeObserver:m_registration->token];
}

} // namespace velmora::platform::mac
