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
                [application activateWithOptions:NSApplicationActivateAllWindows |
                                                 NSApplicationActivateIgnoringOtherApps];
                return;
            }
        }
    }
}

} // namespace velmora::platform::mac
