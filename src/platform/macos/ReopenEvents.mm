#include "platform/macos/ReopenEvents.h"

#import <AppKit/AppKit.h>
#import <CoreServices/CoreServices.h>

// The object the Apple event manager calls: it takes a target and a selector.
@interface VelmoraReopenTarget : NSObject
@property(nonatomic, copy) void (^onReopen)(BOOL hasVisibleWindows);
- (void)handleReopen:(NSAppleEventDescriptor*)event withReplyEvent:(NSAppleEventDescriptor*)reply;
@end

// A window the user can see and work in: the status item's own window, which is always visible
// while the icon is shown, cannot become the main window and does not count.
static BOOL hasVisibleWindows() {
    for (NSWindow* window in NSApp.windows) {
        if (window.isVisible && window.canBecomeMainWindow) {
            return YES;
        }
    }
    return NO;
}

@implementation VelmoraReopenTarget

- (void)handleReopen:(NSAppleEventDescriptor*)event withReplyEvent:(NSAppleEventDescriptor*)reply {
    (void)event;
    (void)reply;
    if (self.onReopen != nil) {
        self.onReopen(hasVisibleWindows());
    }
}

@end

namespace velmora::platform::mac {
namespace {

void install(VelmoraReopenTarget* target) {
    [NSAppleEventManager.sharedAppleEventManager setEventHandler:target
                                                     andSelector:@selector(handleReopen:
                                                                         withReplyEvent:)
                                                   forEventClass:kCoreEventClass
                                                      andEventID:kAEReopenApplication];
}

} // namespace

struct ReopenEvents::Registration {
    VelmoraReopenTarget* target = nil;
    id launched = nil; // the observer of the end of launching
};

ReopenEvents::ReopenEvents()
    : m_registration(std::make_unique<Registration>()) {
    VelmoraReopenTarget* target = [[VelmoraReopenTarget alloc] init];
    m_registration->target = target;
    // Installed now and again once launching has finished, when AppKit has put its own handler
    // in place: the last one installed is the one called.
    install(target);
    m_registration->launched = [NSNotificationCenter.defaultCenter
        addObserverForName:NSApplicationDidFinishLaunchingNotification
                    object:nil
                     queue:NSOperationQueue.mainQueue
                usingBlock:^(NSNotification*) {
                  install(target);
                }];
}

ReopenEvents::~ReopenEvents() {
    [NSNotificationCenter.defaultCenter removeObserver:m_registration->launched];
    [NSAppleEventManager.sharedAppleEventManager
        removeEventHandlerForEventClass:kCoreEventClass
                             andEventID:kAEReopenApplication];
    m_registration->target.onReopen = nil;
}

void ReopenEvents::setHandler(std::function<void(bool hasVisibleWindows)> onReopen) {
    if (!onReopen) {
        m_registration->target.onReopen = nil;
        return;
    }
    m_registration->target.onReopen = ^(BOOL visible) {
      onReopen(visible == YES);
    };
}

} // namespace velmora::platform::mac
