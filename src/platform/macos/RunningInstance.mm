#include "platform/macos/RunningInstance.h"

#import <AppKit/AppKit.h>

namespace velmora::platform::mac {

void activateRunningInstance(const std::string& bundleIdentifier) {
    @autoreleasepool {
        NSString* identifier = [NSString stringWithUTF8String:bundleIdentifier.c_str()];
        NSRunningApplication* current = NSRunningApplication.currentApplication;
        for (NSRunningApplication* application in
             [NSRunningApplication runningApplicationsWithBundleIdentifier:identifier]) {
            if (![application isEqual:current]) {
                if (@available(macOS 14.0, *)) {
                    // Cooperative activation: this launch gives its activation to the running
                    // instance, which takes it when it brings its window forward.
                    [NSApp yieldActivationToApplication:application];
                    [application activateFromApplication:current
                                                 options:NSApplicationActivateAllWindows];
                } else {
                    [application activateWithOptions:NSApplicationActivateAllWindows |
                                                     NSApplicationActivateIgnoringOtherApps];
                }
                return;
            }
        }
    }
}

void activateThisApplication() {
    if (@available(macOS 14.0, *)) {
        [NSApp activate];
    } else {
        [NSApp activateIgnoringOtherApps:YES];
    }
}

} // namespace velmora::platform::mac
